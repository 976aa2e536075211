/*
 * Checks the region dialog's logic against a frame. `Show` reads the frame's title, its four range
 * bounds as two-decimal text and the axis titles. `EditChanged` parses each edit and keeps the
 * last valid value. `Ok` applies the values as fixed ranges and stops auto zoom, while `View`
 * previews them and `Cancel` puts back the ranges and Automatic flags from before.
 */
#include "views/graph_scale_logic.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(RegionBounds, ParseTheWholeTextWithAPoint) {
    EXPECT_EQ(ParseBound("2.20"), 2.2f);
    EXPECT_EQ(ParseBound("-0.2"), -0.2f);
    // Only a whole text with a decimal point and a finite float value parses. A comma, text before
    // or after the number, an empty string, inf, nan and 1e99 all give no value.
    for (const char* bad : {"", "1,5", "1.5x", " 1", "abc", "inf", "nan", "1e99"})
        EXPECT_FALSE(ParseBound(bad)) << bad;
    EXPECT_EQ(BoundText(-0.2f), "-0.20");
    EXPECT_EQ(BoundText(21), "21.00");
}

class RegionDialog : public ::testing::Test {
protected:
    // Sets the ranges, then restores a bottom axis that is Automatic and a left axis that is
    // fixed. This lets `Cancel` be checked on both flags.
    RegionDialog() {
        frame.Initialize();
        frame.SetRanges({0, 21}, {-0.2f, 2.2f});
        // As if Auto had left the axes automatic: the range shown is what was last computed.
        frame.RestoreAxes(Axis({0, 21}, true), Axis({-0.2f, 2.2f}, false));
        frame.SetAllowToAutoZoom(true);
        dialog.SetGraphFrame(&frame);
    }
    static TAxisState Axis(TAxisRange r, bool automatic) {
        TAxisState a;
        a.Range = r;
        a.Automatic = automatic;
        return a;
    }
    TSeriesStore store;
    TGraphFrameCore frame{store};
    TGraphScaleLogic dialog;
};

TEST_F(RegionDialog, ShowsTheChartsRangesAndAxisTitles) {
    const auto shown = dialog.Show();
    EXPECT_EQ(shown.Title, "OD over time");
    EXPECT_TRUE(shown.ViewEnabled);
    EXPECT_EQ(shown.Edits, (std::array<std::string, 4>{"0.00", "21.00", "-0.20", "2.20"}));
    EXPECT_EQ(shown.Labels[0], "Min  Hours:");
    EXPECT_EQ(shown.Labels[1], "Max Hours:");
    EXPECT_EQ(shown.Labels[2], "Min  OD, \u03bb=850:");
}

TEST_F(RegionDialog, WithoutAFrameTheChartIsNotDefined) {
    dialog.SetGraphFrame(nullptr);
    const auto shown = dialog.Show();
    EXPECT_EQ(shown.Title, "Chart is not defined");
    EXPECT_FALSE(shown.ViewEnabled);
    dialog.View();
    dialog.Cancel();
}

TEST_F(RegionDialog, OkAppliesTheLastValidValueOfEachEdit) {
    dialog.Show();
    // Each call reports whether the text parsed. A rejected text, like "1,5" after "10", leaves
    // the last valid value in place, and an empty edit 2 keeps -0.20.
    EXPECT_TRUE(dialog.EditChanged(1, "10"));
    EXPECT_FALSE(dialog.EditChanged(1, "1,5"));
    EXPECT_TRUE(dialog.EditChanged(3, "1.5"));
    EXPECT_FALSE(dialog.EditChanged(2, ""));
    dialog.Ok();
    EXPECT_EQ(frame.BottomAxis().Range, (TAxisRange{0, 10}));
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{-0.2f, 1.5f}));
    EXPECT_FALSE(frame.BottomAxis().Automatic);
    EXPECT_FALSE(frame.LeftAxis().Automatic);
    EXPECT_FALSE(frame.AllowToAutoZoom());
    // New points no longer rescale it.
    frame.CreateSeries("a", 0);
    frame.Addxy(0, 30, 9);
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{-0.2f, 1.5f}));
}

TEST_F(RegionDialog, CancelAfterViewRestoresRangesAndAutomaticFlags) {
    dialog.Show();
    dialog.EditChanged(0, "2");
    // `View` applies edit 0 right away and fixes the bottom axis; `Cancel` must undo both changes.
    dialog.View();
    EXPECT_EQ(frame.BottomAxis().Range.Min, 2);
    EXPECT_FALSE(frame.BottomAxis().Automatic);
    dialog.Cancel();
    EXPECT_TRUE(frame.BottomAxis().Automatic);
    EXPECT_FALSE(frame.LeftAxis().Automatic);
    EXPECT_EQ(frame.BottomAxis().Range, (TAxisRange{0, 21}));
    EXPECT_EQ(frame.LeftAxis().Range, (TAxisRange{-0.2f, 2.2f}));
}

} // namespace
} // namespace kyt
