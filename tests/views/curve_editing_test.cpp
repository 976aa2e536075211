/*
 * Tests the curve-editing steps on plain vectors, then TCurveEditing on plot stores and a 3D grid.
 * The fixture builds a reopened one-unit document whose growth series is recomputed from its OD
 * series, so tests can check that OD edits reach the growth curve and, through it, the grid. The
 * traced values show each growth rate as three quarters of the previous rate plus a quarter of the
 * new slope. They also show the grid cells as a first 0 followed by each rate times 100.
 */
#include "link/raw_data.h"
#include "views/curve_editing.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Sizes must match before the element loop; the index is streamed so that a failure names the
// element.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << i;
}

TEST(CurveEditing, Steps) {
    std::vector<double> y{1, 2, 4, 8};
    // Each interior point becomes the mean of itself and its neighbours, using the already-updated
    // left neighbour: (1+2+4)/3 = 2.333333, then (2.333333+4+8)/3 = 4.777778. The end points stay
    // as they are.
    SmoothPass(y);
    ExpectNear(y, {1, 2.333333, 4.777778, 8}, 1e-6);
    std::vector<double> two{1, 5};
    SmoothPass(two);
    // Two points have no interior, so nothing changes; this is checked with zero tolerance.
    ExpectNear(two, {1, 5}, 0);

    std::vector<double> d1{1, 2, 1};
    DeFluctuate(d1);
    // In both cases the ends stay, and interior values are pulled toward their neighbours.
    ExpectNear(d1, {1, 1, 1}, 1e-12);
    std::vector<double> d2{1, 5, 4, 1, 1.1};
    DeFluctuate(d2);
    ExpectNear(d2, {1, 1.375, 1.1875, 1, 1.1}, 1e-12);

    struct Case {
        std::vector<double> y;
        int32_t index;
        double want;
    } cases[] = {{{0.5, 0.9, 1.0}, 0, 0.9}, {{0.5, 0.9, 1.0}, 2, 0.9}, {{0.5, 2.0, 1.0}, 1, 0.75}};
    for (Case& c : cases) {
        ApproximatePoint(c.y, c.index);
        EXPECT_DOUBLE_EQ(c.y[size_t(c.index)], c.want);
    }
    std::vector<double> one{3};
    ApproximatePoint(one, 0);
    // A single point has no neighbour, so its value stays.
    EXPECT_EQ(one[0], 3);
}

// A reopened document of one unit "A": OD 0.1, 0.2, 0.4, 0.5 at 0..3 h, its growth curve, and
// the 3D grid built from it.
struct Reopened : ::testing::Test {
    TPlotFrames plots;
    T3DView view;
    TCurveEditing editing{plots, &view};
    int32_t od = 0;

    void SetUp() override {
        // od is the index of the unit's OD series; later tests use it to clear and refill the
        // series.
        od = plots.SavedPlotsODStore.AddSeries("A", 0);
        const double ods[] = {0.1, 0.2, 0.4, 0.5};
        for (int i = 0; i < 4; ++i) {
            plots.SavedPlotsODStore.Addxy(od, i, ods[i]);
            Tdevice d;
            d.Value = ods[i];
            // Each OD value also becomes one cell of unit A's grid.
            view.Draw3D(T3DUnit{"p", "A", "IDA"}, d);
        }
        const int32_t g = plots.SavedPlotsG1Store.AddSeries("A", 0);
        // The growth series starts at a flat 0.5 for hours 1..3, a value the recomputation must
        // replace.
        for (int i = 1; i < 4; ++i)
            plots.SavedPlotsG1Store.Addxy(g, i, 0.5);
    }
    std::vector<double> Growth() const {
        std::vector<double> y;
        for (const TPlotPoint& p : plots.SavedPlotsG1Store.Series(0).Points)
            y.push_back(p.Y);
        return y;
    }
    std::vector<double> GrowthCells() const {
        std::vector<double> y;
        for (long double v : view.GrowRateArrayOL())
            y.push_back(double(v));
        return y;
    }
    std::vector<double> ODs() const {
        std::vector<double> y;
        for (const TPlotPoint& p : plots.SavedPlotsODStore.Series(0).Points)
            y.push_back(p.Y);
        return y;
    }
};

TEST_F(Reopened, GrowthRebuiltAndHandedToThe3DView) {
    editing.RecalcSavedGrowthRate();
    // The slopes are 0.1, 0.2 and 0.1 per hour. The rate starts at the first slope and then moves
    // a quarter of the way to each next one: 0.75·0.1+0.25·0.2 = 0.125, then 0.75·0.125+0.25·0.1 =
    // 0.11875.
    ExpectNear(Growth(), {0.1, 0.125, 0.11875}, 1e-7);
    editing.SendSavedGrowthRateTo3D();
    ExpectNear(GrowthCells(), {0, 10, 12.5, 11.875}, 1e-5);
    EXPECT_EQ(view.RG3DView(), 0); // the view's choice is kept
}

TEST_F(Reopened, ShortGrowthSeriesIsLeftAlone) {
    // A growth series of only two points is too short to rebuild, so its values survive unchanged.
    plots.SavedPlotsG1Store.Clear(0);
    plots.SavedPlotsG1Store.Addxy(0, 1, 7);
    plots.SavedPlotsG1Store.Addxy(0, 2, 8);
    editing.RecalcSavedGrowthRate();
    ExpectNear(Growth(), {7, 8}, 0);
}

TEST_F(Reopened, SmoothingDefluctuationRestoreAndBackToZero) {
    TGraphFrameCore& frame = plots.fSavedPlotsOD;
    editing.RecalcSavedGrowthRate();
    const std::vector<double> unedited = Growth();

    editing.DeFluctuateClick(frame);
    EXPECT_EQ(frame.deFluctuateCount, 1);
    // With the defluctuation count at 1, smoothing level 2 applies one DeFluctuate and then two
    // smoothing passes to the unedited ODs, as the expected vector reproduces.
    editing.SmoothChanged(frame, 2);
    std::vector<double> want{0.1, 0.2, 0.4, 0.5};
    DeFluctuate(want);
    SmoothPass(want);
    SmoothPass(want);
    ExpectNear(ODs(), want, 1e-7);
    EXPECT_NE(Growth(), unedited);
    EXPECT_EQ(view.RG3DView(), 0);
    // Cell 1 equals the first growth rate times 100, so the grid was refilled from the edited
    // curve.
    EXPECT_NEAR(double(view.GrowRateArrayOL()[1]), Growth()[0] * 100, 1e-4);

    // Back at 0: the originals, and growth curves and grid that follow them.
    editing.SmoothChanged(frame, 0);
    ExpectNear(ODs(), {0.1, 0.2, 0.4, 0.5}, 1e-7);
    ExpectNear(Growth(), unedited, 0);
    ExpectNear(GrowthCells(), {0, 10, 12.5, 11.875}, 1e-5);

    // Even at the clamped maximum, the first OD keeps its value; it is compared with the float
    // 0.1.
    editing.SmoothChanged(frame, 500); // clamped to 100
    EXPECT_EQ(ODs().front(), 0.1f);
    editing.RestoreClick(frame);
    EXPECT_EQ(frame.deFluctuateCount, 0);
    ExpectNear(ODs(), {0.1, 0.2, 0.4, 0.5}, 1e-7);
    // Restore keeps the saved originals; only ClearSmoothPoints drops them.
    EXPECT_FALSE(frame.originalPointArray.empty());
    TCurveEditing::ClearSmoothPoints(frame);
    EXPECT_TRUE(frame.originalPointArray.empty());
}

TEST_F(Reopened, EditsOnTheOtherFrameLeaveTheGrowthCurve) {
    const int32_t s = plots.SavedODStore.AddSeries("A", 0);
    for (double y : {0.1, 0.9, 0.2})
        plots.SavedODStore.Addxy(s, 0, y);
    editing.RecalcSavedGrowthRate();
    const std::vector<double> before = Growth();
    // fSavedOD is not the growth source: its point 1 becomes (0.1+0.2)/2 = 0.15, while the growth
    // series stays as it was.
    editing.Approximate(plots.fSavedOD, s, 1);
    EXPECT_NEAR(plots.SavedODStore.Series(s).Points[1].Y, 0.15, 1e-12);
    EXPECT_EQ(Growth(), before);

    editing.Approximate(plots.fSavedPlotsOD, 0, 3);
    EXPECT_NEAR(ODs()[3], 0.4, 1e-12);
    // On the growth source, the last OD takes its neighbour's 0.4, which makes the last slope 0.
    // The last rate therefore becomes 0.75·0.125 + 0.25·0 = 0.09375.
    EXPECT_NEAR(Growth()[2], float(0 + 0.75 * (0.125 - 0)), 1e-7);
}

// Two points at the same hour, or a step back: no slope across it, the rate stands, as the
// reopened loader gives it; every rate stays finite.
TEST(CurveEditing, GrowthAcrossARepeatedOrBackwardHourKeepsTheRate) {
    struct Case {
        std::vector<double> hours, od;
    } cases[] = {
        {{0, 1, 1, 2}, {0.1, 0.2, 0.3, 0.7}},
        {{0, 0, 1, 2, 3}, {0.1, 0.2, 0.4, 0.5, 0.9}},
        {{0, 2, 1, 3, 3, 4}, {0.1, 0.3, 0.2, 0.6, 0.6, 0.8}},
        {{0, 1, 2, 3}, {0.1, 0.2, 0.4, 0.5}},
    };
    for (const Case& c : cases) {
        std::vector<TPlotPoint> od;
        // The loader with weight 0.75 is the reference: its d1 after each added point is the rate
        // expected for that step. Hours are given to it as minutes.
        TRawData loader(0.75f);
        loader.SetUnbounded();
        std::vector<double> want;
        for (size_t i = 0; i < c.hours.size(); ++i) {
            od.push_back({c.hours[i], c.od[i]});
            loader.AddXY(float(c.hours[i] * 60), float(c.od[i]));
            if (i > 0)
                want.push_back(loader.d1());
        }
        // Filled with 9.0, so any slot that GrowthFromOD does not write shows up as a mismatch.
        std::vector<double> growth(want.size(), 9.0);
        GrowthFromOD(od, growth);
        for (double g : growth)
            EXPECT_TRUE(std::isfinite(g)) << c.hours.size();
        ExpectNear(growth, want, 1e-6);
    }
}

TEST_F(Reopened, EditingACurveWithTwoPointsAtOneHourKeepsTheGrowthFinite) {
    plots.SavedPlotsODStore.Clear(od);
    for (const TPlotPoint& p : {TPlotPoint{0, 0.1}, {1, 0.2}, {1, 0.3}, {2, 0.7}})
        plots.SavedPlotsODStore.Addxy(od, p.X, p.Y);
    editing.SmoothChanged(plots.fSavedPlotsOD, 1);
    for (double g : Growth())
        EXPECT_TRUE(std::isfinite(g));
    for (double cell : GrowthCells())
        EXPECT_TRUE(std::isfinite(cell));
    editing.RestoreClick(plots.fSavedPlotsOD);
    // The first slope is 0.1. There is no slope across the repeated hour, so 0.1 stands. Then
    // (0.7−0.3)/1 = 0.4 gives 0.75·0.1+0.25·0.4 = 0.175.
    ExpectNear(Growth(), {0.1, 0.1, 0.175}, 1e-6);
}

TEST(CurveEditingNoView, HandOverWithoutA3DViewIsHarmless) {
    TPlotFrames plots;
    TCurveEditing editing{plots, nullptr};
    // With a null view there is no grid to hand the growth to, and SmoothChanged must still return
    // normally.
    EXPECT_NO_THROW(editing.SmoothChanged(plots.fSavedPlotsOD, 3));
}

} // namespace
} // namespace kyt
