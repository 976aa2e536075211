#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Sort X[Lb..Ub] in place by quicksort (not stable). A range of fewer than two elements is left
// alone. The range must lie inside the vector.
void SortAscending(TVector& X, int Lb, int Ub);
void SortDescending(TVector& X, int Lb, int Ub);

// Median of X[Lb..Ub]: the middle element, or the mean of the two middle ones for an even count.
// Unless Sorted is true the range is first sorted ascending, in the caller's vector; with Sorted
// the middle is taken as it stands. An empty range (Ub < Lb) gives NaN and touches nothing.
double MedianOf(TVector& X, int Lb, int Ub, bool Sorted);

} // namespace kyt
