#pragma once

#include "calibration/curve_fit_data.h"
#include "calibration/graph_settings.h"
#include "numeric/canvas.h"
#include "numeric/regression_models.h"

#include <functional>
#include <string>

namespace kyt {

// The choices of the "Axes and curves" dialog.
enum TAxisX { VarX = 0, VarXYobs = 1, VarXYcalc = 2 };
enum TAxisY { VarYobs = 0, VarYcalc = 1, VarResiduals = 2, VarNormResiduals = 3 };
enum TCurveAspect {
    PointsOnly = 0,
    ObservedCurveOnly = 1,
    FittedCurveOnly = 2,
    PointsAndObservedCurve = 3,
    PointsAndFittedCurve = 4,
};

struct TAspectChoice {
    int VarOx = VarX;
    int VarOy = VarYobs;
    int CurvAspect = PointsAndFittedCurve;
    int NptGraph = 200; // 2..10000
    bool ShowErrorBars = false;
    int NSD = 2; // 1..3
};

// The last fit as the plot needs it.
struct TPlottedFit {
    int FitError = -1; // the fit curve is drawn only for 0
    TModel Model;
    TVector B;
};

// What PlotGraph draws for a choice.
struct TPlotPlan {
    const TVector* X = nullptr;
    const TVector* Y = nullptr;
    std::string XTitle, YTitle;
    bool DrawPoints = false;    // the data as curve 1
    bool SymbolAsPoint = false; // curve 1's symbol drawn as a pixel
    bool NoLine = false;        // curve 1's points not joined
    bool ErrorBars = false;     // with error bars of NSD times S
    bool DrawFitted = false;    // the model over the X scale's range, as curve 2
};
TPlotPlan PlanPlot(const TCurveFitData& data, const TAspectChoice& aspect, int fitError);

// Sets the library's linear X and Y scales to the automatic ranges of X[1..N] and Y[1..N] and the
// axis titles (this thread's plot settings). Nothing for N = 0.
void AutoScaleAxes(const TVector& X, const TVector& Y, int N, const std::string& xTitle,
                   const std::string& yTitle);

// The border colour over the whole surface, and the graph colour over the plot window.
void ClearGraph(TCanvas& canvas, int width, int height, const TGraphSettings& settings);

// Sets the canvas's font; canvases without fonts pass an empty hook.
using TFontHook = std::function<void(const TGraphFont& font)>;

// Draws the graph on a canvas the library was started on (StartGraphics): axes, grid, title,
// the data and, after a successful fit, the fitted model. With `varChanged` (the dialog's axis
// choice changed since the last plot) the scales and titles follow the plotted vectors first.
// Curve 1's style is left as it was.
void PlotGraph(TCanvas& canvas, const TCurveFitData& data, const TGraphSettings& settings,
               const TAspectChoice& aspect, bool varChanged, const TPlottedFit& fit,
               const TFontHook& setFont = {});

} // namespace kyt
