#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Multiple linear regression y = B[0] + B[1] x1 + ... + B[Nvar] xNvar by the normal equations
// solved with SolveLinear. X[i][j] is variable j = 1..Nvar at point i = Lb..Ub. Without ConsTerm
// the model has no B[0] and the coefficients run from 1. B receives the coefficients and V the
// matrix (X^T W X)^-1, unscaled; both are cleared over 0..Nvar first and grown if too small.
// Code 0; MathSingular when the normal equations are singular; MathDimension, B and V untouched,
// when there are not more points than variables (Ub - Lb < Nvar), when the model has no
// coefficient (Nvar = 0 without ConsTerm) or when X (rows Lb..Ub, columns 1..Nvar) or Y (Lb..Ub)
// does not hold what the bounds name.
void MultiFit(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
              TVector& B, TMatrix& V);

// The same with weights 1/S[i]^2; S must hold Lb..Ub as well. MathNonPositiveSD when some S[i] is
// not greater than 0.
void WeightedMultiFit(const TMatrix& X, const TVector& Y, const TVector& S, int Lb, int Ub,
                      int Nvar, bool ConsTerm, TVector& B, TMatrix& V);

} // namespace kyt
