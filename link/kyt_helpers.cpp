#include "link/kyt_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kyt {

namespace {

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

bool IsContinuation(std::string_view s, size_t i) {
    return i < s.size() && (static_cast<uint8_t>(s[i]) & 0xC0) == 0x80;
}

// Decodes the code point at s[i] and returns its length in bytes. A byte that does not start a
// well-formed sequence stands for itself, so no input is rejected.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(s[i + k])); };
    const uint32_t b0 = b(0);
    cp = b0;
    if (b0 >= 0xC2 && b0 <= 0xDF && IsContinuation(s, i + 1)) {
        cp = ((b0 & 0x1F) << 6) | (b(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && IsContinuation(s, i + 1) && IsContinuation(s, i + 2)) {
        const uint32_t c = ((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            cp = c;
            return 3;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && IsContinuation(s, i + 1) && IsContinuation(s, i + 2) &&
        IsContinuation(s, i + 3)) {
        const uint32_t c =
            ((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            cp = c;
            return 4;
        }
    }
    return 1;
}

} // namespace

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

uint32_t NameToColor(std::string_view text) {
    constexpr size_t MaxChars = 255;
    std::vector<uint8_t> low;
    low.reserve(std::min(text.size(), MaxChars));
    for (size_t i = 0; i < text.size() && low.size() < MaxChars;) {
        uint32_t cp = 0;
        i += DecodeUtf8(text, i, cp);
        if (cp < 0x10000) {
            low.push_back(static_cast<uint8_t>(cp));
            continue;
        }
        // Outside the basic plane a character is two UTF-16 units.
        const uint32_t v = cp - 0x10000;
        low.push_back(static_cast<uint8_t>(0xD800 + (v >> 10)));
        if (low.size() < MaxChars)
            low.push_back(static_cast<uint8_t>(0xDC00 + (v & 0x3FF)));
    }
    return CRC32(low.data(), static_cast<int32_t>(low.size())) & 0x00FFFFFFu;
}

std::string TextBefore(std::string_view text, std::string_view separator) {
    const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
    return std::string(text.substr(0, at));
}

int32_t MsOfDayDiff(int32_t a, int32_t b) {
    const int64_t d = int64_t{a} - b;
    return static_cast<int32_t>(d < 0 ? d + 86400000 : d);
}

uint16_t CoefToWord(long double v) {
    const long double scaled = std::trunc((v >= 0 ? v : -v) * 100);
    // NaN and values beyond 64 bits convert to 8000000000000000 as the FPU does, which the
    // product with 256 then wraps to 0.
    const int64_t t = scaled < 0x1p63L ? static_cast<int64_t>(scaled) : INT64_MIN;
    const auto word =
        static_cast<uint16_t>(static_cast<int64_t>(static_cast<uint64_t>(t) * 256u) / 100);
    return v >= 0 ? word : static_cast<uint16_t>(0u - word);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

} // namespace kyt
