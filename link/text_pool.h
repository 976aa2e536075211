#pragma once

#include <string>
#include <string_view>

namespace kyt {

// One lasting copy of each text: records that a million rows repeat (names, ports, device IDs)
// keep a pointer to it instead of a string each. The copies stay until the program ends; they
// are as many as the different texts, not as the rows. Any thread.
const std::string& PooledText(std::string_view text);

} // namespace kyt
