/*
 * Edits the Y values of a frame's OD series in place by smoothing, de-fluctuating or approximating
 * single points, after keeping a single-precision copy of the original values in the frame.
 * Restoring and each new smoothing level start again from that copy. StorePoints must run before
 * any edit: it takes the copy only when none is held, and ClearSmoothPoints drops it so the next
 * edit copies anew. Every edit ends in Rebuild, which recomputes the saved growth-rate series from
 * the saved OD series and writes them, times 100, into the 3D view's grid.
 */
#include "views/curve_editing.h"

#include "views/grid3d.h"
#include "views/plot_frames.h"

#include <algorithm>

namespace kyt {

namespace {

// Copies the Y values out so a step can work on a plain vector; SetYs writes them back afterwards.
std::vector<double> Ys(const TPlotSeries& series) {
    std::vector<double> y;
    y.reserve(series.Points.size());
    for (const TPlotPoint& p : series.Points)
        y.push_back(p.Y);
    return y;
}

// Series are read, stepped and stored back one at a time, from 0 to Count() - 1.
template <class Step>
void ForEachSeries(TSeriesStore& store, Step step) {
    for (int32_t sn = 0; sn < store.Count(); ++sn) {
        std::vector<double> y = Ys(store.Series(sn));
        step(y);
        store.SetYs(sn, y);
    }
}

} // namespace

// The pass runs left to right in place, and the two end points never change. For [0, 3, 0, 3],
// y[1] becomes (0 + 3 + 0) / 3 = 1, and then y[2] becomes (1 + 0 + 3) / 3 = 4/3.
void SmoothPass(std::vector<double>& y) {
    if (y.size() < 3)
        return;
    for (size_t i = 1; i + 1 < y.size(); ++i)
        y[i] = (y[i - 1] + y[i] + y[i + 1]) / 3;
}

// For [2, 1], 2 > 1 + 0.1 holds, so the first point takes 1. An inner point takes the mean of its
// left neighbour, possibly already changed, and its successor. The last point never changes, and
// the second pass runs the same test over the changed values.
void DeFluctuate(std::vector<double>& y) {
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i + 1 < y.size(); ++i)
            if (y[i] > y[i + 1] + 0.1 * y[i + 1])
                y[i] = i == 0 ? y[i + 1] : (y[i - 1] + y[i + 1]) / 2;
}

// Indices out of range and series under two points are left alone.
void ApproximatePoint(std::vector<double>& y, int32_t index) {
    const auto n = int32_t(y.size());
    if (n < 2 || index < 0 || index >= n)
        return;
    const auto i = size_t(index);
    if (index == 0)
        y[i] = y[1];
    else if (index == n - 1)
        y[i] = y[i - 1];
    else
        y[i] = (y[i - 1] + y[i + 1]) / 2;
}

void GrowthFromOD(const std::vector<TPlotPoint>& od, std::vector<double>& growth) {
    if (growth.size() < 3 || od.size() < 2)
        return;
    // Two points at the same hour (or a step back) give no slope: the rate stands as it was,
    // as in the live rebuild and the reopened loader, instead of an infinity that would turn
    // every later rate into NaN.
    bool sloped = false;
    double rate = 0;
    // At most min(growth.size(), od.size() - 1) entries are written, and later entries keep their
    // values. The new rate is 0.25 * s + 0.75 * rate. With slopes 1 and then 5, the rates are 1
    // and then 5 + 0.75 * (1 - 5) = 2. Entries before the first positive step stay 0.
    for (size_t j = 0; j < growth.size() && j + 1 < od.size(); ++j) {
        const double dx = od[j + 1].X - od[j].X;
        if (dx > 0) {
            // The slope and each blended rate are rounded to float.
            const double s = double(float((od[j + 1].Y - od[j].Y) / dx));
            rate = sloped ? double(float(s + 0.75 * (rate - s))) : s;
            sloped = true;
        }
        growth[j] = rate;
    }
}

// While a copy is held, later calls keep it, so every edit of a session restores to the state
// before the first edit. The copy is stored as float.
void TCurveEditing::StorePoints(TGraphFrameCore& frame) {
    if (!frame.originalPointArray.empty())
        return;
    const TSeriesStore& store = frame.Store();
    for (int32_t sn = 0; sn < store.Count(); ++sn) {
        std::vector<float> y;
        for (const TPlotPoint& p : store.Series(sn).Points)
            y.push_back(float(p.Y));
        frame.originalPointArray.push_back(std::move(y));
    }
}

void TCurveEditing::RestorePoints(TGraphFrameCore& frame) {
    TSeriesStore& store = frame.Store();
    // Only series present in both the copy and the store are restored, and the copy is kept.
    const auto n = std::min<size_t>(frame.originalPointArray.size(), size_t(store.Count()));
    for (size_t sn = 0; sn < n; ++sn) {
        const std::vector<float>& kept = frame.originalPointArray[sn];
        store.SetYs(int32_t(sn), std::vector<double>(kept.begin(), kept.end()));
    }
}

void TCurveEditing::Deflactuete(TGraphFrameCore& frame) {
    ForEachSeries(frame.Store(), DeFluctuate);
}

void TCurveEditing::ClearSmoothPoints(TGraphFrameCore& frame) {
    frame.originalPointArray.clear();
}

// Each level starts from the originals, replays deFluctuateCount de-fluctuations and then `value`
// passes, so level 5 after level 10 means 5 passes in all. At 0 the de-fluctuations are not
// replayed, although the count stays.
void TCurveEditing::SmoothChanged(TGraphFrameCore& frame, int32_t value) {
    value = std::clamp(value, 0, 100);
    StorePoints(frame);
    RestorePoints(frame);
    if (value > 0) {
        for (int32_t k = 0; k < frame.deFluctuateCount; ++k)
            Deflactuete(frame);
        ForEachSeries(frame.Store(), [&](std::vector<double>& y) {
            for (int32_t pass = 0; pass < value; ++pass)
                SmoothPass(y);
        });
    }
    // Back at 0 the growth curves follow the originals too, as after "Restore".
    Rebuild();
}

void TCurveEditing::DeFluctuateClick(TGraphFrameCore& frame) {
    // The click is counted so a later SmoothChanged replays it; this call de-fluctuates the
    // current values once.
    ++frame.deFluctuateCount;
    StorePoints(frame);
    Deflactuete(frame);
    Rebuild();
}

void TCurveEditing::RestoreClick(TGraphFrameCore& frame) {
    StorePoints(frame);
    RestorePoints(frame);
    frame.deFluctuateCount = 0;
    Rebuild();
}

// An unknown series is ignored. A later SmoothChanged or Restore brings back the originals and so
// undoes this change.
void TCurveEditing::Approximate(TGraphFrameCore& frame, int32_t serIndex, int32_t valIndex) {
    TSeriesStore& store = frame.Store();
    if (!store.Has(serIndex))
        return;
    StorePoints(frame);
    std::vector<double> y = Ys(store.Series(serIndex));
    ApproximatePoint(y, valIndex);
    store.SetYs(serIndex, y);
    Rebuild();
}

void TCurveEditing::RecalcSavedGrowthRate() {
    const TSeriesStore& od = fPlots.SavedPlotsODStore;
    TSeriesStore& growth = fPlots.SavedPlotsG1Store;
    // Growth and OD series are paired by index over the shorter store. Growth series under 3
    // points are not written back.
    for (int32_t k = 0; k < growth.Count() && k < od.Count(); ++k) {
        std::vector<double> y = Ys(growth.Series(k));
        if (y.size() < 3)
            continue;
        GrowthFromOD(od.Series(k).Points, y);
        growth.SetYs(k, y);
    }
}

void TCurveEditing::SendSavedGrowthRateTo3D() {
    if (!fView)
        return;
    T3DView& view = *fView;
    std::vector<long double>& grid = view.EditGrowRateArrayOL();
    const auto cols = size_t(view.columnsCount());
    const TSeriesStore& growth = fPlots.SavedPlotsG1Store;
    // Each growth series goes to the column its title names, and negative results are skipped.
    // Point i goes to grid row i + 1 (row-major, cols per row), and only rows below rowsCount()
    // are written.
    for (const TPlotSeries& series : growth.All()) {
        const int32_t column = view.CheckStrArrName(series.Title);
        if (column < 0)
            continue;
        for (size_t i = 0; i < series.Points.size() && int32_t(i + 1) < view.rowsCount(); ++i)
            grid[(i + 1) * cols + size_t(column)] = series.Points[i].Y * 100;
    }
    // Selection 1 is set, then the former selection is set again if it was another one, so the
    // view ends on the selection it had.
    const int32_t selected = view.RG3DView();
    view.SetRG3DView(1);
    if (selected != 1)
        view.SetRG3DView(selected);
}

void TCurveEditing::Rebuild() {
    RecalcSavedGrowthRate();
    SendSavedGrowthRateTo3D();
}

} // namespace kyt
