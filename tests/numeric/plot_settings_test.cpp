/*
 * Checks the thread-local plot state. StartGraphics sizes the surface and creates nine default
 * curves when none exist, SetPlotWindow places the window by percentages, and SetXScale and
 * SetYScale give each axis its range and step. XToPixel, YToPixel and PointToPixels map values
 * through window and scales together. The fixture therefore clears the curves first, so that
 * StartGraphics makes fresh ones, and then sets surface, window and scales for every case.
 */
#include "numeric/plot_settings.h"
#include "tests/numeric/recording_canvas.h"

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// A 500 x 400 surface with the window at 10..90 % (pixels 50..450 across, 40..360 down), X from
// 0 to 4 (100 pixels a unit) and Y from 0 to 8 (40 pixels a unit).
class PlotSettingsTest : public ::testing::Test {
protected:
    test::RecordingCanvas canvas;

    void SetUp() override {
        SetCurveCount(0);
        StartGraphics(500, 400);
        SetPlotWindow(canvas, 10, 90, 10, 90, false);
        SetXScale(false, 0.0, 4.0, 1.0);
        SetYScale(false, 0.0, 8.0, 2.0);
    }
};

// A 500-pixel width gives a symbol unit of 500 div 250 = 2, and 249 gives 0. With three curves
// already present, StartGraphics returns true and makes no new ones.
TEST_F(PlotSettingsTest, StartGraphicsSizesTheSurfaceAndMakesNineCurvesOnce) {
    EXPECT_EQ(SymbolUnit(), 2);
    EXPECT_EQ(CurveCount(), 9);
    SetCurveCount(3);
    EXPECT_TRUE(StartGraphics(249, 100)); // curves exist: kept
    EXPECT_EQ(CurveCount(), 3);
    EXPECT_EQ(SymbolUnit(), 0);
    // The window's right and bottom move to the edges; its left and top stay.
    EXPECT_EQ(GetPlotWindow(), (TPlotWindow{50, 249, 40, 100}));
}

// The window now spans 800 pixels for 4 X units and 640 for 8 Y units. Y counts up from the
// bottom, so 6 maps to 680 - 6 * 80 = 200.
TEST_F(PlotSettingsTest, StartGraphicsMapsToTheNewWindowAtOnce) {
    StartGraphics(850, 680); // window 50..850 x 40..680: 200 pixels per X unit, 80 per Y unit
    EXPECT_EQ(XToPixel(1.0), 250);
    EXPECT_EQ(YToPixel(6.0), 200);
}

// On a 5-pixel surface, 10, 30, 50 and 70 % give 0.5, 1.5, 2.5 and 3.5 pixels, each rounded to the
// even neighbour. Calls whose pairs are empty, negative, above 100 or reversed leave the window as
// it was, and with the frame flag false nothing is drawn.
TEST_F(PlotSettingsTest, SetPlotWindowTakesValidPercentagesRoundedHalfToEven) {
    StartGraphics(5, 5);
    SetPlotWindow(canvas, 10, 30, 50, 70, false); // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4
    EXPECT_EQ(GetPlotWindow(), (TPlotWindow{0, 2, 2, 4}));
    SetPlotWindow(canvas, 30, 30, -1, 50, false); // both ranges invalid: nothing moves
    SetPlotWindow(canvas, 50, 101, 20, 10, false);
    EXPECT_EQ(GetPlotWindow(), (TPlotWindow{0, 2, 2, 4}));
    EXPECT_TRUE(canvas.Calls.empty());
}

// The frame's lower right corner lies one pixel past the window, at 451 and 361.
TEST_F(PlotSettingsTest, SetPlotWindowDrawsTheFrameAroundTheWindow) {
    SetPlotWindow(canvas, 10, 90, 10, 90, true);
    EXPECT_EQ(canvas.Calls, std::vector<std::string>{"rect 50,40 451,361"});
}

TEST_F(PlotSettingsTest, PixelMappingOfHandComputedPoints) {
    struct Case {
        double x, y;
        int xp, yp;
        bool inside;
    };
    // X maps as 50 + 100x and Y as 360 - 40y, rounded half to even. A point outside the window is
    // still mapped and only reported as outside. The far values and 299.5, whose pixel reaches
    // 30000, become OffAxisPixel instead.
    const Case cases[] = {
        {0.0, 0.0, 50, 360, true},      // bottom left corner
        {4.0, 8.0, 450, 40, true},      // top right corner
        {1.234, 2.0, 173, 280, true},   // 123.4 -> 123
        {0.125, 7.0, 62, 80, true},     // 12.5 -> 12 (ties to even)
        {0.375, 0.0625, 88, 358, true}, // 37.5 -> 38; 317.5 -> 318
        {4.01, 8.0, 451, 40, false},    // one pixel right of the window
        {2.0, -1.0, 250, 400, false},   // below the window
        {2.0, 8.1, 250, 36, false},     // above
        {-1.0, 4.0, -50, 200, false},   // left of the surface, still mapped
        {1.0E6, 1.0E6, OffAxisPixel, OffAxisPixel, false},
        {-1.0E6, -1.0E6, OffAxisPixel, OffAxisPixel, false},
        {299.5, 4.0, OffAxisPixel, 200, false}, // 29950 + 50 reaches 30000
    };
    for (const Case& c : cases) {
        int xp = 0;
        int yp = 0;
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Both pixel outputs are written whether or not the point lies inside.
        EXPECT_EQ(PointToPixels(c.x, c.y, xp, yp), c.inside);
        EXPECT_EQ(xp, c.xp);
        EXPECT_EQ(yp, c.yp);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(XToPixel(nan), OffAxisPixel);
    EXPECT_EQ(YToPixel(inf), OffAxisPixel);
    EXPECT_EQ(XToPixel(-inf), OffAxisPixel);
}

TEST_F(PlotSettingsTest, AnAxisFarFromZeroStillMaps) {
    // 800 pixels a unit: -1000 is 800000 pixels from zero, so a limit taken on the value rather
    // than on the pixel would put every point of this axis off it.
    SetXScale(false, -1000.5, -1000.0, 0.1);
    SetYScale(false, 1.0E6, 1.0E6 + 8.0, 1.0);
    int xp = 0;
    int yp = 0;
    // 0.25 of a 0.5-wide range over 400 pixels is 200, giving 250. 2 of 8 over 320 pixels is 80
    // above 360, giving 280.
    EXPECT_TRUE(PointToPixels(-1000.25, 1.0E6 + 2.0, xp, yp));
    EXPECT_EQ(xp, 250);
    EXPECT_EQ(yp, 280);
}

// A logarithmic scale stores exponents widened to whole decades, so 0.05..200 becomes -2..3, and
// the given step is replaced by one decade. XToPixel and YToPixel then take exponents, not values.
TEST_F(PlotSettingsTest, LogarithmicScalesSpanWholeDecades) {
    SetXScale(true, 0.05, 200.0, 7.0);
    EXPECT_EQ(GetXScale(), (TAxisScale{true, -2.0, 3.0, 1.0}));
    SetYScale(true, 0.001, 1000.0, 0.0);
    EXPECT_EQ(GetYScale(), (TAxisScale{true, -3.0, 3.0, 1.0}));
    EXPECT_EQ(XToPixel(1.0), 50 + 240); // exponent 1 of -2..3 over 400 pixels
    EXPECT_EQ(YToPixel(0.0), 200);

    // Without a positive range only the step changes (to one decade).
    SetYScale(false, 0.0, 8.0, 2.0);
    // With a zero lower bound or a reversed range, the logarithmic flag and the one-decade step
    // are taken but the previous range stays.
    SetYScale(true, 0.0, 100.0, 5.0);
    EXPECT_EQ(GetYScale(), (TAxisScale{true, 0.0, 8.0, 1.0}));
    SetYScale(true, 10.0, 1.0, 5.0);
    EXPECT_EQ(GetYScale(), (TAxisScale{true, 0.0, 8.0, 1.0}));
}

// An empty or reversed range leaves the scale as it was. A valid range with a negative step keeps
// the old step, and 2.5 then falls mid-window at 250.
TEST_F(PlotSettingsTest, LinearScalesIgnoreAnEmptyOrReversedRangeAndABadStep) {
    SetXScale(false, 5.0, 5.0, 0.0);
    SetXScale(false, 5.0, 1.0, -1.0);
    EXPECT_EQ(GetXScale(), (TAxisScale{false, 0.0, 4.0, 1.0}));
    SetXScale(false, 2.0, 3.0, -1.0); // range taken, step kept
    EXPECT_EQ(GetXScale(), (TAxisScale{false, 2.0, 3.0, 1.0}));
    EXPECT_EQ(XToPixel(2.5), 250);
}

TEST_F(PlotSettingsTest, TitlesStartAsXAndY) {
    // Fresh thread, fresh graph.
    std::string graph, x, y;
    // A new thread sees the initial titles, which shows the titles are held per thread.
    std::thread([&] {
        graph = GetGraphTitle();
        x = GetXTitle();
        y = GetYTitle();
    }).join();
    EXPECT_EQ(graph, "");
    EXPECT_EQ(x, "X");
    EXPECT_EQ(y, "Y");
    SetGraphTitle("Test");
    SetXTitle("Dose");
    SetYTitle("Response");
    EXPECT_EQ(GetGraphTitle(), "Test");
    EXPECT_EQ(GetXTitle(), "Dose");
    EXPECT_EQ(GetYTitle(), "Response");
}

TEST_F(PlotSettingsTest, NewCurvesCycleThroughNineSymbolsAndColours) {
    ASSERT_TRUE(SetCurveCount(12));
    const TColor colors[] = {clRed,  clGreen, clBlue,  clFuchsia, clAqua,
                             clLime, clNavy,  clOlive, clPurple};
    for (int I = 1; I <= 12; ++I) {
        TCurveStyle c;
        ASSERT_TRUE(GetCurveStyle(I, c));
        SCOPED_TRACE(I);
        EXPECT_EQ(c.Symbol, (I - 1) % 9 + 1);
        EXPECT_EQ(c.SymbolSize, 1);
        EXPECT_EQ(c.PointColor, colors[(I - 1) % 9]);
        EXPECT_EQ(c.LineColor, c.PointColor);
        EXPECT_EQ(c.LineStyle, TPenStyle::psSolid);
        EXPECT_EQ(c.LineWidth, 1);
        EXPECT_EQ(c.Step, 1);
        EXPECT_EQ(c.Legend, "Y" + std::to_string(I));
    }
    TCurveStyle tenth;
    GetCurveStyle(10, tenth);
    EXPECT_EQ(tenth.Symbol, 1);
    EXPECT_EQ(tenth.PointColor, clRed);
}

// Counts outside 0..255 are refused and leave the curves alone. Shrinking drops curves entirely,
// so after growing again curve 2 has its default symbol 2, size 1 and green rather than the values
// set before.
TEST_F(PlotSettingsTest, CurveCountStaysWithin0To255AndRegrownCurvesAreNew) {
    EXPECT_FALSE(SetCurveCount(256));
    EXPECT_FALSE(SetCurveCount(-1));
    EXPECT_EQ(CurveCount(), 9);
    EXPECT_TRUE(SetCurveCount(255));
    EXPECT_EQ(GetCurveLegend(255), "Y255");
    SetCurvePoints(2, 4, 3, clBlack);
    EXPECT_TRUE(SetCurveCount(1));
    EXPECT_EQ(GetCurveLegend(2), "");
    EXPECT_TRUE(SetCurveCount(2));
    int symbol = 0, size = 0;
    TColor color = 0;
    GetCurvePoints(2, symbol, size, color);
    EXPECT_EQ(symbol, 2);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(color, clGreen);
    EXPECT_TRUE(SetCurveCount(0));
    EXPECT_EQ(CurveCount(), 0);
}

// Symbols run 0..9, sizes, line widths and steps must be at least 1, and colours must lie in
// 0..MaxPlotColor. Each valid argument is stored even when others in the same call are refused.
TEST_F(PlotSettingsTest, CurveSettersTakeEachValidValueOnItsOwn) {
    int symbol = 0, size = 0, width = 0, step = 0;
    TColor color = 0, lineColor = 0;
    TPenStyle style = TPenStyle::psSolid;

    SetCurvePoints(1, 10, 0, MaxPlotColor + 1); // all invalid
    GetCurvePoints(1, symbol, size, color);
    EXPECT_EQ(symbol, 1);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(color, clRed);
    SetCurvePoints(1, 0, 5, -1); // symbol and size taken, colour refused
    GetCurvePoints(1, symbol, size, color);
    EXPECT_EQ(symbol, 0);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(color, clRed);
    SetCurvePoints(1, 9, -2, MaxPlotColor);
    GetCurvePoints(1, symbol, size, color);
    EXPECT_EQ(symbol, 9);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(color, MaxPlotColor);

    SetCurveLine(1, TPenStyle::psClear, 0, 0x3000000); // the style is always taken
    GetCurveLine(1, style, width, lineColor);
    EXPECT_EQ(style, TPenStyle::psClear);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(lineColor, clRed);
    SetCurveLine(1, TPenStyle::psDashDot, 3, clBlack);
    GetCurveLine(1, style, width, lineColor);
    EXPECT_EQ(style, TPenStyle::psDashDot);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(lineColor, clBlack);

    SetCurveStep(1, 0);
    EXPECT_EQ(GetCurveStep(1), 1);
    SetCurveStep(1, 4);
    EXPECT_EQ(GetCurveStep(1), 4);

    // An invalid curve: setters do nothing, getters leave their outputs.
    for (int I : {0, 10, -1}) {
        SetCurvePoints(I, 3, 3, clBlue);
        SetCurveStep(I, 7);
        symbol = size = width = step = -5;
        color = lineColor = -5;
        style = TPenStyle::psDot;
        GetCurvePoints(I, symbol, size, color);
        GetCurveLine(I, style, width, lineColor);
        EXPECT_EQ(symbol, -5);
        EXPECT_EQ(size, -5);
        EXPECT_EQ(color, -5);
        EXPECT_EQ(style, TPenStyle::psDot);
        EXPECT_EQ(width, -5);
        EXPECT_EQ(lineColor, -5);
        // For an invalid curve, GetCurveStep returns 1, GetCurveLegend returns an empty string and
        // GetCurveStyle returns false.
        EXPECT_EQ(GetCurveStep(I), 1);
        EXPECT_EQ(GetCurveLegend(I), "");
        TCurveStyle c;
        EXPECT_FALSE(GetCurveStyle(I, c));
    }
}

} // namespace
} // namespace kyt
