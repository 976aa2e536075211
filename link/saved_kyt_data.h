#pragma once

#include "link/device_types.h"

#include <cstdint>
#include <string>

namespace kyt {

// The remembered curve state of a unit that went away, restored when it comes back on any port.
struct TSavedKYTData {
    int32_t sCurveID = 0;
    std::string sIDDevice;
    std::string sNickName;
    std::string sPortName; // where it was; not restored
    int32_t sLen = 0;      // stored growth-rate points
    int32_t sDalen = 0;    // averaging window length
    float sGrowthRate = 0;
    uint32_t sColor = 0;
    float sAlpha = 0;
    float sValue = 0;
    int32_t sHertz = 0;
    int32_t sWaveLen = 0;
    float sRealValue = 0;
    float sBaseline = 0;
    float sGrowthRateTime = 0;
    int32_t sGrowthRateLength = 0;
    // Its run state when it left; not restored as it stands: a unit that comes back while the
    // experiment is active has it reconciled with the run bit it reports.
    TPortState sPortState = TPortState::posIdle;

    friend bool operator==(const TSavedKYTData&, const TSavedKYTData&) = default;
};

} // namespace kyt
