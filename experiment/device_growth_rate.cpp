/*
 * Turns successive (OD, time) points of one unit into a smoothed growth rate, keeping only the
 * last two points.
 */
#include "experiment/device_growth_rate.h"

namespace kyt {

void TDeviceGrowthRate::Add(long double od, long double time) {
    if (Count <= 1) {
        if (!(time - lastTime > 0)) {
            lastOD = od;
            lastTime = time;
            return;
        }
        curOD = od;
        curTime = time;
        // The first real slope becomes the rate without smoothing.
        gr = (curOD - lastOD) / (curTime - lastTime);
        ++Count;
        return;
    }
    if (!(time - curTime > 0)) {
        curOD = od;
        curTime = time;
        return;
    }
    lastOD = curOD;
    lastTime = curTime;
    curOD = od;
    curTime = time;
    const long double s = (curOD - lastOD) / (curTime - lastTime);
    // Example: an old rate of 0.4 and a slope of 0.8 give 0.5.
    gr = (gr - s) * 0.75L + s;
}

} // namespace kyt
