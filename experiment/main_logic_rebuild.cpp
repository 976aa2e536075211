#include "experiment/document_reader.h"
#include "experiment/live_rebuild.h"
#include "experiment/main_logic.h"
#include "experiment/view3d_calls.h"

#include <optional>
#include <utility>

namespace kyt {

// The main window's reopened documents, rebuild of the live curves and deletion of a live point.

TStoreResult TMainLogic::AppendDBEBaseline(const TDLQPort& port) {
    TStoreResult rewritten = fContext.Store.AppendDBEBaseline(port.IDDevice(), port.Baseline());
    if (!rewritten)
        return rewritten;
    ReloadLiveAfterRewrite();
    return rewritten;
}

void TMainLogic::ReloadLiveAfterRewrite() {
    fContext.Events.LoadDataFromDBToLogger(false);
    RebuildLivePlots();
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
    const TCurveMap curves = TCurveMap::Build(fContext.PortList, fDiscovery.SavedKytData());
    const std::string id = curves.IDOf(curve);
    TDataTable& table = fContext.dm.DevData();
    if (table.Active())
        DeleteDataRow(table, key, id);
    if (TDLQPort* port = fContext.PortList.FindID(id)) {
        if (TRawData* raw = port->RawData())
            raw->ClearGrowthRate();
        // The last point of its curve as the rebuild makes it, read from the table now: the
        // curves follow later, and readings coming meanwhile set the unit's OD themselves.
        const TSeriesStore& od = fContext.Plots.LiveOD;
        std::optional<double> last;
        if (od.Has(port->CurveID())) {
            if (table.Active())
                last = LastODPoint(table, curves, port->CurveID());
            else if (!od.Series(port->CurveID()).Points.empty())
                last = od.Series(port->CurveID()).Points.back().Y; // nothing is rebuilt
        }
        if (!last) {
            port->SetValue(0);
            port->SetRealValue(0);
        } else {
            port->SetValue(*last);
            port->SetRealValue(*last + port->Baseline());
        }
    }
    if (fView3d) {
        fView3d->DeletePoint(pointIndex, id);
        fRecalculate3D = true;
    }
    // The 3D points take their values from the rebuilt curves, once for the deletions made
    // meanwhile.
    fLiveReload.Start([this] {
        if (fView3d && std::exchange(fRecalculate3D, false))
            fView3d->RecalculateBaseline();
    });
}

void TMainLogic::OpenPendingDocuments(const std::function<void(uint64_t, uint64_t)>& progress,
                                      const std::function<void(const TOpenedDocument&)>& opened) {
    // No read inside another: what arrives meanwhile waits for the loop below.
    if (fOpeningDocuments)
        return;
    fOpeningDocuments = true;
    struct TDone {
        bool& opening;
        ~TDone() { opening = false; }
    } done{fOpeningDocuments};
    while (!fPendingDocuments.empty()) {
        TOpenedDocument outcome;
        outcome.Path = fPendingDocuments.front();
        fPendingDocuments.erase(fPendingDocuments.begin());
        if (!fXMLDocs.FindDoc(outcome.Path)) {
            TDocumentReadResult read = ReadDocument(outcome.Path, progress);
            if (read.Document) {
                read.Document->SetFileName(TXMLRec::DocumentPath(outcome.Path));
                outcome.Caption = read.Document->FileName() + " (Loaded)";
                fXMLDocs.Push(std::move(read.Document));
            } else {
                outcome.Error = std::move(read.Error);
            }
        }
        if (opened)
            opened(outcome);
    }
}

} // namespace kyt
