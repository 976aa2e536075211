/*
 * Checks the plot frame logic in two layers. The first is a set of pure helpers: auto-scale, wheel
 * and log ranges, label steps and decimals, hover and screenshot texts, the menu state a press
 * enables, and the layout `InitializeLayout` gives each host. The second is `TGraphFrameCore`,
 * which reads and writes points through a `TSeriesStore` it does not own. Points rescale the axes
 * while auto zoom is allowed; the wheel turns auto zoom off and `AutoClick` turns it back on.
 * Frames that share a store keep their own axes and labels, and `TPlotFrames` with
 * `TViewsRegistrar` sends each live point to the live stores.
 */
#include "views/graph_frame_core.h"
#include "views/plot_frames.h"
#include "views/views_registrar.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Builds a span by handing both ends to `Take`, the way the frame feeds it values, so each case
// states only its smallest and largest reading.
TValueSpan Span(double lo, double hi) {
    TValueSpan s;
    s.Take(lo);
    s.Take(hi);
    return s;
}

TEST(PlotScaling, AutoScaleRangeFromTheValuesAndTheIncrement) {
    struct Case {
        double lo, hi, increment;
        TAxisRange expected;
    };
    // In every case the top is the ceiling of the highest value plus one increment, e.g. 7.1 gives
    // 8 + 0.5 = 8.5 and -1.2 gives -1 + 1 = 0. For the bottom, -3.5 with increment 1 gives -4 - 1
    // = -5 and 0.2 with 0.2 gives 0 - 0.2 = -0.2, while the two larger positive spans start at 0.
    for (const Case& c : {Case{0.2, 1.7, 0.2, {-0.2, 2.2}}, Case{5.3, 7.1, 0.5, {0, 8.5}},
                          Case{36.4, 37.2, 0.2, {0, 38.2}}, Case{-3.5, -1.2, 1, {-5, 0}}}) {
        const TAxisRange r = AutoScaleRange(Span(c.lo, c.hi), c.increment);
        EXPECT_NEAR(r.Min, c.expected.Min, 1e-12) << c.lo;
        EXPECT_NEAR(r.Max, c.expected.Max, 1e-12) << c.lo;
    }
}

TEST(PlotScaling, WheelAndLogRanges) {
    // The flag picks the direction: a 0..10 range moves out by 0.5 on each side when it is true
    // and in by 0.5 when it is false.
    EXPECT_EQ(WheelZoomRange({0, 10}, 2, true), (TAxisRange{-0.5, 10.5}));
    EXPECT_EQ(WheelZoomRange({0, 10}, 2, false), (TAxisRange{0.5, 9.5}));
    // The bottom is held at 0.01 so the axis stays positive; the top follows the same
    // ceiling-plus-increment rule, 1.7 giving 2 + 0.5 and 0.05 giving 1 + 0.5.
    EXPECT_EQ(LogScaleRange(1.7, 0.5), (TAxisRange{0.01, 2.5}));
    EXPECT_EQ(LogScaleRange(0.05, 0.5), (TAxisRange{0.01, 1.5}));
}

TEST(PlotScaling, LabelIncrementIsAOneTwoFiveStepThatFits) {
    struct Case {
        double range;
        int pixels, extent;
        double expected;
    };
    // 340 px with 14 px labels and 20 px between them hold 10 labels.
    for (const Case& c : {Case{2.4, 340, 14, 0.5}, Case{2.0, 340, 14, 0.2}, Case{100, 340, 14, 10},
                          Case{0.03, 340, 14, 0.005}, Case{20, 500, 30, 2}, Case{21, 500, 30, 5},
                          Case{5, 10, 14, 5}, Case{0, 340, 14, 1}}) {
        // The raw step is the range over the number of labels that fit, taken up to the next 1, 2
        // or 5 times a power of ten: 2.4/10 = 0.24 gives 0.5, 0.03/10 gives 0.005, and 21/10 = 2.1
        // gives 5. When no label fits in 10 px the whole range 5 comes back, and a zero range
        // gives 1.
        EXPECT_DOUBLE_EQ(LabelIncrement(c.range, c.pixels, c.extent), c.expected) << c.range;
    }
}

TEST(PlotTexts, TimeLabelsKeepOneDecimalUnlessTheIncrementNeedsMore) {
    // Steps of 0.1 and above keep one decimal; 0.05 and 0.01 need two and 0.002 needs three.
    for (const auto& [increment, decimals] :
         {std::pair{2.0, 1}, std::pair{0.5, 1}, std::pair{0.1, 1}, std::pair{0.05, 2},
          std::pair{0.01, 2}, std::pair{0.002, 3}})
        EXPECT_EQ(LabelDecimals(increment), decimals) << increment;
}

TEST(PlotTexts, HoverTextAndMarks) {
    // Time is shown to one decimal with a trailing zero dropped, so 2.04 shows as 2 and 0.96 as 1.
    // The mark text drops the zero of 37.0 and cuts 0.12345 to 0.123, and a text that is no number
    // passes through as it is.
    EXPECT_EQ(HoverText(ValueMarkText(0.53), 1.5), "Value: 0.53\n\rTime: 1.5 hours");
    EXPECT_EQ(HoverText(ValueMarkText(37.0), 2.04), "Value: 37\n\rTime: 2 hours");
    EXPECT_EQ(ValueMarkText(0.12345), "0.123");
    EXPECT_EQ(HoverText("first", 0.96), "Value: first\n\rTime: 1 hours");
}

TEST(PlotTexts, ScreenshotPathUsesEnglishMonthsAndTheTwentyFourHourClock) {
    // 10 December 2026: days since 1970-01-01 are 20797.
    const TTimeStamp at{(14 * 3600 + 5 * 60 + 33) * 1000 + 250, 20797 + UnixEpochDayNumber};
    // The milliseconds of 14:05:33.250 are dropped. The second case shows that both the day and
    // the hour are padded to two digits.
    EXPECT_EQ(ScreenshotPath("/data/KYT", at),
              std::filesystem::path("/data/KYT/ScreenShots/10-Dec-2026/Screen 14_05_33.png"));
    const TTimeStamp morning{(3 * 3600 + 4) * 1000, 20089 + UnixEpochDayNumber}; // 2025-01-01
    EXPECT_EQ(ScreenshotPath("/d", morning),
              std::filesystem::path("/d/ScreenShots/01-Jan-2025/Screen 03_00_04.png"));
}

TEST(PlotMenu, ItemsEnabledByWhatWasPressedTheChartAndItsHost) {
    using H = THitKind;
    struct Case {
        bool right, hasSeries;
        H hit;
        const char* title;
        const char* host;
        TMenuState expected; // add, edit, delete, approximate
    };
    // Right press on empty space offers only "add", and only when a series exists; a left press
    // there offers nothing. A unit point offers delete on the live OD chart from either button,
    // nothing on "Growth rate", and only approximate on the saved plots host. A label offers edit
    // and delete whatever the chart is.
    const Case cases[] = {
        {true, true, H::None, "OD over time", "PlotsOD", {true, false, false, false}},
        {true, false, H::None, "OD over time", "PlotsOD", {false, false, false, false}},
        {false, true, H::None, "OD over time", "PlotsOD", {false, false, false, false}},
        {true, true, H::UnitPoint, "OD over time", "PlotsOD", {false, false, true, false}},
        {false, true, H::UnitPoint, "OD over time", "sMainGraphPan", {false, false, true, false}},
        {true, true, H::UnitPoint, "Growth rate", "PlotsG1", {false, false, false, false}},
        {true, true, H::UnitPoint, "OD over time", "SavedPlotsOD", {false, false, false, true}},
        {true, true, H::Label, "OD over time", "SavedOD", {false, true, true, false}},
        {true, true, H::Label, "Temperature", "PlotsG2", {false, true, true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuOnPress(c.right, c.hasSeries, c.hit, c.title, c.host), c.expected)
            << c.title << " " << c.host << " " << int(c.hit);
}

TEST(PlotLayout, InitializePlacesTheRowAndShowsControlsByHost) {
    // OD hosts show the log box; the live host shifts it by 20 px and shows the plots button, and
    // the saved host shows smooth at 374 instead. The growth-rate host shows neither box, and
    // saved temperature hides the plots button.
    const TFrameLayout live = InitializeLayout(400, 25, "PlotsOD");
    EXPECT_EQ(live.ButtonTop, 370);
    EXPECT_EQ(live.PlotsTop, 372);
    EXPECT_EQ(live.ChartHeight, 360);
    EXPECT_TRUE(live.LogShown);
    EXPECT_EQ(live.LogShift, 20);
    EXPECT_FALSE(live.SmoothShown);
    EXPECT_TRUE(live.PlotsShown);

    const TFrameLayout saved = InitializeLayout(400, 25, "SavedOD");
    EXPECT_TRUE(saved.LogShown);
    EXPECT_EQ(saved.LogShift, 0);
    EXPECT_TRUE(saved.SmoothShown);
    EXPECT_FALSE(saved.PlotsShown);
    EXPECT_EQ(saved.SmoothTop, 374);

    const TFrameLayout rate = InitializeLayout(400, 25, "PlotsG1");
    EXPECT_FALSE(rate.LogShown);
    EXPECT_FALSE(rate.SmoothShown);
    EXPECT_FALSE(InitializeLayout(400, 25, "SavedTemp").PlotsShown);
}

// Records each delete request without its last argument, so the cases can check which point,
// series and title the frame passed on.
struct Deleter : IPointDeleter {
    std::vector<std::tuple<int32_t, int32_t, std::string>> calls;
    void DeletePoint(int32_t valIndex, int32_t serIndex, const std::string& title,
                     uint64_t) override {
        calls.emplace_back(valIndex, serIndex, title);
    }
};

// A new frame starts at 0..100 by 0..21. After points arrive, the left axis holds a computed range
// and is no longer Automatic, while the bottom stays Automatic.
TEST(GraphFrame, AutoScaleAfterEachPointUntilTheWheelTurns) {
    TSeriesStore store;
    TGraphFrameCore frame(store);
    frame.Initialize();
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{0, 100}));
    EXPECT_EQ(frame.BottomAxis().Range, (TAxisRange{0, 21}));
    frame.CreateSeries("KYT 0001", 0xFF0000);
    frame.Addxy(0, 0.1, 0.2);
    frame.Addxy(0, 0.2, 1.7);
    // The increment of the data's range on a 300 px axis is 0.2.
    const TAxisState left = frame.LeftAxis();
    EXPECT_FALSE(left.Automatic);
    EXPECT_NEAR(left.Range.Min, -0.2, 1e-12);
    EXPECT_NEAR(left.Range.Max, 2.2, 1e-12);
    EXPECT_TRUE(frame.BottomAxis().Automatic);

    // Turning the wheel switches auto zoom off and fixes the bottom axis, so the point at 5.0 that
    // follows leaves the zoomed range alone.
    frame.WheelZoom(-120);
    EXPECT_FALSE(frame.AllowToAutoZoom());
    EXPECT_FALSE(frame.BottomAxis().Automatic);
    const TAxisRange zoomed = frame.LeftAxis().Range;
    frame.Addxy(0, 0.3, 5.0);
    EXPECT_EQ(frame.LeftAxis().Range, zoomed);

    // `AutoClick` allows auto zoom again and refits to every point, so 5.0 lifts the top to at
    // least its ceiling plus an increment.
    frame.AutoClick();
    EXPECT_TRUE(frame.AllowToAutoZoom());
    EXPECT_GE(frame.LeftAxis().Range.Max, 6.0);
}

// Three ways of filling the same two series must end with identical axes, flags and increments,
// with auto zoom on and with it off. The first adds points one by one, the second fills under a
// hold on the store, and the third appends under an append hold after the series exist.
TEST(GraphFrame, AFillHeldUntilWholeScalesAsOneMadePointByPoint) {
    for (const bool autoZoom : {true, false}) {
        TSeriesStore byPoint, held;
        TGraphFrameCore a(byPoint), b(held);
        for (TGraphFrameCore* frame : {&a, &b}) {
            frame->Initialize();
            frame->SetAllowToAutoZoom(autoZoom);
        }
        const auto fill = [](TSeriesStore& store) {
            for (int sn = 0; sn < 2; ++sn) {
                store.AddSeries("u" + std::to_string(sn), 0);
                for (int i = 0; i < 50; ++i)
                    store.Addxy(sn, 0.1 * i, 0.03 * i * (sn + 1));
            }
        };
        fill(byPoint);
        {
            // The hold lives only in this block, so the whole fill is held until the closing
            // brace.
            const TSeriesStoreHold hold{&held};
            fill(held);
        }
        // Appends held as a drain of readings holds them, the series made before.
        TSeriesStore appends;
        TGraphFrameCore c(appends);
        c.Initialize();
        c.SetAllowToAutoZoom(autoZoom);
        appends.AddSeries("u0", 0);
        appends.AddSeries("u1", 0);
        {
            TSeriesStore* const stores[] = {&appends};
            const TSeriesAppendHold hold(stores);
            for (int i = 0; i < 50; ++i)
                for (int sn = 0; sn < 2; ++sn)
                    appends.Addxy(sn, 0.1 * i, 0.03 * i * (sn + 1));
        }
        // Member-function pointers run the same three comparisons over the left and bottom axes of
        // both frames.
        for (TGraphFrameCore* got : {&b, &c})
            for (auto axis : {&TGraphFrameCore::LeftAxis, &TGraphFrameCore::BottomAxis}) {
                const TAxisState& want = (a.*axis)();
                const TAxisState& is = (got->*axis)();
                EXPECT_EQ(is.Range, want.Range) << autoZoom;
                EXPECT_EQ(is.Automatic, want.Automatic) << autoZoom;
                EXPECT_EQ(is.Increment, want.Increment) << autoZoom;
            }
        EXPECT_EQ(b.AllowToAutoZoom(), a.AllowToAutoZoom());
        EXPECT_EQ(c.AllowToAutoZoom(), a.AllowToAutoZoom());
    }
}

TEST(GraphFrame, AChartThatScalesItselfRefitsWhenItsSizeChanges) {
    TSeriesStore store;
    TGraphFrameCore frame(store);
    frame.Initialize();
    // On a 30 px value axis the coarser step widens the same data to -2..4. Giving the axis 300 px
    // refits it to -0.2..2.2, because the chart still scales itself.
    frame.SetAxisPixels(30, 14, 100, 30); // laid out small on a hidden page
    frame.CreateSeries("a", 0);
    frame.Addxy(0, 0.1, 0.2);
    frame.Addxy(0, 0.2, 1.7);
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{-2, 4}));
    frame.SetAxisPixels(300, 14, 500, 30);
    EXPECT_NEAR(frame.LeftAxis().Range.Min, -0.2, 1e-12);
    EXPECT_NEAR(frame.LeftAxis().Range.Max, 2.2, 1e-12);
    // A chart the operator zoomed keeps its ranges.
    frame.WheelZoom(120);
    const TAxisRange zoomed = frame.LeftAxis().Range;
    frame.SetAxisPixels(30, 14, 100, 30);
    EXPECT_EQ(frame.LeftAxis().Range, zoomed);
}

// A "Growth rate" frame keeps its value axis Automatic on exactly the data's 0.4..0.9. `AutoClick`
// does not switch auto zoom back on there once it has been turned off.
TEST(GraphFrame, GrowthRateStaysAutomaticAndAutoDoesNotReenableZooming) {
    TSeriesStore store;
    TGraphFrameCore frame(store, "Growth rate");
    frame.Initialize();
    frame.CreateSeries("a", 0);
    frame.Addxy(0, 1, 0.4);
    frame.Addxy(0, 2, 0.9);
    frame.SetAllowToAutoZoom(false);
    frame.AutoClick();
    EXPECT_TRUE(frame.LeftAxis().Automatic);
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{0.4, 0.9}));
    EXPECT_FALSE(frame.AllowToAutoZoom());
}

TEST(GraphFrame, FramesSharingAStoreKeepTheirOwnAxesAndFlags) {
    TSeriesStore store;
    TGraphFrameCore main(store), plots(store);
    main.Initialize();
    plots.Initialize();
    plots.CreateSeries("a", 0);
    main.WheelZoom(1);
    const TAxisRange mainRange = main.LeftAxis().Range;
    // The point goes into the shared store, so `main` sees it, but only the frame it was added
    // through rescales.
    plots.Addxy(0, 0.5, 3.2);
    EXPECT_EQ(main.Store().Series(0).Points.size(), 1u);
    EXPECT_EQ(main.LeftAxis().Range, mainRange);
    // One point shows as 2.2 .. 4.2, whose increment 0.5 Auto adds.
    EXPECT_EQ(plots.LeftAxis().Range, (TAxisRange{0, 4.5}));
    // Labels belong to one frame.
    plots.AddLabel({0.5, 40}, "feed");
    // `seriesLabel` reads 0 on the frame that took the label and -1 on the other frame of the same
    // store.
    EXPECT_EQ(plots.seriesLabel(), 0);
    EXPECT_EQ(main.seriesLabel(), -1);
}

TEST(GraphFrame, LabelsAreALayerOfTheirOwnAndCountForAutoScale) {
    TPlotFrames frames;
    TViewsRegistrar views(frames);
    TGraphFrameCore& od = frames.fPlotsOD;
    od.Initialize();
    EXPECT_EQ(frames.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0xFF0000), 0);
    od.AddLabel({0.2, 4.6}, "inoculated");
    // The label took no series: the next unit gets index 1 on every live frame.
    EXPECT_EQ(frames.CreateLiveSeries("KYT-1-00000002", "KYT 0002", 0x00FF00), 1);
    // MainOD and OD reach the same store, so these two calls leave a single point, as the loop and
    // the main-graph check below expect.
    views.Addxy(TLivePlot::MainOD, 1, 0.5, 0.8);
    views.Addxy(TLivePlot::OD, 1, 0.5, 0.8);
    views.Addxy(TLivePlot::GrowthRate, 1, 0.5, 0.1);
    views.Addxy(TLivePlot::Temperature, 1, 0.5, 37);
    for (TSeriesStore* store : frames.LiveStores) {
        EXPECT_TRUE(store->Series(0).Points.empty());
        EXPECT_EQ(store->Series(1).Points.size(), 1u) << "stored once";
    }
    EXPECT_EQ(frames.fMainGraph.Store().Series(1).Points.size(), 1u);
    // The label at 4.6 counts: top = Ceil(4.6) + increment.
    EXPECT_GE(od.LeftAxis().Range.Max, 5);
    // A port before "unit found" has curve -1: its points go nowhere.
    views.Addxy(TLivePlot::OD, -1, 0.6, 0.9);
    EXPECT_EQ(frames.LiveOD.Series(1).Points.size(), 1u);
}

TEST(GraphFrame, DeleteRemovesALabelAloneAndHandsALiveUnitPointToTheMainWindow) {
    TPlotFrames frames;
    TGraphFrameCore& od = frames.fPlotsOD;
    od.Initialize();
    frames.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0xFF0000);
    for (double x : {0.1, 0.2, 0.3})
        od.Addxy(0, x, x * 2);
    od.AddLabel({0.2, 0.4}, "here");
    Deleter deleter;

    TLabelPoint label;
    label.Kind = THitKind::Label;
    label.serIndex = 0;
    // A press on a label arms edit, and the delete that follows removes just that label. The
    // unit's points stay and the deleter is not called.
    EXPECT_TRUE(od.Press(true, label).edit);
    od.DeleteAtPress(&deleter);
    EXPECT_TRUE(od.Labels().empty());
    EXPECT_EQ(od.Store().Series(0).Points.size(), 3u);
    EXPECT_TRUE(deleter.calls.empty());

    TLabelPoint point;
    point.Kind = THitKind::UnitPoint;
    point.serIndex = 0;
    point.valIndex = 1;
    // A left press on a unit point arms delete. Deleting removes point 1 of series 0 and passes
    // the series title, not its identifier, to the deleter.
    EXPECT_TRUE(od.Press(false, point).del);
    od.DeleteAtPress(&deleter);
    ASSERT_EQ(deleter.calls.size(), 1u);
    EXPECT_EQ(deleter.calls[0], std::make_tuple(1, 0, std::string("KYT 0001")));
    EXPECT_EQ(od.Store().Series(0).Points.size(), 2u);
    // Both frames of the store show the deletion; a second delete without a press does nothing.
    EXPECT_EQ(frames.fMainGraph.Store().Series(0).Points.size(), 2u);
    // The delete clears what the press armed, so a second call finds nothing to delete.
    od.DeleteAtPress(&deleter);
    EXPECT_EQ(deleter.calls.size(), 1u);

    // A right press beside the points only offers "add label".
    TLabelPoint beside;
    beside.X = 0.5;
    beside.Y = 0.5;
    EXPECT_EQ(od.Press(true, beside), (TMenuState{true, false, false, false}));
    // The frame's own press record agrees with the menu that nothing can be deleted there.
    EXPECT_FALSE(od.xyLabelPoint.canDelete);
}

TEST(GraphFrame, UnitLeavingMovesItsSeriesToTheEndOfEveryLiveChart) {
    TPlotFrames frames;
    for (const char* id : {"A", "B", "C"})
        frames.CreateLiveSeries(id, id, 0);
    frames.fPlotsOD.Addxy(0, 1, 1);
    // Moving series 0 to the end shifts every live store the same way, and its points travel with
    // it.
    frames.MoveLiveSeriesToEnd(0);
    for (TSeriesStore* store : frames.LiveStores) {
        EXPECT_EQ(store->Series(2).Identifier, "A");
        EXPECT_EQ(store->Series(0).Identifier, "B");
    }
    EXPECT_EQ(frames.LiveOD.Series(2).Points.size(), 1u);
    // Creating a series whose identifier already exists returns its index rather than adding a
    // fourth series.
    EXPECT_EQ(frames.CreateLiveSeries("B", "KYT B", 7), 0);
}

TEST(GraphFrame, LogScaleFixesTheValueAxisAndTheWheelKeepsItAboveZero) {
    TSeriesStore store;
    TGraphFrameCore frame(store);
    frame.Initialize();
    frame.CreateSeries("a", 0);
    frame.Addxy(0, 1, 1.7);
    const double increment = frame.LeftAxis().Increment;
    // Switching to log fixes the value range from the last value and the increment taken before
    // the switch.
    frame.SetLogarithmic(true, 10);
    EXPECT_TRUE(frame.LeftAxis().Logarithmic);
    EXPECT_EQ(frame.LeftAxis().Range, LogScaleRange(1.7, increment));
    // The next point scales it without leaving what a logarithmic axis can show.
    frame.Addxy(0, 2, 1.9);
    EXPECT_EQ(frame.LeftAxis().Range.Min, 0.01);
    // The wheel zooms out, yet the bottom stays above zero because a logarithmic axis cannot show
    // zero.
    frame.WheelZoom(-120);
    EXPECT_GT(frame.LeftAxis().Range.Min, 0);
    frame.SetLogarithmic(false, 10);
    EXPECT_FALSE(frame.LeftAxis().Logarithmic);
}

} // namespace
} // namespace kyt
