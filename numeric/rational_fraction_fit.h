#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// The rational fraction model with numerator degree Deg1 and denominator degree Deg2,
//   y = (B[0] + B[1] x + ... + B[Deg1] x^Deg1) / (1 + B[Deg1+1] x + ... + B[Deg1+Deg2] x^Deg2),
// over the parameters FracFirstParam..FracLastParam: from 0 with a constant term, else from 1
// with B[0] = 0.

int FracFirstParam(bool ConsTerm);
int FracLastParam(int Deg1, int Deg2);

double FracModel(double x, const TVector& B, int Deg1, int Deg2);
// The partial derivatives into D[0..Deg1+Deg2]; y is the model value at x for B.
void FracDerivatives(double x, double y, const TVector& B, TVector& D, int Deg1, int Deg2);

// Starting values from the linearised model y = P(x) - y (Q(x) - 1), fitted by multiple linear
// regression. On success B receives them (B[0] = 0 without a constant term) and the code is 0;
// when that regression fails B is left as it was and its code stands.
void FracLinearStart(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg1, int Deg2,
                     bool ConsTerm, TVector& B);

// Unweighted fit of the model to X[i], Y[i], i = Lb..Ub, through the nonlinear fit with the
// selected optimiser. When that is Marquardt, Simplex or BFGS and some parameter is exactly 0, the
// linear start runs first. With MaxIter = 0 only that start runs and V is not written; otherwise
// B and V are as the nonlinear fit leaves them, with its code.
void RationalFractionFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg1, int Deg2,
                         bool ConsTerm, int MaxIter, double Tol, TVector& B, TMatrix& V);

} // namespace kyt
