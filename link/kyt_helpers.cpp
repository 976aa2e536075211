/*
 * Provides the link's byte and text helpers: an 8-bit additive checksum, a table-driven CRC-32, a
 * UTF-8 to UTF-16 decoder that NameToColor feeds into that CRC, arithmetic on time stamps made of
 * a day number and milliseconds of day, and the fixed-point encoding of temperature coefficients.
 * The CRC table is computed at compile time, so CRC32 and NameToColor need no setup call.
 */
#include "link/kyt_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kyt {

namespace {

// Entry n is n shifted right eight times, with the polynomial xored in whenever the bit shifted
// out is 1; CRC32 then needs one lookup per byte.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The cast wraps the sum modulo 256: FF + 26 + 81 = 1A6 gives A6, the checksum of the run frame.
uint8_t FrameCheckSum(const uint8_t* bytes, int32_t len) {
    uint8_t sum = 0;
    for (int32_t i = 0; i < len; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

uint32_t CRC32(const uint8_t* bytes, int32_t len) {
    if (len <= 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (int32_t i = 0; i < len; ++i)
        crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes; 4 marks a byte that cannot start a
        // sequence (80..BF or F8..FF), which alone becomes U+FFFD.
        const std::size_t extra = lead < 0x80             ? 0
                                  : (lead & 0xE0) == 0xC0 ? 1
                                  : (lead & 0xF0) == 0xE0 ? 2
                                  : (lead & 0xF8) == 0xF0 ? 3
                                                          : 4;
        if (extra == 4) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        constexpr char32_t leadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
        constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        char32_t cp = lead & leadMask[extra];
        std::size_t used = 1;
        bool valid = true;
        // Stops at the first missing or non-continuation byte with used pointing at it, so i skips
        // only the bytes read and that byte is decoded again as a new lead, not swallowed.
        for (; used <= extra; ++used) {
            if (i + used >= text.size() ||
                (static_cast<unsigned char>(text[i + used]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
        }
        i += used;
        // Overlong forms below the minimum for their length (C0 80 for 0), values past U+10FFFF
        // and encoded surrogates each yield one U+FFFD.
        if (!valid || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
        } else if (cp >= 0x10000) {
            // U+1F600 minus 10000 is F600, giving the high unit D800 + 3D = D83D and the low unit
            // DC00 + 200 = DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

uint32_t NameToColor(std::string_view text) {
    constexpr size_t MaxChars = 255;
    const std::u16string units = Utf8ToUtf16(text);
    std::vector<uint8_t> low;
    low.reserve(std::min(units.size(), MaxChars));
    // Only the low byte of each unit enters the CRC, so two characters that share a low byte give
    // the same colour.
    for (size_t i = 0; i < units.size() && i < MaxChars; ++i)
        low.push_back(static_cast<uint8_t>(units[i]));
    return CRC32(low.data(), static_cast<int32_t>(low.size())) & 0x00FFFFFFu;
}

std::string TextBefore(std::string_view text, std::string_view separator) {
    // An empty separator counts as not found; substr with npos then keeps the whole text.
    const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
    return std::string(text.substr(0, at));
}

// Crossing midnight: a = 1000, b = 86399000 gives -86398000, plus one day is 2000.
int32_t MsOfDayDiff(int32_t a, int32_t b) {
    const int64_t d = int64_t{a} - b;
    return static_cast<int32_t>(d < 0 ? d + 86400000 : d);
}

// Date counts whole days and Time milliseconds of the day, so the day difference is scaled by
// 86400000.
int64_t MsBetween(TTimeStamp from, TTimeStamp to) {
    return (int64_t{to.Date} - from.Date) * 86400000 + (int64_t{to.Time} - from.Time);
}

float MinutesBetween(TTimeStamp from, TTimeStamp to) {
    return static_cast<float>(static_cast<long double>(MsBetween(from, to)) / 60000);
}

// trunc rounds toward zero: 1500.5 minutes is 1 day and 3630000 ms, and -30 minutes is day 0 with
// -1800000 ms.
TTimeStamp ElapsedStamp(long double minutes, int32_t today) {
    const long double days = std::trunc(minutes / 1440);
    const long double ms = std::trunc((minutes - days * 1440) * 60000);
    return {static_cast<int32_t>(ms), static_cast<int32_t>(static_cast<int64_t>(days) + today)};
}

// The magnitude is encoded and then negated in 16 bits: 1.5 gives 150 * 256 / 100 = 384 = 0180,
// and -1.5 gives 10000 - 0180 = FE80.
uint16_t CoefToWord(long double v) {
    const long double scaled = std::trunc((v >= 0 ? v : -v) * 100);
    // NaN and values beyond 64 bits convert to 8000000000000000 as the FPU does, which the
    // product with 256 then wraps to 0.
    const int64_t t = scaled < 0x1p63L ? static_cast<int64_t>(scaled) : INT64_MIN;
    const auto word =
        static_cast<uint16_t>(static_cast<int64_t>(static_cast<uint64_t>(t) * 256u) / 100);
    return v >= 0 ? word : static_cast<uint16_t>(0u - word);
}

// Only A..Z are folded, so any byte outside them, including each byte of a multibyte character,
// must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

} // namespace kyt
