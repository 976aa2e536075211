/*
 * Converts the stored tables' numbers to and from text with std::to_chars and std::from_chars,
 * which ignore the locale. It also measures UTF-8 characters as XML 1.0 allows them. Both parsers
 * share one trimming step. FirstCharacters counts characters with XmlCharacterLength: one for each
 * well-formed sequence and one for each stray byte.
 */
#include "experiment/field_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kyt {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars rejects a leading '+', so one is dropped: " +42 " reads as 42. "+-5" keeps its
    // '+' and fails, as does a lone "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

} // namespace

std::string IntegerText(int64_t value) {
    // 24 bytes hold the longest int64_t text, the 20 characters of the minimum value.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string SingleText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<int64_t> ParseIntegerText(std::string_view text) {
    text = Trimmed(text);
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the number makes parsing fail, so "12abc" gives nothing; so does a value outside
    // the type's range.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<float> ParseSingleText(std::string_view text) {
    text = Trimmed(text);
    float value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

size_t XmlCharacterLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t code;
    // ASCII control bytes other than tab, line feed and carriage return are not XML characters.
    if (lead < 0x80)
        return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
    // Leads C0 and C1 would start overlong two-byte forms, and leads F5 and above lie past
    // U+10FFFF, so all of them fall to the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not a character.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // For example, E0 80 80 decodes to 0 in three bytes and is overlong; ED A0 80 decodes to
    // U+D800, a surrogate; C3 A9 decodes to U+00E9 and gives 2.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

std::string_view FirstCharacters(std::string_view text, size_t characters) {
    // Every character takes at least one byte.
    if (text.size() <= characters)
        return text;
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < characters; ++count)
        i += std::max<size_t>(XmlCharacterLength(text, i), 1);
    return text.substr(0, i);
}

} // namespace kyt
