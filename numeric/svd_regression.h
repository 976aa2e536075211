#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Multiple linear regression by singular value decomposition of the design matrix, robust where
// the normal equations are ill-conditioned. X[i][j] is variable j = 1..Nvar at point
// i = Lb..Ub; with ConsTerm the model has the constant B[0], else the coefficients run from 1.
// Singular values below SVDTol times the largest are taken as 0: their directions drop out of B
// (the minimum-norm solution) and of V. B receives the coefficients and V = (X^T W X)^-1 over the
// coefficient range; both are grown if too small and nothing else is written. The decomposition,
// the solution and V are carried in long double and rounded once, when stored.
// Code 0; MathDimension when Ub - Lb < Nvar, when the model has no coefficient (Nvar = 0 without
// ConsTerm) or when X (rows Lb..Ub, columns 1..Nvar), Y or, when Weighted, S (Lb..Ub) does not
// hold what the bounds name; MathNonPositiveSD when Weighted and some S[i] is not greater than 0
// (S is only read when Weighted); the decomposition's code when it fails. On failure B and V are
// untouched.
void SVDRegression(bool Weighted, const TMatrix& X, const TVector& Y, const TVector& S, int Lb,
                   int Ub, int Nvar, bool ConsTerm, double SVDTol, TVector& B, TMatrix& V);

// SVDRegression without weights.
void SVDMultiFit(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
                 double SVDTol, TVector& B, TMatrix& V);

} // namespace kyt
