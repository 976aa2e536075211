/*
 * Assembles a unit answer packet byte by byte: the terms joined by '#', then a one-byte checksum,
 * then the end byte.
 */
#include "link/unit_packet.h"

#include <numeric>

namespace kyt {
namespace {

constexpr char TermDelimiter = '#';

uint8_t frameSum(const std::vector<uint8_t>& bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

} // namespace

std::vector<uint8_t> BuildUnitPacket(const std::vector<std::string>& terms, uint8_t lastByte) {
    std::vector<uint8_t> packet;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0)
            packet.push_back(TermDelimiter);
        packet.insert(packet.end(), terms[i].begin(), terms[i].end());
    }
    // For the terms {"T371"} the sum is 84+51+55+49 = 239, so the packet ends with 239 and then
    // '\r'.
    packet.push_back(frameSum(packet));
    packet.push_back(lastByte);
    return packet;
}

} // namespace kyt
