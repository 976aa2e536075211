#pragma once

#include "link/raw_data.h"
#include "link/xml_rec.h"
#include "views/event_list_logic.h"
#include "views/plot_frames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyt {

class IView3dCalls;

// A unit of a reopened document as its plots show it.
struct TLoadedUnit {
    const TXMLRec* Unit = nullptr;
    const TXMLRec* FirstRow = nullptr;
    int32_t Curve = -1; // its series in the four loaded stores
};

// FillLoadedPlots one unit and one row at a time, for a fill spread over several passes.
class TLoadedPlotter {
public:
    explicit TLoadedPlotter(TPlotFrames& frames) : fFrames(frames) {}
    // Whether `unit` gets a series: it has rows and is not a "SPECIAL" one.
    static bool Plots(const TXMLRec& unit);
    // The unit's series are added; then each of its rows in order, then End.
    TLoadedUnit Begin(TXMLRec& unit);
    void Row(TXMLRec& row) { Row(row, row.Minutes()); }
    // The same with the row's Minutes known.
    void Row(TXMLRec& row, float minutes);
    void End();

private:
    TPlotFrames& fFrames;
    TRawData fRate{0.75f};
    TXMLRec* fUnit = nullptr;
    int32_t fCurve = -1;
    std::string fName;
    uint32_t fColor = 0;
};

// Fills the four loaded stores (OD, Plots OD, growth rate, temperature) from `document`: one
// series per unit with an ID, in document order, titled and coloured by its last row. Each row's
// growth rate (d1) is set: -999 until its unit has two OD points. Returns the units plotted, for
// the loaded unit panel and its curve list; nothing changes for a document without units.
std::vector<TLoadedUnit> FillLoadedPlots(TXMLRec& document, TPlotFrames& frames);

// The loaded event log from `document`: its rows in time order, then Show All. `experiment` and
// `staff` receive the last header's experiment name and operator. `f3d` (may be null) gets the
// rows for the 3D view.
void FillLoadedEvents(const TXMLRec& document, TEventListLogic& log, IView3dCalls* f3d,
                      std::string& experiment, std::string& staff);
// The same from the document's rows in time order (DocumentRowsInTimeOrder) of a document that
// has units.
void FillLoadedEvents(const std::vector<const TXMLRec*>& rows, TEventListLogic& log,
                      IView3dCalls* f3d);

} // namespace kyt
