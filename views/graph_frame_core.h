#pragma once

#include "platform/clock.h"
#include "views/series_store.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Pixels kept free between two axis labels.
inline constexpr int LabelSeparationPx = 20;

// The step between axis labels: the smallest 1, 2 or 5 times a power of ten at which labels of
// `labelExtentPx` (their height on a vertical axis, their width on a horizontal one) and
// LabelSeparationPx between them fit into `pixelLength`. 1 for an empty or invalid range.
double LabelIncrement(double range, int pixelLength, int labelExtentPx);

struct TAxisRange {
    double Min = 0;
    double Max = 0;

    friend bool operator==(const TAxisRange&, const TAxisRange&) = default;
};

// One axis of a chart as the frame keeps it; the widget shows it.
struct TAxisState {
    TAxisRange Range;
    // The range follows the data (as the chart would show them) when set.
    bool Automatic = true;
    // The current label increment; labels and every computation below use it.
    double Increment = 1;
    int PixelLength = 300;
    int LabelExtentPx = 14;
    bool Logarithmic = false;
    double LogBase = 10;
    std::string Title;
};

// Auto scale of the value axis: [Floor(min) - increment, Ceil(max) + increment], with 0 as
// bottom when that bottom would be above 0.
TAxisRange AutoScaleRange(TValueSpan ys, double increment);
// The mouse wheel: each end moves by a quarter of the increment, outwards when the wheel turns
// towards the user.
TAxisRange WheelZoomRange(TAxisRange range, double increment, bool towardsUser);
// The value axis of the logarithmic scale: [0.01, Ceil(max(0.1, maxY)) + increment].
TAxisRange LogScaleRange(double maxY, double increment);
// Decimals of the time axis' labels: one ("0.0"), or as many as the increment needs so that
// neighbouring labels differ.
int LabelDecimals(double increment);
// A value as a point's mark shows it: up to three decimals, none trailing.
std::string ValueMarkText(double value);
// The hint over a point: "Value: " mark LF CR "Time: " X as "0.#" " hours".
std::string HoverText(std::string_view markText, double X);
// "<data folder>/ScreenShots/10-Dec-2026/Screen 14_05_33.png" for that moment: English month
// abbreviations and a 24-hour clock, whatever the locale.
std::filesystem::path ScreenshotPath(const std::filesystem::path& applDir, TTimeStamp at);

// The context menu's items.
struct TMenuState {
    bool add = false;
    bool edit = false;
    bool del = false;
    bool approximate = false;

    friend bool operator==(const TMenuState&, const TMenuState&) = default;
};

// What a mouse press on the chart hit.
enum class THitKind { None, UnitPoint, Label };

// The items enabled after a press: "add label" for a right press beside the points of a chart
// that has series; on a point, "edit label" for a label, "delete" for a label or a point of a
// live chart over time, "approximate" for a point of a reopened chart over time.
TMenuState MenuOnPress(bool rightButton, bool hasSeries, THitKind hit, std::string_view title,
                       std::string_view hostName);

// Where Initialize puts the frame's controls, for a frame of `frameHeight` whose buttons are
// `buttonHeight` high, on the host panel named `hostName`.
struct TFrameLayout {
    int ButtonTop = 0; // btnAutoScale, bScale, btnScreenShot (and the smoothing row)
    int PlotsTop = 0;  // cbPlots
    int SmoothTop = 0; // lblSmooth
    int ChartHeight = 0;
    bool LogShown = false;
    int LogShift = 0;         // how far "Log." and its base move to the right
    bool SmoothShown = false; // De-fluctuate, Restore, Smooth
    bool PlotsShown = true;   // cbPlots
};
inline constexpr int FrameMinHeight = 200;
TFrameLayout InitializeLayout(int frameHeight, int buttonHeight, std::string_view hostName);

// A caption label placed on a chart. Labels are a layer of their own: they never take a
// unit's series index.
struct TCaptionLabel {
    TPlotPoint At;
    std::string Text;
};
inline constexpr uint32_t LabelPointColor = 0xFF0000; // red
inline constexpr uint32_t LabelTextColor = 0x008000;  // green

// The point of the last press on the chart.
struct TLabelPoint {
    double X = 0;
    double Y = 0;
    int32_t serIndex = -1; // the series, or the label, pressed on
    int32_t valIndex = -1; // the point of that series
    bool canDelete = false;
    THitKind Kind = THitKind::None;
};

// Where "delete" on a live OD point also goes: the main window removes the experiment's data
// row and rebuilds the live curves. `key` is the deleted point's (TPlotPoint::Key).
class IPointDeleter {
public:
    virtual ~IPointDeleter() = default;
    virtual void DeletePoint(int32_t valIndex, int32_t serIndex, const std::string& title,
                             uint64_t key) = 0;
};

class IGraphFrameListener {
public:
    virtual ~IGraphFrameListener() = default;
    // Ranges, automatic flags, increments or the log setting of an axis changed.
    virtual void AxesChanged() = 0;
    virtual void LabelsChanged() = 0;
};

// One plot frame without its widget: its chart's title and axes, its series store (shared with
// another frame where they show the same data), its caption labels and its flags. Everything
// that decides what the chart shows is here; the widget draws it and hands the operator's
// actions back. GUI thread only.
class TGraphFrameCore final : private ISeriesStoreListener {
public:
    // `store` must outlive the frame.
    explicit TGraphFrameCore(TSeriesStore& store, std::string title = "OD over time");
    ~TGraphFrameCore() override;
    TGraphFrameCore(const TGraphFrameCore&) = delete;
    TGraphFrameCore& operator=(const TGraphFrameCore&) = delete;

    TSeriesStore& Store() { return fStore; }
    const TSeriesStore& Store() const { return fStore; }

    const std::string& Title() const { return fTitle; }
    void SetTitle(std::string title) { fTitle = std::move(title); }
    // The name of the panel the frame was created on; it decides which controls it shows.
    const std::string& HostName() const { return fHostName; }
    void SetHostName(std::string name) { fHostName = std::move(name); }
    bool Saved() const { return fHostName.find("Saved") != std::string::npos; }

    // The chart's state after the frame is placed and titled: flags reset, no series, no
    // labels, both axes automatic, "Hours" below.
    void Initialize();

    // The series operations, on the store.
    void RemoveAll();
    int32_t CreateSeries(std::string_view cap, uint32_t color) {
        return fStore.CreateSeries(cap, color);
    }
    void SetSeriesTitle(int32_t sn, std::string cap) { fStore.SetTitle(sn, std::move(cap)); }
    void SetSeriesColor(int32_t sn, uint32_t color) { fStore.SetSeriesColor(sn, color); }
    // Appends to series cn (nothing for an index not in the store). Auto scale follows in every
    // frame of the store that allows it.
    void Addxy(int32_t cn, double X, double Y, uint64_t key = 0) { fStore.Addxy(cn, X, Y, key); }

    bool AllowToAutoZoom() const { return fAllowToAutoZoom; }
    void SetAllowToAutoZoom(bool allow) { fAllowToAutoZoom = allow; }
    // -1 while the chart has no caption labels; 0 once it has (they are not a unit's series).
    int32_t seriesLabel() const { return fLabels.empty() ? -1 : 0; }
    int32_t deFluctuateCount = 0;
    // Y values of each series before the first smoothing; empty when none are kept.
    std::vector<std::vector<float>> originalPointArray;
    TLabelPoint xyLabelPoint;
    bool CanUpdate() const { return fCanUpd; }

    const TAxisState& LeftAxis() const { return fLeft; }
    const TAxisState& BottomAxis() const { return fBottom; }
    void SetAxisTitles(std::string left, std::string bottom);
    // The widget's axes are this long now, and labels this big.
    void SetAxisPixels(int leftPixels, int leftLabelExtent, int bottomPixels,
                       int bottomLabelExtent);

    // The "Auto" button.
    void AutoClick();
    // Auto scale (see AutoScaleRange); a growth-rate chart leaves its value axis automatic.
    void AutoScale();
    // A wheel step over the chart (delta < 0: towards the user).
    void WheelZoom(int delta);
    // The operator dragged the chart: it shows these ranges now.
    void Panned(TAxisRange bottom, TAxisRange left);
    // The axis region dialog: both axes fixed at these ranges, no scaling after new points.
    void SetRanges(TAxisRange bottom, TAxisRange left);
    // Both axes as they were, automatic flags included.
    void RestoreAxes(const TAxisState& bottom, const TAxisState& left);
    // "Log." checked or not, with its base.
    void SetLogarithmic(bool on, double base);

    // Caption labels.
    const std::vector<TCaptionLabel>& Labels() const { return fLabels; }
    void AddLabel(TPlotPoint at, std::string text);
    void SetLabelText(int32_t index, std::string text);
    // The press: what it hit (found by the widget) and what the menu offers then.
    TMenuState Press(bool rightButton, const TLabelPoint& at);
    // "delete" at the last press: a label goes alone; a unit's point goes from its series and,
    // on a live chart over time, to `deleter` too.
    void DeleteAtPress(IPointDeleter* deleter);

    void AddListener(IGraphFrameListener* listener);
    void RemoveListener(IGraphFrameListener* listener);

private:
    void StoreChanged(const TStoreChange& change) override;
    // The ranges of automatic axes from the data, and every increment from its range.
    void Update();
    void NotifyAxes();
    void NotifyLabels();
    TValueSpan LabelYSpan() const;

    TSeriesStore& fStore;
    std::string fTitle;
    std::string fHostName;
    bool fAllowToAutoZoom = true;
    bool fCanUpd = false;
    TAxisState fLeft;
    TAxisState fBottom;
    std::vector<TCaptionLabel> fLabels;
    std::vector<IGraphFrameListener*> fListeners;
};

} // namespace kyt
