/*
 * Checks polynomial and rational evaluation against hand-computed values, and that evaluating
 * leaves the shared last-error code as it was.
 */
#include "numeric/math_error.h"
#include "numeric/polynomial.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(Polynomial, PolyValueByHorner) {
    const TVector coef = {1, -3, 0, 2}; // 1 - 3x + 2x^3
    struct Case {
        int deg;
        double x;
        double expected;
    };
    // For 1 - 3x + 2x^3 at x = 2: 1 - 6 + 16 = 11; degree 1 at x = 5 uses only 1 - 3x and gives
    // -14; degree -1 sums no terms and gives 0.
    const Case cases[] = {
        {3, 0, 1}, {3, 1, 0}, {3, 2, 11}, {3, -2, -9}, {1, 5, -14}, {0, 7, 1}, {-1, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolyValue(c.x, coef, c.deg), c.expected) << c.deg << ' ' << c.x;
}

TEST(Polynomial, RationalValueDividesByOnePlusTheDenominator) {
    // (1 + 2x) / (1 + 0.5x + 0.25x^2)
    const TVector coef = {1, 2, 0.5, 0.25};
    EXPECT_EQ(RationalValue(0, coef, 1, 2), 1.0);
    // The numerator 1 + 2x comes from coef[0..1] and the denominator 1 + 0.5x + 0.25x^2 from
    // coef[2..3]: at x = 2, 5 / 3.
    EXPECT_DOUBLE_EQ(RationalValue(2, coef, 1, 2), 5.0 / 3.0);
    EXPECT_DOUBLE_EQ(RationalValue(-4, coef, 1, 2), -7.0 / 3.0);
    // Without a denominator it is the polynomial.
    EXPECT_EQ(RationalValue(3, coef, 1, 0), 7.0);
    // A model without constant term keeps B[0] = 0: 2x / (1 + 0.5x).
    const TVector noConst = {0, 2, 0.5};
    EXPECT_DOUBLE_EQ(RationalValue(2, noConst, 1, 1), 2.0);
}

TEST(Polynomial, EvaluationLeavesTheErrorCodeAlone) {
    SetLastMathError(MathDimension);
    const TVector coef = {1, 1};
    PolyValue(1, coef, 1);
    RationalValue(1, coef, 0, 1);
    EXPECT_EQ(LastMathError(), MathDimension);
    SetLastMathError(MathOk);
}

} // namespace
} // namespace kyt
