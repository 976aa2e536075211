#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Dense linear systems by Gauss-Jordan elimination with full pivoting. A pivot below
// MachineEpsilon in magnitude counts as singular: the elimination stops there with MathSingular,
// A is left partly transformed and Det holds the product of the pivots so far.

// A covers rows Lb..Ub1 and columns Lb..Ub2. The square block Lb..Ub1 is replaced by its inverse
// and the columns Ub1+1..Ub2, taken as right-hand sides, by the solutions; Det receives the
// determinant. Code 0, MathSingular, or MathDimension when Ub2 < Ub1, when the range is empty
// (Ub1 < Lb) or when A does not hold rows Lb..Ub1 with columns Lb..Ub2 (nothing changed).
void GaussJordanSolve(TMatrix& A, int Lb, int Ub1, int Ub2, double& Det);

// The square system A x = B over Lb..Ub: A is replaced by its inverse and B by the solution; Det
// receives the determinant. Code 0 or MathSingular; MathDimension, nothing changed, when the range
// is empty or A (rows and columns Lb..Ub) or B (Lb..Ub) does not hold it.
void SolveLinear(TMatrix& A, TVector& B, int Lb, int Ub, double& Det);

} // namespace kyt
