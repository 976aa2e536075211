/*
 * Turns a reopened document's circular lists of units and rows into series in four chart stores
 * and into the loaded event log. FillLoadedPlots holds and empties the stores, then for each unit
 * that Plots admits calls the plotter's Begin, then Row for each of its rows in list order, then
 * End. Between these calls the plotter keeps the current curve, a growth-rate accumulator, and the
 * name and colour of the latest row. FillLoadedEvents resets the log and the optional 3D view,
 * feeds them the rows in time order, and then shows everything. A list head whose Next is itself
 * is empty.
 */
#include "experiment/loaded_document.h"

#include "experiment/document_reader.h"
#include "experiment/view3d_calls.h"

#include <cctype>

namespace kyt {

namespace {

// Stored as a row's d1 while its unit has fewer than two OD points.
constexpr float NoGrowthRate = -999;

// The port name is upper-cased before the compare, so "special" and "Special" also match.
bool IsSpecial(const TXMLRec& unit) {
    std::string name = unit.PortName();
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name == "SPECIAL";
}

} // namespace

bool TLoadedPlotter::Plots(const TXMLRec& unit) {
    const TXMLRec* rows = unit.rxqueue();
    // A unit with no queue, or with a queue whose Next is the queue itself, has no rows and gets
    // no series.
    return rows && rows->Next() != rows && !IsSpecial(unit);
}

TLoadedUnit TLoadedPlotter::Begin(TXMLRec& unit) {
    const TXMLRec& first = *unit.rxqueue()->Next();
    // Each series takes at most a point a row.
    const auto rows = size_t(unit.rxqueue()->NumOfEntries());
    for (TSeriesStore* store : {&fFrames.SavedODStore, &fFrames.SavedPlotsODStore,
                                &fFrames.SavedPlotsG1Store, &fFrames.SavedTempStore}) {
        fCurve = store->AddSeries(first.IDDevice(), first.Color());
        store->Reserve(fCurve, rows);
    }
    unit.SetCurveID(fCurve);
    fUnit = &unit;
    // The rate state starts again for each unit, so one unit's points never feed the next unit's
    // growth rate.
    fRate.Clear();
    fRate.SetUnbounded();
    fName = unit.NickName();
    fColor = unit.Color();
    return {&unit, &first, fCurve};
}

void TLoadedPlotter::Row(TXMLRec& row, float minutes) {
    // Minutes become hours on the x axis; for example, 90 minutes gives 1.5.
    const double h = double(minutes) / 60;
    const double value = double(row.Value());
    if (row.PortEvent() == TPortEvent::peData) {
        fFrames.SavedODStore.Addxy(fCurve, h, value);
        fFrames.SavedPlotsODStore.Addxy(fCurve, h, value);
        fFrames.SavedTempStore.Addxy(fCurve, h, row.Temperature());
        fRate.AddXY(minutes, float(value));
        // d1 needs two points, so the growth-rate series starts at the unit's second data row.
        if (fRate.ActualLen() > 1) {
            fFrames.SavedPlotsG1Store.Addxy(fCurve, h, fRate.d1());
            // Told only when it changes: the fill holds the store, which hears of it at the end.
            if (fFrames.SavedPlotsG1Store.Series(fCurve).Title != row.NickName())
                fFrames.SavedPlotsG1Store.SetTitle(fCurve, row.NickName());
        }
    } else if (row.PortEvent() == TPortEvent::peTemp) {
        fFrames.SavedTempStore.Addxy(fCurve, h, row.Temperature());
    }
    // Every row gets a d1, temperature rows included; those take the rate of the latest data row,
    // or the marker.
    row.Setd1(fRate.ActualLen() < 2 ? NoGrowthRate : fRate.d1());
    // These are overwritten on each row, so End applies the last row's colour and name.
    fColor = row.Color();
    fName = row.NickName();
}

void TLoadedPlotter::End() {
    // The unit and the series of all four stores receive the name and colour only once every row
    // is read.
    fUnit->SetColor(fColor);
    fUnit->SetNickName(fName);
    for (TSeriesStore* store : {&fFrames.SavedODStore, &fFrames.SavedPlotsODStore,
                                &fFrames.SavedPlotsG1Store, &fFrames.SavedTempStore}) {
        store->SetTitle(fCurve, fName);
        store->SetSeriesColor(fCurve, fColor);
    }
}

std::vector<TLoadedUnit> FillLoadedPlots(TXMLRec& document, TPlotFrames& frames) {
    std::vector<TLoadedUnit> plotted;
    // A document without units returns at once and leaves the stores and their old series
    // untouched.
    if (document.Next() == &document)
        return plotted;
    TSeriesStore* const stores[] = {&frames.SavedODStore, &frames.SavedPlotsODStore,
                                    &frames.SavedPlotsG1Store, &frames.SavedTempStore};
    // The charts read each series once, when it is whole.
    const TSeriesStoreHold hold{stores[0], stores[1], stores[2], stores[3]};
    // The old series are cleared under the hold.
    for (TSeriesStore* store : stores)
        store->RemoveAll();
    TLoadedPlotter plotter(frames);
    for (TXMLRec* unit = document.Next(); unit != &document; unit = unit->Next()) {
        if (!TLoadedPlotter::Plots(*unit))
            continue;
        plotted.push_back(plotter.Begin(*unit));
        TXMLRec* rows = unit->rxqueue();
        for (TXMLRec* row = rows->Next(); row != rows; row = row->Next())
            plotter.Row(*row);
        plotter.End();
    }
    return plotted;
}

void FillLoadedEvents(const TXMLRec& document, TEventListLogic& log, IView3dCalls* f3d,
                      std::string& experiment, std::string& staff) {
    if (document.Next() == &document)
        return;
    FillLoadedEvents(DocumentRowsInTimeOrder(document, &experiment, &staff), log, f3d);
}

void FillLoadedEvents(const std::vector<const TXMLRec*>& rows, TEventListLogic& log,
                      IView3dCalls* f3d) {
    // The log is emptied before the reserve, so it holds only these rows.
    log.Initialize();
    log.ReserveItems(rows.size());
    if (f3d)
        f3d->ResetMe();
    for (const TXMLRec* row : rows) {
        log.InitItem(*row);
        if (f3d) {
            f3d->Draw3D(*row);
            f3d->SaveLoadedXMLData(*row);
        }
    }
    log.EL_ShowAll();
}

} // namespace kyt
