#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

#include <filesystem>

namespace kyt {

// Settings of simulated annealing, kept per thread.
struct TAnnealingParams {
    int NT = 5;      // blocks of NS sweeps per temperature step
    int NS = 15;     // sweeps per block, after which the step sizes are adjusted
    int NCycles = 1; // annealing cycles, each restarted from the best point of the last
    double RT = 0.9; // temperature reduction factor per step
};

// Stores each value that passes its test (NT > 0, NS > 0, NCycles >= 1, 0 < RT < 1) and ignores
// the others.
void SetAnnealingParams(int NT, int NS, int NCycles, double RT);
TAnnealingParams AnnealingParams();

// Simulated annealing of Func inside the box Xmin[i]..Xmax[i], i = Lb..Ub. The library generator
// is reseeded from ClockSeed() at the start, so two runs differ unless the seed is fixed. Every
// trial point stays inside the box. X holds the start point (every cycle's temperature probe moves
// it) and receives the best point found, F its value. Always code 0.
void AnnealingMinimize(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                       const TVector& Xmax, int Lb, int Ub, double& F);

// Creates or overwrites the log file and logs the next annealing run on this thread (see
// TIterationLog). Throws std::system_error when the file cannot be created.
void OpenAnnealingLog(const std::filesystem::path& FileName);

} // namespace kyt
