#pragma once

namespace kyt {

// Hyperbolic functions and their inverses. Each sets the error code (numeric/math_error.h) to 0
// first and reports what it cannot return through it; intermediates are long double.

// sinh x and cosh x from E = e^x: (E - 1/E)/2 and (E + 1/E)/2. Outside [MinExpArg, MaxExpArg]
// they give MathOverflow with SignOf(x) * MaxReal (sinh) and MaxReal (cosh), even where cosh
// itself would still be representable. Near 0, sinh is accurate to about 1E-19 absolute, not
// relative.
double Sinh(double x);
double Cosh(double x);
void SinhAndCosh(double x, double& SinhX, double& CoshX);

// sinh x / cosh x; outside [MinExpArg, MaxExpArg] SignOf(x) with MathOverflow.
double Tanh(double x);

// ln(x + sqrt(x^2 + 1)), taken as -ArcSinh(-x) for negative x where the formula would cancel.
double ArcSinh(double x);

// ln(x + sqrt(x^2 - 1)) for x >= 1; below 1, 0 with MathDomain. Near 1 the square root cancels:
// about 1E-10 relative at 1 + 1E-10.
double ArcCosh(double x);

// ln((1 + x)/(1 - x))/2 on (-1, 1); SignOf(x) * MaxReal with MathPole at +-1 and with
// MathDomain outside [-1, 1].
double ArcTanh(double x);

} // namespace kyt
