#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyt {

// A unit's answer packet: ASCII terms ("T371", "V2000", "I?<14-character ID><version>", ...)
// separated by '#', then the checksum (the low byte of the sum of every byte before it), then one
// last byte. No '#' follows the last term, so the host's tokenizer leaves checksum and last byte
// at the end of that term, behind the positions its reader uses.
//
// The host never reads the last byte's value; it must only not be a term delimiter ('#' or ';').
// A carriage return starts no term, so even a packet whose checksum happens to be '#' or ';'
// (and so is split off early) parses the same.
inline constexpr uint8_t UnitPacketEnd = '\r';

// Joins the terms as they are (a term may hold any bytes, for fault injection), with no
// delimiter after the last one, and appends checksum and last byte.
std::vector<uint8_t> BuildUnitPacket(const std::vector<std::string>& terms,
                                     uint8_t lastByte = UnitPacketEnd);

} // namespace kyt
