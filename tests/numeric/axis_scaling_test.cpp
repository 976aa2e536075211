#include "numeric/axis_scaling.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Outputs start from a marker so that "nothing set" can be seen.
struct Scale {
    double Min = -99.0;
    double Max = -99.0;
    double Step = -99.0;
};

TEST(AxisScalingTest, RoundUpAndDownGiveTheNeighbouringIntegers) {
    EXPECT_EQ(RoundUp(-1.5), -1);
    EXPECT_EQ(RoundDown(-1.5), -2);
    EXPECT_EQ(RoundUp(2.0), 2);
    EXPECT_EQ(RoundDown(2.0), 2);
    EXPECT_EQ(RoundUp(0.1), 1);
    EXPECT_EQ(RoundDown(-0.1), -1);
    EXPECT_EQ(RoundUp(1.0E300), INT_MAX);
    EXPECT_EQ(RoundDown(-Inf), INT_MIN);
    EXPECT_EQ(RoundUp(NaN), 0);
}

TEST(AxisScalingTest, NiceIntervalRoundsOutwardToAStepOfOneTwoOrFive) {
    struct Case {
        double x1, x2, min, max, step;
    };
    const Case cases[] = {
        {0.0, 7.3, 0.0, 8.0, 2.0},
        {0.12, 0.47, 0.1, 0.5, 0.1},
        {-3.7, 12.2, -5.0, 15.0, 5.0},
        {1000.0, 1001.0, 1000.0, 1001.0, 0.5},
        {-1.0, -0.5, -1.0, -0.5, 0.1},
        {0.0, 100.0, 0.0, 100.0, 50.0},
        {-250.0, 30.0, -300.0, 100.0, 100.0},
        {0.0, 3.0E-6, 0.0, 3.0E-6, 1.0E-6},
    };
    for (const Case& c : cases) {
        Scale s;
        NiceInterval(c.x1, c.x2, 2, 6, s.Min, s.Max, s.Step);
        SCOPED_TRACE(testing::Message() << c.x1 << " .. " << c.x2);
        EXPECT_DOUBLE_EQ(s.Min, c.min);
        EXPECT_DOUBLE_EQ(s.Max, c.max);
        EXPECT_DOUBLE_EQ(s.Step, c.step);
        const double steps = (s.Max - s.Min) / s.Step;
        EXPECT_GE(steps, 2.0 - 1e-9);
        EXPECT_LE(steps, 7.0 + 1e-9); // the rounding out may add one step to the 2..6
    }
}

TEST(AxisScalingTest, NiceIntervalSetsNothingForRangesWithoutAScale) {
    const double bad[][2] = {
        {2.0, 2.0},                                               // empty
        {3.0, 1.0},                                               // reversed
        {NaN, 1.0},          {0.0, NaN}, {0.0, Inf}, {-Inf, 0.0}, // no numbers
        {-1.0E308, 1.0E308},                                      // width overflows
        {0.0, 1.0E-320},                                          // step underflows
    };
    for (const auto& r : bad) {
        Scale s;
        NiceInterval(r[0], r[1], 2, 6, s.Min, s.Max, s.Step);
        SCOPED_TRACE(testing::Message() << r[0] << " .. " << r[1]);
        EXPECT_EQ(s.Min, -99.0);
        EXPECT_EQ(s.Max, -99.0);
        EXPECT_EQ(s.Step, -99.0);
    }
}

TEST(AxisScalingTest, NiceIntervalStopsWhenTheDivisionsCannotBeMet) {
    // From a step of 1 the count of 0..1 goes 1, 2, 4, 2, 4, ...: never 3.
    Scale s;
    NiceInterval(0.0, 1.0, 3, 3, s.Min, s.Max, s.Step);
    EXPECT_TRUE(s.Step == 0.5 || s.Step == 0.25) << s.Step;
    EXPECT_LE(s.Min, 0.0);
    EXPECT_GE(s.Max, 1.0);
}

TEST(AxisScalingTest, AutoScaleRangeOverATableOfRanges) {
    struct Case {
        std::vector<double> z; // Z[1..]
        bool log;
        double min, max, step;
    };
    const Case cases[] = {
        {{0.0, 7.3, 3.0}, false, 0.0, 8.0, 2.0},
        {{0.47, 0.12, 0.3}, false, 0.1, 0.5, 0.1},
        {{0.5, 50.0}, true, 0.1, 100.0, 10.0},
        {{-1.0, 2.0}, true, 0.001, 1000.0, 10.0}, // a value <= 0: default decades
        {{0.0, 5.0}, true, 0.001, 1000.0, 10.0},
        {{0.05, 0.5}, true, 0.01, 1.0, 10.0},
        {{2.0, 2.0}, true, 1.0, 10.0, 10.0},     // one value still spans a decade
        {{0.01, 1.0}, true, 0.001, 1.0, 10.0},   // a decade is added below an exact one
        {{NaN, 1.0, 4.0}, false, 1.0, 4.0, 1.0}, // NaN is passed over
    };
    for (const Case& c : cases) {
        TVector Z(c.z.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.z.size(); ++i)
            Z[i + 1] = c.z[i];
        Scale s;
        AutoScaleRange(Z, 1, static_cast<int>(c.z.size()), c.log, s.Min, s.Max, s.Step);
        SCOPED_TRACE(testing::Message() << (c.log ? "log " : "linear ") << c.z.front());
        EXPECT_DOUBLE_EQ(s.Min, c.min);
        EXPECT_DOUBLE_EQ(s.Max, c.max);
        EXPECT_DOUBLE_EQ(s.Step, c.step);
    }
}

TEST(AxisScalingTest, AutoScaleRangeLeavesTheScaleAloneWithoutARange) {
    const TVector Z = {0.0, 5.0, 5.0, 5.0};
    for (bool log : {false, true}) {
        SCOPED_TRACE(log);
        Scale s;
        AutoScaleRange(Z, 3, 2, log, s.Min, s.Max, s.Step); // empty index range
        EXPECT_EQ(s.Min, -99.0);
        AutoScaleRange(Z, 10, 20, log, s.Min, s.Max, s.Step); // beyond the vector
        EXPECT_EQ(s.Min, -99.0);
        AutoScaleRange({NaN, NaN}, 0, 1, log, s.Min, s.Max, s.Step);
        EXPECT_EQ(s.Min, -99.0);
    }
    Scale s;
    AutoScaleRange(Z, 1, 3, false, s.Min, s.Max, s.Step); // equal values: no linear range
    EXPECT_EQ(s.Step, -99.0);
}

TEST(AxisScalingTest, AutoScaleRangeReadsOnlyTheValuesZHolds) {
    const TVector Z = {100.0, 1.0, 3.0};
    Scale s;
    AutoScaleRange(Z, 1, 50, false, s.Min, s.Max, s.Step);
    EXPECT_DOUBLE_EQ(s.Min, 1.0);
    EXPECT_DOUBLE_EQ(s.Max, 3.0);
    AutoScaleRange(Z, -5, 1, false, s.Min, s.Max, s.Step); // 100 and 1
    EXPECT_DOUBLE_EQ(s.Min, 0.0);
    EXPECT_DOUBLE_EQ(s.Max, 100.0);
}

} // namespace
} // namespace kyt
