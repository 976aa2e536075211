#pragma once

#include "views/graph_frame_core.h"

#include <cstdint>
#include <vector>

namespace kyt {

struct TPlotFrames;
class T3DView;

// Steps over the Y values of one series, in place.
// One smoothing pass: each inner point becomes the mean of itself and its neighbours, the left
// one already smoothed. Series of fewer than 3 points stay as they are.
void SmoothPass(std::vector<double>& y);
// One de-fluctuation (two passes): a point more than 10 % above its successor is pulled down.
void DeFluctuate(std::vector<double>& y);
// The point at `index` takes the mean of its neighbours (an end point its neighbour's value).
void ApproximatePoint(std::vector<double>& y, int32_t index);
// The smoothed slope of OD over hours, in single precision, one value per OD interval: `growth`
// keeps its length and is left alone with fewer than 3 points.
void GrowthFromOD(const std::vector<TPlotPoint>& od, std::vector<double>& growth);

// Editing the OD curves of a reopened document on one of its OD frames; every change rebuilds
// the reopened growth-rate curves and hands them to the 3D view (when there is one).
class TCurveEditing {
public:
    TCurveEditing(TPlotFrames& plots, T3DView* view) : fPlots(plots), fView(view) {}

    static void StorePoints(TGraphFrameCore& frame);
    static void RestorePoints(TGraphFrameCore& frame);
    static void Deflactuete(TGraphFrameCore& frame);
    // Ends the editing of a document's curves: the originals are forgotten.
    static void ClearSmoothPoints(TGraphFrameCore& frame);

    // The smoothing editor changed to `value` (clamped to 0..100).
    void SmoothChanged(TGraphFrameCore& frame, int32_t value);
    void DeFluctuateClick(TGraphFrameCore& frame);
    // "Restore": the editor back to 0 (the frame's shell shows it), the originals back.
    void RestoreClick(TGraphFrameCore& frame);
    // "approximate" on point valIndex of series serIndex.
    void Approximate(TGraphFrameCore& frame, int32_t serIndex, int32_t valIndex);

    void RecalcSavedGrowthRate();
    void SendSavedGrowthRateTo3D();

private:
    void Rebuild();

    TPlotFrames& fPlots;
    T3DView* fView;
};

} // namespace kyt
