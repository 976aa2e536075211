#pragma once

namespace kyt {

// Quantiles: the inverses of the distribution functions in numeric/distributions.h and of the
// incomplete gamma and beta integrals. Domain errors give 0 with MathDomain
// (numeric/math_error.h) unless noted.

// The standard normal quantile: the x with FNorm(x) = p. p <= 0 gives -MaxReal and p >= 1
// MaxReal, both with MathDomain (NaN gives NaN); a successful call leaves the error code as it
// was.
double InvNorm(double p);

// The x with IGamma(a, x) = p, for a > 0 and 0 <= p <= 1: 0 at p = 0, MaxReal at p = 1, and 0
// with MathUnderflow where x is below the double range. The search works on 1 - p in long
// double, so a small p is met to about 5E-20 absolute: below about 5E-20 (1 - p = 1) the result
// is 0 with MathUnderflow.
double InverseIGamma(double a, double p);

// The x with IBeta(a, b, x) = y, for a, b > 0: 0 for y <= 0 and 1 for y >= 1, 0 with
// MathUnderflow where x is below the double range. A search that has not settled after its 100
// halvings sets MathPrecisionLoss (it happens with a or b well below 1 and y in a far tail). A
// root closer to 1 than the spacing of doubles there comes out as the nearest double, or
// 1 - MachineEpsilon.
double InverseIBeta(double a, double b, double y);

// The chi-square quantile, 2 InverseIGamma(Nu/2, p), for Nu > 0 and p in [0, 1].
double InvKhi2(int Nu, double p);

// The t with FStudent(Nu, t) = p, for Nu > 0 and p in [0, 1]: 0 at p = 1/2, -MaxReal at p = 0
// and MaxReal at p = 1, with code 0. InverseStudentT(Nu, 0.975) is the two-sided 95 % value.
double InverseStudentT(int Nu, double p);

// The x with FSnedecor(Nu1, Nu2, x) = p, for Nu1, Nu2 > 0 and p in [0, 1]: 0 at p = 0 and
// MaxReal at p = 1 (code 0). Small p keep their relative precision: the inverse incomplete beta
// is then solved for the complement of its usual unknown.
double InverseSnedecorF(int Nu1, int Nu2, double p);

} // namespace kyt
