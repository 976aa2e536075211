/*
 * Tests the curve plotting layer, which the canvas records as one text line per call. It covers
 * the planner that picks series, titles and drawing flags from the axis and aspect choices, the
 * background clearing, and full graph drawing. PlotGraph tests share a fixture that starts
 * 1000x700 graphics, autoscales to three points and supplies the fitted line y = 2x. Recorded
 * calls are matched exactly or by prefix, so any change in the canvas call text shows up here.
 */
#include "calibration/curve_plot.h"
#include "numeric/plot_settings.h"
#include "tests/numeric/recording_canvas.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace kyt {
namespace {

TCurveFitData ThreePoints() {
    TCurveFitData d;
    // Vectors are indexed from 1, so slot 0 carries a filler value and the point count is 3.
    d.SetPoints({0, 1, 2, 3}, {0, 2, 4.5, 6}, 3);
    d.XName = "Dose";
    d.YName = "Response";
    return d;
}

TEST(CurvePlot, EachChoicePlansItsSeriesTitlesAndCurves) {
    const TCurveFitData d = ThreePoints();
    struct Case {
        int ox, oy, aspect, fitError;
        const TVector *x, *y;
        const char *xTitle, *yTitle;
        bool points, asPixel, noLine, fitted;
    };
    // The fitted curve is planned only with no fit error, X against observed Y, and an aspect that
    // includes it; a FitError of -1 drops it. Observed-curve-only draws the points as pixels
    // joined by a line. Other axis pairs draw points without lines and no fitted curve.
    const Case cases[] = {
        {VarX, VarYobs, PointsAndFittedCurve, 0, &d.X, &d.Y, "Dose", "Response", true, false, true,
         true},
        {VarX, VarYobs, PointsAndFittedCurve, -1, &d.X, &d.Y, "Dose", "Response", true, false, true,
         false},
        {VarX, VarYobs, FittedCurveOnly, 0, &d.X, &d.Y, "Dose", "Response", false, false, false,
         true},
        {VarX, VarYobs, PointsOnly, 0, &d.X, &d.Y, "Dose", "Response", true, false, true, false},
        {VarX, VarYobs, ObservedCurveOnly, 0, &d.X, &d.Y, "Dose", "Response", true, true, false,
         false},
        {VarX, VarYobs, PointsAndObservedCurve, 0, &d.X, &d.Y, "Dose", "Response", true, false,
         false, false},
        {VarXYobs, VarYcalc, PointsAndFittedCurve, 0, &d.Y, &d.Ycalc, "Response", "Response calc.",
         true, false, true, false},
        {VarXYcalc, VarResiduals, PointsOnly, 0, &d.Ycalc, &d.Residuals, "Response calc.",
         "Residuals", true, false, true, false},
        {VarX, VarNormResiduals, PointsAndFittedCurve, 0, &d.X, &d.NormResiduals, "Dose",
         "Normalized residuals", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ox) + " " + std::to_string(c.oy) + " " +
                     std::to_string(c.aspect));
        const TPlotPlan plan =
            PlanPlot(d, {.VarOx = c.ox, .VarOy = c.oy, .CurvAspect = c.aspect}, c.fitError);
        EXPECT_EQ(plan.X, c.x);
        EXPECT_EQ(plan.Y, c.y);
        EXPECT_EQ(plan.XTitle, c.xTitle);
        EXPECT_EQ(plan.YTitle, c.yTitle);
        EXPECT_EQ(plan.DrawPoints, c.points);
        EXPECT_EQ(plan.SymbolAsPoint, c.asPixel);
        EXPECT_EQ(plan.NoLine, c.noLine);
        EXPECT_EQ(plan.DrawFitted, c.fitted);
    }
    // Error bars are planned only when observed Y is on the vertical axis.
    EXPECT_TRUE(PlanPlot(d, {.ShowErrorBars = true}, 0).ErrorBars);
    EXPECT_FALSE(PlanPlot(d, {.VarOy = VarYcalc, .ShowErrorBars = true}, 0).ErrorBars);
}

TEST(CurvePlot, ClearGraphFillsTheBorderThenTheWindow) {
    test::RecordingCanvas canvas;
    TGraphSettings s;
    s.BorderColor = clRed;
    s.GraphColor = clBlue;
    // Borders are 15% of the size on left, right and top and 20% at the bottom. For 1000x700 the
    // window spans x 150 to 850 and y 105 to 560.
    ClearGraph(canvas, 1000, 700, s);
    const std::vector<std::string> expected = {"pen red solid 1",   "brush red solid",
                                               "rect 0,0 1000,700", "pen blue solid 1",
                                               "brush blue solid",  "rect 150,105 850,560"};
    EXPECT_EQ(canvas.Calls, expected);
}

class PlotGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Curve settings and graphics state are process-wide, so the fixture resets the curve
        // count and restarts graphics before each test.
        SetCurveCount(0);
        ASSERT_TRUE(StartGraphics(1000, 700));
        data = ThreePoints();
        // Autoscaling sets the shared scales and axis titles that PlotGraph draws with.
        AutoScaleAxes(data.X, data.Y, data.N, data.XName, data.YName);
        fit.FitError = 0;
        fit.Model.RegType = TRegType::REG_LIN;
        // B[0] is the intercept and B[1] the slope.
        fit.B = {0, 2}; // y = 2x
    }
    // Counts the recorded calls whose text starts with the given prefix.
    static size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [&](const std::string& c) { return c.starts_with(prefix); }));
    }
    TCurveFitData data;
    TPlottedFit fit;
    TGraphSettings settings;
    test::RecordingCanvas canvas;
};

TEST_F(PlotGraphTest, DrawsThePointsTheFittedLineAndLeavesCurveOneAsItWas) {
    std::vector<std::string> fonts;
    // NptGraph 50 draws the fitted curve as 50 segments after the green pen is selected. The
    // callback receives each font in the order used.
    PlotGraph(canvas, data, settings, {.NptGraph = 50}, false, fit,
              [&](const TGraphFont& f) { fonts.push_back(f.Name + std::to_string(f.Size)); });
    EXPECT_EQ(Count(canvas.Calls, "ellipse"), 3u) << "curve 1's full circles";
    // The fitted curve: curve 2's green line across the X scale, in 50 segments.
    const auto green = std::find(canvas.Calls.begin(), canvas.Calls.end(), "pen green solid 1");
    ASSERT_NE(green, canvas.Calls.end());
    EXPECT_EQ(Count({green, canvas.Calls.end()}, "line"), 50u);
    EXPECT_EQ(fonts, (std::vector<std::string>{"Sans Serif10", "Sans Serif12"}));
    EXPECT_GE(Count(canvas.Calls, "text"), 3u);
    // The style is preset to dash so the check proves GetCurveLine wrote solid, meaning plotting
    // left curve 1's settings as they were.
    TPenStyle style = TPenStyle::psDash;
    int width = 0;
    TColor color = 0;
    GetCurveLine(1, style, width, color);
    EXPECT_EQ(style, TPenStyle::psSolid);
}

TEST_F(PlotGraphTest, NoFittedCurveBeforeAFitAndErrorBarsOnlyOnXAndYobs) {
    fit.FitError = -1;
    // S[0] is the unused slot, and NSD 2 scales each bar by two deviations.
    data.S = {0, 0.5, 0.5, 0.5};
    PlotGraph(canvas, data, settings, {.ShowErrorBars = true, .NSD = 2}, false, fit);
    EXPECT_EQ(std::find(canvas.Calls.begin(), canvas.Calls.end(), "pen green solid 1"),
              canvas.Calls.end());
    const size_t withBars = Count(canvas.Calls, "line");
    canvas.Calls.clear();
    PlotGraph(canvas, data, settings, {.ShowErrorBars = false}, false, fit);
    EXPECT_GT(withBars, Count(canvas.Calls, "line"));
}

TEST_F(PlotGraphTest, ChangedAxisChoiceRescalesAndRetitles) {
    data.Residuals = {0, -1, 10, 3};
    // The true argument marks the axis choice as changed, which rescales to the residuals from -1
    // to 10 and retitles. With false the scales and titles stay.
    PlotGraph(canvas, data, settings, {.VarOy = VarResiduals}, true, fit);
    EXPECT_EQ(GetYTitle(), "Residuals");
    EXPECT_LE(GetYScale().Min, -1);
    EXPECT_GE(GetYScale().Max, 10);
    PlotGraph(canvas, data, settings, {.VarOy = VarYobs}, false, fit);
    EXPECT_EQ(GetYTitle(), "Residuals") << "unchanged choice keeps the scales";
}

TEST_F(PlotGraphTest, AxesAndGridFollowTheirFlags) {
    settings.XAxis = false;
    settings.YAxis = false;
    settings.Grid = 0;
    // No points, no fit, no title, no axes and no grid leave nothing that draws a line or text.
    data.N = 0;
    fit.FitError = -1;
    SetGraphTitle("");
    PlotGraph(canvas, data, settings, {}, false, fit);
    EXPECT_EQ(Count(canvas.Calls, "line"), 0u);
    EXPECT_EQ(Count(canvas.Calls, "text"), 0u);
}

} // namespace
} // namespace kyt
