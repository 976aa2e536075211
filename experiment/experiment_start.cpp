/*
 * Converts the time between two stamps into hours since the start.
 */
#include "experiment/experiment_start.h"

#include "link/kyt_helpers.h"

namespace kyt {

double HoursSinceStart(TTimeStamp start, TTimeStamp at) {
    return double(MsBetween(start, at)) / 3600000.0;
}

} // namespace kyt
