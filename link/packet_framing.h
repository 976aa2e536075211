#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kyt {

// Smallest and largest chunk that can be a unit packet.
inline constexpr size_t MinPacketLength = 4;
inline constexpr size_t MaxPacketLength = 512;

// The lengths of the packets a unit sends on its own: the data packet of a measurement and the
// status packets.
inline constexpr size_t KnownPacketLengths[] = {47, 55, 57, 59};
inline constexpr size_t LongestKnownPacket = 59;

// Whether bytes may be a unit packet: MinPacketLength to MaxPacketLength bytes whose last-but-one
// byte is the checksum of the bytes before it.
bool ChunkPassesGate(std::span<const uint8_t> chunk);

// Why bytes were refused as no packet.
enum class TRefusal {
    None,     // a packet
    CutShort, // held bytes that the next chunk did not complete
    NoPacket, // bytes from which no packet starts
};

// A run of bytes [begin, end) of the buffer given to SplitPackets.
struct TFramedPiece {
    size_t begin = 0;
    size_t end = 0;
    bool packet = false; // else bytes that began no packet (a packet cut short, noise)
    TRefusal why = TRefusal::None;
};

// The words the trace gives a refusal.
const char* RefusalText(TRefusal why);

struct TFraming {
    std::vector<TFramedPiece> pieces; // in order
    size_t held = 0;                  // bytes at the end kept for the next chunk
};

// Splits what a port received into packets by their own framing. `buffer` is the bytes held from
// before (`heldLength` of them) followed by the chunk just read.
//
// A packet of a known length ends with its checksum and one more byte, so it is found wherever
// the reader cut the stream. A chunk the reader ended at a silence that passes the gate as a
// whole is one packet (the forms of other lengths). Bytes held from before that the new chunk
// does not complete, when the chunk stands on its own, were a packet cut short. Bytes from which
// no packet can start any more are refused; a tail that may still become a packet is held.
TFraming SplitPackets(std::span<const uint8_t> buffer, size_t heldLength);

} // namespace kyt
