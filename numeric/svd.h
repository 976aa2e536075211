#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Singular value decomposition A = U diag(S) V^T of a matrix with at least as many rows as
// columns, and the least-squares solution through it.

// A covers rows Lb..Ub1 and columns Lb..Ub2, Ub1 >= Ub2. U is written over A, the singular values
// into S[Lb..Ub2] (not sorted, none negative) and the orthogonal V into V[Lb..Ub2][Lb..Ub2]; S
// and V are grown if they are too small. Code 0; MathDimension when Ub1 < Ub2 (nothing changed);
// MathNoConvergence when a singular value needs more than 30 QR sweeps (A, S, V then partly
// transformed).
void SVDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V);

// Sets to 0 every S[i] (Lb..Ub) below Tol times the largest.
void SVZeroSmall(TVector& S, int Lb, int Ub, double Tol);

// X[Lb..Ub2] := V diag(1/S) U^T B with B over Lb..Ub1, skipping zero singular values: the
// minimum-norm least-squares solution. X is grown if it is too small.
void SVBackSolve(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb,
                 int Ub1, int Ub2, TVector& X);

} // namespace kyt
