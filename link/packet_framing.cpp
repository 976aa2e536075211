#include "link/packet_framing.h"

#include "link/kyt_helpers.h"

namespace kyt {

bool ChunkPassesGate(std::span<const uint8_t> chunk) {
    const size_t len = chunk.size();
    if (len < MinPacketLength || len > MaxPacketLength)
        return false;
    return chunk[len - 2] == FrameCheckSum(chunk.data(), int32_t(len - 2));
}

namespace {

// The length of the known packet that starts at `from`, 0 when none is there (yet).
size_t KnownPacketAt(std::span<const uint8_t> bytes, size_t from) {
    for (const size_t length : KnownPacketLengths)
        if (from + length <= bytes.size() && ChunkPassesGate(bytes.subspan(from, length)))
            return length;
    return 0;
}

// A packet starts at `from`: a known one, or the rest as a whole.
size_t PacketAt(std::span<const uint8_t> bytes, size_t from) {
    if (const size_t length = KnownPacketAt(bytes, from))
        return length;
    return ChunkPassesGate(bytes.subspan(from)) ? bytes.size() - from : 0;
}

} // namespace

TFraming SplitPackets(std::span<const uint8_t> buffer, size_t heldLength) {
    TFraming framing;
    const size_t n = buffer.size();
    const auto add = [&](size_t begin, size_t end, bool packet) {
        if (begin < end)
            framing.pieces.push_back({begin, end, packet});
    };
    size_t p = 0;
    while (p < n) {
        if (const size_t length = PacketAt(buffer, p)) {
            add(p, p + length, true);
            p += length;
            continue;
        }
        // What was held is not completed by the chunk, which stands on its own: the reader's
        // silence ended a packet cut short.
        if (p == 0 && heldLength > 0 && heldLength < n && PacketAt(buffer, heldLength)) {
            add(0, heldLength, false);
            p = heldLength;
            continue;
        }
        if (n - p < LongestKnownPacket)
            break;
        // Enough bytes for any known packet and none starts here: skip to where one may.
        size_t q = p + 1;
        while (q < n && n - q >= LongestKnownPacket && !PacketAt(buffer, q))
            ++q;
        add(p, q, false);
        p = q;
    }
    framing.held = n - p;
    return framing;
}

} // namespace kyt
