#pragma once

#include <string_view>

namespace kyt {

// The shell's logical string comparison: runs of digits compare as numbers ("2" before "10"),
// other characters ignoring ASCII case. Negative, zero or positive like strcmp.
int NaturalCompare(std::string_view a, std::string_view b);

} // namespace kyt
