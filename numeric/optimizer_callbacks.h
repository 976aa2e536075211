#pragma once

#include "numeric/vector_matrix.h"

#include <functional>

namespace kyt {

// What the minimisers call. Every vector argument covers the minimiser's index range Lb..Ub.

// The function to minimise at X.
using TObjectiveFunc = std::function<double(const TVector& X)>;

// Writes the gradient at X into G.
using TGradientProc = std::function<void(const TVector& X, TVector& G)>;

// Writes half the gradient at X into G and the matching half Hessian into H, so that -H^-1 G is
// the Newton step (the least-squares fit supplies the Gauss-Newton form).
using THessGradProc = std::function<void(const TVector& X, TVector& G, TMatrix& H)>;

} // namespace kyt
