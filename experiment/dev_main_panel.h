#pragma once

#include "experiment/setup_frame_parties.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyt {

class TDLQPort;
class TPortDiscovery;
class TXMLRec;

// One unit's row of the Main page's unit panel ("pan" + ID).
struct TPanelRow {
    std::string ID;
    uint32_t color = 0;
    std::string name;
    bool checked = true;
};

// What the panel asks of its widgets. Rows stand one under another in flow order.
class IDevMainPanelView {
public:
    virtual ~IDevMainPanelView() = default;
    // Appends a row at the end of the flow.
    virtual void AddRow(const TPanelRow& row) = 0;
    virtual void FreeRow(const std::string& ID) = 0;
    // The row goes to flow position `position`, the rows between moving up or down by one.
    virtual void MoveRow(const std::string& ID, int32_t position) = 0;
    virtual void SetRowColor(const std::string& ID, uint32_t color) = 0;
    virtual void SetRowName(const std::string& ID, const std::string& name) = 0;
    // Sets the row's show box; its handler runs as a click's would.
    virtual void SetRowChecked(const std::string& ID, bool checked) = 0;
    // Swap arrow t between rows t and t + 1 ("imgMainSwap" + t on the live panel).
    virtual void AddArrow(int32_t t) = 0;
    virtual void FreeArrow(int32_t t) = 0;
    // Frees every row, last first, and every arrow.
    virtual void FreeAll() = 0;
    // "Show all", without running its handler.
    virtual void SetShowAll(bool checked) = 0;
};

// The seven lines of a live row's drop-down for the unit.
std::vector<std::string> ParameterLines(const TDLQPort& port);

// The Main page's unit list (TfDevMainFrame) without its widgets. The live instance has a row
// per identified unit and acts on the live charts and the units' setup frames; the document
// instance has a row per unit of a reopened document and acts on the document's charts, by the
// curve numbers of CurveIDList.
class TDevMainPanel {
public:
    // ports is the live port list (unused by a document panel); charts and view must outlive
    // the panel. discovery keeps the live curve order; null for a document panel.
    TDevMainPanel(IDevMainPanelView& view, ICurveCharts& charts, const TDLQPort& ports,
                  TPortDiscovery* discovery);

    bool Live() const { return fDiscovery != nullptr; }

    // The setup frames' side, set by the main window: a name edited here (the frame takes it
    // and runs its Set), a colour chosen here, and a swap made here (the frames follow at once).
    std::function<void(const std::string& ID, const std::string& name)> OnNameEdited;
    std::function<void(const std::string& ID, uint32_t color)> OnColorChosen;
    std::function<void(int32_t t)> OnSwapped;

    // Live row; nothing when the unit has one. Ends with UpdatePlots.
    void Add(const TDLQPort& dlqp);
    // Document row of a unit record; no existence test, no UpdatePlots.
    void Add(const TXMLRec& dlqp);
    void Update(const TXMLRec& dlqp);
    void Delete(const TDLQPort& dlqp);
    void ClearDevices();
    // Index of the row of that ID in flow order, -1 when none.
    int32_t RowOf(std::string_view ID) const;
    const std::vector<TPanelRow>& Rows() const { return fRows; }
    int32_t Arrows() const { return fArrows; }

    // Each live unit gets the curve number of its row's position, and the live series (and
    // TPortDiscovery::Curves()) are put in that order.
    void UpdatePlots();

    // Document instance: device ID "=" curve number, one per unit in document order.
    std::vector<std::pair<std::string, int32_t>> CurveIDList;

    // Row handlers.
    std::vector<std::string> ComboBoxDropDown(std::string_view ID) const;
    void EditExit(std::string_view ID, std::string_view text);
    void ColorSelectChange(std::string_view ID, uint32_t color);
    void CheckBoxClick(std::string_view ID, bool checked);
    void chbShowAllClick(bool checked);
    // Swap arrow t of this page: rows t and t + 1 and their curves exchange places.
    void SwapClick(int32_t t);
    // The Setup page swapped frames n - 1 and n: the rows and curves follow.
    void SwapFromDevices(int32_t n);
    // The setup frame's colour choice shows in the row.
    void SetRowColor(std::string_view ID, uint32_t color);
    void SetRowName(std::string_view ID, const std::string& name);
    bool ShowAll() const { return fShowAll; }

private:
    void SwapRows(int32_t t);
    int32_t CurveOfRow(const std::string& ID) const;

    IDevMainPanelView& fView;
    ICurveCharts& fCharts;
    const TDLQPort& fPorts;
    TPortDiscovery* fDiscovery;
    std::vector<TPanelRow> fRows;
    int32_t fArrows = 0;
    bool fShowAll = true;     // the "Show all" box
    bool fSettingAll = false; // showAll of the design: the boxes are being set by "Show all"
};

} // namespace kyt
