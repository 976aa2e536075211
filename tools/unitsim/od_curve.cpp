/*
 * Builds OD-over-time curves and inverts the linear calibration, turning an OD into the
 * whole-hertz frequency that a unit puts in its data packets.
 */
#include "tools/unitsim/od_curve.h"

#include <algorithm>
#include <cmath>

namespace kyt::unitsim {

namespace {

// The F term carries five digits.
constexpr double MaxFrequency = 99999;

} // namespace

ODCurve LogisticGrowth(double od0, double odMax, double muPerHour) {
    return [=](double hours) {
        return odMax / (1 + (odMax / od0 - 1) * std::exp(-muPerHour * hours));
    };
}

ODCurve ConstantOD(double od) {
    return [=](double) { return od; };
}

long FrequencyForOD(double blankFrequency, double od, const LinearCalibration& calibration) {
    const double unitOD = (od - calibration.offset) / calibration.slope;
    // E.g. blank 10000 Hz and OD 1 with the identity calibration give 10000 / 10 = 1000 Hz; a
    // negative unit OD exceeds the blank and is clamped to 99999.
    const double frequency = blankFrequency / std::pow(10.0, unitOD);
    if (std::isnan(frequency))
        return 0;
    return static_cast<long>(std::nearbyint(std::clamp(frequency, 0.0, MaxFrequency)));
}

} // namespace kyt::unitsim
