#include "experiment/live_rebuild.h"

#include "experiment/device_growth_rate.h"
#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "link/kyt_helpers.h"

#include <unordered_map>

namespace kyt {

TCurveMap TCurveMap::Build(const TDLQPort& ports, const TSavedKYT& saved) {
    TCurveMap map;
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

void RebuildLivePlots(const TDataTable& table, const TCurveMap& curves, TPlotFrames& frames,
                      TTimeStamp start) {
    namespace F = DevDataField;
    TSeriesStore& od = frames.LiveOD;
    TSeriesStore& growth = frames.LiveGrowthRate;
    TSeriesStore& temperature = frames.LiveTemperature;
    // The charts read each series once, when it is whole.
    const TSeriesStoreHold hold{&od, &growth, &temperature};
    const int32_t n = growth.Count();
    for (int32_t sn = 0; sn < n; ++sn)
        for (TSeriesStore* store : frames.LiveStores)
            if (store->Has(sn))
                store->Clear(sn);

    // Curve lookups by ID once per unit, not once per row.
    std::unordered_map<std::string_view, int32_t> curveOf;
    std::unordered_map<std::string_view, TDeviceGrowthRate> rates;
    for (size_t row = 0; row < table.RecordCount(); ++row) {
        if (table.AsInteger(row, F::rtype) >= HeaderRowType)
            continue;
        const std::string_view id = table.Text(row, F::ID);
        auto [known, fresh] = curveOf.try_emplace(id, -1);
        if (fresh)
            known->second = curves.CurveOf(id);
        const int32_t curve = known->second;
        if (curve < 0)
            continue;
        const double h =
            HoursSinceStart(start, {table.AsInteger(row, F::Time), table.AsInteger(row, F::Date)});
        const double t = table.AsFloat(row, F::Temperature);
        const auto event = TPortEvent(table.AsInteger(row, F::event));
        if (event == TPortEvent::peTemp) {
            temperature.Addxy(curve, h, t);
        } else if (event == TPortEvent::peData) {
            const double v =
                double(table.AsFloat(row, F::od)) - double(table.AsFloat(row, F::Baseline));
            auto rate = rates.find(id);
            if (rate == rates.end()) {
                rates.emplace(id, TDeviceGrowthRate(v, h));
            } else {
                rate->second.Add(v, h);
                if (rate->second.Count >= 2)
                    growth.Addxy(curve, h, double(rate->second.gr));
            }
            od.Addxy(curve, h, v, table.Key(row));
            temperature.Addxy(curve, h, t);
        }
    }
}

bool DeleteDataRow(TDataTable& table, uint64_t key, std::string_view id) {
    namespace F = DevDataField;
    const size_t target = table.RowOfKey(key);
    if (target == table.RecordCount() || table.Text(target, F::ID) != id ||
        table.AsInteger(target, F::event) != int32_t(TPortEvent::peData) ||
        table.AsInteger(target, F::rtype) >= HeaderRowType)
        return false;
    // The values the unit's rows after it carried from the deleted row come from the data row
    // before it.
    float keptOD = 0;
    int32_t keptHz = 0, keptWaveLen = 0;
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
