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

// `text` cut to at most `characters` UTF-8 characters (never inside a character).
std::string_view FirstCharacters(std::string_view text, size_t characters);

} // namespace kyt
