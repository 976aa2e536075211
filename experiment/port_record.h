#pragma once

#include "experiment/dm.h"

namespace kyt {

class TDLQPort;

// The live-table row of a port's latest registered event: where and when it arrived, the OD
// before the baseline is taken off, the unit's reported and set values and its identity.
TDevDataRecord DevDataRecordOf(const TDLQPort& port);

} // namespace kyt
