/*
 * Tests TRxChunker, which collects the bytes a reader writes into its buffer into chunks of at
 * most 64 bytes. A chunk ends when it is full, or when no byte has come for the gap given at
 * construction. Reader follows the calling order the chunker expects: copy at most Room() bytes to
 * Tail(), report them with Added, and Take the chunk when Added says it is ready. On each poll
 * wakeup, Reader also takes a non-empty chunk whose Left time has run out.
 */
#include "link/rx_chunker.h"

#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = TRxChunker::Clock;

// Feeds bytes as the reader does: each read takes at most the room left.
struct Reader {
    explicit Reader(Clock::duration gap) : chunker(gap) {}

    void read(const Bytes& bytes, Clock::time_point at) {
        for (size_t done = 0; done < bytes.size();) {
            // Copying no more than Room() per pass splits a long burst at the chunk boundary, so
            // 70 bytes become 64 and then 6.
            const size_t take = std::min(bytes.size() - done, chunker.Room());
            std::memcpy(chunker.Tail(), bytes.data() + done, take);
            done += take;
            if (chunker.Added(take, at))
                chunks.push_back(chunker.Take());
        }
    }
    // The reader's check when its poll times out or wakes.
    void tick(Clock::time_point at) {
        // Left counts down from the last byte's time, so a chunk is taken only after a full gap
        // with no byte.
        if (!chunker.Empty() && chunker.Left(at) <= Clock::duration::zero())
            chunks.push_back(chunker.Take());
    }

    TRxChunker chunker;
    std::vector<Bytes> chunks;
};

Bytes pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

TEST(TRxChunker, SilenceThatEndsAChunkCountsFromItsLastByte) {
    // 57 bytes in pieces 30 ms apart: more than the 100 ms gap in all, never that long a pause.
    Reader reader(100ms);
    const Clock::time_point t0{};
    const Bytes frame = pattern(57, 1);
    // Pieces start at bytes 0, 12, 24, 36 and 48 and come at 0 to 120 ms. Each tick before a read
    // sees only 30 ms of silence, so nothing is taken early.
    for (size_t at = 0; at < frame.size(); at += 12) {
        const int piece = int(at / 12);
        reader.tick(t0 + piece * 30ms);
        reader.read(Bytes(frame.begin() + at, frame.begin() + std::min(at + 12, frame.size())),
                    t0 + piece * 30ms);
    }
    // The fifth piece came at 120 ms. At 99 ms after it 1 ms is left, and at 100 ms the chunk
    // goes.
    const Clock::time_point last = t0 + 4 * 30ms;
    reader.tick(last + 99ms);
    EXPECT_TRUE(reader.chunks.empty());
    EXPECT_EQ(reader.chunker.Left(last + 99ms), 1ms);
    reader.tick(last + 100ms);
    ASSERT_EQ(reader.chunks.size(), 1u);
    EXPECT_EQ(reader.chunks[0], frame);
    EXPECT_TRUE(reader.chunker.Empty());
}

TEST(TRxChunker, ChunksHoldAtMostSixtyFourBytes) {
    Reader reader(100ms);
    const Clock::time_point t0{};
    const Bytes burst = pattern(70, 3);
    reader.read(burst, t0);
    ASSERT_EQ(reader.chunks.size(), 1u) << "a full chunk goes at once";
    EXPECT_EQ(reader.chunks[0], Bytes(burst.begin(), burst.begin() + 64));
    reader.tick(t0 + 99ms);
    EXPECT_EQ(reader.chunks.size(), 1u);
    // The 6 leftover bytes wait for the gap, counted from the burst's time.
    reader.tick(t0 + 100ms);
    ASSERT_EQ(reader.chunks.size(), 2u);
    EXPECT_EQ(reader.chunks[1], Bytes(burst.begin() + 64, burst.end()));

    // Exactly 64 bytes leave nothing waiting for the gap.
    Reader exact(100ms);
    exact.read(pattern(64, 0), t0);
    EXPECT_EQ(exact.chunks.size(), 1u);
    EXPECT_TRUE(exact.chunker.Empty());
}

TEST(TRxChunker, NoGapHandsOnEachReadAtOnce) {
    // A zero or negative gap makes Added report a chunk after every read, so reads are never
    // joined.
    for (const Clock::duration gap : {Clock::duration::zero(), Clock::duration(-5ms)}) {
        Reader reader(gap);
        reader.read({1, 2, 3}, Clock::time_point{});
        reader.read({4}, Clock::time_point{});
        EXPECT_EQ(reader.chunks, (std::vector<Bytes>{{1, 2, 3}, {4}}));
    }
}

} // namespace
} // namespace kyt
