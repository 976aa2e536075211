#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kyt {

// Cuts the bytes a serial reader gets into chunks: a chunk goes when it holds 64 bytes or when
// the line has been silent for the gap since its last byte (at once with no gap). Time is given
// by the caller, so the cutting is the same however late the reader thread runs.
class TRxChunker {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t ChunkSize = 64;

    explicit TRxChunker(Clock::duration gap);

    // Room left in the open chunk: a read takes at most this many bytes.
    size_t Room() const { return ChunkSize - length_; }
    bool Empty() const { return length_ == 0; }
    // Where the next read goes (Room() bytes free).
    uint8_t* Tail() { return chunk_ + length_; }
    // Counts `count` bytes read into Tail() at `now`; true when the chunk is to go at once.
    bool Added(size_t count, Clock::time_point now);
    // How long the open chunk still waits for more bytes at `now`; zero or less: it is due.
    // Meaningless while Empty().
    Clock::duration Left(Clock::time_point now) const { return lastByte_ + gap_ - now; }
    // The open chunk's bytes; the chunker is empty afterwards.
    std::vector<uint8_t> Take();

private:
    const Clock::duration gap_;
    uint8_t chunk_[ChunkSize];
    size_t length_ = 0;
    Clock::time_point lastByte_;
};

} // namespace kyt
