#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kyt {

// Low byte of the sum of the bytes: the checksum of every host frame and received packet.
// 0 for a length of 0 or less.
uint8_t FrameCheckSum(const uint8_t* bytes, int32_t len);

// CRC-32 of IEEE 802.3 (reflected polynomial EDB88320, initial value and final inversion all
// ones). 0 for a length of 0 or less.
uint32_t CRC32(const uint8_t* bytes, int32_t len);

// Default curve colour of a unit: the lowest 24 bits of the CRC-32 over the low bytes of the
// name's first 255 UTF-16 code units.
uint32_t NameToColor(std::string_view text);

// The text before the first separator; the whole text when there is none.
std::string TextBefore(std::string_view text, std::string_view separator);

// a - b for two millisecond-of-day values, taken across midnight when b is later.
int32_t MsOfDayDiff(int32_t a, int32_t b);

// Milliseconds from `from` to `to`; negative when `to` is earlier.
int64_t MsBetween(TTimeStamp from, TTimeStamp to);
// Elapsed minutes from `from` to `to`, as a single real.
float MinutesBetween(TTimeStamp from, TTimeStamp to);
// An elapsed time as a stamp: whole days and the milliseconds of the rest, the days counted
// on from day number `today`.
TTimeStamp ElapsedStamp(long double minutes, int32_t today);

// Signed 8.8 fixed-point word of a temperature coefficient truncated to hundredths
// (1.5 -> 0180, -1.5 -> FE80). The product with 100 is taken in long double, so 0.29L -> 004A.
uint16_t CoefToWord(long double v);

// UTF-16 code units of UTF-8 text, as the units' text commands count characters. Malformed
// sequences become U+FFFD; characters beyond the basic plane become surrogate pairs.
std::u16string Utf8ToUtf16(std::string_view text);

// Equal ignoring the case of ASCII letters (identifiers, port names).
bool SameText(std::string_view a, std::string_view b);

} // namespace kyt
