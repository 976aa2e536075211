#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

namespace kyt {

// Golden-section minimisation of Func(X + r DeltaX) over r, for the Marquardt and BFGS
// minimisers. The minimum is first bracketed by golden steps from r = 0 and r = R (a first step in
// units of DeltaX, replaced by 1 unless it is >= 0), in either direction. Moves X to the best
// point found, returns its step in R and its value in F. Code 0, or MathNoConvergence when
// MaxIter golden-section steps did not narrow the bracket to Tol (at least the square root of
// MachineEpsilon) relative.
void LineSearch(const TObjectiveFunc& Func, TVector& X, const TVector& DeltaX, int Lb, int Ub,
                double& R, int MaxIter, double Tol, double& F);

// True when every |X[i] - Xref[i]| < max(|Xref[i]| Tol, MachineEpsilon), i = Lb..Ub: the
// convergence test of the minimisers.
bool SmallRelativeChange(const TVector& X, const TVector& Xref, int Lb, int Ub, double Tol);

// X + r DeltaX over Lb..Ub, written into P: how every trial point is formed, so that a point
// rebuilt from its step is the very point that was evaluated.
void MovePoint(const TVector& X, const TVector& DeltaX, int Lb, int Ub, double r, TVector& P);

} // namespace kyt
