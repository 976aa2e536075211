#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Eigenvalues of a real square matrix, as the general-degree polynomial roots need them: balance
// the matrix, then run the double-shift QR iteration on it as an upper Hessenberg matrix. Both
// work in place on A[Lb..Ub][Lb..Ub].

// Balances A by exact powers of 2 so that the off-diagonal row and column norms are close; the
// eigenvalues are unchanged. Rows and columns that isolate an eigenvalue are first moved to the
// bottom right and top left; the block left to balance is Lo..Hi. Scale[Lb..Ub] receives, outside
// Lo..Hi, the index exchanged with each position and, inside, the scale factor of each row.
// Scale is grown to cover Ub if it is smaller. Rows and columns whose sums are not finite are not
// scaled (the scaling could not settle on them). Sets the code only when A does not hold
// Lb..Ub x Lb..Ub: MathDimension, nothing written.
void BalanceMatrix(TMatrix& A, int Lb, int Ub, int& Lo, int& Hi, TVector& Scale);

// Eigenvalues of the upper Hessenberg matrix H[Lb..Ub][Lb..Ub] (entries below the subdiagonal
// are ignored) into Wr[i] + i Wi[i], unsorted; Lo..Hi as BalanceMatrix left it (Lb..Ub for an
// unbalanced matrix). H is overwritten. The search has 30 iterations per eigenvalue in all; if
// they run out while eigenvalue k is sought, the code is -k (MathEigenNotConverged) and the
// values from k down are not meaningful. Otherwise the code is 0. Returns the code; Wr and Wi are
// grown to cover Ub. MathDimension, nothing written, when H does not hold Lb..Ub x Lb..Ub or
// Lo..Hi does not lie within Lb..Ub.
int HessenbergEigenvalues(TMatrix& H, int Lb, int Ub, int Lo, int Hi, TVector& Wr, TVector& Wi);

} // namespace kyt
