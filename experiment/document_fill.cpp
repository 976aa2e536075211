/*
 * Loads a reopened document into the saved charts, the Main page panel, the saved event log and
 * the 3D view in small steps, so a caller can show progress and stop between them. The phases run
 * Begin (one unit per step), Plots (one row per step, taking units in turn), End, Panel and Rows
 * (one ordered row per step). Then ShowLog, Show3D and ShowPlots release what was held, and the
 * fill reaches Whole. fUnitFills, fTaking and fPlotted carry each unit's state from Begin to End
 * and Panel; fOrder collects the timed rows and hands them back for the log and the 3D grid.
 */
#include "experiment/document_fill.h"

#include "experiment/dev_main_panel.h"
#include "experiment/kyt_context.h"

#include <algorithm>
#include <utility>

namespace kyt {

TDocumentFill::TDocumentFill(TXMLRec& document, KytContext& context, TDevMainPanel& panel,
                             int32_t index3D)
    : fDocument(document), fContext(context), fPanel(panel), fIndex3D(index3D) {
    TPlotFrames& plots = context.Plots;
    // The document is a ring with itself as head, so it has units when its successor is not
    // itself.
    fHasUnits = document.Next() != &document;
    if (fHasUnits) {
        // The saved series stores are emptied so old curves do not mix with the document's, and
        // they stay held until ShowPlots resets fStoresHeld.
        fStoresHeld.emplace(
            std::initializer_list<TSeriesStore*>{&plots.SavedODStore, &plots.SavedPlotsODStore,
                                                 &plots.SavedPlotsG1Store, &plots.SavedTempStore});
        for (TSeriesStore* store : {&plots.SavedODStore, &plots.SavedPlotsODStore,
                                    &plots.SavedPlotsG1Store, &plots.SavedTempStore})
            store->RemoveAll();
    }
    for (TXMLRec* unit = document.Next(); unit != &document; unit = unit->Next()) {
        ++fUnits;
        const TXMLRec* rows = unit->rxqueue();
        // Only rows a unit will take in PlotsStep count towards progress: those of units with an
        // ID or a plotter.
        if (rows && (!unit->IDDevice().empty() || TLoadedPlotter::Plots(*unit)))
            fPlotRows += uint64_t(rows->NumOfEntries());
    }
    fUnit = document.Next();
}

TDocumentFill::~TDocumentFill() {
    // A fill dropped between Panel and Show3D still gives back the 3D window it held.
    if (f3DHeld)
        fContext.F3d.ReleaseWindow();
}

bool TDocumentFill::Run(const std::function<bool(bool telling)>& over) {
    for (bool first = true; fPhase != TPhase::Whole; first = false) {
        const bool telling = Telling();
        // In the three showing phases the caller is also asked before the step, except on the
        // first pass of this Run, and a true answer stops without stepping. The phase is kept, so
        // a later Run carries on from it.
        if (telling && !first && over(true))
            break;
        Step();
        if (over(telling))
            break;
    }
    return Whole();
}

bool TDocumentFill::Telling() const {
    return fPhase == TPhase::ShowPlots || fPhase == TPhase::ShowLog || fPhase == TPhase::Show3D;
}

uint32_t TDocumentFill::Permille() const {
    // The plots take the first half, by units begun and ended and rows; the log and the 3D grid
    // the second, by rows.
    if (fPhase == TPhase::Whole)
        return 1000;
    if (fPhase == TPhase::Begin || fPhase == TPhase::Plots || fPhase == TPhase::End ||
        fPhase == TPhase::Panel) {
        const uint64_t steps = 2 * fUnits + fPlotRows;
        // Example: 2 units and 100 rows make 104 steps; with both units begun and 50 rows taken,
        // this gives 52 * 500 / 104 = 250.
        return steps == 0 ? 0 : uint32_t((fUnitsDone + fPlotRowsDone) * 500 / steps);
    }
    const uint64_t rows = fOrder.Count();
    // Held at 999 at most until Whole, so the bar reads full only when everything is shown.
    return 500 + (rows == 0 ? 0 : uint32_t(std::min(fRowsDone, rows) * 499 / rows));
}

void TDocumentFill::Step() {
    T3DView& view = fContext.F3d;
    TEventListLogic& log = fContext.SavedEvents;
    switch (fPhase) {
    case TPhase::Begin:
        BeginStep();
        return;
    case TPhase::Plots:
        PlotsStep();
        return;
    case TPhase::End:
        EndStep();
        return;
    case TPhase::Panel:
        for (const TLoadedUnit& unit : fPlotted) {
            // CurveIDList and the rows follow the order in which units began plotting; the second
            // pass sets colour and name from the unit record rather than from its first row.
            fPanel.CurveIDList.emplace_back(unit.FirstRow->IDDevice(), unit.Curve);
            fPanel.Add(*unit.FirstRow);
        }
        for (const TLoadedUnit& unit : fPlotted)
            fPanel.Update(*unit.Unit);
        fOrder.Start();
        if (fHasUnits) {
            log.Initialize();
            log.ReserveItems(fOrder.Count());
        }
        // The window shows the grid once, when it is whole.
        view.HoldWindow();
        f3DHeld = true;
        view.ResetMe();
        fPhase = TPhase::Rows;
        return;
    case TPhase::Rows:
        if (const TXMLRec* row = fOrder.Next()) {
            log.InitItem(*row);
            view.DrawAndSaveLoaded(*row);
            ++fRowsDone;
        } else {
            fPhase = TPhase::ShowLog;
        }
        return;
    case TPhase::ShowLog:
        if (fHasUnits)
            log.EL_ShowAll();
        fPhase = TPhase::Show3D;
        return;
    case TPhase::Show3D:
        if (fIndex3D == -1)
            view.Position3DLoadDefault();
        else
            view.Position3DUnPack(fIndex3D);
        f3DHeld = false;
        view.ReleaseWindow();
        fPhase = TPhase::ShowPlots;
        return;
    case TPhase::ShowPlots:
        // The charts read each series once, now that the pages are whole.
        fStoresHeld.reset();
        fPhase = TPhase::Whole;
        return;
    case TPhase::Whole:
        return;
    }
}

void TDocumentFill::BeginStep() {
    if (fUnit == &fDocument) {
        fUnit = nullptr;
        // With no unit to take rows from, the Plots phase is skipped.
        fPhase = fTaking.empty() ? TPhase::End : TPhase::Plots;
        return;
    }
    // The units without an ID name the experiment and its operator; the last one counts.
    if (fUnit->IDDevice().empty()) {
        fExperiment = fUnit->experiment();
        fStaff = fUnit->NickName();
    }
    TUnitFill& fill = fUnitFills.emplace_back();
    fill.Unit = fUnit;
    TXMLRec* rows = fUnit->rxqueue();
    // Timed units hand their rows to fOrder for the log and the 3D grid.
    fill.Timed = !fUnit->IDDevice().empty() && rows;
    if (TLoadedPlotter::Plots(*fUnit)) {
        fill.Plotter.emplace(fContext.Plots);
        fPlotted.push_back(fill.Plotter->Begin(*fUnit));
    }
    if ((fill.Plotter || fill.Timed) && rows->Next() != rows) {
        fill.Row = rows->Next();
        if (fill.Timed)
            fill.TimedRows.reserve(size_t(rows->NumOfEntries()));
        // fTaking holds indices rather than references, since later emplace_back calls may move
        // fUnitFills.
        fTaking.push_back(fUnitFills.size() - 1);
    }
    fUnit = fUnit->Next();
    ++fUnitsDone;
}

void TDocumentFill::PlotsStep() {
    TUnitFill& fill = fUnitFills[fTaking[fTurn]];
    const float minutes = fill.Row->Minutes();
    if (fill.Plotter)
        fill.Plotter->Row(*fill.Row, minutes);
    if (fill.Timed)
        fill.TimedRows.push_back({minutes, fill.Row});
    fill.Row = fill.Row->Next();
    ++fPlotRowsDone;
    // A unit whose row pointer comes back to its queue head is done and leaves the turn; fTurn
    // then already names the next unit. Example: A with 2 rows and B with 1 are taken as A1, B1,
    // A2.
    if (fill.Row == fill.Unit->rxqueue())
        fTaking.erase(fTaking.begin() + ptrdiff_t(fTurn));
    else
        ++fTurn;
    if (fTurn >= fTaking.size())
        fTurn = 0;
    if (fTaking.empty())
        fPhase = TPhase::End;
}

void TDocumentFill::EndStep() {
    // In document order, as each unit was ended after its rows before.
    for (TUnitFill& fill : fUnitFills) {
        if (fill.Plotter)
            fill.Plotter->End();
        if (fill.Timed)
            fOrder.AddUnit(std::exchange(fill.TimedRows, {}));
        ++fUnitsDone;
    }
    // Swapping with an empty vector frees the units' storage as well as their entries.
    std::vector<TUnitFill>().swap(fUnitFills);
    fPhase = TPhase::Panel;
}

} // namespace kyt
