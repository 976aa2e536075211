#pragma once

#include "experiment/data_table.h"
#include "link/dlq_port.h"
#include "link/saved_kyt.h"
#include "platform/clock.h"
#include "views/plot_frames.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyt {

// Which live curve belongs to which unit: first the connected ports, then the remembered units
// of those that went away. Lookups take the first pair that matches.
class TCurveMap {
public:
    static TCurveMap Build(const TDLQPort& ports, const TSavedKYT& saved);
    // The curve of the unit; -1 when it has none.
    int32_t CurveOf(std::string_view id) const;
    // The unit of the curve; "" when none.
    std::string IDOf(int32_t curve) const;

private:
    std::vector<std::pair<std::string, int32_t>> fPairs;
};

// Refills the three live curves (OD, growth rate, temperature) of every unit from the live table,
// with hours counted from `start` (the experiment start, as the live points have them). Only unit
// rows (rtype below 3) of units with a curve are plotted; each OD point carries its row's key.
void RebuildLivePlots(const TDataTable& table, const TCurveMap& curves, TPlotFrames& frames,
                      TTimeStamp start);

// Deletes the OD row the point `key` stands for, when that row is a data row of unit `id`: the
// unit's other rows from there to its next data row take the `od`, `Hz` and `WaveLen` of its
// data row before the deleted one (0 when there is none); no other row changes. Returns whether
// a row was deleted.
bool DeleteDataRow(TDataTable& table, uint64_t key, std::string_view id);

} // namespace kyt
