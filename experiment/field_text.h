#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyt {

// Number text of the stored tables, independent of the locale: integers in decimal, reals with
// '.' in the shortest form that reads back to the same 32-bit float.
std::string IntegerText(int64_t value);
std::string SingleText(float value);

// The reverse; surrounding blanks and a leading '+' are accepted, anything else that is not the
// whole number gives nothing.
std::optional<int64_t> ParseIntegerText(std::string_view text);
std::optional<float> ParseSingleText(std::string_view text);

// Length of the well-formed UTF-8 sequence at `text[i]` that XML 1.0 allows, 0 when there is none
// (such a byte is written as U+FFFD).
size_t XmlCharacterLength(std::string_view text, size_t i);

// `text` cut to at most `characters` characters (never inside one), counted as the datapacket
// writes them: a well-formed character is one, and so is every byte that is not part of one,
// which is written as U+FFFD. So a text cut to a field's width is read back whole.
std::string_view FirstCharacters(std::string_view text, size_t characters);

} // namespace kyt
