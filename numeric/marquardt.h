#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

#include <filesystem>

namespace kyt {

// Marquardt's method: damped Gauss-Newton steps, each followed by a golden-section line search
// along it, over X[Lb..Ub]. The damping factor Lambda starts at 0.01, is divided by ten after a
// successful step and multiplied by ten after a failed one. On convergence (a step that changes
// every coordinate by less than Tol relative) one last undamped step is added, unless it would
// raise the objective as a failed trial does (for instance by leaving the bounds of a fit).
//
// X holds the starting point and receives the result, F the objective there. G receives half the
// gradient; Hinv the inverse of the undamped matrix H at the point before the final step, and Det
// its determinant. G and Hinv are grown to cover Lb..Ub when too small.
//
// Codes: 0; MathNoConvergence after MaxIter iterations (X the last accepted point);
// MathSingular when a system cannot be solved; MathLambdaTooLarge when no step would lower the
// objective before Lambda exceeded 1000. After the last two X is the last accepted point, the one
// F belongs to. With MaxIter < 1, X is left as it is and Hinv is H^-1 there.
void MarquardtMinimize(const TObjectiveFunc& Func, const THessGradProc& HessGrad, TVector& X,
                       int Lb, int Ub, int MaxIter, double Tol, double& F, TVector& G,
                       TMatrix& Hinv, double& Det);

// Creates or overwrites the log file and logs the next Marquardt run on this thread (see
// TIterationLog). Throws std::system_error when the file cannot be created.
void OpenMarquardtLog(const std::filesystem::path& FileName);

} // namespace kyt
