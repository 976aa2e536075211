#pragma once

#include "views/camera3d.h"
#include "views/grid3d_points.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class TDLQPort;
class TXMLRec;
struct TPlotFrames;

// A unit (column) known to the grid.
struct TDevSortName {
    std::string name;
    long double Volume = 0;
    long double Temperature = 0;
    long double Speed = 0;
    long double RSFrequency = 0;
    long double Average = 0;
    std::string IDDevice;
};

// One row of the position list: the unit's name and its position text.
struct TPositionRow {
    std::string name;
    std::string value;
};

// The saved view of one document tab.
struct TSave3D {
    std::string name;
    std::array<float, 16> camera{};
    int32_t X = 6, Y = 2, Z = 4;
    int32_t transparency = 100;
    std::string textSize = "2.00";
    int32_t sort = 0;
    bool outline = true, web = false, surface = false, origin = false, autocolor = false;
    int32_t viewODGR = 0;
    std::vector<std::string> str; // name=position lines
    std::string xAxisName;
};

enum class TSortMode : int32_t {
    Manual,
    Default,
    Volume,
    Temperature,
    RPM,
    RSFrequency,
    Average,
};

inline constexpr std::array<std::string_view, 7> SortCaptions{"Manual sort",
                                                              "Default sort",
                                                              "Volume sort",
                                                              "t\xcb\x9a"
                                                              "C sort",
                                                              "RPM sort",
                                                              "RS Frequency sort",
                                                              "Average sort"};
inline constexpr std::string_view ODTitle = "OD \xce\xbb=850";
// µ, blank, h, blank, combining macron, blank, superscript one.
inline constexpr std::string_view GrowthTitle = "\xc2\xb5 (h \xcc\x84 \xc2\xb9)";

// A position cell of "Manual sort" that is not an integer.
class TPositionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the 3D window shows, told when the view's state changed. The core works without one.
class I3DWindow {
public:
    virtual ~I3DWindow() = default;
    // The grid, the camera or an option changed: the controls show the state again and the
    // scene is drawn on the next frame.
    virtual void ViewChanged() = 0;
};

// The 3D view without its window: the stored measurements, the grid built from them (X = the
// units at their positions, Y = measurement rows, Z = OD or growth rate), the sort modes, the
// option controls' state, the camera and the saved view of each document tab. GUI thread only.
class T3DView {
public:
    T3DView();
    ~T3DView();
    T3DView(const T3DView&) = delete;
    T3DView& operator=(const T3DView&) = delete;

    void SetWindow(I3DWindow* window) { fWindow = window; }
    // While held, the window hears of the changes once, when the last hold ends: a grid built
    // row by row is shown and drawn once, not once per row. Holds nest.
    void HoldWindow() { ++fWindowHolds; }
    void ReleaseWindow();
    // The caption of the active document tab (saved views are kept under it).
    std::function<std::string()> ActiveTabCaption;

    // --- measurements
    // Stores every new live OD of a port.
    void SaveRealTimeData(const TDLQPort& port);
    // The same for a reopened data row.
    void SaveLoadedXMLData(const TXMLRec& rec);
    // One measurement into the grid.
    void Draw3D(const T3DUnit& unit, const Tdevice& d);
    // One reopened row into the grid (data rows only).
    void Draw3D(const TXMLRec& rec);
    // Draw3D(rec) then SaveLoadedXMLData(rec), the row read once.
    void DrawAndSaveLoaded(const TXMLRec& rec);
    void Draw3DRealTimeRefresh();
    // The live rebuild, keeping the positions, the sort and the X axis name. Never throws: a
    // position that is not an integer keeps the unit's position.
    void Draw3DRealTimeRefresh1();
    void Draw3DOffTimeRefresh();
    // The live page shows or hides; while it shows, every new live point asks for one rebuild,
    // which OnIdle runs.
    void SetLivePageShown(bool shown) { fLivePageShown = shown; }
    bool LivePageShown() const { return fLivePageShown; }
    bool RefreshPending() const { return fRefreshPending; }
    // Runs the pending rebuild of the shown live page, and brings the kept live grid (see
    // KeptLivePoints) up to date a part at a time.
    void OnIdle();
    // How many of the live points the kept live grid holds: the grid a rebuild from the live
    // points makes, kept up to date as they come, so that a rebuild costs a copy. A change to
    // stored points other than an append starts it over; OnIdle and the next rebuild bring it up.
    size_t KeptLivePoints() const { return fKeptPoints; }
    void ResetMe();
    void ResetMeOnce();
    void DeletePoint(int32_t Index, std::string_view id);
    // Stored live points take their values from the live OD and growth-rate series.
    void RecalculateBaseline(const TDLQPort& PortList, const TPlotFrames& plots, bool visible);
    void changeKYTnames3D(const std::string& id, const std::string& name);
    int32_t CheckStrArrName(std::string_view s) const;
    int32_t CheckStrArrID(std::string_view id) const;
    std::string DurationTime() const;

    // --- view and sorts
    int32_t RG3DView() const { return fViewIndex; }
    // The "View" choice: 0 OD, 1 growth rate.
    void SetRG3DView(int32_t index);
    // Runs the view change again (after the growth grid was written from outside).
    void ViewChange();
    const std::string& ODGrowthrate() const { return fODGrowthrate; }
    // Positions by the chosen sort mode. A "Manual sort" cell that is not an integer raises
    // TPositionError when `strict`, after the rows before it; otherwise keeps that position.
    void Set(bool strict = true);
    int32_t CBSort() const { return int32_t(fSort); }
    // Manual mode makes the position list editable.
    void SetCBSort(int32_t index);
    bool PositionsEditable() const { return fSort == TSortMode::Manual; }
    std::vector<TPositionRow>& VLEPosition() { return fPositions; }
    const std::vector<TPositionRow>& VLEPosition() const { return fPositions; }
    std::string EdtName = "Manual sort";

    // --- grid
    const std::vector<TDevSortName>& strArr() const { return fColumns; }
    const std::vector<int32_t>& deviceDistance() const { return fDistance; }
    const std::vector<int32_t>& deviceOrder() const { return fOrder; }
    const std::vector<int32_t>& CycleCount() const { return fCycleCount; }
    int32_t CycleCountMax() const { return fCycleCountMax; }
    int32_t rowsCount() const { return fRows; }
    int32_t columnsCount() const { return int32_t(fColumns.size()); }
    int32_t GlobalPeriod() const { return fGlobalPeriod; }
    // Cells [row * columnsCount + column].
    const std::vector<long double>& OpticalDensityArrayOL() const { return fOD; }
    const std::vector<long double>& GrowRateArrayOL() const { return fGrowth; }
    // The growth grid to write into (the reopened curves' hand-over); the live rebuild then
    // starts over.
    std::vector<long double>& EditGrowRateArrayOL() {
        fLiveBuilt = -1;
        ++fGridEpoch;
        return fGrowth;
    }
    // Drawings keep a merged copy of the grid. Between two changes of this number the grid
    // only grew: rows were appended and only the last row's cells were written. Anything else
    // that writes cells must change it.
    uint64_t GridEpoch() const { return fGridEpoch; }
    // The grid on display.
    const std::vector<long double>& CoordArray() const { return fViewIndex == 1 ? fGrowth : fOD; }
    long double Cell(int32_t row, int32_t column) const;
    long double xMax() const { return fXMax; }
    long double zMax() const;
    long double zMin() const;
    const T3DPointArray& RealTimeArray() const { return fLive; }
    const T3DPointArray& LoadedXMLArray() const { return fLoaded; }

    // --- options and scales
    struct TOptions {
        int32_t X = 6, Y = 2, Z = 4;
        int32_t transparency = 100;
        std::string textSize = "2.00";
        bool outline = true, web = false, surface = false, origin = false, autocolor = false;
    };
    const TOptions& Options() const { return fOptions; }
    void SetScaleX(int32_t position);
    void SetScaleY(int32_t position);
    void SetScaleZ(int32_t position);
    void SetTransparency(int32_t position);
    void SetTextSize(std::string text);
    void SetEffects(bool outline, bool web, bool surface, bool origin, bool autocolor);
    int32_t scaleWidth() const { return fScaleWidth; }
    long double scaleDepth() const { return fScaleDepth; }
    long double scaleHeight() const;
    long double alpha() const { return fAlpha; }
    // The text size; 1 when the editor holds no number.
    double TextSize() const;

    // --- camera
    TMatrix4& Camera() { return fCamera; }
    const TMatrix4& Camera() const { return fCamera; }
    void ResetCamera();
    // A camera control moved the camera.
    void CameraMoved();

    // --- saved views
    TSave3D Position3DPack() const;
    void Position3DAdd(const TSave3D& rec);
    void Position3DUpdate(int32_t Index, const TSave3D& rec);
    void Position3DUnPack(int32_t Index);
    int32_t Position3DCheck(std::string_view s) const;
    void Position3DDelete(int32_t Index);
    void Position3DLoadDefault();
    // Saves the current view under `caption`: added when none is stored, else replaced.
    void Position3DStore(const std::string& caption);
    const std::vector<TSave3D>& Position3D() const { return fSaved; }

    // --- what is shown, kept aside while another grid is pictured
    struct TShown;
    // The grid, the view, its options and positions as they stand; not the stored measurements
    // nor the saved views.
    TShown SaveShown() const;
    // Shows again what SaveShown kept.
    void RestoreShown(TShown shown);

private:
    void Add(const T3DUnit& unit, const Tdevice& d, bool record);
    // A document's row drawn, its point kept as the document's.
    void DrawRecorded(const T3DUnit& unit, const Tdevice& d);
    // CheckStrArrID, trying the columns the last lookup suggests first.
    int32_t ColumnOfID(std::string_view id);
    // CheckStrArrName of the column's own name.
    int32_t FirstOfName(int32_t column);
    // The kept live grid takes up to `most` more live points.
    void KeepUp(size_t most);
    void DropKept();
    // The empty grid (just reset) becomes the kept live grid of every live point.
    void TakeKept();
    void Resize(int32_t rows, int32_t columns);
    void ResetGrid();
    void SortOrder();
    // `cellsMayChange`: the grid's cells may have changed other than by growing (see
    // GridEpoch), unless the change is an append.
    void Changed(bool cellsMayChange = true);
    void ApplyScaleHandlers();
    // While appending, the changes told are rows appended to the grid.
    struct TAppending {
        explicit TAppending(T3DView& v) : view(v) { ++view.fAppending; }
        ~TAppending() { --view.fAppending; }
        TAppending(const TAppending&) = delete;
        TAppending& operator=(const TAppending&) = delete;
        T3DView& view;
    };

    I3DWindow* fWindow = nullptr;
    int fWindowHolds = 0;
    uint64_t fGridEpoch = 0;
    int fAppending = 0;
    bool fHeldChange = false;
    T3DPointArray fLive;
    T3DPointArray fLoaded;
    std::vector<TDevSortName> fColumns;
    size_t fIDHint = 0;
    // FirstOfName of each column; emptied whenever a column is added or renamed.
    std::vector<int32_t> fFirstOfName;
    std::vector<int32_t> fDistance;
    std::vector<int32_t> fOrder;
    std::vector<int32_t> fCycleCount;
    int32_t fCycleCountMax = -3;
    int32_t fRows = 0;
    int32_t fGlobalPeriod = 9999;
    std::vector<long double> fOD;
    std::vector<long double> fGrowth;
    long double fXMax = 0;
    // zMax and zMin are found when read: a rebuild adds many points and reads them once. The
    // rows before the last stay as they are until the grid's epoch changes: they are read once.
    mutable bool fZDirty = true;
    mutable long double fZMax = -99999;
    mutable long double fZMin = 99999;
    mutable uint64_t fZHeadEpoch = ~uint64_t(0);
    mutable int32_t fZHeadView = -1;
    mutable size_t fZHeadColumns = 0;
    mutable size_t fZHeadCells = 0;
    mutable long double fZHeadMax = -99999;
    mutable long double fZHeadMin = 99999;
    int32_t fViewIndex = 0;
    std::string fODGrowthrate{ODTitle};
    TSortMode fSort = TSortMode::Manual;
    std::vector<TPositionRow> fPositions;
    TOptions fOptions;
    int32_t fScaleWidth = 2;
    long double fScaleDepth = 1;
    bool fZScaleApplied = false;
    long double fAlpha = 1;
    TMatrix4 fCamera;
    std::vector<TSave3D> fSaved;
    bool fLivePageShown = false;
    bool fRefreshPending = false;
    // How many live points the grid was built from, when it was built from them alone and
    // nothing changed them since; -1 otherwise. The live rebuild then only adds the new ones.
    int64_t fLiveBuilt = -1;
    // The kept live grid (only its grid members are used) and how many live points it holds.
    std::unique_ptr<T3DView> fKept;
    size_t fKeptPoints = 0;
};

struct T3DView::TShown {
    std::vector<TDevSortName> Columns;
    std::vector<int32_t> Distance, Order, CycleCount;
    int32_t CycleCountMax = -3, Rows = 0, GlobalPeriod = 9999;
    std::vector<long double> OD, Growth;
    long double XMax = 0;
    int32_t ViewIndex = 0;
    std::string ODGrowthrate, EdtName;
    TSortMode Sort = TSortMode::Manual;
    std::vector<TPositionRow> Positions;
    TOptions Options;
    int32_t ScaleWidth = 2;
    long double ScaleDepth = 1;
    bool ZScaleApplied = false;
    long double Alpha = 1;
    TMatrix4 Camera;
    int64_t LiveBuilt = -1;
};

// Rounds to the nearest multiple of 10^-decimals, ties to even.
long double RoundTo(long double v, int decimals);

} // namespace kyt
