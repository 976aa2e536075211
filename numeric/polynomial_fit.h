#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Polynomial y = B[0] + B[1] x + ... + B[Deg] x^Deg through the points X[i], Y[i], i = Lb..Ub.
// B receives 0..Deg and V = (X^T X)^-1 over 0..Deg, unscaled; both are grown if too small.
// Code 0; MathDimension, B and V untouched, when there are not more points than the degree
// (Ub - Lb < Deg), when Deg < 0 or when X or Y does not hold Lb..Ub.

// By the normal equations (a Hankel matrix of power sums) solved with SolveLinear; B and V are
// cleared first. MathSingular when they are singular.
void PolyFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg, TVector& B, TMatrix& V);

// M[i][j] := X[i]^j for i = Lb..Ub and j = 1..Deg: the columns of the polynomial design matrix.
// M is grown to cover Ub and Deg if it is smaller; nothing else is written. Sets the code only on
// a mismatch: MathDimension, nothing written, when Deg < 0 or X does not hold Lb..Ub.
void PowerColumns(const TVector& X, int Lb, int Ub, TMatrix& M, int Deg);

// By singular value decomposition of the design matrix, singular values below SVDTol times the
// largest taken as 0 (SVDRegression).
void SVDPolyFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg, double SVDTol,
                TVector& B, TMatrix& V);

} // namespace kyt
