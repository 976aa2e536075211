#pragma once

#include "calibration/experiment_units.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kyt::test {

// A running experiment whose units are named by the test; records what it was told.
struct FakeExperimentUnits final : IExperimentUnits {
    std::map<std::string, std::string> running; // ID -> name
    std::vector<std::string> stopped;
    std::map<std::string, int> measuring;
    std::optional<std::string> RunningName(const std::string& ID) override {
        const auto it = running.find(ID);
        return it == running.end() ? std::nullopt : std::optional(it->second);
    }
    void StopPart(const std::string& ID) override {
        stopped.push_back(ID);
        running.erase(ID);
    }
    void Measuring(const std::string& ID, bool m) override { measuring[ID] += m ? 1 : -1; }
};

} // namespace kyt::test
