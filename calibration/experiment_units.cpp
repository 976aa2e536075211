#include "calibration/experiment_units.h"

namespace kyt {

std::string StopPartQuestion(const std::string& name, const std::string& ID) {
    return "Unit \"" + name + "\" (" + ID +
           ") takes part in the running experiment. Measuring it stops its part of the run. "
           "Measure it?";
}

bool MayMeasure(IExperimentUnits* experiment, const std::string& ID,
                const std::function<bool(const std::string& question)>& confirm, bool* stopped) {
    if (stopped)
        *stopped = false;
    if (!experiment)
        return true;
    const std::optional<std::string> name = experiment->RunningName(ID);
    if (!name)
        return true;
    if (!confirm(StopPartQuestion(*name, ID)))
        return false;
    // Asked again: the answer may have taken long enough for the unit to go or stop.
    if (experiment->RunningName(ID)) {
        experiment->StopPart(ID);
        if (stopped)
            *stopped = true;
    }
    return true;
}

} // namespace kyt
