/*
 * Holds what a plot frame's chart shows without its widget: the two axes, the caption labels and
 * the last press, on top of a series store the frame listens to. Changes to data, labels or axis
 * settings run Update, which refits the automatic axes to the store's points plus the labels' Y
 * values and recomputes both label increments; listeners are then notified. Auto scale, wheel
 * zoom, panning and the region dialog switch axes to fixed ranges, and fAllowToAutoZoom decides
 * whether appended points rescale the value axis again. The free functions hold the arithmetic and
 * layout rules the frame and its widget share.
 */
#include "views/graph_frame_core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kyt {

namespace {

constexpr TAxisRange LeftDefault{0, 100};
constexpr TAxisRange BottomDefault{0, 21};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// What an automatic axis shows for these values.
TAxisRange AutomaticRange(const TValueSpan& span, TAxisRange empty) {
    // An empty span or a non-finite end gives the axis's default; equal ends widen by one each
    // way, so values all 5 show as [4, 6].
    if (span.Empty() || !std::isfinite(span.Min) || !std::isfinite(span.Max))
        return empty;
    if (span.Min == span.Max)
        return {span.Min - 1, span.Max + 1};
    return {span.Min, span.Max};
}

} // namespace

double LabelIncrement(double range, int pixelLength, int labelExtentPx) {
    if (!(range > 0) || !std::isfinite(range))
        return 1;
    // At least one label: the default time axis of 500 pixels with 30-pixel labels fits 500 / 50 =
    // 10, so a range of 21 gives raw 2.1 and the step 5.
    const int labels = std::max(1, pixelLength / std::max(1, labelExtentPx + LabelSeparationPx));
    const double raw = range / labels;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        // The step is exact when raw is one of them; rounding of raw must not skip it.
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    }
    return 10 * power;
}

TAxisRange AutoScaleRange(TValueSpan ys, double increment) {
    // Values from 0.3 to 1.7 with increment 0.5 give [-0.5, 2.5]; from 3.2 to 7 with increment 1
    // the bottom would be 2, so it becomes 0.
    const double top = std::ceil(ys.Max) + increment;
    const double bottom = std::floor(ys.Min) - increment;
    return {bottom > 0 ? 0 : bottom, top};
}

TAxisRange WheelZoomRange(TAxisRange range, double increment, bool towardsUser) {
    // Increment 1 moves each end by 0.25: [0, 10] becomes [-0.25, 10.25] towards the user and
    // [0.25, 9.75] away.
    const double d = 0.25 * increment * (towardsUser ? 1 : -1);
    return {range.Min - d, range.Max + d};
}

TAxisRange LogScaleRange(double maxY, double increment) {
    // No points or a maximum below 0.1 still give a top of 1 plus the increment.
    const double m = std::max(0.1, maxY);
    return {0.01, std::ceil(m) + increment};
}

int LabelDecimals(double increment) {
    if (!(increment > 0) || !std::isfinite(increment) || increment >= 0.1)
        return 1;
    // 0.05 needs ceil(1.30) = 2 decimals; the epsilon keeps an exact power of ten such as 0.01 at
    // 2 should log10 land a hair past it; never more than 15.
    return std::min(15, int(std::ceil(-std::log10(increment) - 1e-9)));
}

std::string ValueMarkText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        // Trailing zeros go, then a bare point: 1.500 gives "1.5", 2.000 gives "2".
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
    }
    // A small negative value prints "-0.000", which trims to "-0" and is shown as "0".
    if (s == "-0")
        s = "0";
    return s;
}

std::string HoverText(std::string_view markText, double X) {
    char time[64];
    std::snprintf(time, sizeof time, "%.1f", X);
    std::string t = time;
    // A whole hour drops its ".0": 3.0 reads "3", while 12.3 stays.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0)
        t.resize(t.size() - 2);
    if (t == "-0")
        t = "0";
    return "Value: " + std::string(markText) + "\n\rTime: " + t + " hours";
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& applDir, TTimeStamp at) {
    using namespace std::chrono;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const year_month_day ymd{sys_days{days{int64_t{at.Date} - UnixEpochDayNumber}}};
    // Time counts milliseconds, so this is whole seconds into the day.
    const int seconds = at.Time / 1000;
    char day[32];
    std::snprintf(day, sizeof day, "%02u-%s-%04d", unsigned(ymd.day()),
                  months[(unsigned(ymd.month()) + 11) % 12], int(ymd.year()));
    char file[48];
    std::snprintf(file, sizeof file, "Screen %02d_%02d_%02d.png", seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    return applDir / "ScreenShots" / day / file;
}

TMenuState MenuOnPress(bool rightButton, bool hasSeries, THitKind hit, std::string_view title,
                       std::string_view hostName) {
    TMenuState menu;
    // A right press away from any point offers only "add label", and only when the chart has
    // series or labels.
    if (rightButton && hasSeries)
        menu.add = true;
    if (hit == THitKind::None)
        return menu;
    const bool overTime = Contains(title, "over time");
    const bool saved = Contains(hostName, "Saved");
    const bool label = hit == THitKind::Label;
    // A hit clears "add label"; a point of a live "over time" chart (host name without "Saved")
    // offers delete, the same point on a saved host offers approximate instead.
    menu.add = false;
    menu.edit = label;
    menu.del = label || (overTime && !saved);
    menu.approximate = !label && overTime && saved;
    return menu;
}

TFrameLayout InitializeLayout(int frameHeight, int buttonHeight, std::string_view hostName) {
    TFrameLayout layout;
    // Buttons sit 120% of their height above the bottom: a 400-pixel frame with 25-pixel buttons
    // puts them at 370, the plots box at 372, the smoothing label at 374, and the chart is 360
    // high.
    layout.ButtonTop = frameHeight - buttonHeight * 120 / 100;
    layout.PlotsTop = layout.ButtonTop + 2;
    layout.SmoothTop = layout.ButtonTop + 4;
    layout.ChartHeight = frameHeight * 90 / 100;
    const bool liveOD = hostName == "sMainGraphPan" || hostName == "PlotsOD";
    const bool savedOD = hostName == "SavedPlotsOD" || hostName == "SavedOD";
    layout.LogShown = liveOD || savedOD;
    layout.LogShift = liveOD ? 20 : 0;
    layout.SmoothShown = savedOD;
    layout.PlotsShown = !Contains(hostName, "Saved");
    return layout;
}

TGraphFrameCore::TGraphFrameCore(TSeriesStore& store, std::string title)
    : fStore(store), fTitle(std::move(title)) {
    fLeft.Title = "OD, \u03bb=850";
    fBottom.Title = "Hours";
    fBottom.LabelExtentPx = 30;
    fBottom.PixelLength = 500;
    // From here on the frame listens to the store, hence the store must outlive it; Update fits
    // the axes to whatever the store already holds.
    fStore.AddListener(this);
    Update();
}

TGraphFrameCore::~TGraphFrameCore() {
    fStore.RemoveListener(this);
}

void TGraphFrameCore::Initialize() {
    deFluctuateCount = 0;
    fAllowToAutoZoom = true;
    originalPointArray.clear();
    fLabels.clear();
    // The store may be shared with another frame, so clearing it empties that frame's series too.
    fStore.RemoveAll();
    fLeft.Automatic = true;
    fLeft.Logarithmic = false;
    fBottom.Automatic = true;
    fBottom.Title = "Hours";
    Update();
    NotifyLabels();
    NotifyAxes();
}

void TGraphFrameCore::RemoveAll() {
    fLabels.clear();
    fStore.RemoveAll();
    NotifyLabels();
}

void TGraphFrameCore::SetAxisTitles(std::string left, std::string bottom) {
    fLeft.Title = std::move(left);
    fBottom.Title = std::move(bottom);
    NotifyAxes();
}

void TGraphFrameCore::SetAxisPixels(int leftPixels, int leftLabelExtent, int bottomPixels,
                                    int bottomLabelExtent) {
    // Unchanged sizes return early, so a layout pass repeating the same numbers sends no
    // notifications.
    if (fLeft.PixelLength == leftPixels && fLeft.LabelExtentPx == leftLabelExtent &&
        fBottom.PixelLength == bottomPixels && fBottom.LabelExtentPx == bottomLabelExtent)
        return;
    fLeft.PixelLength = leftPixels;
    fLeft.LabelExtentPx = leftLabelExtent;
    fBottom.PixelLength = bottomPixels;
    fBottom.LabelExtentPx = bottomLabelExtent;
    // A chart that scales itself takes the increment of its new size at once, not at the next
    // point (a chart on a hidden page is laid out small).
    if (fAllowToAutoZoom && !fLeft.Automatic)
        AutoScale();
    else
        Update();
    NotifyAxes();
}

void TGraphFrameCore::AutoClick() {
    AutoScale();
    NotifyAxes();
}

void TGraphFrameCore::AutoScale() {
    // Both axes go automatic and are refitted first, so the left increment used below belongs to
    // the data's own range.
    fLeft.Automatic = true;
    fBottom.Automatic = true;
    Update();
    if (fTitle == "Growth rate")
        return;
    TValueSpan ys = fStore.YSpan();
    ys.Take(LabelYSpan());
    if (!ys.Empty() && std::isfinite(ys.Min) && std::isfinite(ys.Max)) {
        // The value axis is then fixed at the padded range, and Update recomputes its increment
        // for that wider range.
        fLeft.Automatic = false;
        fLeft.Range = AutoScaleRange(ys, fLeft.Increment);
        // A logarithmic axis cannot show 0 or below; it starts where "Log." put it.
        if (fLeft.Logarithmic && !(fLeft.Range.Min > 0))
            fLeft.Range.Min = LogScaleRange(0, 0).Min;
        Update();
    }
    // Reached only when the chart is not the growth-rate chart; appended points rescale again from
    // now on.
    fAllowToAutoZoom = true;
}

void TGraphFrameCore::WheelZoom(int delta) {
    if (delta == 0)
        return;
    const bool towardsUser = delta < 0;
    fLeft.Automatic = false;
    fBottom.Automatic = false;
    // Zooming stops auto scale, so new points do not undo the zoom until Auto is pressed.
    fAllowToAutoZoom = false;
    fBottom.Range = WheelZoomRange(fBottom.Range, fBottom.Increment, towardsUser);
    const TAxisRange left = WheelZoomRange(fLeft.Range, fLeft.Increment, towardsUser);
    // A logarithmic axis cannot reach 0: its bottom stays where it was then.
    fLeft.Range =
        fLeft.Logarithmic && !(left.Min > 0) ? TAxisRange{fLeft.Range.Min, left.Max} : left;
    Update();
    NotifyAxes();
}

void TGraphFrameCore::Panned(TAxisRange bottom, TAxisRange left) {
    fBottom.Automatic = false;
    fLeft.Automatic = false;
    fBottom.Range = bottom;
    fLeft.Range = left;
    Update();
    NotifyAxes();
}

void TGraphFrameCore::SetRanges(TAxisRange bottom, TAxisRange left) {
    // Unlike Panned alone, the region dialog also stops appended points from rescaling.
    fAllowToAutoZoom = false;
    Panned(bottom, left);
}

void TGraphFrameCore::RestoreAxes(const TAxisState& bottom, const TAxisState& left) {
    // Neither fAllowToAutoZoom nor the logarithmic setting is touched.
    fBottom.Range = bottom.Range;
    fBottom.Automatic = bottom.Automatic;
    fLeft.Range = left.Range;
    fLeft.Automatic = left.Automatic;
    Update();
    NotifyAxes();
}

void TGraphFrameCore::SetLogarithmic(bool on, double base) {
    if (on) {
        // A base below 2 or NaN leaves the axis, its Logarithmic flag included, unchanged.
        if (!(base >= 2) || !std::isfinite(base))
            return;
        const TValueSpan ys = fStore.YSpan();
        fLeft.Automatic = false;
        // The log range starts at 0.01 and reaches past the largest value; turning log off keeps
        // whatever range the axis had.
        fLeft.Range = LogScaleRange(ys.Empty() ? 0 : ys.Max, fLeft.Increment);
        fLeft.LogBase = base;
    }
    fLeft.Logarithmic = on;
    Update();
    NotifyAxes();
}

void TGraphFrameCore::AddLabel(TPlotPoint at, std::string text) {
    fLabels.push_back({at, std::move(text)});
    NotifyLabels();
}

void TGraphFrameCore::SetLabelText(int32_t index, std::string text) {
    if (index < 0 || index >= int32_t(fLabels.size()))
        return;
    fLabels[size_t(index)].Text = std::move(text);
    NotifyLabels();
}

TMenuState TGraphFrameCore::Press(bool rightButton, const TLabelPoint& at) {
    // Caption labels count as content, so a chart with only labels still offers "add label".
    const bool hasSeries = fStore.Count() > 0 || !fLabels.empty();
    // A press on empty space, other than a right press on a chart with content, leaves the last
    // press as it was; that right press keeps its coordinates with no series or point and cannot
    // delete.
    if (at.Kind != THitKind::None || (rightButton && hasSeries)) {
        xyLabelPoint = at;
        xyLabelPoint.canDelete = at.Kind != THitKind::None;
        if (at.Kind == THitKind::None)
            xyLabelPoint.serIndex = xyLabelPoint.valIndex = -1;
    }
    return MenuOnPress(rightButton, hasSeries, at.Kind, fTitle, fHostName);
}

void TGraphFrameCore::DeleteAtPress(IPointDeleter* deleter) {
    // The press is copied and canDelete cleared first, so a second "delete" without a new press
    // does nothing.
    const TLabelPoint at = xyLabelPoint;
    if (!at.canDelete)
        return;
    xyLabelPoint.canDelete = false;
    if (at.Kind == THitKind::Label) {
        if (at.serIndex >= 0 && at.serIndex < int32_t(fLabels.size())) {
            fLabels.erase(fLabels.begin() + at.serIndex);
            NotifyLabels();
        }
        return;
    }
    if (!fStore.Has(at.serIndex))
        return;
    const TPlotSeries& series = fStore.Series(at.serIndex);
    // Title and key are read before DeletePoint while the point still exists; an out-of-range
    // point index gives key 0.
    const std::string title = series.Title;
    const uint64_t key = at.valIndex >= 0 && size_t(at.valIndex) < series.Points.size()
                             ? series.Points[size_t(at.valIndex)].Key
                             : 0;
    if (!fStore.DeletePoint(at.serIndex, at.valIndex))
        return;
    // The deleter hears only of points the store actually removed, and only on a live chart over
    // time.
    if (deleter && Contains(fTitle, "over time") && !Saved())
        deleter->DeletePoint(at.valIndex, at.serIndex, title, key);
}

void TGraphFrameCore::AddListener(IGraphFrameListener* listener) {
    // A null listener or one already added is ignored, so each listener is called once per
    // notification.
    if (listener && std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
        fListeners.push_back(listener);
}

void TGraphFrameCore::RemoveListener(IGraphFrameListener* listener) {
    std::erase(fListeners, listener);
}

void TGraphFrameCore::StoreChanged(const TStoreChange& change) {
    // Appended points rescale when auto zoom is allowed; a Look change returns without refitting
    // or notifying; any other change refits the automatic axes.
    if (change.What == TStoreChange::Kind::Appended && fAllowToAutoZoom)
        AutoScale();
    else if (change.What == TStoreChange::Kind::Look)
        return;
    else
        Update();
    NotifyAxes();
}

void TGraphFrameCore::Update() {
    if (fBottom.Automatic)
        fBottom.Range = AutomaticRange(fStore.XSpan(), BottomDefault);
    // The labels' Y values count too, so a label above the data widens an automatic value axis.
    if (fLeft.Automatic) {
        TValueSpan ys = fStore.YSpan();
        ys.Take(LabelYSpan());
        fLeft.Range = AutomaticRange(ys, LeftDefault);
    }
    // Increments are recomputed for fixed ranges as well, since a new range or pixel length
    // changes them.
    fBottom.Increment = LabelIncrement(fBottom.Range.Max - fBottom.Range.Min, fBottom.PixelLength,
                                       fBottom.LabelExtentPx);
    fLeft.Increment =
        LabelIncrement(fLeft.Range.Max - fLeft.Range.Min, fLeft.PixelLength, fLeft.LabelExtentPx);
}

TValueSpan TGraphFrameCore::LabelYSpan() const {
    TValueSpan span;
    for (const TCaptionLabel& label : fLabels)
        span.Take(label.At.Y);
    return span;
}

void TGraphFrameCore::NotifyAxes() {
    // A copy, so a listener may add or remove listeners while it is being called without breaking
    // the loop.
    const std::vector<IGraphFrameListener*> listeners = fListeners;
    for (IGraphFrameListener* listener : listeners)
        listener->AxesChanged();
}

void TGraphFrameCore::NotifyLabels() {
    // Labels take part in the automatic value range, so it is refitted before listeners hear of
    // them.
    Update();
    const std::vector<IGraphFrameListener*> listeners = fListeners;
    for (IGraphFrameListener* listener : listeners)
        listener->LabelsChanged();
}

} // namespace kyt
