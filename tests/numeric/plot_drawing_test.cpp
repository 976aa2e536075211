#include "numeric/number_format.h"
#include "numeric/plot_drawing.h"
#include "numeric/plot_settings.h"
#include "tests/numeric/recording_canvas.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using Calls = std::vector<std::string>;
using ::testing::ElementsAre;

// The graph of the settings tests: a 500 x 400 surface (symbol unit 2), the window at pixels
// 50..450 across and 40..360 down, X from 0 to 4 (100 pixels a unit), Y from 0 to 8 (40 pixels
// a unit). Text is 6 pixels a character and 12 high.
class PlotDrawingTest : public ::testing::Test {
protected:
    test::RecordingCanvas canvas;

    void SetUp() override {
        SetCurveCount(0);
        StartGraphics(500, 400);
        SetPlotWindow(canvas, 10, 90, 10, 90, false);
        SetXScale(false, 0.0, 4.0, 1.0);
        SetYScale(false, 0.0, 8.0, 2.0);
        SetGraphTitle("");
        SetXTitle("X");
        SetYTitle("Y");
    }

    // A curve of one point at (2, 4), pixel (250, 200).
    Calls OnePoint() {
        canvas.Calls.clear();
        DrawCurve(canvas, {0.0, 2.0}, {0.0, 4.0}, 1, 1, 1);
        return canvas.Calls;
    }
};

TEST_F(PlotDrawingTest, ASmallPlotIsDrawnAsExpected) {
    SetGraphTitle("Test");
    SetXTitle("Dose");
    SetYTitle("OD");
    SetCurveLine(1, TPenStyle::psDash, 1, clBlue);

    DrawXAxis(canvas);
    DrawYAxis(canvas);
    DrawGrid(canvas, GridBoth);
    DrawGraphTitle(canvas);
    // (5, 4) lies right of the window: neither it nor its neighbours' lines to it are drawn.
    DrawCurve(canvas, {0, 1, 2, 3, 5, 4}, {0, 2, 4, 8, 4, 0}, 1, 5, 1);
    // x * x leaves the window above 2.
    DrawFunction(
        canvas, [](double x) { return x * x; }, 0.0, 0.0, 4, 2);

    const Calls expected = {
        // X axis: ticks 6 pixels down (half the text height), labels centred under them.
        "line 50,360 450,360",
        "line 50,360 50,366",
        "text 47,366 0",
        "line 150,360 150,366",
        "text 147,366 1",
        "line 250,360 250,366",
        "text 247,366 2",
        "line 350,360 350,366",
        "text 347,366 3",
        "line 450,360 450,366",
        "text 447,366 4",
        "text 238,384 Dose",
        // Y axis: ticks 3 pixels left (half the width of "M"), labels ending there.
        "line 50,40 50,360",
        "line 50,360 47,360",
        "text 41,354 0",
        "line 50,280 47,280",
        "text 41,274 2",
        "line 50,200 47,200",
        "text 41,194 4",
        "line 50,120 47,120",
        "text 41,114 6",
        "line 50,40 47,40",
        "text 41,34 8",
        "text 50,22 OD",
        // Grid at the inner steps, dotted.
        "pen black dot 1",
        "line 50,280 450,280",
        "line 50,200 450,200",
        "line 50,120 450,120",
        "line 150,40 150,360",
        "line 250,40 250,360",
        "line 350,40 350,360",
        "pen black solid 1",
        "text 238,28 Test",
        // Curve 1: filled red circles, joined by its blue dashed line.
        "pen red solid 1",
        "brush red solid",
        "ellipse 148,278 153,283",
        "ellipse 248,198 253,203",
        "pen blue dash 1",
        "line 150,280 250,200",
        "pen red solid 1",
        "ellipse 348,38 353,43",
        "pen blue dash 1",
        "line 250,200 350,40",
        "pen red solid 1",
        "ellipse 448,358 453,363",
        "pen black solid 1",
        "brush white solid",
        // The function with curve 2's green line.
        "pen green solid 1",
        "line 50,360 150,320",
        "line 150,320 250,200",
        "pen black solid 1",
    };
    EXPECT_EQ(canvas.Calls, expected);
}

TEST_F(PlotDrawingTest, SymbolsFillTheirBox) {
    const struct {
        int symbol;
        const char* brush;
        Calls shape;
    } cases[] = {
        {0, "brush red solid", {"pixel 250,200 red"}},
        {1, "brush red solid", {"ellipse 248,198 253,203"}},
        {2, "brush red clear", {"ellipse 248,198 253,203"}},
        {3, "brush red solid", {"rect 248,198 253,203"}},
        {4, "brush red clear", {"rect 248,198 253,203"}},
        {5, "brush red solid", {"polygon 248,202 253,202 250,197"}},
        {6, "brush red clear", {"polygon 248,202 253,202 250,197"}},
        {7, "brush red clear", {"line 250,198 250,203", "line 248,200 253,200"}},
        {8, "brush red clear", {"line 248,198 253,203", "line 248,202 253,197"}},
        {9,
         "brush red clear",
         {"line 250,198 250,203", "line 248,200 253,200", "line 248,198 253,203",
          "line 248,202 253,197"}},
    };
    for (const auto& c : cases) {
        SetCurvePoints(1, c.symbol, 1, clRed);
        Calls expected = {"pen red solid 1", c.brush};
        expected.insert(expected.end(), c.shape.begin(), c.shape.end());
        expected.push_back("pen black solid 1");
        expected.push_back("brush white solid");
        EXPECT_EQ(OnePoint(), expected) << "symbol " << c.symbol;
    }
    // The size counts in symbol units (500 div 250 = 2 pixels): 3 units reach 6 pixels out.
    SetCurvePoints(1, 1, 3, clRed);
    EXPECT_EQ(OnePoint()[2], "ellipse 244,194 257,207");
}

TEST_F(PlotDrawingTest, CurveOperationsPutThePenAndBrushBack) {
    const TCanvasPen pen{clOlive, TPenStyle::psDashDot, 3};
    const TCanvasBrush brush{clNavy, TBrushStyle::bsClear};
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
    DrawCurveWithErrorBars(canvas, {0, 1, 2}, {0, 1, 2}, {0, 1, 1}, 1, 1, 2, 3);
    DrawFunction(
        canvas, [](double x) { return x; }, 0.0, 4.0, 10, 4);
    EXPECT_EQ(canvas.Pen(), pen);
    EXPECT_EQ(canvas.Brush(), brush);
}

TEST_F(PlotDrawingTest, ErrorBarsStopAtTheWindowWithoutACap) {
    SetCurvePoints(1, 0, 1, clRed); // a pixel; caps reach 2 pixels to each side
    // (2, 4) +- 2: both ends inside. (3, 7) +- 2: the top end is above the window.
    // (1, 1) +- 2e300: both ends far off. (0.5, 6) and (3.5, 2) have no deviation to draw.
    DrawCurveWithErrorBars(canvas, {0, 2, 3, 1, 0.5, 3.5}, {0, 4, 7, 1, 6, 2},
                           {0, 1, 1, 1e300, 0, -1}, 2, 1, 5, 1);
    const Calls expected = {
        "pen red solid 1",      "brush red solid",      "pixel 250,200 red",
        "line 248,280 253,280", "line 248,120 253,120", "line 250,200 250,280",
        "line 250,200 250,120", "pixel 350,80 red",     "line 348,160 353,160",
        "line 350,80 350,160",  "line 350,80 350,40",   "line 250,200 350,80",
        "pixel 150,320 red",    "line 150,320 150,360", "line 150,320 150,40",
        "line 350,80 150,320",  "pixel 100,120 red",    "line 150,320 100,120",
        "pixel 400,280 red",    "line 100,120 400,280", "pen black solid 1",
        "brush white solid",
    };
    EXPECT_EQ(canvas.Calls, expected);
}

TEST_F(PlotDrawingTest, ErrorBarsOnALogarithmicAxisUseTheLogsOfTheirEnds) {
    SetYScale(true, 0.1, 1000.0, 0.0); // exponents -1..3, 80 pixels a decade
    SetCurvePoints(1, 0, 1, clRed);
    SetCurveLine(1, TPenStyle::psClear, 1, clRed);
    // 10 +- 6: rows of 4 and 16 (232 and 184). 10 +- 20: -10 has no log and runs off the bottom.
    DrawCurveWithErrorBars(canvas, {0, 2, 3}, {0, 10, 10}, {0, 6, 20}, 1, 1, 2, 1);
    EXPECT_THAT(canvas.CallsStartingWith("line"),
                ElementsAre("line 248,232 253,232", "line 248,184 253,184", "line 250,200 250,232",
                            "line 250,200 250,184", "line 348,162 353,162", "line 350,200 350,360",
                            "line 350,200 350,162"));
}

TEST_F(PlotDrawingTest, CurvesDrawEveryStepthPointThatTheVectorsHold) {
    SetCurveStep(1, 2);
    // From Lb = -3 the steps reach 1 and 3; Ub lies beyond the vectors.
    DrawCurve(canvas, {0, 1, 2, 3}, {0, 2, 4, 6}, -3, 100, 1);
    EXPECT_THAT(canvas.CallsStartingWith("ellipse"),
                ElementsAre("ellipse 148,278 153,283", "ellipse 348,118 353,123"));
    EXPECT_THAT(canvas.CallsStartingWith("line"), ElementsAre("line 150,280 350,120"));

    canvas.Calls.clear();
    DrawCurve(canvas, {0, 1}, {0, 1}, 1, 1, 10); // no curve 10
    DrawCurve(canvas, {0, 1}, {0}, 1, 1, 1);     // no Y[1]
    DrawFunction(
        canvas, [](double x) { return x; }, 0.0, 4.0, 1, 1); // too few points
    SetCurveLine(2, TPenStyle::psClear, 1, clRed);
    DrawFunction(
        canvas, [](double x) { return x; }, 0.0, 4.0, 10, 2); // no line
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST_F(PlotDrawingTest, LogarithmicAxesPlotTheLogsOfTheValues) {
    SetXScale(true, 1.0, 1.0E4, 0.0); // exponents 0..4, 100 pixels a decade
    SetYScale(true, 1.0, 1.0E8, 0.0); // 0..8, 40 pixels a decade
    const auto square = [](double x) { return x * x; };
    DrawFunction(canvas, square, 0.0, 0.0, 4, 1); // f gets 10^x
    EXPECT_THAT(canvas.CallsStartingWith("line"),
                ElementsAre("line 50,360 150,280", "line 150,280 250,200", "line 250,200 350,120",
                            "line 350,120 450,40"));

    canvas.Calls.clear();
    DrawFunction(canvas, square, 1.0, 3.0, 2, 1);
    EXPECT_THAT(canvas.CallsStartingWith("line"),
                ElementsAre("line 150,280 250,200", "line 250,200 350,120"));

    canvas.Calls.clear();
    // 0 and -5 have no log and are not drawn; 100 and 1000 are.
    DrawCurve(canvas, {0, 100, 0, 1000}, {0, 1.0E4, 5, -5}, 1, 3, 1);
    DrawCurve(canvas, {0, 1000}, {0, 1.0E6}, 1, 1, 1);
    EXPECT_THAT(canvas.CallsStartingWith("ellipse"),
                ElementsAre("ellipse 248,198 253,203", "ellipse 348,118 353,123"));
}

TEST_F(PlotDrawingTest, LogarithmicAxesLabelDecadesWithMinorTicks) {
    SetXScale(true, 0.1, 100.0, 0.0);
    DrawXAxis(canvas);
    EXPECT_THAT(canvas.CallsStartingWith("text"),
                ElementsAre("text 41,366 0.1", "text 180,366 1", "text 311,366 10",
                            "text 441,366 100", "text 247,384 X"));
    // The axis, 4 ticks and 8 minor ticks (4 pixels, 0.67 of 6) in each of the 3 decades.
    const Calls lines = canvas.CallsStartingWith("line");
    ASSERT_EQ(lines.size(), 1u + 4u + 24u);
    EXPECT_EQ(lines[2], "line 90,360 90,364"); // 2: log10 2 of a decade of 133.3 pixels

    canvas.Calls.clear();
    SetYScale(true, 1.0E-5, 1.0, 0.0);
    DrawYAxis(canvas);
    const Calls labels = canvas.CallsStartingWith("text");
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[0], "text 11,354 1.0E-5");
    EXPECT_EQ(labels[2], "text 17,226 0.001");
    EXPECT_EQ(labels[5], "text 41,34 1");
    EXPECT_EQ(canvas.CallsStartingWith("line").size(), 1u + 6u + 40u);

    EXPECT_EQ(AxisLabel({true, -5, 0, 1}, 4.0), "1.0E4");
    EXPECT_EQ(AxisLabel({false, 0, 1, 0.2}, 0.6), "0.6");
}

TEST_F(PlotDrawingTest, LinearLabelsShowZeroForANearlyZeroSum) {
    SetNumberFormat(10, 4, true, false); // exponent notation would show the residue
    SetXScale(false, -0.3, 0.3, 0.1);    // -0.3 + 0.1 + 0.1 + 0.1 is 2.8e-17, not 0
    DrawXAxis(canvas);
    const std::string zero = AxisLabel(GetXScale(), 0.0);
    SetNumberFormat(10, 4, false, false);
    EXPECT_THAT(canvas.CallsStartingWith("text")[3], ::testing::EndsWith(",366 " + zero));
}

TEST_F(PlotDrawingTest, AxesAndGridStopAtTheTickCap) {
    SetXScale(false, 0.0, 1.0E9, 1.0E-3);
    SetYScale(false, 0.0, 1.0, 1.0E-300);
    DrawXAxis(canvas);
    DrawYAxis(canvas);
    // MaxAxisTicks + 1 labels per axis and the two titles.
    EXPECT_EQ(canvas.CallsStartingWith("text").size(), 2u * (MaxAxisTicks + 1) + 2u);

    canvas.Calls.clear();
    DrawGrid(canvas, GridBoth);
    EXPECT_EQ(canvas.CallsStartingWith("line").size(), 2u * (MaxAxisTicks - 1));
}

TEST_F(PlotDrawingTest, GridModesChooseTheLines) {
    DrawGrid(canvas, GridNone);
    EXPECT_TRUE(canvas.Calls.empty());
    DrawGrid(canvas, GridHorizontal);
    EXPECT_EQ(canvas.CallsStartingWith("line").size(), 3u);
    canvas.Calls.clear();
    DrawGrid(canvas, GridVertical);
    EXPECT_THAT(canvas.CallsStartingWith("line"),
                ElementsAre("line 150,40 150,360", "line 250,40 250,360", "line 350,40 350,360"));
}

TEST_F(PlotDrawingTest, EmptyTitlesAreNotDrawn) {
    SetXTitle("");
    SetYTitle("");
    DrawXAxis(canvas);
    DrawYAxis(canvas);
    DrawGraphTitle(canvas);
    EXPECT_EQ(canvas.CallsStartingWith("text").size(), 10u); // the tick labels only
}

} // namespace
} // namespace kyt
