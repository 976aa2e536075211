/*
 * Converts between Windows-1252 bytes and UTF-8. Decoding maps each byte to one code point,
 * through High for 0x80-0x9F and unchanged otherwise, and appends its UTF-8 form. Encoding walks
 * the text with a strict UTF-8 decoder and maps each code point back, stopping at the first it
 * cannot place; IsValidUtf8 runs the same decoder.
 */
#include "platform/windows1252.h"

#include <array>
#include <cstdint>

namespace kyt {

namespace {

// Code points of the bytes 0x80-0x9F; the five the code page leaves unassigned decode to the
// C1 control of the same value.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, which covers every value Windows1252ToUtf8 passes, since no table
// entry reaches U+10000; for example U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes the UTF-8 sequence at `pos`, advancing it; 0xFFFFFFFF when it is malformed.
constexpr char32_t Malformed = 0xFFFFFFFF;
// The lead ranges exclude C0, C1 and F5-FF, and `least` rejects overlong forms: E0 80 80 decodes
// to 0, below 0x800, so it is malformed. `pos` moves only on success, so a caller can report the
// start of the bad sequence.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const auto lead = uint8_t(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length;
    char32_t c;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return Malformed;
    }
    // Callers keep pos below s.size(), so the subtraction cannot wrap.
    if (s.size() - pos < length)
        return Malformed;
    for (size_t i = 1; i < length; ++i) {
        const auto next = uint8_t(s[pos + i]);
        if ((next & 0xC0) != 0x80)
            return Malformed;
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return Malformed;
    pos += length;
    return c;
}

} // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes) {
        const auto b = uint8_t(byte);
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? char32_t(High[b - 0x80]) : char32_t(b));
    }
    return out;
}

TEncodeResult Utf8ToWindows1252(std::string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t c = NextCodePoint(text, pos);
        if (c == Malformed)
            return {false, 0xFFFD, start};
        // Code points U+0080-U+009F fall through to the table search, so only the five C1 controls
        // present in High encode: U+0081 is found at index 1 and gives byte 0x81, while U+0080 is
        // absent and is reported as unrepresentable.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        // Linear search over the 32 entries; entry i becomes byte 0x80 + i, so U+20AC at index 0
        // becomes 0x80.
        size_t i = 0;
        while (i < High.size() && High[i] != c)
            ++i;
        if (i == High.size())
            return {false, c, start};
        bytes += char(0x80 + i);
    }
    return {};
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();)
        if (NextCodePoint(bytes, pos) == Malformed)
            return false;
    return true;
}

} // namespace kyt
