/*
 * Builds the grid behind a 3D chart. Add puts each measurement into one column per unit ID,
 * sharing the first column of a display name, and into the newest row of the OD and growth cells;
 * Set and SortOrder turn the sort mode into column positions. Live points stay in fLive, and a
 * second T3DView in fKept replays them in chunks through KeepUp, so a rebuild can copy a finished
 * grid in TakeKept. fLiveBuilt counts the live points the shown grid holds, and -1 forces a
 * rebuild. Changed notifies the window unless holds are active.
 */
#include "views/grid3d.h"

#include "link/dlq_port.h"
#include "link/xml_rec.h"
#include "views/plot_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>

namespace kyt {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// An integer as the framework's conversion reads it: leading blanks, a sign, then decimal
// digits or a hexadecimal form ("$1F", "0x1F"), nothing after them, within 32 bits.
std::optional<int32_t> ParseInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix such as "-" or "$", or blank-only text, has no digits left and fails.
    // Blanks after the sign are not skipped.
    if (i >= s.size())
        return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + digit;
        // Stopping once past 2^32 keeps long digit strings from overflowing the long long. The
        // range check below then rejects anything outside int32; for example, "$FFFFFFFF" reaches
        // 4294967295 and fails.
        if (v > (1LL << 32))
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(v);
}

// Manual cells: an integer cell keeps only its decimal digits ("-3" reads 3).
void CleanManualCell(std::string& cell) {
    // Cells that are not integers stay as typed, so Set can report or skip them.
    if (!ParseInteger(cell))
        return;
    std::string digits;
    for (char c : cell)
        if (c >= '0' && c <= '9')
            digits += c;
    // An integer with no decimal digit, such as "$F", becomes "0"; " -7" becomes "7".
    cell = digits.empty() ? "0" : digits;
}

int32_t RoundInt(long double v) {
    const long double r = std::nearbyint(v);
    // NaN and values outside int32 give 0 instead of an undefined conversion. nearbyint uses the
    // current rounding mode, ties to even by default, so 2.5 gives 2.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(r);
}

} // namespace

long double RoundTo(long double v, int decimals) {
    // Every reading of a rebuild is rounded: the powers of ten are the exact ones pow gives, and
    // rint rounds as nearbyint does, without the cost of keeping the inexact flag as it was.
    static const std::array<long double, 19> powers = [] {
        std::array<long double, 19> p{};
        long double x = 1;
        for (long double& e : p) {
            e = x;
            x *= 10;
        }
        return p;
    }();
    // Decimals 0 to 18 come from the table, and others fall back to pow. With 3 decimals, 1.23456
    // becomes 1234.56, rints to 1235, and divides to 1.235.
    const long double f = decimals >= 0 && size_t(decimals) < powers.size()
                              ? powers[size_t(decimals)]
                              : std::pow(10.0L, decimals);
    return std::rint(v * f) / f;
}

T3DView::T3DView() {
    ResetCamera();
}

T3DView::~T3DView() = default;

// --- measurements

void T3DView::SaveRealTimeData(const TDLQPort& port) {
    // Every OD the merge registers is stored, whatever event it came with: the stored points
    // pair with the plot points one for one.
    T3DUnit unit;
    const Tdevice d = DeviceFromPort(port, unit);
    // When fLive.Add returns true, the kept grid is discarded and the next refresh rebuilds from
    // scratch. Otherwise, if the kept grid already holds every point but this one, it takes this
    // one at once and stays current.
    if (fLive.Add(unit, d)) {
        fLiveBuilt = -1; // the unit's column takes its new name on the next rebuild
        DropKept();
    } else if (fKeptPoints + 1 == fLive.size()) {
        KeepUp(1);
    }
    // Only a flag is set here; OnIdle does the refresh, so a burst of points costs one refresh.
    if (fLivePageShown)
        fRefreshPending = true;
}

void T3DView::SaveLoadedXMLData(const TXMLRec& rec) {
    if (rec.PortEvent() != TPortEvent::peData)
        return;
    T3DUnit unit;
    const Tdevice d = DeviceFromRecord(rec, unit);
    // Only data events are stored; they are replayed later by Draw3DOffTimeRefresh.
    fLoaded.Add(unit, d);
}

void T3DView::DrawAndSaveLoaded(const TXMLRec& rec) {
    if (rec.PortEvent() != TPortEvent::peData)
        return;
    T3DUnit unit;
    const Tdevice d = DeviceFromRecord(rec, unit);
    // The point is drawn at once and also stored for later offline rebuilds.
    DrawRecorded(unit, d);
    fLoaded.Add(unit, d);
}

void T3DView::Draw3D(const T3DUnit& unit, const Tdevice& d) {
    // The TAppending guard is held across Add and ViewChange. Changed bumps fGridEpoch only while
    // fAppending is zero, which keeps zMax's cached extremes.
    const TAppending appending(*this);
    // The grid now holds a point that is not from fLive, so the next live refresh must rebuild.
    fLiveBuilt = -1;
    Add(unit, d, false);
    ViewChange();
}

void T3DView::Draw3D(const TXMLRec& rec) {
    if (rec.PortEvent() != TPortEvent::peData)
        return;
    T3DUnit unit;
    const Tdevice d = DeviceFromRecord(rec, unit);
    DrawRecorded(unit, d);
}

void T3DView::DrawRecorded(const T3DUnit& unit, const Tdevice& d) {
    const TAppending appending(*this);
    fLiveBuilt = -1;
    Add(unit, d, true);
    ViewChange();
}

void T3DView::Add(const T3DUnit& unit, const Tdevice& d, bool record) {
    const std::string name = DisplayName(unit);
    // Points with an empty name or the name "SPECIAL" never reach the grid.
    if (name.empty() || name == "SPECIAL")
        return;
    int32_t byID = ColumnOfID(unit.IDDevice);
    if (byID >= 0) {
        TDevSortName& col = fColumns[size_t(byID)];
        col.Volume = d.Volume;
        col.Temperature = d.Temperature;
        col.Speed = d.Speed;
        col.RSFrequency = d.RSFrequency;
        // Only recorded points rename an existing column. The first position row of the old name
        // follows it, and the name cache is cleared because name groups may change.
        if (record && col.name != name) {
            for (TPositionRow& row : fPositions)
                if (row.name == col.name) {
                    row.name = name;
                    break;
                }
            col.name = name;
            fFirstOfName.clear();
        }
    } else {
        // A new column starts with its index as distance, order and position cell. Resize then
        // gives every row a cell for it.
        byID = int32_t(fColumns.size());
        fColumns.push_back(
            {name, d.Volume, d.Temperature, d.Speed, d.RSFrequency, 0, unit.IDDevice});
        fDistance.push_back(byID);
        fOrder.push_back(byID);
        fPositions.push_back({name, std::to_string(byID)});
        fFirstOfName.clear();
        Resize(fRows, int32_t(fColumns.size()));
    }
    fXMax = fDistance.empty() ? 0 : *std::max_element(fDistance.begin(), fDistance.end());

    if (fCycleCount.size() < fColumns.size())
        fCycleCount.resize(fColumns.size(), 0);
    // Two units of one display name share the first one's column.
    int32_t column =
        fColumns[size_t(byID)].name == name ? FirstOfName(byID) : CheckStrArrName(name);
    if (column < 0)
        column = byID;
    ++fCycleCount[size_t(column)];
    // A row is added each time a column's count passes the highest seen. After ResetGrid (max -3,
    // no rows), a first point makes its count 1 and gives row 1, and a second point of that column
    // gives row 2. A point of a new column, with count 1, lands in the current last row.
    int32_t rows = fRows;
    for (size_t c = 0; c < fColumns.size(); ++c)
        if (fCycleCount[c] > fCycleCountMax) {
            fCycleCountMax = fCycleCount[c];
            ++rows;
        }
    Resize(rows, int32_t(fColumns.size()));

    const size_t cols = fColumns.size();
    const size_t last = size_t(fRows - 1) * cols;
    // Cells go in the last row. Growth is written from row 2 on, as d1 rounded to three decimals
    // times 100 (0.0123 gives 1.2). Any OD cell of the last row still at 0 copies the row above,
    // so a unit with no reading this cycle keeps its height.
    if (fRows >= 2) {
        fGrowth[last + size_t(column)] = RoundTo(d.d1, 3) * 100;
        for (size_t c = 0; c < cols; ++c)
            if (fOD[last + c] == 0)
                fOD[last + c] = fOD[last - cols + c];
    }
    fOD[last + size_t(column)] = RoundTo(d.Value, 2);

    // A recorded point sets the period outright. A live one only lowers it and ignores 0, so
    // starting from 9999 it becomes the smallest period seen.
    if (record)
        fGlobalPeriod = d.Period;
    else if (d.Period != 0 && d.Period < fGlobalPeriod)
        fGlobalPeriod = d.Period;
    fZDirty = true;
}

void T3DView::Resize(int32_t rows, int32_t columns) {
    // The current width is read from fOD's size, because fColumns may already have grown in Add.
    const int32_t oldColumns =
        fRows > 0 && !fOD.empty() ? int32_t(fOD.size() / size_t(fRows)) : columns;
    // Widening changes the row stride, so each row's old cells are copied to their new offsets and
    // the new cells are 0. The epoch bump drops zMax's cache, whose cell indices no longer match.
    if (columns != oldColumns && fRows > 0) {
        // A new column: every row gets its cell (rare: once per unit).
        ++fGridEpoch;
        auto widen = [&](std::vector<long double>& grid) {
            std::vector<long double> g(size_t(fRows) * size_t(columns), 0);
            for (int32_t r = 0; r < fRows; ++r)
                std::copy_n(grid.begin() + ptrdiff_t(r) * oldColumns, std::min(oldColumns, columns),
                            g.begin() + ptrdiff_t(r) * columns);
            grid = std::move(g);
        };
        widen(fOD);
        widen(fGrowth);
    }
    // fRows must be set after widening, which still needs the old row count.
    fRows = rows;
    // Rows are appended: the vectors' own growth keeps a rebuild linear.
    fOD.resize(size_t(rows) * size_t(columns), 0);
    fGrowth.resize(size_t(rows) * size_t(columns), 0);
    fZDirty = true;
}

void T3DView::KeepUp(size_t most) {
    if (!fKept) {
        fKept = std::make_unique<T3DView>();
        fKeptPoints = 0;
    }
    const auto& points = fLive.Points();
    // Adds at most `most` of the points the kept grid lacks. With 50 points, 10 kept and most 20,
    // points 10 to 29 are added.
    const size_t end = points.size() - fKeptPoints > most ? fKeptPoints + most : points.size();
    for (; fKeptPoints < end; ++fKeptPoints)
        fKept->Add(fLive.UnitOf(points[fKeptPoints]), points[fKeptPoints], false);
}

void T3DView::DropKept() {
    fKept.reset();
    fKeptPoints = 0;
}

void T3DView::TakeKept() {
    // The catch-up is finished first, so the copy holds every live point. Only the grid parts are
    // copied; camera, options, sort and view stay as they are.
    KeepUp(fLive.size());
    const T3DView& kept = *fKept;
    fColumns = kept.fColumns;
    fDistance = kept.fDistance;
    fOrder = kept.fOrder;
    // A reset keeps the cycle counts' length, at zero.
    std::vector<int32_t> cycles = kept.fCycleCount;
    if (cycles.size() < fCycleCount.size())
        cycles.resize(fCycleCount.size(), 0);
    fCycleCount = std::move(cycles);
    fCycleCountMax = kept.fCycleCountMax;
    fRows = kept.fRows;
    fGlobalPeriod = kept.fGlobalPeriod;
    fOD = kept.fOD;
    fGrowth = kept.fGrowth;
    fXMax = kept.fXMax;
    fPositions = kept.fPositions;
    fFirstOfName.clear();
    fZDirty = true;
}

void T3DView::Draw3DRealTimeRefresh() {
    ResetMeOnce();
    TakeKept();
    ViewChange();
    fLiveBuilt = int64_t(fLive.size());
}

void T3DView::Draw3DRealTimeRefresh1() {
    const TAppending appending(*this);
    fRefreshPending = false;
    const std::string xName = EdtName;
    const auto& points = fLive.Points();
    // A fLiveBuilt beyond the stored points means points were lost, so that case also rebuilds.
    if (fLiveBuilt >= 0 && size_t(fLiveBuilt) <= points.size()) {
        // The grid holds the first fLiveBuilt points as a rebuild would make it, positions
        // included: adding the rest gives the rebuilt grid.
        for (size_t i = size_t(fLiveBuilt); i < points.size(); ++i)
            Add(fLive.UnitOf(points[i]), points[i], false);
        ViewChange();
        // "Set" orders the columns from column order, as after a rebuild.
        std::iota(fOrder.begin(), fOrder.end(), 0);
    } else {
        // On a rebuild, the position cells are saved by name before the reset and put back on
        // matching rows, so typed positions survive.
        const std::vector<TPositionRow> kept = fPositions;
        ResetMeOnce();
        TakeKept();
        ViewChange();
        for (TPositionRow& row : fPositions)
            for (const TPositionRow& k : kept)
                if (k.name == row.name) {
                    row.value = k.value;
                    break;
                }
    }
    fLiveBuilt = int64_t(points.size());
    // Set overwrites EdtName with the sort caption, so the typed axis name saved above is put back
    // after it.
    Set(false);
    EdtName = xName;
    Changed();
}

void T3DView::Draw3DOffTimeRefresh() {
    ResetMeOnce();
    // The grid is rebuilt from loaded points only, so it no longer matches any count of live
    // points.
    fLiveBuilt = -1;
    for (const Tdevice& d : fLoaded.Points())
        Add(fLoaded.UnitOf(d), d, false);
    ViewChange();
}

void T3DView::OnIdle() {
    if (fRefreshPending && fLivePageShown)
        Draw3DRealTimeRefresh1();
    // A pending refresh is dropped if the live page was hidden meanwhile.
    fRefreshPending = false;
    // A few tens of milliseconds at most of the kept grid's catching up per pass.
    constexpr size_t kKeepUpPoints = 20000;
    if (fKeptPoints < fLive.size())
        KeepUp(kKeepUpPoints);
}

void T3DView::ResetGrid() {
    fLiveBuilt = -1;
    ++fGridEpoch;
    fPositions.clear();
    fColumns.clear();
    fFirstOfName.clear();
    fDistance.clear();
    fOrder.clear();
    fOD.clear();
    fGrowth.clear();
    // The cycle counts keep their length at zero. The -3 maximum and the 9999 period are the
    // starting values Add's row count and period logic expect.
    std::fill(fCycleCount.begin(), fCycleCount.end(), 0);
    fCycleCountMax = -3;
    fGlobalPeriod = 9999;
    fRows = 0;
    fXMax = 0;
    fZDirty = true;
}

void T3DView::ResetMe() {
    // Unlike ResetMeOnce, this also clears the loaded points and the camera.
    ResetGrid();
    fLoaded.Clear();
    ResetCamera();
    Changed();
}

void T3DView::ResetMeOnce() {
    ResetGrid();
    Changed();
}

void T3DView::DeletePoint(int32_t Index, std::string_view id) {
    // The grid is marked for rebuild only when a point was really deleted.
    if (fLive.DeleteNth(Index, id)) {
        fLiveBuilt = -1;
        DropKept();
    }
}

void T3DView::RecalculateBaseline(const TDLQPort& PortList, const TPlotFrames& plots,
                                  bool visible) {
    fLiveBuilt = -1;
    DropKept();
    const TSeriesStore& od = plots.LiveOD;
    const TSeriesStore& growth = plots.LiveGrowthRate;
    // Each port takes the stored points of its ID in order, the j-th the j-th point of its
    // curves; a later port of the same ID overwrites an earlier one's. One walk over the points
    // for all ports, each port counting its own j.
    struct TTake {
        const std::vector<TPlotPoint>* od;
        const std::vector<TPlotPoint>* growth;
        size_t j = 0;
    };
    std::vector<std::pair<std::string_view, TTake>> takes;
    // The port list is circular: the walk ends on returning to PortList itself.
    for (auto* n = PortList.Next(); n != &PortList; n = n->Next()) {
        const auto& port = static_cast<const TDLQPort&>(*n);
        const int32_t cn = port.CurveID();
        if (!od.Has(cn))
            continue;
        takes.push_back(
            {ShortID(port.IDDevice()),
             {&od.Series(cn).Points, growth.Has(cn) ? &growth.Series(cn).Points : nullptr}});
    }
    if (!takes.empty()) {
        // The ports of each stored unit, looked up once per unit.
        std::vector<std::vector<TTake*>> ofUnit;
        // ofUnit caches, per unit index, which takes match that unit. A nullptr entry marks a unit
        // already looked up with no port, so it is not searched again.
        for (Tdevice& d : fLive.Points()) {
            const size_t unit = size_t(d.Unit);
            if (unit >= ofUnit.size())
                ofUnit.resize(unit + 1);
            std::vector<TTake*>& mine = ofUnit[unit];
            if (mine.empty()) {
                for (auto& [id, take] : takes)
                    if (fLive.UnitOf(d).IDDevice == id)
                        mine.push_back(&take);
                if (mine.empty())
                    mine.push_back(nullptr); // none: looked up all the same
            }
            // Each matching take advances its own j. With two ports of one ID, the later one in
            // takes writes last.
            for (TTake* take : mine) {
                if (!take || take->j >= take->od->size())
                    continue;
                const size_t j = take->j++;
                d.Value = (*take->od)[j].Y;
                // The first point has no growth, and point j takes growth point j-1; for example,
                // j = 3 reads growth[2].
                if (j == 0)
                    d.d1 = 0;
                else if (take->growth && j - 1 < take->growth->size())
                    d.d1 = float((*take->growth)[j - 1].Y);
            }
        }
    }
    if (visible)
        Draw3DRealTimeRefresh();
}

void T3DView::changeKYTnames3D(const std::string& id, const std::string& name) {
    const int32_t column = CheckStrArrID(ShortID(id));
    if (column >= 0) {
        if (fSaved.empty())
            return;
        TDevSortName& col = fColumns[size_t(column)];
        // In the saved view of the active tab, the first line starting with the old name and "="
        // is rewritten to the new name.
        const int32_t saved = Position3DCheck(ActiveTabCaption ? ActiveTabCaption() : "");
        if (saved >= 0) {
            const std::string prefix = col.name + "=";
            for (std::string& line : fSaved[size_t(saved)].str)
                if (line.starts_with(prefix)) {
                    line = name + "=" + line.substr(prefix.size());
                    break;
                }
        }
        col.name = name;
        fFirstOfName.clear();
    }
    // fLive takes the new name, and the grid is rebuilt on the next refresh.
    fLive.Rename(id, name);
    fLiveBuilt = -1;
    DropKept();
    Changed();
}

int32_t T3DView::CheckStrArrName(std::string_view s) const {
    for (size_t i = 0; i < fColumns.size(); ++i)
        if (fColumns[i].name == s)
            return int32_t(i);
    return -1;
}

int32_t T3DView::CheckStrArrID(std::string_view id) const {
    for (size_t i = 0; i < fColumns.size(); ++i)
        if (fColumns[i].IDDevice == id)
            return int32_t(i);
    return -1;
}

int32_t T3DView::ColumnOfID(std::string_view id) {
    // Rows come a unit at a time in turn: the column after the last one found is the likely one.
    // No two columns share an ID, so a hit is the one the scan finds.
    const size_t cols = fColumns.size();
    if (cols > 0) {
        // With the hint at 2 of 4 columns, column 3 is tried and then column 2; after the last
        // column the scan wraps to 0. min guards against a hint left from a wider grid.
        const size_t next = fIDHint + 1 < cols ? fIDHint + 1 : 0;
        for (const size_t c : {next, std::min(fIDHint, cols - 1)})
            if (fColumns[c].IDDevice == id) {
                fIDHint = c;
                return int32_t(c);
            }
    }
    const int32_t c = CheckStrArrID(id);
    if (c >= 0)
        fIDHint = size_t(c);
    return c;
}

int32_t T3DView::FirstOfName(int32_t column) {
    // The cache is rebuilt lazily whenever its size differs from the column count. Callers clear
    // it whenever names change.
    if (fFirstOfName.size() != fColumns.size()) {
        fFirstOfName.resize(fColumns.size());
        for (size_t c = 0; c < fColumns.size(); ++c)
            fFirstOfName[c] = CheckStrArrName(fColumns[c].name);
    }
    return fFirstOfName[size_t(column)];
}

std::string T3DView::DurationTime() const {
    // Rows times the period in minutes; 25 rows at a period of 5 give 125, shown as "2:05".
    const long long minutes = (long long)fRows * fGlobalPeriod;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%2.2lld", minutes / 60, minutes % 60);
    return buf;
}

// --- view and sorts

void T3DView::SetRG3DView(int32_t index) {
    // Any index other than 1 selects view 0.
    fViewIndex = index == 1 ? 1 : 0;
    ViewChange();
}

void T3DView::ViewChange() {
    if (fViewIndex == 0) {
        fODGrowthrate = ODTitle;
    } else {
        fODGrowthrate = GrowthTitle;
    }
    fZDirty = true;
    ApplyScaleHandlers();
    Changed();
}

void T3DView::ApplyScaleHandlers() {
    fZScaleApplied = true;
    fScaleWidth = fOptions.X;
    fScaleDepth = fOptions.Y;
}

long double T3DView::Cell(int32_t row, int32_t column) const {
    return CoordArray()[size_t(row) * fColumns.size() + size_t(column)];
}

long double T3DView::zMax() const {
    if (fZDirty) {
        const std::vector<long double>& grid = CoordArray();
        const size_t cols = fColumns.size();
        // Cells before the last row only change when the epoch moves, so their extremes are cached
        // in fZHead*. Only new prefix cells and the last row are scanned. A grid of unexpected
        // size uses head 0 and a full scan.
        const size_t head =
            fRows > 0 && grid.size() == size_t(fRows) * cols ? size_t(fRows - 1) * cols : 0;
        // The cache restarts when the epoch, view or column count changes, or when rows shrink
        // below the cached cells. With 100 rows of 4 columns and 396 cells cached, one new row
        // scans cells 396 to 399 and then the last row.
        if (fZHeadEpoch != fGridEpoch || fZHeadView != fViewIndex || fZHeadColumns != cols ||
            fZHeadCells > head) {
            fZHeadEpoch = fGridEpoch;
            fZHeadView = fViewIndex;
            fZHeadColumns = cols;
            fZHeadCells = 0;
            fZHeadMax = -99999;
            fZHeadMin = 99999;
        }
        for (; fZHeadCells < head; ++fZHeadCells) {
            fZHeadMax = std::max(fZHeadMax, grid[fZHeadCells]);
            fZHeadMin = std::min(fZHeadMin, grid[fZHeadCells]);
        }
        fZMax = fZHeadMax;
        fZMin = fZHeadMin;
        for (size_t i = head; i < grid.size(); ++i) {
            fZMax = std::max(fZMax, grid[i]);
            fZMin = std::min(fZMin, grid[i]);
        }
        fZDirty = false;
    }
    return fZMax;
}

long double T3DView::zMin() const {
    zMax();
    return fZMin;
}

long double T3DView::scaleHeight() const {
    if (!fZScaleApplied)
        return 2;
    // With Z 4, h is 3. The growth view adds 4 to give 7, and if zMax is 8 the result is 7 / (8 /
    // 4) = 3.5.
    long double h = 5 - fOptions.Z + 2;
    if (fViewIndex == 1) {
        const long double m = zMax();
        h = m > 4 ? (h + 4) / (m / 4) : h + 4;
    }
    return h;
}

void T3DView::SetCBSort(int32_t index) {
    fSort = TSortMode(std::clamp(index, 0, int32_t(SortCaptions.size()) - 1));
    Changed(false);
}

void T3DView::Set(bool strict) {
    const size_t cols = fColumns.size();
    // Manual cells are cleaned first, so signs and hex prefixes never reach the distances.
    if (fSort == TSortMode::Manual)
        for (TPositionRow& row : fPositions)
            CleanManualCell(row.value);

    auto roundedOf = [&](const TDevSortName& c) -> int32_t {
        switch (fSort) {
        case TSortMode::Volume:
            return RoundInt(c.Volume);
        case TSortMode::Temperature:
            return RoundInt(c.Temperature);
        case TSortMode::RSFrequency:
            return RoundInt(c.RSFrequency);
        default:
            return RoundInt(c.Speed);
        }
    };

    std::string error;
    switch (fSort) {
    case TSortMode::Manual:
        for (TPositionRow& row : fPositions) {
            const int32_t c = CheckStrArrName(row.name);
            if (c < 0)
                continue;
            std::string cell = row.value;
            // A cell such as "3 x" keeps only its first character, and a blank or empty cell keeps
            // the unit's current distance.
            if (cell.size() >= 2 && cell[1] == ' ')
                cell = cell.substr(0, 1);
            std::optional<int32_t> p;
            if (cell == " " || cell.empty())
                p = fDistance[size_t(c)];
            else
                p = ParseInteger(cell);
            if (!p) {
                // In strict mode the first bad cell stops the scan, and the distances set so far
                // stay. The exception is thrown only at the end, after ordering and notification.
                if (strict) {
                    error = "'" + row.value + "' is not a valid integer value";
                    break;
                }
                continue;
            }
            fDistance[size_t(c)] = *p;
        }
        break;
    case TSortMode::Default:
        for (size_t n = 0; n < fPositions.size(); ++n) {
            const int32_t c = CheckStrArrName(fPositions[n].name);
            if (c < 0)
                continue;
            fDistance[size_t(c)] = int32_t(n);
            fPositions[n].value = std::to_string(n);
        }
        break;
    case TSortMode::Volume:
    case TSortMode::Temperature:
    case TSortMode::RSFrequency: {
        // Distances are offsets from the smallest rounded value: volumes 12 and 15 give 0 and 3,
        // and the cells show 12 and 15.
        int32_t smallest = 9999;
        for (const TPositionRow& row : fPositions)
            if (const int32_t c = CheckStrArrName(row.name); c >= 0)
                smallest = std::min(smallest, roundedOf(fColumns[size_t(c)]));
        for (TPositionRow& row : fPositions)
            if (const int32_t c = CheckStrArrName(row.name); c >= 0) {
                const int32_t v = roundedOf(fColumns[size_t(c)]);
                fDistance[size_t(c)] = v - smallest;
                row.value = std::to_string(v);
            }
        break;
    }
    case TSortMode::RPM:
        for (TPositionRow& row : fPositions)
            if (const int32_t c = CheckStrArrName(row.name); c >= 0) {
                const int32_t v = roundedOf(fColumns[size_t(c)]);
                // Integer division by 250: a speed of 1000 gives distance 4, and 1249 also gives
                // 4.
                fDistance[size_t(c)] = v / 250;
                row.value = std::to_string(v);
            }
        break;
    case TSortMode::Average: {
        // Means come from the grid of the current view, OD or growth. The largest mean gets
        // position 0, and the position cell shows the rank.
        const std::vector<long double>& grid = CoordArray();
        std::vector<long double> mean(cols, 0);
        for (size_t c = 0; c < cols; ++c) {
            long double sum = 0;
            for (int32_t r = 0; r < fRows; ++r)
                sum += grid[size_t(r) * cols + c];
            mean[c] = fRows > 0 ? sum / fRows : 0;
            fColumns[c].Average = RoundTo(mean[c], 2);
        }
        std::vector<size_t> order(cols);
        for (size_t c = 0; c < cols; ++c)
            order[c] = c;
        // Largest first; equal means keep column order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return mean[a] > mean[b]; });
        for (size_t k = 0; k < order.size(); ++k) {
            fDistance[order[k]] = int32_t(k);
            for (TPositionRow& row : fPositions)
                if (row.name == fColumns[order[k]].name) {
                    row.value = std::to_string(k);
                    break;
                }
        }
        break;
    }
    }

    // fXMax and the order follow the new distances.
    fXMax = fDistance.empty() ? 0 : *std::max_element(fDistance.begin(), fDistance.end());
    SortOrder();
    EdtName = std::string(SortCaptions[size_t(fSort)]);
    Changed(false);
    if (!error.empty())
        throw TPositionError(error);
}

void T3DView::SortOrder() {
    // Increasing position; ties keep the previous order.
    std::stable_sort(fOrder.begin(), fOrder.end(), [&](int32_t a, int32_t b) {
        return fDistance[size_t(a)] < fDistance[size_t(b)];
    });
}

// --- options

void T3DView::SetScaleX(int32_t position) {
    fOptions.X = std::clamp(position, 3, 30);
    fScaleWidth = fOptions.X;
    Changed(false);
}

void T3DView::SetScaleY(int32_t position) {
    fOptions.Y = std::clamp(position, 1, 4);
    fScaleDepth = fOptions.Y;
    Changed(false);
}

void T3DView::SetScaleZ(int32_t position) {
    fOptions.Z = std::clamp(position, 0, 5);
    // From here on, scaleHeight uses the Z option instead of its fixed 2.
    fZScaleApplied = true;
    Changed(false);
}

void T3DView::SetTransparency(int32_t position) {
    fOptions.transparency = std::clamp(position, 0, 100);
    // Transparency 0 to 100 maps to an alpha of 0 to 1.
    fAlpha = fOptions.transparency / 100.0L;
    Changed(false);
}

void T3DView::SetTextSize(std::string text) {
    fOptions.textSize = std::move(text);
    Changed(false);
}

void T3DView::SetEffects(bool outline, bool web, bool surface, bool origin, bool autocolor) {
    fOptions.outline = outline;
    fOptions.web = web;
    fOptions.surface = surface;
    fOptions.origin = origin;
    fOptions.autocolor = autocolor;
    Changed(false);
}

double T3DView::TextSize() const {
    double v = 0;
    const std::string& s = fOptions.textSize;
    // Unreadable, non-finite or negative text falls back to 1.
    if (std::sscanf(s.c_str(), "%lf", &v) != 1 || !std::isfinite(v) || v < 0)
        return 1;
    return v;
}

// --- camera

void T3DView::ResetCamera() {
    fCamera = ResetCameraMatrix();
    Changed(false);
}

void T3DView::CameraMoved() {
    Changed(false);
}

void T3DView::Changed(bool cellsMayChange) {
    // While holds are active, changes are only flagged; ReleaseWindow delivers one change when the
    // last hold ends.
    if (cellsMayChange && fAppending == 0)
        ++fGridEpoch;
    if (fWindowHolds > 0) {
        fHeldChange = true;
        return;
    }
    if (fWindow)
        fWindow->ViewChanged();
}

void T3DView::ReleaseWindow() {
    // Releasing with no hold does nothing, so holds cannot go negative.
    if (fWindowHolds == 0 || --fWindowHolds > 0 || !fHeldChange)
        return;
    fHeldChange = false;
    Changed();
}

// --- what is shown

T3DView::TShown T3DView::SaveShown() const {
    // The snapshot covers grid, sort, options, camera and fLiveBuilt. Saved views, fLive and the
    // kept grid are not part of it.
    return {fColumns,       fDistance, fOrder,     fCycleCount, fCycleCountMax, fRows,
            fGlobalPeriod,  fOD,       fGrowth,    fXMax,       fViewIndex,     fODGrowthrate,
            EdtName,        fSort,     fPositions, fOptions,    fScaleWidth,    fScaleDepth,
            fZScaleApplied, fAlpha,    fCamera,    fLiveBuilt};
}

void T3DView::RestoreShown(TShown shown) {
    fColumns = std::move(shown.Columns);
    // The restored columns may carry other names, so the name cache is cleared, and the epoch bump
    // below drops zMax's cache.
    fFirstOfName.clear();
    fDistance = std::move(shown.Distance);
    fOrder = std::move(shown.Order);
    fCycleCount = std::move(shown.CycleCount);
    fCycleCountMax = shown.CycleCountMax;
    fRows = shown.Rows;
    fGlobalPeriod = shown.GlobalPeriod;
    fOD = std::move(shown.OD);
    fGrowth = std::move(shown.Growth);
    fXMax = shown.XMax;
    fZDirty = true;
    fViewIndex = shown.ViewIndex;
    fODGrowthrate = std::move(shown.ODGrowthrate);
    EdtName = std::move(shown.EdtName);
    fSort = shown.Sort;
    fPositions = std::move(shown.Positions);
    fOptions = std::move(shown.Options);
    fScaleWidth = shown.ScaleWidth;
    fScaleDepth = shown.ScaleDepth;
    fZScaleApplied = shown.ZScaleApplied;
    fAlpha = shown.Alpha;
    fCamera = shown.Camera;
    fLiveBuilt = shown.LiveBuilt;
    ++fGridEpoch;
    Changed();
}

// --- saved views

TSave3D T3DView::Position3DPack() const {
    TSave3D r;
    r.name = ActiveTabCaption ? ActiveTabCaption() : std::string();
    r.camera = fCamera.Data();
    r.X = fOptions.X;
    r.Y = fOptions.Y;
    r.Z = fOptions.Z;
    r.transparency = fOptions.transparency;
    r.textSize = fOptions.textSize;
    r.sort = int32_t(fSort);
    r.viewODGR = fViewIndex;
    r.outline = fOptions.outline;
    r.web = fOptions.web;
    r.surface = fOptions.surface;
    r.origin = fOptions.origin;
    r.autocolor = fOptions.autocolor;
    r.xAxisName = EdtName;
    return r;
}

static std::vector<std::string> Lines(const std::vector<TPositionRow>& rows) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const TPositionRow& r : rows)
        out.push_back(r.name + "=" + r.value);
    return out;
}

void T3DView::Position3DAdd(const TSave3D& rec) {
    fSaved.push_back(rec);
    fSaved.back().str = Lines(fPositions);
}

void T3DView::Position3DUpdate(int32_t Index, const TSave3D& rec) {
    if (Index < 0 || size_t(Index) >= fSaved.size())
        return;
    fSaved[size_t(Index)] = rec;
    fSaved[size_t(Index)].str = Lines(fPositions);
}

// A caption with a saved view updates it; otherwise a new view is appended. Both store the current
// position cells.
void T3DView::Position3DStore(const std::string& caption) {
    TSave3D rec = Position3DPack();
    rec.name = caption;
    const int32_t i = Position3DCheck(caption);
    if (i < 0)
        Position3DAdd(rec);
    else
        Position3DUpdate(i, rec);
}

void T3DView::Position3DUnPack(int32_t Index) {
    if (Index < 0 || size_t(Index) >= fSaved.size())
        return;
    const TSave3D rec = fSaved[size_t(Index)];
    if (rec.viewODGR != fViewIndex)
        SetRG3DView(rec.viewODGR);
    fCamera = TMatrix4(rec.camera);
    SetScaleX(rec.X);
    SetScaleY(rec.Y);
    SetScaleZ(rec.Z);
    SetTransparency(rec.transparency);
    fOptions.textSize = rec.textSize;
    SetEffects(rec.outline, rec.web, rec.surface, rec.origin, rec.autocolor);
    // The sort is set before the saved cells are written back, so Set below applies them under
    // that sort.
    SetCBSort(rec.sort);
    for (const std::string& line : rec.str) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view name(line.data(), eq);
        for (TPositionRow& row : fPositions)
            if (row.name == name) {
                row.value = line.substr(eq + 1);
                break;
            }
    }
    // A restored view never stops a tab change: a bad cell keeps its unit's position.
    Set(false);
    // Set wrote the sort caption into EdtName, so the saved axis name is put back after it.
    EdtName = rec.xAxisName;
    Changed();
}

int32_t T3DView::Position3DCheck(std::string_view s) const {
    if (fSaved.empty())
        return -1;
    // Any caption without "(Loaded)" shares view 0 whenever a view exists. Loaded captions are
    // matched by exact name.
    if (s.find("(Loaded)") == std::string_view::npos)
        return 0;
    for (size_t i = 0; i < fSaved.size(); ++i)
        if (fSaved[i].name == s)
            return int32_t(i);
    return -1;
}

void T3DView::Position3DDelete(int32_t Index) {
    if (Index < 0 || size_t(Index) >= fSaved.size())
        return;
    // The last view moves into the deleted slot, so the indices of later views are not kept.
    if (size_t(Index) + 1 != fSaved.size())
        fSaved[size_t(Index)] = std::move(fSaved.back());
    fSaved.pop_back();
}

void T3DView::Position3DLoadDefault() {
    // Both branches end in ViewChange: SetRG3DView calls it too.
    if (fViewIndex != 0)
        SetRG3DView(0);
    else
        ViewChange();
    ResetCamera();
    SetScaleX(6);
    SetScaleY(2);
    SetScaleZ(4);
    fOptions.textSize = "2.00";
    SetEffects(true, false, false, false, false);
    SetTransparency(100);
    SetCBSort(0);
    Set(false);
}

} // namespace kyt
