#pragma once

#include <functional>

namespace kyt::unitsim {

// The OD of a simulated unit's tube over simulated hours since the unit first started.
using ODCurve = std::function<double(double hours)>;

// Logistic growth from od0 towards odMax at the specific growth rate mu (per hour):
// odMax / (1 + (odMax / od0 - 1) e^(-mu t)).
ODCurve LogisticGrowth(double od0, double odMax, double muPerHour);

// A tube whose OD never changes (a standard, a blank).
ODCurve ConstantOD(double od);

// How a simulated unit turns the OD of its tube into a light-sensor frequency.
//
// The host computes a unit OD x = log10(blank / frequency) and maps it to an OD through the
// unit's calibration model. The simulator inverts the simplest model, the linear one,
// OD = offset + slope * x:
//
//     frequency = blank / 10^((OD - offset) / slope)
//
// so a host given the calibration row {volume, 1 (linear), blank, offset, slope} reads the
// curve's OD back, to within the F term's whole hertz. The identity calibration (offset 0,
// slope 1) makes the unit OD the OD itself.
struct LinearCalibration {
    double offset = 0;
    double slope = 1;
};

// The F term's frequency for `od`: rounded half to even and held to the five digits the term
// carries (0..99999); an OD without a defined frequency (NaN) gives 0.
long FrequencyForOD(double blankFrequency, double od, const LinearCalibration& calibration = {});

} // namespace kyt::unitsim
