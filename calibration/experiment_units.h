#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kyt {

// The running experiment as the measurements outside it (calibration window, calibration
// editor, baseline window) reach it.
class IExperimentUnits {
public:
    virtual ~IExperimentUnits() = default;
    // The unit's name when it takes part in the running experiment; nothing otherwise.
    virtual std::optional<std::string> RunningName(const std::string& ID) = 0;
    // Stops the unit's part of the run, as its setup frame's Stop does.
    virtual void StopPart(const std::string& ID) = 0;
    // The unit is measured for a calibration from now on (true) or no longer (false); its
    // readings meanwhile are not the experiment's. Calls nest: each true is ended by one false.
    virtual void Measuring(const std::string& ID, bool measuring) = 0;
};

// Measuring a unit that takes part in the running experiment stops its part of the run: the
// operator is asked first (`confirm`, Yes/No), and Yes stops it (`*stopped` := true). True when
// the measurement may start.
bool MayMeasure(IExperimentUnits* experiment, const std::string& ID,
                const std::function<bool(const std::string& question)>& confirm,
                bool* stopped = nullptr);

// The question, naming the unit.
std::string StopPartQuestion(const std::string& name, const std::string& ID);

} // namespace kyt
