#include "numeric/strings.h"

#include <cstddef>

namespace kyt {
namespace {

// Surrogates and values beyond U+10FFFF cannot occur in a text.
bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// UTF-8 bytes of one code point; one that cannot occur in a text becomes U+FFFD.
std::string Utf8(char32_t c) {
    if (!IsScalar(c))
        c = 0xFFFD;
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

std::string TrimLeftSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string TrimRightSpaces(std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string TrimSpaces(std::string_view s) {
    return TrimLeftSpaces(TrimRightSpaces(s));
}

std::string RepeatChar(int count, char32_t c) {
    const std::string one = Utf8(c);
    std::string out;
    for (int i = 0; i < count; ++i)
        out += one;
    return out;
}

// UTF-8 is self-synchronising: the bytes of a whole code point can only match at the start of
// that code point, so a plain substring replacement is exact.
std::string ReplaceChar(std::string_view s, char32_t oldChar, char32_t newChar) {
    if (!IsScalar(oldChar))
        return std::string(s);
    const std::string from = Utf8(oldChar);
    const std::string to = Utf8(newChar);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (auto hit = s.find(from); hit != std::string_view::npos; hit = s.find(from, pos)) {
        out.append(s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(s, pos);
    return out;
}

} // namespace kyt
