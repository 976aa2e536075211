/*
 * Turns a unit's measured frequency into an OD through calibration curves. ComputeOD picks the row
 * whose whole volume matches, takes log10 of that row's blank over the frequency as the normalised
 * OD and evaluates the row's fitted model on it through CalcFunc. When that gives nothing, it
 * interpolates between two neighbouring rows that bracket the volume. A row holds the volume, the
 * model number, the blank and then the coefficients, and the result is stored only when it stays
 * within float range.
 */
#include "link/od_models.h"

#include <cmath>
#include <cstdint>

namespace kyt {
namespace formcurve {
namespace {

// Integral exponents (within 64-bit integers) by repeated squaring, so a negative base has a
// power; the rest as e^(exponent * ln base).
long double realPower(long double base, long double exponent) {
    // Integral exponents take the squaring loop, so realPower(-2, 3) is -8: result -2 and square
    // 4, then result -8, where exp(3 ln -2) would be NaN.
    if (exponent == std::trunc(exponent) && std::fabs(exponent) < 0x1p63L) {
        auto n = static_cast<uint64_t>(std::fabs(exponent));
        long double result = 1;
        long double square = base;
        while (n != 0) {
            if (n & 1)
                result *= square;
            n >>= 1;
            if (n != 0)
                square *= square;
        }
        // A negative integral exponent inverts the product, so a zero base gives an infinity.
        return exponent < 0 ? 1 / result : result;
    }
    // A non-integral exponent of a negative base gives NaN through the logarithm.
    return std::exp(exponent * std::log(base));
}

long double nanAsZero(long double value) {
    return std::isnan(value) ? 0 : value;
}

// Coefficients each model reads, by model number.
constexpr std::size_t CoefficientCount[] = {0, 2, 5, 4, 5, 3, 2, 4, 5, 5, 3};
// Coefficients start at row index 3, after the volume, the model number and the blank.
constexpr std::size_t FirstCoefficient = 3;

} // namespace

long double Linear(long double a, long double b, long double x) {
    return a + b * x;
}

long double Expo(long double Y0, long double A1, long double _a1, long double A2, long double _a2,
                 long double x) {
    return Y0 + A1 * std::exp(-_a1 * x) + A2 * std::exp(-_a2 * x);
}

long double Log1(long double a, long double b, long double _a, long double _b, long double x) {
    return a + (b - a) / (1 + std::exp(_b - _a * x));
}

long double Log2(long double a, long double b, long double _a, long double _b, long double n,
                 long double x) {
    return a + (b - a) / realPower(1 + std::exp(_b - _a * x), n);
}

long double Hill(long double b, long double K, long double n, long double x) {
    return b / (1 + realPower(K / x, n));
}

long double Michaelis(long double Ymax, long double Km, long double x) {
    return Ymax * x / (x + Km);
}

long double Parameter4(long double a, long double b, long double C, long double D, long double x) {
    return D + (a - D) / (1 + realPower(x / C, b));
}

long double Parameter5(long double a, long double b, long double C, long double D, long double E,
                       long double x) {
    return a + D / realPower(1 + realPower(x / C, b), E);
}

long double Polynom4(long double b0, long double b1, long double b2, long double b3, long double b4,
                     long double x) {
    return b0 + b1 * x + b2 * realPower(x, 2) + b3 * realPower(x, 3) + b4 * realPower(x, 4);
}

long double Rational(long double p1, long double p2, long double q1, long double x) {
    return (p1 * x + p2 * realPower(x, 2)) / (1 + q1 * x);
}

// A missing row, a row shorter than three values, a model number outside 1..10 after truncation
// (NaN fails the test) or too few coefficients all give NoOD; row {10, 1, blank, a, b} evaluates a
// + b * x.
long double CalcFunc(const TCoefficients& arr, std::size_t indexOfML, long double x) {
    if (indexOfML >= arr.size())
        return NoOD;
    const std::vector<long double>& row = arr[indexOfML];
    if (row.size() < FirstCoefficient)
        return NoOD;
    const long double number = std::trunc(row[1]);
    if (!(number >= 1 && number <= 10))
        return NoOD;
    const auto model = static_cast<int>(number);
    if (row.size() < FirstCoefficient + CoefficientCount[model])
        return NoOD;
    const auto c = [&row](std::size_t k) { return row[FirstCoefficient + k]; };
    switch (model) {
    case ModelLinear:
        return Linear(c(0), c(1), x);
    case ModelExp:
        return Expo(c(0), c(1), c(2), c(3), c(4), x);
    case ModelLog1:
        return Log1(c(0), c(1), c(2), c(3), x);
    case ModelLog2:
        return Log2(c(0), c(1), c(2), c(3), c(4), x);
    case ModelHill:
        // Only these three models map NaN to 0; NaN from the others is passed on, and ComputeOD
        // treats it as no result.
        return nanAsZero(Hill(c(0), c(1), c(2), x));
    case ModelMichaelis:
        return Michaelis(c(0), c(1), x);
    case Model4Parameter:
        // The row stores a, D, C, b in that order, so c(3) goes in as b and c(1) as D.
        return nanAsZero(Parameter4(c(0), c(3), c(2), c(1), x));
    case Model5Parameter:
        return nanAsZero(Parameter5(c(0), c(3), c(2), c(1), c(4), x));
    case ModelPoly:
        return Polynom4(c(0), c(1), c(2), c(3), c(4), x);
    // Any model number in 1..10 not matched above is evaluated as Rational.
    default:
        return Rational(c(0), c(1), c(2), x);
    }
}

} // namespace formcurve

namespace {

// The volume that picks the calibration row: whole millilitres modulo 256.
int calibrationVolume(float volume) {
    // 300.7 ml truncates to 300, whose low byte is 44; NaN, infinities and values too large for 64
    // bits give 0, and -1 gives 255.
    const long double whole = std::trunc(static_cast<long double>(volume));
    if (!(std::fabs(whole) < 0x1p63L))
        return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(whole));
}

// A row needs its volume, its model number and its blank before it can be used.
bool hasBlank(const std::vector<long double>& row) {
    return row.size() >= 3;
}

} // namespace

TODResult ComputeOD(const TCoefficients& table, float volume, long double frequency,
                    long double baseline) {
    const int v = calibrationVolume(volume);
    TODResult result;
    long double od = NoOD;

    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::vector<long double>& row = table[i];
        // The first row whose truncated volume equals v wins; ODnormal is set even when its model
        // then fails.
        if (hasBlank(row) && std::trunc(row[0]) == v) {
            result.ODnormal = std::log10(row[2] / frequency);
            od = formcurve::CalcFunc(table, i, *result.ODnormal);
            break;
        }
    }

    // Reached when no row matched or its model gave NoOD or NaN; the pair must be adjacent and
    // strictly bracket v, so rows out of volume order are not found.
    if (od == NoOD || std::isnan(od)) {
        for (std::size_t i = 0; i + 1 < table.size(); ++i) {
            const std::vector<long double>& lower = table[i];
            const std::vector<long double>& upper = table[i + 1];
            if (!hasBlank(lower) || !hasBlank(upper) || !(lower[0] < v && v < upper[0]))
                continue;
            // The lower volume's blank serves both rows.
            const long double unitOD = std::log10(lower[2] / frequency);
            // ODnormal is overwritten with the value computed from the lower row's blank.
            result.ODnormal = unitOD;
            const long double h = formcurve::CalcFunc(table, i, unitOD);
            const long double l = formcurve::CalcFunc(table, i + 1, unitOD);
            // Rows at 100 and 200 ml with v = 125 give w = 0.25, so od = 0.25 * l + 0.75 * h,
            // leaning to the lower row's curve h.
            const long double w = (v - lower[0]) / (upper[0] - lower[0]);
            od = l * w + h * (1 - w);
            break;
        }
    }

    // The live table keeps the OD as a float: an OD finite here but beyond the float range
    // would be stored as an infinity, so the rule is applied to the value as stored.
    if (std::isfinite(static_cast<float>(od))) {
        result.RealValue = od;
        const long double shifted = od - baseline;
        result.Value = std::isfinite(static_cast<float>(shifted)) ? shifted : NoOD;
    }
    return result;
}

} // namespace kyt
