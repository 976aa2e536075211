#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

#include <filesystem>

namespace kyt {

// Quasi-Newton minimisation of Func over X[Lb..Ub] with the BFGS update of the inverse Hessian,
// which starts as the identity; each step is a short golden-section line search (at most 10
// steps) along -Hinv G, scaled so that no component exceeds 1.
//
// X holds the starting point and receives the result, F the objective there, G the gradient there
// and Hinv the last inverse-Hessian estimate (both grown to cover Lb..Ub when too small).
// Code 0 when a step changes every coordinate by less than Tol relative, when the gradient at the
// start is below MachineEpsilon, or when MaxIter < 1 (X unchanged); MathNoConvergence after
// MaxIter iterations. When the update degenerates (no change of the point or of the gradient) the
// run stops with the code of its last line search.
void BFGSMinimize(const TObjectiveFunc& Func, const TGradientProc& Gradient, TVector& X, int Lb,
                  int Ub, int MaxIter, double Tol, double& F, TVector& G, TMatrix& Hinv);

// Creates or overwrites the log file and logs the next BFGS run on this thread (see
// TIterationLog). Throws std::system_error when the file cannot be created.
void OpenBFGSLog(const std::filesystem::path& FileName);

} // namespace kyt
