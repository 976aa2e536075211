#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kyt {

// The longest file or folder name, in bytes, that Linux file systems take.
inline constexpr size_t MaxFileNameBytes = 255;

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// character.
std::string_view CutOnCharacterBoundary(std::string_view text, size_t maxBytes);

// Makes operator text (an experiment, calibration or program name) usable as one file or folder
// name that stays inside its folder: ':' becomes '_' as the stored files have always had it, and
// so do '/', '\' and NUL; a name of "." or ".." is made harmless. Other characters are kept.
// The name is cut on a character boundary so that it and the `reservedBytes` the caller appends
// (".kyd", a unit ID, a time) fit in MaxFileNameBytes; what identifies a file goes into that
// suffix, never into the part that may be cut.
std::string FileSafeName(std::string_view text, size_t reservedBytes = 0);

} // namespace kyt
