/*
 * Checks the two growth-rate trackers of TRawData: a live one fed (time, OD) pairs through
 * SetGrowthRateAndTime, and a point store fed through AddXY whose smoothed slope is d1(). The
 * tests show the two keep separate state: storing points leaves GetGrowthRateLength at 0, and the
 * store's Clear leaves the live rate as it was. Both take their first slope as it is and then
 * blend each new slope with the previous one. The store refuses points past a cap and clamps a
 * restored point count.
 */
#include "link/raw_data.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

struct Point {
    float t, od;
};

struct SmootherCase {
    const char* name;
    std::vector<Point> points;
    std::vector<float> rates; // after each point
    int32_t count;            // live updates counted at the end
};

// Live smoother: first 0, then the plain slope, then s + (rate - s) * 0.75. A step that does not
// move forward keeps the rate and replaces the last point.
TEST(TRawDataLive, SmoothsTheSlopeAndSkipsStepsThatDoNotMoveForward) {
    // In "short series" the slopes are 0.1 and then 0.2 per unit of time, and the expected 0.125
    // is 0.1 moved a quarter of the way toward 0.2. In "zero step second" the second point
    // replaces the first, so the rate stays 0 and only two updates are counted; the first real
    // slope, (0.4 - 0.2) / 1 = 0.2, is then taken as it is. In "step back" the count of 3 shows
    // that (1, 0.3) replaced (2, 0.3), so the last point gives a slope of 0.1 from it.
    const SmootherCase cases[] = {
        {"short series", {{0, 0.10f}, {1, 0.20f}, {2, 0.40f}}, {0, 0.10f, 0.125f}, 3},
        {"zero step later",
         {{0, 0.10f}, {1, 0.20f}, {1, 0.30f}, {2, 0.50f}},
         {0, 0.10f, 0.10f, 0.125f},
         3},
        {"zero step second", {{1, 0.10f}, {1, 0.20f}, {2, 0.40f}}, {0, 0, 0.20f}, 2},
        {"step back",
         {{0, 0.10f}, {2, 0.30f}, {1, 0.30f}, {2, 0.40f}},
         {0, 0.10f, 0.10f, 0.10f},
         3},
    };
    for (const SmootherCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRawData rd;
        for (size_t i = 0; i < c.points.size(); ++i) {
            rd.SetGrowthRateAndTime(c.points[i].t, c.points[i].od);
            EXPECT_TRUE(std::isfinite(rd.GetGrowthRate()));
            EXPECT_NEAR(rd.GetGrowthRate(), c.rates[i], 1e-6f) << "point " << i;
            EXPECT_EQ(rd.GetGrowthRateTime(), c.points[i].t);
            EXPECT_EQ(rd.Value(), c.points[i].od);
        }
        EXPECT_EQ(rd.GetGrowthRateLength(), c.count);
    }
}

TEST(TRawDataLive, ClearGrowthRateStartsOver) {
    TRawData rd;
    rd.SetGrowthRateAndTime(0, 0.1f);
    rd.SetGrowthRateAndTime(1, 0.3f);
    rd.ClearGrowthRate();
    EXPECT_EQ(rd.GetGrowthRate(), 0);
    EXPECT_EQ(rd.GetGrowthRateTime(), 0);
    EXPECT_EQ(rd.Value(), 0);
    EXPECT_EQ(rd.GetGrowthRateLength(), 0);
    // After the clear, the slope 0.2 / 1 is taken as it is, just as it would be on a fresh object.
    rd.SetGrowthRateAndTime(5, 0.5f);
    rd.SetGrowthRateAndTime(6, 0.7f);
    EXPECT_NEAR(rd.GetGrowthRate(), 0.2f, 1e-6f);
}

// Point store: minutes in, OD per hour out, smoothed with Alpha.
TEST(TRawDataStore, SmoothsTheSlopeOfStoredPoints) {
    // Times are minutes, so 0.1 OD over 60 minutes is 0.1 per hour. Unlike the live tracker, the
    // store keeps a point that does not move forward (count 4 in "zero step") and keeps the slope
    // for it; the next slope is taken from that point: (0.5 - 0.3) per hour = 0.2, blended to
    // 0.125.
    const SmootherCase cases[] = {
        {"short series", {{0, 0.1f}, {60, 0.2f}, {120, 0.4f}}, {0, 0.1f, 0.125f}, 3},
        {"zero step", {{0, 0.1f}, {60, 0.2f}, {60, 0.3f}, {120, 0.5f}}, {0, 0.1f, 0.1f, 0.125f}, 4},
        {"zero step second", {{30, 0.1f}, {30, 0.2f}, {90, 0.4f}}, {0, 0, 0.2f}, 3},
    };
    for (const SmootherCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRawData rd;
        for (size_t i = 0; i < c.points.size(); ++i) {
            ASSERT_TRUE(rd.AddXY(c.points[i].t, c.points[i].od));
            EXPECT_TRUE(std::isfinite(rd.d1()));
            EXPECT_NEAR(rd.d1(), c.rates[i], 1e-6f) << "point " << i;
        }
        EXPECT_EQ(rd.ActualLen(), c.count);
        EXPECT_EQ(rd.GetGrowthRateLength(), 0); // the live state is apart
    }
}

TEST(TRawDataStore, AlphaWeighsThePreviousSlope) {
    // With alpha 0.5, the slopes 0.1 and 0.2 per hour give 0.5 * 0.1 + 0.5 * 0.2 = 0.15. The
    // default run's 0.125 matches a weight of 0.75 on the previous slope.
    TRawData rd(0.5f);
    rd.AddXY(0, 0.1f);
    rd.AddXY(60, 0.2f);
    rd.AddXY(120, 0.4f);
    EXPECT_NEAR(rd.d1(), 0.15f, 1e-6f);
}

TEST(TRawDataStore, RefusesThePointAfterTheCap) {
    TRawData rd;
    // Fills the store exactly to MaxPoints, which the checks below take to be 20000. The refused
    // point must leave the count, the last x and d1 as they were.
    for (int32_t i = 0; i < TRawData::MaxPoints; ++i)
        ASSERT_TRUE(rd.AddXY(static_cast<float>(i), 0.001f * static_cast<float>(i)));
    const float d1 = rd.d1();
    EXPECT_FALSE(rd.AddXY(1e6f, 100));
    EXPECT_EQ(rd.ActualLen(), 20000);
    EXPECT_EQ(rd.XBuf().back(), 19999.0f);
    EXPECT_EQ(rd.d1(), d1);

    // Clear frees the whole store, so a point is accepted again.
    rd.Clear();
    EXPECT_EQ(rd.ActualLen(), 0);
    EXPECT_TRUE(rd.AddXY(0, 1));
}

TEST(TRawDataStore, ClearKeepsTheLiveStateAndStartsANewSeries) {
    TRawData rd;
    rd.SetGrowthRateAndTime(0, 0.1f);
    rd.SetGrowthRateAndTime(1, 0.3f);
    rd.AddXY(0, 0.1f);
    rd.AddXY(60, 0.5f);
    rd.Clear();
    // The store's Clear leaves the live tracker's two updates and its rate of 0.2 untouched.
    EXPECT_EQ(rd.GetGrowthRateLength(), 2);
    EXPECT_NEAR(rd.GetGrowthRate(), 0.2f, 1e-6f);
    // The next series' first slope is taken plainly, not smoothed with the old one.
    rd.AddXY(0, 0.1f);
    rd.AddXY(60, 0.2f);
    EXPECT_NEAR(rd.d1(), 0.1f, 1e-6f);
}

TEST(TRawDataStore, SavedPointCountIsClamped) {
    TRawData rd;
    rd.SetActualLen(3);
    EXPECT_EQ(rd.ActualLen(), 3);
    // A negative count clamps to 0 and one above MaxPoints clamps to MaxPoints. A store clamped
    // full refuses the next point.
    rd.SetActualLen(-1);
    EXPECT_EQ(rd.ActualLen(), 0);
    rd.SetActualLen(50000);
    EXPECT_EQ(rd.ActualLen(), TRawData::MaxPoints);
    EXPECT_FALSE(rd.AddXY(1, 1));
}

} // namespace
} // namespace kyt
