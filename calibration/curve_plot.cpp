/*
 * Turns the axis and curve choices into a plot plan and draws the fit graph from it. PlanPlot
 * picks which data vectors go on each axis and what gets drawn. AutoScaleAxes resets the library's
 * scales and titles from those vectors. PlotGraph then draws the axes, grid and title, the data as
 * curve 1 and the fitted model as curve 2. ClearGraph paints the background on its own. PlotGraph
 * changes curve 1's point and line style for the chosen aspect and puts the saved style back after
 * drawing.
 */
#include "calibration/curve_plot.h"

#include "numeric/axis_scaling.h"
#include "numeric/plot_drawing.h"
#include "numeric/plot_settings.h"

namespace kyt {

namespace {
// The library's curve numbers: the data are drawn as curve 1 and the fitted model as curve 2.
constexpr int DataCurve = 1;
constexpr int FittedCurve = 2;
} // namespace

// The plan's X and Y point into `data`, so the plan must not outlive it. A VarOx or VarOy value
// that matches no case falls back to X or observed Y.
TPlotPlan PlanPlot(const TCurveFitData& data, const TAspectChoice& aspect, int fitError) {
    TPlotPlan plan;
    switch (aspect.VarOx) {
    case VarXYobs:
        plan.X = &data.Y;
        plan.XTitle = data.YName;
        break;
    case VarXYcalc:
        plan.X = &data.Ycalc;
        plan.XTitle = data.YName + " calc.";
        break;
    default:
        plan.X = &data.X;
        plan.XTitle = data.XName;
        break;
    }
    switch (aspect.VarOy) {
    case VarYcalc:
        plan.Y = &data.Ycalc;
        plan.YTitle = data.YName + " calc.";
        break;
    case VarResiduals:
        plan.Y = &data.Residuals;
        plan.YTitle = "Residuals";
        break;
    case VarNormResiduals:
        plan.Y = &data.NormResiduals;
        plan.YTitle = "Normalized residuals";
        break;
    default:
        plan.Y = &data.Y;
        plan.YTitle = data.YName;
        break;
    }
    // Only X against observed Y can carry error bars or the fitted curve, since the model is
    // evaluated as a function of the X axis value.
    const bool xy = aspect.VarOx == VarX && aspect.VarOy == VarYobs;
    // For PointsAndFittedCurve the points are drawn unjoined with their symbol. For
    // ObservedCurveOnly they are joined and the symbol is a pixel. FittedCurveOnly leaves curve 1
    // out.
    plan.DrawPoints = aspect.CurvAspect != FittedCurveOnly;
    plan.SymbolAsPoint = aspect.CurvAspect == ObservedCurveOnly;
    plan.NoLine = aspect.CurvAspect == PointsOnly || aspect.CurvAspect == PointsAndFittedCurve;
    plan.ErrorBars = plan.DrawPoints && aspect.ShowErrorBars && xy;
    plan.DrawFitted =
        fitError == 0 && xy &&
        (aspect.CurvAspect == FittedCurveOnly || aspect.CurvAspect == PointsAndFittedCurve);
    return plan;
}

void AutoScaleAxes(const TVector& X, const TVector& Y, int N, const std::string& xTitle,
                   const std::string& yTitle) {
    // The vectors are indexed 1..N, so each must hold more than N elements; N below 1 changes
    // nothing.
    if (N < 1 || X.size() <= size_t(N) || Y.size() <= size_t(N))
        return;
    // AutoScaleRange overwrites min, max and step, so the same three serve both axes in turn.
    double min = 0, max = 0, step = 0;
    AutoScaleRange(X, 1, N, false, min, max, step);
    SetXScale(false, min, max, step);
    AutoScaleRange(Y, 1, N, false, min, max, step);
    SetYScale(false, min, max, step);
    SetXTitle(xTitle);
    SetYTitle(yTitle);
}

void ClearGraph(TCanvas& canvas, int width, int height, const TGraphSettings& s) {
    canvas.SetPen({s.BorderColor, TPenStyle::psSolid, 1});
    canvas.SetBrush({s.BorderColor, TBrushStyle::bsSolid});
    canvas.Rectangle(0, 0, width, height);
    // The window bounds are percentages of the surface: width 400 with Xmin 10 and Xmax 90 gives
    // x1 = 40 and x2 = 360.
    const int x1 = width * s.Xmin / 100, x2 = width * s.Xmax / 100;
    const int y1 = height * s.Ymin / 100, y2 = height * s.Ymax / 100;
    canvas.SetPen({s.GraphColor, TPenStyle::psSolid, 1});
    canvas.SetBrush({s.GraphColor, TBrushStyle::bsSolid});
    canvas.Rectangle(x1, y1, x2, y2);
}

void PlotGraph(TCanvas& canvas, const TCurveFitData& data, const TGraphSettings& s,
               const TAspectChoice& aspect, bool varChanged, const TPlottedFit& fit,
               const TFontHook& setFont) {
    const TPlotPlan plan = PlanPlot(data, aspect, fit.FitError);
    // Without a variable change the current scales and titles are kept, so a rescale made by hand
    // survives a redraw.
    if (varChanged)
        AutoScaleAxes(*plan.X, *plan.Y, data.N, plan.XTitle, plan.YTitle);
    // An empty hook makes every font change a no-op, for canvases that have no fonts.
    const auto font = [&](const TGraphFont& f) {
        if (setFont)
            setFont(f);
    };

    canvas.SetBrush({s.GraphColor, TBrushStyle::bsSolid});
    canvas.SetPen({s.AxisColor, TPenStyle::psSolid, s.AxisWidth});
    SetPlotWindow(canvas, s.Xmin, s.Xmax, s.Ymin, s.Ymax, s.GraphBorder);
    canvas.SetBrush({s.BorderColor, TBrushStyle::bsSolid});
    font(s.AxesFont);
    if (s.XAxis)
        DrawXAxis(canvas);
    if (s.YAxis)
        DrawYAxis(canvas);
    DrawGrid(canvas, s.Grid);
    font(s.TitleFont);
    DrawGraphTitle(canvas);

    // Curve 1 must exist in the library's curve list before its style can be read or changed.
    if (plan.DrawPoints && CurveCount() >= DataCurve) {
        int symbol = 0, size = 1, width = 1;
        TColor pointColor = 0, lineColor = 0;
        TPenStyle style = TPenStyle::psSolid;
        // Curve 1's style is saved here and restored after drawing, so the aspect's changes never
        // stick.
        GetCurvePoints(DataCurve, symbol, size, pointColor);
        GetCurveLine(DataCurve, style, width, lineColor);
        // Symbol 0 draws each point as a pixel.
        if (plan.SymbolAsPoint)
            SetCurvePoints(DataCurve, 0, size, pointColor);
        if (plan.NoLine)
            SetCurveLine(DataCurve, TPenStyle::psClear, width, lineColor);
        if (plan.ErrorBars)
            DrawCurveWithErrorBars(canvas, *plan.X, *plan.Y, data.S, aspect.NSD, 1, data.N,
                                   DataCurve);
        else
            DrawCurve(canvas, *plan.X, *plan.Y, 1, data.N, DataCurve);
        SetCurvePoints(DataCurve, symbol, size, pointColor);
        SetCurveLine(DataCurve, style, width, lineColor);
    }
    if (plan.DrawFitted) {
        // Copies of the model and its parameters are held for the lambda that DrawFunction
        // evaluates at each of its NptGraph sample points.
        const TModel model = fit.Model;
        const TVector B = fit.B;
        DrawFunction(
            canvas, [&](double x) { return EvalModel(model, B, x); }, 0, 0, aspect.NptGraph,
            FittedCurve);
    }
}

} // namespace kyt
