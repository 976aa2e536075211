#pragma once

#include "link/coefficients.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Identification state of a port. The ordinal is the row type of the live data table, where 3
// marks the experiment header row; only dtUnknown and dtKYT are ever given to a port.
enum class TDevType : int32_t {
    dtUnknown = 0, // not identified
    dtKYT = 1,     // identified unit
    dtNode = 2,
    dtSpecial = 3,
    dtBaseline = 4,
};

// Run state of one unit, and of the whole rack.
enum class TPortState : int32_t {
    posIdle = 0,
    posRunning = 1,
    posSuspended = 2,
    posActive = 3,
    posReady = 4,
    posDelStart = 5, // run requested, not yet confirmed by the unit
    posDelStop = 6,  // stop requested, not yet confirmed by the unit
};

// What an update of a port brought, in rising priority.
enum class TPortEvent : int32_t {
    peNone = 0,
    peTemp = 1,
    peStat = 2,
    peData = 3,
    peConnect = 4,
};

inline constexpr std::array<std::string_view, 7> PortStateNames{
    "Idle", "Running", "Suspended", "Active", "Ready", "Delayed start", "Delayed stop"};

inline constexpr std::array<std::string_view, 5> PortEventNames{"nothing", "temperature", "status",
                                                                "data", "connect"};

// The event log's narrower column.
inline constexpr std::array<std::string_view, 5> PortEventShortNames{"nothing", "temp", "status",
                                                                     "data", "connect"};

// Display texts; an ordinal outside the enumeration (a corrupt document value) gives "".
constexpr std::string_view PortStateName(TPortState state) {
    const auto i = static_cast<size_t>(state);
    return i < PortStateNames.size() ? PortStateNames[i] : std::string_view{};
}
constexpr std::string_view PortEventName(TPortEvent event) {
    const auto i = static_cast<size_t>(event);
    return i < PortEventNames.size() ? PortEventNames[i] : std::string_view{};
}
constexpr std::string_view PortEventShortName(TPortEvent event) {
    const auto i = static_cast<size_t>(event);
    return i < PortEventShortNames.size() ? PortEventShortNames[i] : std::string_view{};
}

// The live experiment as the operator named it.
struct TExperiment {
    std::string experiment; // experiment name
    std::string staff;      // operator name
    TPortState state = TPortState::posIdle;
};

// Callback of a unit's setup frame; the argument is the unit's port name.
using TFrameEvent = std::function<void(const std::string& cap)>;

} // namespace kyt
