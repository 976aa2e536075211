#include "numeric/lambert_w.h"

#include "numeric/math_error.h"

#include <cmath>
#include <limits>

namespace kyt {
namespace {

constexpr long double E = 2.71828182845904523536L;
constexpr long double TwoE = 2.0L * E;
constexpr long double InverseE = 0.36787944117144232160L;

// The double nearest 1/e (1.2E-17 above it) bounds the domain, so that LambertW of -1/e as a
// caller writes it is -1 and not a domain error; distances from -1/e use the exact value.
constexpr double BranchPoint = -0.36787944117144233;
constexpr long double Sqrt2 = 1.4142135623730950488L;

// Closer to the branch point than this, W is a series in p = sqrt(2e (x + 1/e)).
constexpr long double NearBranchPoint = -0.36766871970031223L;

// One Fritsch-Shafer-Crowley step, which takes each first guess below to full precision.
long double Refined(long double x, long double w) {
    const long double z = std::log(x / w) - w;
    const long double h = 1.0L + w;
    const long double g = 2.0L * h * (h + 2.0L * z / 3.0L);
    return w * (1.0L + (z / h) * (g - z) / (g - 2.0L * z));
}

long double OnUpperBranch(long double d, long double p) {
    if (std::fabs(d) <= 0.001230391650287962L)
        return d / (1.0L + d / (1.0L + d / (2.0L + d / (0.6L + 0.34L * d))));
    if (d <= NearBranchPoint)
        return -1.0L +
               p / (1.0L +
                    p / (3.0L + p / (2.6666666666666665L +
                                     p / (1.6265060240963856L +
                                          p / (4.256410256410256L + 0.8923640462102L * p)))));
    long double w = 0.0L;
    if (d > 20.0L) {
        const long double l = std::log(d);
        const long double h = std::exp(-1.124491989777808L / (0.4225028202459761L + l));
        w = std::log(d / std::log(d / std::pow(l, h)));
    } else {
        const long double g = Sqrt2 * std::sqrt(1.0L + E * d);
        const long double h = 4.612634277343749L * std::sqrt(std::sqrt(g + 1.09556884765625L));
        w = -1.0L + g / (1.0L + g / (3.0L + g * (-0.1715728752538099L * h - 0.24264068711928516L) /
                                                (-0.585786437626905L * (g + h))));
    }
    return Refined(d, w);
}

long double OnLowerBranch(long double d, long double p) {
    if (d <= NearBranchPoint)
        return -1.0L +
               p / (-1.0L +
                    p / (3.0L + p / (-2.6666666666666665L +
                                     p / (1.6265060240963856L +
                                          p / (-4.256410256410256L + 0.8923640462102L * p)))));
    const long double l = std::log(-d);
    long double w = 0.0L;
    if (d <= -1.234098040866795E-4L) {
        const long double s = -1.0L - l;
        const long double r = std::sqrt(s);
        w = l - 2.0L * r / (Sqrt2 + r * (1.0L / 3.0L - s / (270.0L + 127.0471381349219L * r)));
    } else {
        const long double q = 2.0L + TwoE * d;
        const long double v =
            1.0L + (std::sqrt(q) + q / 3.0L) * (1.0L - 0.5043921323068457L * (l + 1.0L));
        w = std::log(d / std::log(-d / v));
    }
    return Refined(d, w);
}

} // namespace

double LambertW(double x, bool UpperBranch, bool Offset) {
    SetLastMathError(MathOk);
    if (std::isnan(x))
        return ErrorResult(MathDomain, std::numeric_limits<double>::quiet_NaN());
    long double d = 0.0L; // the argument itself
    long double o = 0.0L; // its distance from -1/e
    if (Offset) {
        if (x < 0.0)
            return ErrorResult(MathDomain, 0.0);
        d = x - InverseE;
        o = x;
    } else {
        if (x < BranchPoint)
            return ErrorResult(MathDomain, 0.0);
        if (x == BranchPoint)
            return -1.0;
        d = x;
        o = x + InverseE;
    }
    const long double p = std::sqrt(TwoE * o);
    if (UpperBranch)
        return static_cast<double>(OnUpperBranch(d, p));
    if (d >= 0.0L)
        return ErrorResult(MathDomain, 0.0);
    return static_cast<double>(OnLowerBranch(d, p));
}

} // namespace kyt
