/*
 * Builds the live OD, growth-rate and temperature curves from the unit rows of the live data
 * table, and reads or deletes single OD rows of that table. TCurveMap pairs device IDs with curve
 * numbers. TLivePlotsWalk uses it to find each row's curve and sends the points through its
 * callback. Because it remembers its position, repeated Walk calls go on from the last row walked.
 * RebuildLivePlots clears the live stores and runs one walk straight into them, while LastODPoint
 * and DeleteDataRow apply the same unit-row rules to single rows.
 */
#include "experiment/live_rebuild.h"

#include "experiment/device_growth_rate.h"
#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "link/kyt_helpers.h"

#include <unordered_map>
#include <vector>

namespace kyt {

TCurveMap TCurveMap::Build(const TDLQPort& ports, const TSavedKYT& saved) {
    TCurveMap map;
    // The ports form a ring: the walk starts at ports.Next() and stops on reaching the head again.
    // Pairs with the same ID are all kept, and CurveOf returns the first one, so a connected
    // port's curve wins over a saved unit's.
    for (const TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
        map.fPairs.emplace_back(p->IDDevice(), p->CurveID());
    for (int32_t i = 0; i < saved.Count(); ++i) {
        const TSavedKYTData data = saved.GetKYTData(i);
        map.fPairs.emplace_back(data.sIDDevice, data.sCurveID);
    }
    return map;
}

int32_t TCurveMap::CurveOf(std::string_view id) const {
    for (const auto& [unit, curve] : fPairs)
        if (unit == id)
            return curve;
    return -1;
}

std::string TCurveMap::IDOf(int32_t curve) const {
    for (const auto& [unit, c] : fPairs)
        if (c == curve)
            return unit;
    return {};
}

TLivePlotsWalk::TLivePlotsWalk(TCurveMap curves, TTimeStamp start, TAdd add)
    : fCurves(std::move(curves)), fStart(start), fAdd(std::move(add)) {}

void TLivePlotsWalk::Rebind(TAdd add) {
    fAdd = std::move(add);
    fUnitOfText.clear();
}

void TLivePlotsWalk::Walk(const TTableRows& rows, std::span<const uint64_t> keys) {
    namespace F = DevDataField;
    // fNext is kept between calls. A walk over 65536 rows followed by one over 131072 therefore
    // plots only rows 65536 to 131071 the second time.
    for (; fNext < rows.Count; ++fNext) {
        const size_t row = fNext;
        if (rows.AsInteger(row, F::rtype) >= HeaderRowType)
            continue;
        // Curve lookups by ID once per unit, not once per row.
        const uint32_t text = rows.IsNull(row, F::ID) ? UINT32_MAX : rows.Record(row)[F::ID];
        // fUnitOfText is indexed by the ID field's text number. Null IDs get UINT32_MAX, which is
        // never cached, so every such row takes the fUnits lookup again.
        TUnit* unit = text < fUnitOfText.size() ? fUnitOfText[text] : nullptr;
        if (!unit) {
            const std::string_view id = rows.Text(row, F::ID);
            auto [found, fresh] = fUnits.try_emplace(std::string(id));
            // The curve is looked up only when the unit is first met. Later changes to the map are
            // not seen by this walk.
            if (fresh)
                found->second.curve = fCurves.CurveOf(id);
            unit = &found->second;
            if (text != UINT32_MAX) {
                if (text >= fUnitOfText.size())
                    fUnitOfText.resize(size_t(text) + 1, nullptr);
                fUnitOfText[text] = unit;
            }
        }
        const int32_t curve = unit->curve;
        // Units without a curve are still cached, so their rows are skipped without another
        // lookup.
        if (curve < 0)
            continue;
        const double h =
            HoursSinceStart(fStart, {rows.AsInteger(row, F::Time), rows.AsInteger(row, F::Date)});
        const double t = rows.AsFloat(row, F::Temperature);
        const auto event = TPortEvent(rows.AsInteger(row, F::event));
        if (event == TPortEvent::peTemp) {
            fAdd(Temperature, curve, h, t, 0);
        } else if (event == TPortEvent::peData) {
            // The plotted OD is od minus Baseline, with both widened to double before subtracting.
            const double v =
                double(rows.AsFloat(row, F::od)) - double(rows.AsFloat(row, F::Baseline));
            // The first data row only seeds the rate. A growth-rate point is sent only once the
            // rate's Count reaches 2.
            if (!unit->rate) {
                unit->rate = std::make_unique<TDeviceGrowthRate>(v, h);
            } else {
                unit->rate->Add(v, h);
                if (unit->rate->Count >= 2)
                    fAdd(GrowthRate, curve, h, double(unit->rate->gr), 0);
            }
            // The OD point carries the row's key so that DeleteDataRow can find the row later.
            // `keys` must cover every row up to rows.Count.
            fAdd(OD, curve, h, v, keys[row]);
            fAdd(Temperature, curve, h, t, 0);
        }
    }
}

void RebuildLivePlots(const TDataTable& table, const TCurveMap& curves, TPlotFrames& frames,
                      TTimeStamp start) {
    TSeriesStore& od = frames.LiveOD;
    TSeriesStore& growth = frames.LiveGrowthRate;
    TSeriesStore& temperature = frames.LiveTemperature;
    // The charts read each series once, when it is whole.
    const TSeriesStoreHold hold{&od, &growth, &temperature};
    // The growth store's count serves as the series count for every live store. Each store clears
    // only the series it has.
    const int32_t n = growth.Count();
    for (int32_t sn = 0; sn < n; ++sn)
        for (TSeriesStore* store : frames.LiveStores)
            if (store->Has(sn))
                store->Clear(sn);
    // The array is in the order of TCurve, so `plot` indexes it directly.
    TSeriesStore* const stores[] = {&od, &growth, &temperature};
    TLivePlotsWalk walk(curves, start,
                        [&stores](TLivePlotsWalk::TCurve plot, int32_t curve, double X, double Y,
                                  uint64_t key) { stores[plot]->Addxy(curve, X, Y, key); });
    walk.Walk(table.Rows(), table.Keys());
}

std::optional<double> LastODPoint(const TDataTable& table, const TCurveMap& curves, int32_t curve) {
    namespace F = DevDataField;
    const TTableRows rows = table.Rows();
    // Whether each ID text's unit has the curve, looked up once per text.
    enum : uint8_t { Unknown, Yes, No };
    std::vector<uint8_t> ofText;
    // The walk runs from the last row back, so the first match is the curve's last OD point. Each
    // text number is cached as Yes or No. Null IDs use a local Unknown and are checked again on
    // every row.
    for (size_t row = rows.Count; row-- > 0;) {
        if (rows.AsInteger(row, F::rtype) >= HeaderRowType ||
            TPortEvent(rows.AsInteger(row, F::event)) != TPortEvent::peData)
            continue;
        const uint32_t text = rows.IsNull(row, F::ID) ? UINT32_MAX : rows.Record(row)[F::ID];
        uint8_t unknown = Unknown;
        uint8_t* mine = &unknown;
        if (text != UINT32_MAX) {
            if (text >= ofText.size())
                ofText.resize(size_t(text) + 1, Unknown);
            mine = &ofText[text];
        }
        if (*mine == Unknown)
            *mine = curves.CurveOf(rows.Text(row, F::ID)) == curve ? Yes : No;
        if (*mine == Yes)
            return double(rows.AsFloat(row, F::od)) - double(rows.AsFloat(row, F::Baseline));
    }
    return std::nullopt;
}

bool DeleteDataRow(TDataTable& table, uint64_t key, std::string_view id) {
    namespace F = DevDataField;
    const size_t target = table.RowOfKey(key);
    // RowOfKey returning RecordCount means no row has the key.
    if (target == table.RecordCount() || table.Text(target, F::ID) != id ||
        table.AsInteger(target, F::event) != int32_t(TPortEvent::peData) ||
        table.AsInteger(target, F::rtype) >= HeaderRowType)
        return false;
    // The values the unit's rows after it carried from the deleted row come from the data row
    // before it.
    float keptOD = 0;
    int32_t keptHz = 0, keptWaveLen = 0;
    // This searches backward for the unit's previous data row. If there is none, the kept values
    // stay 0.
    for (size_t row = target; row-- > 0;) {
        if (table.Text(row, F::ID) == id &&
            table.AsInteger(row, F::event) == int32_t(TPortEvent::peData) &&
            table.AsInteger(row, F::rtype) < HeaderRowType) {
            keptOD = table.AsFloat(row, F::od);
            keptHz = table.AsInteger(row, F::Hz);
            keptWaveLen = table.AsInteger(row, F::WaveLen);
            break;
        }
    }
    table.Delete(target);
    // After Delete, index `target` holds the row that followed. The pass skips header rows and
    // other units' rows, and stops at the unit's next data row.
    for (size_t row = target; row < table.RecordCount(); ++row) {
        if (table.Text(row, F::ID) != id || table.AsInteger(row, F::rtype) >= HeaderRowType)
            continue;
        if (table.AsInteger(row, F::event) == int32_t(TPortEvent::peData))
            break;
        table.SetFloat(row, F::od, keptOD);
        table.SetInteger(row, F::Hz, keptHz);
        table.SetInteger(row, F::WaveLen, keptWaveLen);
    }
    return true;
}

} // namespace kyt
