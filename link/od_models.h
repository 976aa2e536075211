#pragma once

#include "link/coefficients.h"

#include <cstddef>
#include <optional>

namespace kyt {

// The OD of a packet for which no OD could be computed.
inline constexpr long double NoOD = -99;

// The calibration models that map a unit OD x (log10 of blank frequency over frequency) to OD.
// A row of a calibration table holds: [0] volume (ml), [1] model number, [2] blank frequency (Hz),
// [3..] the model's coefficients c0, c1, ... in the order of the calibration file.
//
// All arithmetic is extended; an operation without a defined result gives an infinity or NaN,
// never an error. A real power is e^(exponent * ln base) unless the exponent is integral, in
// which case it is taken by repeated squaring and is defined for a negative base too.
namespace formcurve {

enum TModelNumber : int {
    ModelLinear = 1,
    ModelExp = 2,
    ModelLog1 = 3,
    ModelLog2 = 4,
    ModelHill = 5,
    ModelMichaelis = 6,
    Model4Parameter = 7,
    Model5Parameter = 8,
    ModelPoly = 9,
    ModelRational = 10,
    // What a calibration file's unknown model name reads as.
    ModelUnknown = 255,
};

// a + b*x
long double Linear(long double a, long double b, long double x);
// Y0 + A1*e^(-_a1*x) + A2*e^(-_a2*x)
long double Expo(long double Y0, long double A1, long double _a1, long double A2, long double _a2,
                 long double x);
// a + (b - a) / (1 + e^(_b - _a*x))
long double Log1(long double a, long double b, long double _a, long double _b, long double x);
// a + (b - a) / (1 + e^(_b - _a*x))^n
long double Log2(long double a, long double b, long double _a, long double _b, long double n,
                 long double x);
// b / (1 + (K/x)^n)
long double Hill(long double b, long double K, long double n, long double x);
// Ymax*x / (x + Km)
long double Michaelis(long double Ymax, long double Km, long double x);
// D + (a - D) / (1 + (x/C)^b)
long double Parameter4(long double a, long double b, long double C, long double D, long double x);
// a + D / (1 + (x/C)^b)^E
long double Parameter5(long double a, long double b, long double C, long double D, long double E,
                       long double x);
// b0 + b1*x + b2*x^2 + b3*x^3 + b4*x^4
long double Polynom4(long double b0, long double b1, long double b2, long double b3, long double b4,
                     long double x);
// (p1*x + p2*x^2) / (1 + q1*x)
long double Rational(long double p1, long double p2, long double q1, long double x);

// The OD of row `indexOfML` of `arr` at unit OD `x`, by the row's model (the integer part of
// [1]). The 4- and 5-parameter files list A, D, C, B(, E), so c0..c4 reach Parameter4/5 as
// a, D, C, b(, E). A NaN from the Hill, 4- and 5-parameter models reads as 0; the other models
// return their value as it is, NaN and infinities included. A model number outside 1..10, a row
// too short for its model or an index outside the table gives NoOD.
long double CalcFunc(const TCoefficients& arr, std::size_t indexOfML, long double x);

} // namespace formcurve

// One packet's OD, as the frame parser stores it.
struct TODResult {
    // The unit OD; empty when no row suits the volume (the port keeps its previous one).
    std::optional<long double> ODnormal;
    // The calibrated OD before the baseline is subtracted.
    long double RealValue = NoOD;
    // The OD after the baseline is subtracted.
    long double Value = NoOD;
};

// The OD of a unit at `volume` ml reading `frequency` Hz, by its calibration table:
// - the row is the first whose whole volume equals the whole volume (modulo 256);
// - when there is none, or its model gives NoOD or NaN, the first pair of neighbouring rows whose
//   volumes bracket the volume strictly is blended linearly by volume, both models evaluated at
//   the unit OD of the lower row's blank;
// - a unit without either keeps NoOD, so its Value is NoOD minus the baseline;
// - an OD that is NaN or infinite once stored as a float (beyond the float range included)
//   becomes NoOD in both RealValue and Value, one that is so only after subtracting the baseline
//   NoOD in Value, so it never reaches a table or a document as a non-number.
// Rows too short to hold volume, model and blank are never chosen.
TODResult ComputeOD(const TCoefficients& table, float volume, long double frequency,
                    long double baseline);

} // namespace kyt
