/*
 * Counts bytes read into the fixed chunk buffer, says when the chunk is due, and hands it out.
 */
#include "link/rx_chunker.h"

#include <algorithm>

namespace kyt {

// A negative gap counts as zero.
TRxChunker::TRxChunker(Clock::duration gap) : gap_(std::max(gap, Clock::duration::zero())) {}

bool TRxChunker::Added(size_t count, Clock::time_point now) {
    length_ = std::min(length_ + count, ChunkSize);
    if (count > 0)
        lastByte_ = now;
    return length_ > 0 && (length_ == ChunkSize || gap_ == Clock::duration::zero());
}

std::vector<uint8_t> TRxChunker::Take() {
    std::vector<uint8_t> bytes(chunk_, chunk_ + length_);
    length_ = 0;
    return bytes;
}

} // namespace kyt
