/*
 * Evaluates polynomials and rational fractions in long double through one Horner routine, rounding
 * to double only at the end. The denominator has its constant term fixed at 1.
 */
#include "numeric/polynomial.h"

namespace kyt {
namespace {

// A negative degree is the empty polynomial, 0.
long double Horner(long double x, const TVector& Coef, int Deg) {
    if (Deg < 0)
        return 0.0L;
    long double r = Coef[Deg];
    for (int i = Deg - 1; i >= 0; --i)
        r = r * x + Coef[i];
    return r;
}

} // namespace

double PolyValue(double x, const TVector& Coef, int Deg) {
    return static_cast<double>(Horner(x, Coef, Deg));
}

double RationalValue(double x, const TVector& Coef, int Deg1, int Deg2) {
    const long double xe = x;
    const long double p = Horner(xe, Coef, Deg1);
    long double q = 0.0L;
    // Each step adds a coefficient and then multiplies by x, giving Coef[Deg1+1] x + ... without a
    // constant term; 1 is added below. With Deg2 <= 0, q stays 0.
    for (int i = Deg1 + Deg2; i > Deg1; --i)
        q = (q + Coef[i]) * xe;
    return static_cast<double>(p / (1.0L + q));
}

} // namespace kyt
