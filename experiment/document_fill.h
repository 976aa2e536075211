#pragma once

#include "experiment/document_reader.h"
#include "experiment/loaded_document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class TDevMainPanel;
struct KytContext;

// The loaded pages filled from a reopened document a few rows at a time, so that the window
// answers between the parts: the plots (FillLoadedPlots), the unit panel, then the event log and
// the 3D grid from the rows in time order (FillLoadedEvents, Build3DFromDocument). Whole, it
// leaves what those leave. The stores and the 3D window hear of the rows once, at the end. The
// document, context and panel must outlive the fill; a fill given up part way leaves the pages to
// be cleared.
class TDocumentFill {
public:
    TDocumentFill(TXMLRec& document, KytContext& context, TDevMainPanel& panel, int32_t index3D);
    ~TDocumentFill();
    TDocumentFill(const TDocumentFill&) = delete;
    TDocumentFill& operator=(const TDocumentFill&) = delete;

    // Fills on until `over` says the pass is over or the fill is whole; true once whole. `over`
    // is asked after each step, and before a part that tells the charts, the log or the 3D
    // window what changed (`telling` true then and after it): such a part may want a pass of
    // its own.
    bool Run(const std::function<bool(bool telling)>& over);
    bool Whole() const { return fPhase == TPhase::Whole; }
    // How far the fill has come, in thousandths.
    uint32_t Permille() const;
    const TXMLRec& Document() const { return fDocument; }
    // The experiment name and operator of the document's last header.
    const std::string& Experiment() const { return fExperiment; }
    const std::string& Staff() const { return fStaff; }

private:
    enum class TPhase { Begin, Plots, End, Panel, Rows, ShowLog, Show3D, ShowPlots, Whole };
    // One step: a unit begun or ended, one row, or a part that tells what changed.
    void Step();
    bool Telling() const;
    void BeginStep();
    void PlotsStep();
    void EndStep();

    TXMLRec& fDocument;
    KytContext& fContext;
    TDevMainPanel& fPanel;
    const int32_t fIndex3D;
    TPhase fPhase = TPhase::Begin;

    std::optional<TSeriesStoreHold> fStoresHeld;
    bool f3DHeld = false;
    // A unit's part of the plots and the time order. Its rows are taken a row of each unit in
    // turn: in the order they were read, and so the order they lie in memory.
    struct TUnitFill {
        TXMLRec* Unit = nullptr;
        TXMLRec* Row = nullptr; // its next row
        std::optional<TLoadedPlotter> Plotter;
        bool Timed = false;
        std::vector<TRowTimeOrder::TTimedRow> TimedRows;
    };
    std::vector<TUnitFill> fUnitFills;
    std::vector<size_t> fTaking; // the units with rows left, in document order
    size_t fTurn = 0;            // in fTaking
    std::vector<TLoadedUnit> fPlotted;
    TXMLRec* fUnit = nullptr; // the unit to begin next
    TRowTimeOrder fOrder;
    bool fHasUnits = false;
    uint64_t fUnitsDone = 0, fUnits = 0;
    uint64_t fPlotRows = 0, fPlotRowsDone = 0;
    uint64_t fRowsDone = 0;
    std::string fExperiment, fStaff;
};

} // namespace kyt
