#pragma once

#include <string>
#include <string_view>

namespace kyt {

// The Windows-1252 code page ("ANSI" on western Windows), in which older documents, profiling
// programs and curve-fit data files were written. The core keeps text as UTF-8.

// Every byte has a character: 0x00-0x7F and 0xA0-0xFF are the Latin-1 code points, 0x80-0x9F
// the typographic characters of the code page, and its five unassigned bytes (81 8D 8F 90 9D)
// the C1 control characters of the same value, as Windows itself decodes them. Decoding never
// fails and encoding the result gives the bytes back.
std::string Windows1252ToUtf8(std::string_view bytes);

// What encoding found. `Ok` false: the text holds a character the code page has no byte for
// (`Unrepresentable`, its code point), or is not UTF-8 (`Unrepresentable` 0xFFFD); `Offset`
// is where in the UTF-8 text that character starts.
struct TEncodeResult {
    bool Ok = true;
    char32_t Unrepresentable = 0;
    size_t Offset = 0;
};

// Encodes UTF-8 `text` into `bytes`. Characters the code page cannot hold are not replaced by
// a guess: encoding stops at the first and says which it was (`bytes` is then unspecified).
TEncodeResult Utf8ToWindows1252(std::string_view text, std::string& bytes);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

} // namespace kyt
