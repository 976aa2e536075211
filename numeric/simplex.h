#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

#include <filesystem>

namespace kyt {

// Nelder-Mead minimisation of Func over X[Lb..Ub]. The first simplex is X and, for each
// coordinate j, X with coordinate j times 1.5, so a coordinate that starts at exactly 0 never
// moves. The run ends when the best and the worst vertex differ by less than Tol (absolute) in
// every coordinate.
//
// X holds the starting point and receives the best vertex, F its value. Code 0, or
// MathNoConvergence when MaxIter passes were used (even if the last one met Tol). With
// MaxIter <= 0, X is left as it is.
void SimplexMinimize(const TObjectiveFunc& Func, TVector& X, int Lb, int Ub, int MaxIter,
                     double Tol, double& F);

// Creates or overwrites the log file and logs the next Simplex run on this thread (see
// TIterationLog). Throws std::system_error when the file cannot be created.
void OpenSimplexLog(const std::filesystem::path& FileName);

} // namespace kyt
