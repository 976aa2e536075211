#pragma once

#include <string>
#include <string_view>

namespace kyt {

// Makes operator text (an experiment, calibration or program name) usable as one file or folder
// name that stays inside its folder: ':' becomes '_' as the stored files have always had it, and
// so do '/', '\' and NUL; a name of "." or ".." is made harmless. Other characters are kept.
std::string FileSafeName(std::string_view text);

} // namespace kyt
