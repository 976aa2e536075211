#pragma once

#include "calibration/experiment_units.h"
#include "link/merge_hooks.h"

#include <map>
#include <optional>
#include <string>

namespace kyt {

class TExperimentControl;
struct KytContext;

// The units the measurements outside the experiment (calibration window, calibration editor,
// baseline window) work on: which of them take part in the running experiment, taking one out
// of the run, and which units are measured now, whose readings the merge keeps out of the
// experiment. GUI thread only.
class TExperimentReadings final : public IExperimentReadings, public IExperimentUnits {
public:
    // context and control must outlive it.
    TExperimentReadings(KytContext& context, TExperimentControl& control)
        : fContext(context), fControl(control) {}

    // IExperimentReadings
    bool BelongsToExperiment(const std::string& ID) override;
    // IExperimentUnits
    std::optional<std::string> RunningName(const std::string& ID) override;
    void StopPart(const std::string& ID) override;
    void Measuring(const std::string& ID, bool measuring) override;

private:
    KytContext& fContext;
    TExperimentControl& fControl;
    std::map<std::string, int> fMeasured; // ID -> measurements going on
};

} // namespace kyt
