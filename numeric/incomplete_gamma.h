#pragma once

namespace kyt {

// The regularised incomplete gamma integrals P(a, x) and Q(a, x) = 1 - P(a, x), and the error
// function built on them. Each sets the error code (numeric/math_error.h) to 0 first; a NaN
// argument gives NaN with MathDomain.

// P(a, x) by its power series, or as 1 - Q(a, x) where x > 1 and x > a. a <= 0 or x <= 0 gives
// 0 without a code; when the factor x^a e^-x / gamma(a) underflows, 0 with MathUnderflow (or 1
// from the complement, still with the code).
double IGamma(double a, double x);

// Q(a, x) by its continued fraction, or as 1 - P(a, x) where x < 1 or x < a. a <= 0 or x <= 0
// gives 1; an underflowing factor gives 0 with MathUnderflow.
double ComplementIGamma(double a, double x);

// erf x = +-P(1/2, x^2) and erfc x = Q(1/2, x^2), or 1 + P(1/2, x^2) for negative x. erfc
// underflows (0 with MathUnderflow) above about 26.67.
double Erf(double x);
double ErfComplement(double x);

// P and Q carried in long double for the library's routines that build on them; same rules and
// codes.
long double IGammaExtended(long double a, long double x);
long double ComplementIGammaExtended(long double a, long double x);

} // namespace kyt
