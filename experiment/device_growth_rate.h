#pragma once

#include <cstdint>

namespace kyt {

// One unit's growth rate while the log is rebuilt from the live table: OD above baseline and
// hours since the table's first unit row of its last two data rows, and the smoothed rate (0.75
// of the old rate, 0.25 of the latest slope).
class TDeviceGrowthRate {
public:
    TDeviceGrowthRate(long double od, long double time) : lastOD(od), lastTime(time) {}

    // A later data row. A time step of zero or less takes no slope: the rate stays and the row
    // becomes the latest point, so no infinity or NaN reaches the log.
    void Add(long double od, long double time);

    long double lastOD, curOD = 0, lastTime, curTime = 0, gr = 0;
    int32_t Count = 1;
};

} // namespace kyt
