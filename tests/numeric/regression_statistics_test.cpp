// The regression statistics against figures worked out by hand, and the figures that have no
// finite value.

#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/regression_statistics.h"
#include "tests/numeric/numeric_fixture.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

class RegressionTestTest : public NumericTest {};

// The line y = 0.5 + 1.4 x through (1, 2), (2, 3), (3, 5), (4, 6): Ym = 4, SST = 10,
// SSR = 1.4^2 * 5 = 9.8, SSE = 0.2; the normal matrix (X^T X)^-1 has 1.5, -0.5, 0.2.
TEST_F(RegressionTestTest, LineFiguresMatchTheHandComputedCase) {
    const TVector Y{0, 2, 3, 5, 6};
    const TVector Ycalc{0, 1.9, 3.3, 4.7, 6.1};
    // Parameters at 1..2 so that row and column 0 show they are left alone; the lower triangle
    // holds rubbish that must be replaced.
    TMatrix V{{9, 9, 9}, {9, 1.5, -0.5}, {9, 99, 0.2}};
    TFitStatistics stats;
    SetLastMathError(MathSingular);

    RegressionTest(Y, Ycalc, 1, 4, V, 1, 2, stats);

    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(stats.DFModel, 1);
    EXPECT_EQ(stats.DFResidual, 2);
    EXPECT_NEAR(stats.ResidualVariance, 0.1, 1e-15);
    EXPECT_NEAR(stats.R2, 0.98, 1e-15);
    EXPECT_NEAR(stats.R2a, 0.97, 1e-15);
    EXPECT_NEAR(stats.F, 98.0, 1e-12);
    EXPECT_NEAR(V[1][1], 0.15, 1e-15);
    EXPECT_NEAR(V[1][2], -0.05, 1e-15);
    EXPECT_EQ(V[2][1], V[1][2]);
    EXPECT_NEAR(V[2][2], 0.02, 1e-15);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_EQ(V[0][k], 9);
        EXPECT_EQ(V[k][0], 9);
    }
}

TEST_F(RegressionTestTest, NoMorePointsThanParametersLeavesStatsAndMatrixAlone) {
    const TVector Y{0, 3, 5};
    const TVector Ycalc{0, 3, 5};
    TMatrix V{{2, 3}, {4, 5}};
    TFitStatistics stats{1, 2, 3, 4, 5, 6};

    RegressionTest(Y, Ycalc, 1, 2, V, 0, 1, stats);

    EXPECT_EQ(LastMathError(), MathTooFewPoints);
    EXPECT_EQ(stats.ResidualVariance, 1);
    EXPECT_EQ(stats.R2, 2);
    EXPECT_EQ(stats.R2a, 3);
    EXPECT_EQ(stats.F, 4);
    EXPECT_EQ(stats.DFModel, 5);
    EXPECT_EQ(stats.DFResidual, 6);
    EXPECT_EQ(V, (TMatrix{{2, 3}, {4, 5}}));
}

TEST_F(RegressionTestTest, MatrixTooSmallForTheParametersIsGrown) {
    const TVector Y{0, 1, 2, 4};
    const TVector Ycalc{0, 1, 2.5, 3.5};
    TMatrix V;
    TFitStatistics stats;

    RegressionTest(Y, Ycalc, 1, 3, V, 0, 1, stats);

    EXPECT_EQ(LastMathError(), MathOk);
    ASSERT_EQ(V.size(), 2u);
    EXPECT_EQ(V[1].size(), 2u);
}

// A nonlinear fit may overshoot: SSR then exceeds SST.
TEST_F(RegressionTestTest, OvershootingFitGivesR2AboveOne) {
    const TVector Y{0, 1, 2, 3, 4};
    const TVector Ycalc{0, 0, 2, 3, 6};
    TMatrix V;
    TFitStatistics stats;

    RegressionTest(Y, Ycalc, 1, 4, V, 0, 1, stats);

    EXPECT_GT(stats.R2, 1.0);
}

// Figures whose division has no finite value. Without model degrees of freedom (one parameter)
// F is MaxReal when the model explains something and NaN when it explains nothing; a constant Y
// has no total sum of squares, so R2 and R2a are NaN.
struct UndefinedCase {
    const char* name;
    TVector Y;
    TVector Ycalc;
    int lastPar; // FirstPar is 1
    double F;    // NaN stands for NaN
    bool r2IsNaN;
};

class RegressionTestUndefined : public NumericTest,
                                public ::testing::WithParamInterface<UndefinedCase> {};

TEST_P(RegressionTestUndefined, FiguresAreMaxRealOrNaNNeverACrash) {
    const UndefinedCase& c = GetParam();
    TMatrix V{{0, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    TFitStatistics stats;

    RegressionTest(c.Y, c.Ycalc, 1, 4, V, 1, c.lastPar, stats);

    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(stats.DFModel, c.lastPar - 1);
    if (std::isnan(c.F)) {
        EXPECT_TRUE(std::isnan(stats.F)) << stats.F;
    } else {
        EXPECT_EQ(stats.F, c.F);
    }
    EXPECT_EQ(std::isnan(stats.R2), c.r2IsNaN);
    EXPECT_EQ(std::isnan(stats.R2a), c.r2IsNaN);
    EXPECT_FALSE(std::isnan(stats.ResidualVariance));
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, RegressionTestUndefined,
    ::testing::Values(
        UndefinedCase{
            "OneParameterExplainingSomething", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 3}, 1, MaxReal, false},
        UndefinedCase{"OneParameterExplainingNothing",
                      {0, 1, 2, 3, 4},
                      {0, 2.5, 2.5, 2.5, 2.5},
                      1,
                      NaN,
                      false},
        UndefinedCase{
            "ConstantDataFittedExactly", {0, 5, 5, 5, 5}, {0, 5, 5, 5, 5}, 2, MaxReal, true},
        UndefinedCase{"ConstantDataMissed", {0, 5, 5, 5, 5}, {0, 4, 5, 6, 5}, 2, 2.0, true},
        UndefinedCase{"ConstantDataOneParameter", {0, 5, 5, 5, 5}, {0, 5, 5, 5, 5}, 1, NaN, true}),
    [](const ::testing::TestParamInfo<UndefinedCase>& info) { return info.param.name; });

} // namespace
} // namespace kyt
