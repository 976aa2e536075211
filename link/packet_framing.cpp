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

const char* RefusalText(TRefusal why) {
    switch (why) {
    case TRefusal::CutShort:
        return "a packet cut short";
    case TRefusal::NoPacket:
        return "no packet starts here";
    case TRefusal::None:
        break;
    }
    return "";
}

TFraming SplitPackets(std::span<const uint8_t> buffer, size_t heldLength) {
    TFraming framing;
    const size_t n = buffer.size();
    const auto add = [&](size_t begin, size_t end, TRefusal why) {
        if (begin < end)
            framing.pieces.push_back({begin, end, why == TRefusal::None, why});
    };
    size_t p = 0;
    while (p < n) {
        if (const size_t length = PacketAt(buffer, p)) {
            add(p, p + length, TRefusal::None);
            p += length;
            continue;
        }
        // What was held is not completed by the chunk, which stands on its own: the reader's
        // silence ended a packet cut short.
        if (p == 0 && heldLength > 0 && heldLength < n && PacketAt(buffer, heldLength)) {
            add(0, heldLength, TRefusal::CutShort);
            p = heldLength;
            continue;
        }
        if (n - p < LongestKnownPacket)
            break;
        // Enough bytes for any known packet and none starts here: skip to where one does, or
        // keep what may still become one.
        size_t q = p + 1;
        while (q < n && !PacketAt(buffer, q))
            ++q;
        if (q == n) {
            q = n - (LongestKnownPacket - 1);
            add(p, q, TRefusal::NoPacket);
            p = q;
            break;
        }
        add(p, q, TRefusal::NoPacket);
        p = q;
    }
    framing.held = n - p;
    return framing;
}

} // namespace kyt
