#pragma once

#include "experiment/data_table.h"
#include "experiment/device_growth_rate.h"
#include "link/dlq_port.h"
#include "link/saved_kyt.h"
#include "platform/clock.h"
#include "views/plot_frames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
    friend bool operator==(const TCurveMap&, const TCurveMap&) = default;

private:
    std::vector<std::pair<std::string, int32_t>> fPairs;
};

// The live curves' rebuild from the live table, one row after the other, so that it can run over
// a snapshot of the table on a worker into series of its own and then go on over the rows that
// came since: only unit rows (rtype below 3) of units with a curve are plotted, with hours
// counted from `start`; each OD point carries its row's key.
class TLivePlotsWalk {
public:
    // The three live curves in the order of TPlotFrames::LiveStores: OD, growth rate,
    // temperature.
    enum TCurve { OD, GrowthRate, Temperature };
    // Where the points go: a store's Addxy, or series gathered for one.
    using TAdd = std::function<void(TCurve plot, int32_t curve, double X, double Y, uint64_t key)>;
    TLivePlotsWalk(TCurveMap curves, TTimeStamp start, TAdd add);

    // The rows from the next one not yet walked to the end of `rows` (whose keys are `keys`),
    // which hold the rows walked so far unchanged. Rows of another table object: Rebind first.
    void Walk(const TTableRows& rows, std::span<const uint64_t> keys);
    size_t RowsWalked() const { return fNext; }
    void Rebind(TAdd add);

private:
    struct TUnit {
        int32_t curve = -1;
        std::unique_ptr<TDeviceGrowthRate> rate;
    };
    TCurveMap fCurves;
    TTimeStamp fStart;
    TAdd fAdd;
    size_t fNext = 0;
    std::unordered_map<std::string, TUnit> fUnits;
    std::vector<TUnit*> fUnitOfText; // by the ID field's text number
};

// Refills the three live curves (OD, growth rate, temperature) of every unit from the live table,
// with hours counted from `start` (the experiment start, as the live points have them). Only unit
// rows (rtype below 3) of units with a curve are plotted; each OD point carries its row's key.
void RebuildLivePlots(const TDataTable& table, const TCurveMap& curves, TPlotFrames& frames,
                      TTimeStamp start);

// The Y of curve `curve`'s last OD point as RebuildLivePlots makes it from `table` (walked from
// its end); none when no row gives the curve a point.
std::optional<double> LastODPoint(const TDataTable& table, const TCurveMap& curves, int32_t curve);

// Deletes the OD row the point `key` stands for, when that row is a data row of unit `id`: the
// unit's other rows from there to its next data row take the `od`, `Hz` and `WaveLen` of its
// data row before the deleted one (0 when there is none); no other row changes. Returns whether
// a row was deleted.
bool DeleteDataRow(TDataTable& table, uint64_t key, std::string_view id);

} // namespace kyt
