#pragma once

namespace kyt {

// The Metropolis-Hastings settings of the algorithm dialog, kept per thread. The library has no
// Metropolis-Hastings sampler: nothing in it reads them.
struct TMetropolisParams {
    int Cycles = 10;
    int MaxSim = 1000;   // maximum number of simulations
    int SavedSim = 1000; // number of simulations saved
};

// Stores Cycles and MaxSim when > 0, and SavedSim when > 0 and not above the MaxSim given in the
// same call; ignores the others.
void SetMetropolisParams(int Cycles, int MaxSim, int SavedSim);
TMetropolisParams MetropolisParams();

} // namespace kyt
