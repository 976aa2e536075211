/*
 * Copies each chart frame's stored series into plain curves for a workbook: one curve per series,
 * with its title and X, Y points in store order, the three frames kept apart.
 */
#include "views/workbook_curves.h"

#include "views/graph_frame_core.h"

namespace kyt {

namespace {

std::vector<TCurveSeries> SeriesOf(const TGraphFrameCore& frame) {
    std::vector<TCurveSeries> series;
    for (const TPlotSeries& s : frame.Store().All()) {
        TCurveSeries& curve = series.emplace_back();
        curve.Title = s.Title;
        curve.Points.reserve(s.Points.size());
        for (const TPlotPoint& p : s.Points)
            curve.Points.emplace_back(p.X, p.Y);
    }
    // A frame's caption labels, when it has any, become one more series titled "Captions" after
    // the others, holding each label's anchor point.
    if (!frame.Labels().empty()) {
        TCurveSeries& captions = series.emplace_back();
        captions.Title = "Captions";
        for (const TCaptionLabel& label : frame.Labels())
            captions.Points.emplace_back(label.At.X, label.At.Y);
    }
    return series;
}

} // namespace

TWorkbookCurves WorkbookCurvesOf(const TGraphFrameCore& od, const TGraphFrameCore& growthRate,
                                 const TGraphFrameCore& temperature) {
    return {SeriesOf(od), SeriesOf(growthRate), SeriesOf(temperature)};
}

} // namespace kyt
