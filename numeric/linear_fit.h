#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Straight line y = B[0] + B[1] x through the points X[i], Y[i], i = Lb..Ub. B receives 0..1 and
// V = (X^T W X)^-1 over 0..1 (W the identity, or 1/S[i]^2 for the weighted fit); V is not scaled
// by the residual variance. B and V are grown if they are too small. X, Y (and S) must hold
// Lb..Ub: otherwise the code is MathDimension and nothing is written.

// By the normal equations. MathSingular when n Sum(x^2) - Sum(x)^2 is not positive (fewer than
// two distinct X), B and V then untouched.
void LineFit(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B, TMatrix& V);

// The same with weights 1/S[i]^2; MathNonPositiveSD when some S[i] is not greater than 0.
void WeightedLineFit(const TVector& X, const TVector& Y, const TVector& S, int Lb, int Ub,
                     TVector& B, TMatrix& V);

// By singular value decomposition of the design matrix, singular values below SVDTol times the
// largest taken as 0 (SVDRegression).
void SVDLineFit(const TVector& X, const TVector& Y, int Lb, int Ub, double SVDTol, TVector& B,
                TMatrix& V);

} // namespace kyt
