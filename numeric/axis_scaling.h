#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Rounded axis bounds and steps for the plots.

// The smallest integer >= x and the largest integer <= x (RoundUp(-1.5) is -1, RoundDown(-1.5)
// is -2). Values beyond the int range saturate; NaN gives 0.
int RoundUp(double x);
int RoundDown(double x);

// Rounded bounds Min <= X1 and Max >= X2 that are multiples of a step of 1, 2 or 5 times a power
// of ten, chosen so that the range holds MinDiv to MaxDiv steps where that can be reached:
// (0, 7.3, 2, 6) gives 0, 8, 2 and (0.12, 0.47, 2, 6) gives 0.1, 0.5, 0.1. Sets nothing unless
// X1 < X2, the range is finite and a finite, positive step comes out.
void NiceInterval(double X1, double X2, int MinDiv, int MaxDiv, double& Min, double& Max,
                  double& Step);

// Rounded bounds for the values Z[Lb..Ub] (the part of the range that Z holds; NaN values are
// passed over). Linear: NiceInterval(smallest, largest, 2, 6), so a range of equal values sets
// nothing. Logarithmic: whole decades around the values, Step 10: (0.5, 50) gives 0.1, 100, 10;
// with a value <= 0 the default decades 0.001, 1000, 10. Sets nothing when no value is in range.
void AutoScaleRange(const TVector& Z, int Lb, int Ub, bool LogScale, double& Min, double& Max,
                    double& Step);

} // namespace kyt
