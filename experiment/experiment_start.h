#pragma once

#include "link/device_types.h"
#include "platform/clock.h"

namespace kyt {

// The experiment's time base: one start stamp, taken at Run and kept in the live table (so in
// every document), from which every view and file counts a row's hours.

// Hours from the experiment's start to `at`: the whole milliseconds between them / 3600000
// (negative before the start).
double HoursSinceStart(TTimeStamp start, TTimeStamp at);

// The header row (rtype 3) that holds the start in its Time and Date carries this event; other
// header rows have none.
inline constexpr TPortEvent StartRowEvent = TPortEvent::peStat;

} // namespace kyt
