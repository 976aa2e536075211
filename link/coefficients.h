#pragma once

#include <vector>

namespace kyt {

using TCoefficients = std::vector<std::vector<long double>>;

} // namespace kyt
