#pragma once

namespace kyt {

// Exponentials, logarithms and powers that never fail: where the plain function would overflow,
// underflow, hit a pole or leave its domain they return a defined value and say so through the
// error code (numeric/math_error.h). Intermediates are carried in long double, so results that
// are exact in double come out exact (PowerOf10(2) is 100, IntegerPower(10, 2) is 100).

// e^x. Sets the code to 0 first; x < MinExpArg gives 0 with MathUnderflow, x > MaxExpArg gives
// MaxReal with MathOverflow.
double GuardedExp(double x);

// 10^x as e^(x ln 10), with the guards of GuardedExp applied to x ln 10.
double PowerOf10(double x);

// ln x, log10 x, log2 x. Set the code to 0 first; x = 0 gives -MaxReal with MathPole, x < 0
// gives -MaxReal with MathDomain.
double GuardedLn(double x);
double GuardedLog10(double x);
double GuardedLog2(double x);

// Settles the cases of x^y that need no arithmetic: y = 0 gives 1 (0^0 too), y = 1 with x != 0
// gives x, 0 to a positive power gives 0, 0 to a negative power gives MaxReal with MathPole.
// Returns true and stores the value in result when it settled the case; false otherwise, with
// result and the code untouched.
bool PowerSpecialCase(double x, double y, double& result);

// x^n by binary powering. Leaves the code alone on success; 0 to a negative power gives MaxReal
// with MathPole, a result beyond the double range gives +-MaxReal with MathOverflow. A result
// below the double range comes out as 0 (or a subnormal) without a code.
double IntegerPower(double x, int n);

// x^y. Leaves the code alone on success. An integral y with |y| < 2147483647 goes through
// IntegerPower (so (-2)^3 is -8); otherwise x must be positive (else 0 with MathDomain) and the
// result is e^(y ln x): 0 with MathUnderflow below MinExpArg, MaxReal with MathOverflow above
// MaxExpArg.
double RealPower(double x, double y);

} // namespace kyt
