#pragma once

namespace kyt {

// The regularised incomplete beta integral I_x(a, b) by its power series or one of its two
// continued fractions, whichever converges fast at the point. Sets the error code
// (numeric/math_error.h) to 0 first; a <= 0, b <= 0 or x < 0 give 0 with MathDomain, x > 1
// gives 1 with MathDomain, x = 0 and x = 1 give x, NaN gives NaN with MathDomain. A continued
// fraction that has not settled after 401 rounds gives its last value with MathPrecisionLoss.
double IBeta(double a, double b, double x);

// The same in long double for the library's routines that build on it.
long double IBetaExtended(long double a, long double b, long double x);

} // namespace kyt
