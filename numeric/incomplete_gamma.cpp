/*
 * Computes the regularised lower and upper incomplete gamma functions in long double. The lower
 * one sums a power series and the upper one runs a continued fraction; each passes the other's
 * region to its partner as one minus the result there. The two tests mirror each other: x > 1 and
 * x > a goes to the fraction, x < 1 or x < a to the series. A point such as x = a = 2 therefore
 * goes to the series from either side, and no call is handed back again. Erf and ErfComplement
 * reuse both with a = 1/2 and x squared.
 */
#include "numeric/incomplete_gamma.h"

#include "numeric/constants.h"
#include "numeric/gamma.h"
#include "numeric/math_error.h"

#include <cmath>
#include <limits>

namespace kyt {
namespace {

// Once a numerator passes 2^52, all four convergent terms are scaled by the same factor, which
// leaves their ratio unchanged.
constexpr long double Big = 4503599627370496.0L; // 2^52

// ln(x^a e^-x / gamma(a)), the factor both expansions share; -Inf for infinite x.
long double LogFactor(long double a, long double x) {
    if (std::isinf(x))
        return -std::numeric_limits<long double>::infinity();
    return a * std::log(x) - x - LogGammaExtended(a);
}

} // namespace

long double IGammaExtended(long double a, long double x) {
    SetLastMathError(MathOk);
    if (std::isnan(a) || std::isnan(x))
        return ErrorResult(MathDomain, std::numeric_limits<double>::quiet_NaN());
    // Non-positive x or a gives 0 without an error code; the upper function gives 1 for the same
    // inputs.
    if (x <= 0.0L || a <= 0.0L)
        return 0.0L;
    if (x > 1.0L && x > a)
        return 1.0L - ComplementIGammaExtended(a, x);
    const long double t = LogFactor(a, x);
    if (t < MinExpArg)
        return ErrorResult(MathUnderflow, 0.0);
    // s sums x^k / ((a+1)...(a+k)), and the result is s e^t / a. With a = 1 and x = 0.5, s =
    // 1.2974 and e^t = 0.3033, giving 0.3935 = 1 - e^-0.5.
    long double r = a;
    long double c = 1.0L;
    long double s = 1.0L;
    do {
        r += 1.0L;
        c *= x / r;
        s += c;
    } while (c / s > MachineEpsilon);
    return s * std::exp(t) / a;
}

long double ComplementIGammaExtended(long double a, long double x) {
    SetLastMathError(MathOk);
    if (std::isnan(a) || std::isnan(x))
        return ErrorResult(MathDomain, std::numeric_limits<double>::quiet_NaN());
    if (x <= 0.0L || a <= 0.0L)
        return 1.0L;
    if (x < 1.0L || x < a)
        return 1.0L - IGammaExtended(a, x);
    const long double t = LogFactor(a, x);
    if (t < MinExpArg)
        return ErrorResult(MathUnderflow, 0.0);

    // Starting convergents of the fraction; each round moves y by 1, z by 2 and c by 1.
    long double y = 1.0L - a;
    long double z = x + y + 1.0L;
    long double c = 0.0L;
    long double pkm2 = 1.0L;
    long double qkm2 = x;
    long double pkm1 = x + 1.0L;
    long double qkm1 = z * x;
    long double ans = pkm1 / qkm1;
    long double change = 0.0L;
    do {
        c += 1.0L;
        y += 1.0L;
        z += 2.0L;
        const long double yc = y * c;
        const long double pk = pkm1 * z - pkm2 * yc;
        const long double qk = qkm1 * z - qkm2 * yc;
        if (qk != 0.0L) {
            const long double r = pk / qk;
            // The loop stops once the relative change between successive convergents is at most
            // MachineEpsilon; a zero denominator counts as full change.
            change = std::fabs((ans - r) / r);
            ans = r;
        } else {
            change = 1.0L;
        }
        pkm2 = pkm1;
        pkm1 = pk;
        qkm2 = qkm1;
        qkm1 = qk;
        if (std::fabs(pk) > Big) {
            pkm2 *= MachineEpsilon;
            pkm1 *= MachineEpsilon;
            qkm2 *= MachineEpsilon;
            qkm1 *= MachineEpsilon;
        }
    } while (change > MachineEpsilon);
    return ans * std::exp(t);
}

double IGamma(double a, double x) {
    return static_cast<double>(IGammaExtended(a, x));
}

double ComplementIGamma(double a, double x) {
    return static_cast<double>(ComplementIGammaExtended(a, x));
}

// x^2 is squared in long double: in double its rounding would cost about x^2 eps relative in
// the tails.
double Erf(double x) {
    const long double x2 = static_cast<long double>(x) * x;
    if (x < 0.0)
        return static_cast<double>(-IGammaExtended(0.5L, x2));
    return static_cast<double>(IGammaExtended(0.5L, x2));
}

double ErfComplement(double x) {
    const long double x2 = static_cast<long double>(x) * x;
    // For negative x, erfc(x) = 1 + erf(|x|), taken from the lower function at x^2.
    if (x < 0.0)
        return static_cast<double>(1.0L + IGammaExtended(0.5L, x2));
    return static_cast<double>(ComplementIGammaExtended(0.5L, x2));
}

} // namespace kyt
