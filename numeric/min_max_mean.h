#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// The smallest, the largest and the mean element of X[Lb..Ub]. The scans start at X[Lb] and take
// a later element only when it is strictly smaller (larger). An empty range (Ub < Lb) gives NaN
// and reads nothing.
double MinOf(const TVector& X, int Lb, int Ub);
double MaxOf(const TVector& X, int Lb, int Ub);
double MeanOf(const TVector& X, int Lb, int Ub);

} // namespace kyt
