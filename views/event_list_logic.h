#pragma once

#include "views/event_log_row.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kyt {

class TDLQPort;
class TXMLRec;
class TEventListLogic;

// What the log asks of the frame on screen.
class IEventListView {
public:
    virtual ~IEventListView() = default;
    // The grid was rebuilt or emptied: every row may have changed.
    virtual void GridReset() = 0;
    // Data row `row` (0 = first below the header) was filled; `added` when the grid grew by it,
    // else the spare empty row took it.
    virtual void RowFilled(size_t row, bool added) = 0;
    // The grid is scrolled to its end (a log scrolled back stays where it is).
    virtual bool ScrolledToEnd() const = 0;
    virtual void SelectLastRow() = 0;
    // The unit list or the kind boxes changed.
    virtual void FiltersChanged() = 0;
};

// Where the live log's rows are rebuilt from: the walk of the live data table.
class IEventLogTable {
public:
    virtual ~IEventLogTable() = default;
    virtual void LoadDataFromDBToLogger(TEventListLogic& log, bool ShowAll) = 0;
    // The log's filters changed: its rows again as they now allow, at once or later.
    virtual void ReloadForFilters(TEventListLogic& log, bool ShowAll) {
        LoadDataFromDBToLogger(log, ShowAll);
    }
};

// One unit of the "Show Device:" list.
struct TEventLogUnit {
    std::string Name;
    std::string ID;
    bool Checked = true;
    std::string Port; // a reopened document's units only
};

// The event log without its widgets: its rows, its unit list and kind boxes, and what the
// filters, Show All and Hide All do. A live log takes its rows from the state merge and rebuilds
// them from the live data table; a reopened one keeps the document's rows and filters those.
// The grid always has the header and at least one row: an empty log shows one empty row, which
// the next row fills.
class TEventListLogic {
public:
    explicit TEventListLogic(bool live) : fLive(live) { Initialize(); }
    TEventListLogic(const TEventListLogic&) = delete;
    TEventListLogic& operator=(const TEventListLogic&) = delete;

    bool Live() const { return fLive; }
    // The grid, units and kind boxes as they stand, without view or table: a copy to write out
    // on another thread while this log goes on.
    std::unique_ptr<TEventListLogic> Copy() const;
    // The units and kind boxes alone, without rows: a log to rebuild the rows into elsewhere.
    std::unique_ptr<TEventListLogic> FilterCopy() const;
    // The same units, ticks and kind boxes.
    bool SameFilters(const TEventListLogic& other) const;
    void SetView(IEventListView* view) { fView = view; }
    void SetTable(IEventLogTable* table) { fTable = table; }

    // Header and one empty row; the stored rows and units go, the kind boxes stay.
    void Initialize();

    // Live rows: the unit is listed, then its event's row added as the filters allow.
    void InitItemDB(const TDLQPort& device);
    void FillStringGridDB(const TDLQPort& device);
    // A reopened document's row, in time order; room for `rows` of them made beforehand.
    void ReserveItems(size_t rows) { DocumentRowsToChange().reserve(rows); }
    void InitItem(const TXMLRec& device);

    void LoadDataFromDBToLogger(bool ShowAll);
    void EL_ShowAll();
    // A reopened document's rows, as InitItem made them.
    const std::vector<TEventLogRow>& DocumentRows() const { return *devArr; }
    void EL_HideAll();
    // Ticking or unticking unit `index`, resp. a kind box (peTemp, peStat, peData, peConnect).
    void slvCheckBItemChecked(size_t index, bool checked);
    void CheckBoxClick(TPortEvent kind, bool checked);

    const std::vector<TEventLogUnit>& Units() const { return fUnits; }
    bool KindChecked(TPortEvent kind) const;

    // The grid: header (row 0) and the rows below it.
    size_t RowCount() const { return 1 + std::max<size_t>(GridRows(), 1); }
    std::string Cell(size_t row, int column) const;
    // The same text appended to `out` (exports write a million rows without a string a cell).
    void AppendCell(std::string& out, size_t row, int column) const;
    // Kind of grid row `row`; nullopt-like peNone with `isEmpty` for the spare row.
    bool IsDataRow(size_t row) const { return row >= 1 && row - 1 < GridRows(); }
    const TEventLogRow& DataRow(size_t row) const {
        if (fLive)
            return fRows[row - 1];
        return (*devArr)[fAllShown ? row - 1 : fShown[row - 1]];
    }
    std::string_view Text(uint32_t id) const { return fTexts[id]; }
    // Grows whenever a row brings a name, port, ID or volume text not seen before.
    size_t TextCount() const { return fTexts.size(); }

    // For the walk of the live table (a rebuild): whether a row of this unit and kind is shown,
    // the grid emptied, rows appended, the grid finished.
    bool Shows(std::string_view id, TPortEvent event) const;
    void BeginRebuild();
    uint32_t Intern(std::string_view text);
    void AppendRebuiltRow(const TEventLogRow& row) { fRows.push_back(row); }
    // The rows `from` was rebuilt with (and their texts) in place of this log's; the rebuild
    // goes on here.
    void TakeRebuiltRows(TEventListLogic& from);
    void EndRebuild();

private:
    TEventLogUnit* FindUnit(std::string_view id);
    bool KindShown(TPortEvent event) const;
    void AddRow(const TEventLogRow& row);
    void FilterSaved();
    void ShowDocumentRows();
    void Reset();
    std::vector<TEventLogRow>& DocumentRowsToChange();
    // A live log's rows again after its filters changed.
    void Refilter(bool ShowAll);
    size_t GridRows() const { return fLive ? fRows.size() : fAllShown ? fAllShown : fShown.size(); }

    bool fLive;
    IEventListView* fView = nullptr;
    IEventLogTable* fTable = nullptr;
    std::vector<TEventLogRow> fRows; // a live log's grid rows
    // A reopened document's rows, shared with copies of the log until either side changes them.
    std::shared_ptr<std::vector<TEventLogRow>> devArr =
        std::make_shared<std::vector<TEventLogRow>>();
    // A reopened document's grid shares its rows: the first fAllShown when all are shown, else
    // those fShown names.
    size_t fAllShown = 0;
    std::vector<uint32_t> fShown;
    std::vector<TEventLogUnit> fUnits;
    bool fTemp = true, fStatus = true, fData = true, fConnect = true;
    std::vector<std::string> fTexts{""};
    std::unordered_map<std::string, uint32_t> fTextIds{{"", 0}};
    // The ids of a reopened document's texts by their address: a row's texts are pooled (one
    // lasting copy of each), so their address names them; and of the last volume, by its bits.
    std::unordered_map<const std::string*, uint32_t> fPooledIds;
    uint32_t fVolumeBits = 0, fVolumeId = 0;
    bool fVolumeKnown = false;
    uint32_t InternPooled(const std::string& pooled);
};

} // namespace kyt
