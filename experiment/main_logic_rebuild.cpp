#include "experiment/live_rebuild.h"
#include "experiment/main_logic.h"
#include "experiment/view3d_calls.h"

namespace kyt {

// The main window's rebuild of the live curves and deletion of a live point.

TStoreResult TMainLogic::AppendDBEBaseline(const TDLQPort& port) {
    TStoreResult rewritten = fContext.Store.AppendDBEBaseline(port.IDDevice(), port.Baseline());
    if (!rewritten)
        return rewritten;
    fContext.Events.LoadDataFromDBToLogger(false);
    RebuildLivePlots();
    return rewritten;
}

void TMainLogic::SetBaselineMeasurement(IBaselineMeasurement* baseline) {
    TParserHooks hooks = fParser.Hooks();
    hooks.baseline = baseline;
    fParser.SetHooks(hooks);
}

void TMainLogic::RebuildLivePlots() {
    const TDataTable& table = fContext.dm.DevData();
    if (!table.Active())
        return;
    kyt::RebuildLivePlots(table, TCurveMap::Build(fContext.PortList, fDiscovery.SavedKytData()),
                          fContext.Plots, FirstDataTimeStampReal());
}

void TMainLogic::DeletePoint(int32_t pointIndex, int32_t curve, uint64_t key) {
    const std::string id =
        TCurveMap::Build(fContext.PortList, fDiscovery.SavedKytData()).IDOf(curve);
    TDataTable& table = fContext.dm.DevData();
    if (table.Active())
        DeleteDataRow(table, key, id);
    RebuildLivePlots();
    if (TDLQPort* port = fContext.PortList.FindID(id)) {
        if (TRawData* raw = port->RawData())
            raw->ClearGrowthRate();
        const TSeriesStore& od = fContext.Plots.LiveOD;
        if (!od.Has(port->CurveID()) || od.Series(port->CurveID()).Points.empty()) {
            port->SetValue(0);
            port->SetRealValue(0);
        } else {
            const double last = od.Series(port->CurveID()).Points.back().Y;
            port->SetValue(last);
            port->SetRealValue(last + port->Baseline());
        }
    }
    fContext.Events.LoadDataFromDBToLogger(false);
    if (fView3d) {
        fView3d->DeletePoint(pointIndex, id);
        fView3d->RecalculateBaseline();
    }
}

} // namespace kyt
