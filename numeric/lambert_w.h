#pragma once

namespace kyt {

// Lambert's W: the w with w e^w = x, on the upper branch (w >= -1) or the lower one (w <= -1).
// With Offset the argument is the distance from the branch point -1/e, which keeps full
// precision near it. Sets the error code (numeric/math_error.h) to 0 first; an argument left of
// the branch point, or one at or right of 0 on the lower branch, gives 0 with MathDomain.
double LambertW(double x, bool UpperBranch, bool Offset);

} // namespace kyt
