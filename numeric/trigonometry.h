#pragma once

namespace kyt {

// Trigonometric helpers that never fail. Each sets the error code to 0 first and reports the
// ordinary failures through it (numeric/math_error.h). Intermediates are long double.

// sqrt(x^2 + y^2) without overflow of the squares: a sqrt(1 + (b/a)^2) with a the larger and b
// the smaller magnitude; 0 when both are 0.
double Hypot(double x, double y);

// sin x / cos x; where cos x is exactly 0, SignOf(sin x) * MaxReal with MathPole.
double Tangent(double x);

// arcsin x and arccos x on [-1, 1]; outside it 0 with MathDomain.
double ArcSine(double x);
double ArcCosine(double x);

// The angle of the point (x, y) in (-pi, pi]: 0 for the origin, +-pi/2 on the y axis.
double ArcTangent2(double y, double x);

} // namespace kyt
