#pragma once

#include "experiment/advanced_measurement.h"
#include "experiment/profiling_random.h"
#include "link/paced_sender.h"
#include "link/ui/qt_scheduler.h"
#include "platform/clock.h"
#include "platform/sound.h"

#include <functional>
#include <string>

namespace kyt {

class TMainLogic;

// What the per-unit windows run with: the GUI thread's scheduler, the paced sender every unit's
// commands leave through, the random source, the sound, and every unit's advanced measurement
// (the parser's hook). Shared by the windows that use it, so it outlives the last of them.
struct TUnitRunParties {
    // main must outlive the parties' use by the parser and the windows' steps.
    explicit TUnitRunParties(TMainLogic& main);

    SystemClock clock;
    QtScheduler scheduler;
    TPacedSender sender;
    TProfilingRandom random;
    // No sound layer is on this branch yet: the alarm is silent.
    TSilentSound sound;
    TAdvancedMeasurements advanced;
    // The unit's port in the port list; null when gone.
    std::function<TDLQPort*(const std::string& ID)> findPort;
    // The unit's setup frame shows or hides its "program runs" picture / animates its alarm.
    std::function<void(const std::string& ID, bool working)> showWorking;
    std::function<void(const std::string& ID)> animateAlarm;
};

} // namespace kyt
