/*
 * Holds one settings record per thread, starting at the struct's defaults; the setter changes only
 * the fields that pass its checks, and the getter returns a copy.
 */
#include "numeric/metropolis_settings.h"

namespace kyt {
namespace {

thread_local TMetropolisParams metropolisParams;

} // namespace

void SetMetropolisParams(int Cycles, int MaxSim, int SavedSim) {
    if (Cycles > 0)
        metropolisParams.Cycles = Cycles;
    if (MaxSim > 0)
        metropolisParams.MaxSim = MaxSim;
    if (SavedSim > 0 && SavedSim <= MaxSim)
        metropolisParams.SavedSim = SavedSim;
}

TMetropolisParams MetropolisParams() {
    return metropolisParams;
}

} // namespace kyt
