#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Evaluation of polynomials and rational fractions. Neither touches the error code.

// Coef[0] + Coef[1] x + ... + Coef[Deg] x^Deg by Horner's rule; Coef covers 0..Deg.
double PolyValue(double x, const TVector& Coef, int Deg);

// (Coef[0] + ... + Coef[Deg1] x^Deg1) / (1 + Coef[Deg1+1] x + ... + Coef[Deg1+Deg2] x^Deg2);
// Coef covers 0..Deg1+Deg2.
double RationalValue(double x, const TVector& Coef, int Deg1, int Deg2);

} // namespace kyt
