#pragma once

#include "views/workbook_export.h"

namespace kyt {

class TGraphFrameCore;

// The curve sheets' input from the Plots page's three frames (live or reopened): each series
// with its title and points, then, when a frame has caption labels, one more series titled
// "Captions" with the labels' points.
TWorkbookCurves WorkbookCurvesOf(const TGraphFrameCore& od, const TGraphFrameCore& growthRate,
                                 const TGraphFrameCore& temperature);

} // namespace kyt
