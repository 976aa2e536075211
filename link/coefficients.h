#pragma once

#include <vector>

namespace kyt {

// A unit's calibration models, one row per calibrated volume: volume (ml), model number (1..10,
// 255 for an unknown model name), blank frequency (Hz), then the model's coefficients.
using TCoefficients = std::vector<std::vector<long double>>;

} // namespace kyt
