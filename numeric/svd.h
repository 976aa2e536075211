#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Singular value decomposition A = U diag(S) V^T of a matrix with at least as many rows as
// columns, and the least-squares solution through it.

// A covers rows Lb..Ub1 and columns Lb..Ub2, Ub1 >= Ub2. U is written over A, the singular values
// into S[Lb..Ub2] (not sorted, none negative) and the orthogonal V into V[Lb..Ub2][Lb..Ub2]; S
// and V are grown if they are too small. The work is done in long double and each result is
// rounded once, when stored. Code 0; MathDimension, nothing changed, when Ub1 < Ub2 or A does
// not hold rows Lb..Ub1 with columns Lb..Ub2; MathNoConvergence when a singular value needs more
// than 30 QR sweeps (A, S, V then partly transformed).
void SVDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V);

// Sets to 0 every S[i] (Lb..Ub) below Tol times the largest. Sets the code only when S does not
// hold Lb..Ub: MathDimension, nothing changed.
void SVZeroSmall(TVector& S, int Lb, int Ub, double Tol);

// X[Lb..Ub2] := V diag(1/S) U^T B with B over Lb..Ub1, skipping zero singular values: the
// minimum-norm least-squares solution. X is grown if it is too small. Sets the code only when U
// (Lb..Ub1 x Lb..Ub2), S, V (Lb..Ub2 x Lb..Ub2) or B does not hold its range: MathDimension, X
// untouched.
void SVBackSolve(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb,
                 int Ub1, int Ub2, TVector& X);

} // namespace kyt
