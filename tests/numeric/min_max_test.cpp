/*
 * Checks the larger and smaller helpers, the sign helpers and the swap of two reals.
 */
#include "numeric/min_max.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(MinMax, LargerAndSmaller) {
    EXPECT_EQ(LargerOf(1.5, -2.0), 1.5);
    EXPECT_EQ(LargerOf(-3.0, -2.0), -2.0);
    EXPECT_EQ(SmallerInt(4, -7), -7);
    EXPECT_EQ(SmallerInt(2, 2), 2);
}

TEST(MinMax, SignTreatsZeroAsPositive) {
    EXPECT_EQ(SignOf(0.0), 1);
    EXPECT_EQ(SignOf(-0.0), 1);
    EXPECT_EQ(SignOf(1e-300), 1);
    EXPECT_EQ(SignOf(-1e-300), -1);

    // The result takes the magnitude of the first argument and the sign of the second, so a zero
    // second argument gives a positive result.
    EXPECT_EQ(WithSignOf(3, 0), 3);
    EXPECT_EQ(WithSignOf(3, -2), -3);
    EXPECT_EQ(WithSignOf(-3, 2), 3);
    EXPECT_EQ(WithSignOf(-3, -2), -3);
}

TEST(MinMax, SwapRealsExchanges) {
    double a = 1;
    double b = -2;
    SwapReals(a, b);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 1);
}

} // namespace
} // namespace kyt
