#pragma once

#include <string>
#include <string_view>

namespace kyt {

// Small text helpers for the numerical library and the curve-fit windows. Texts are UTF-8; a
// "space" is the character 32 only (tabs and other blanks are kept).

std::string TrimLeftSpaces(std::string_view s);
std::string TrimRightSpaces(std::string_view s);
std::string TrimSpaces(std::string_view s);

// The character repeated count times (callers use 0..255; a negative count gives "").
std::string RepeatChar(int count, char32_t c);

// Every occurrence of oldChar replaced by newChar, e.g. ReplaceChar("1,5", ',', '.') == "1.5".
std::string ReplaceChar(std::string_view s, char32_t oldChar, char32_t newChar);

} // namespace kyt
