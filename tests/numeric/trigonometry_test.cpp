/*
 * Checks the trigonometry wrappers both by value and by the shared error code. Each case first
 * sets the code to -99, so the following check proves the call itself wrote MathOk or MathDomain.
 * Arc sine and arc cosine return 0 with MathDomain just outside [-1, 1]. ArcTangent2 picks the
 * quadrant from the signs of both arguments and reports no error even at the origin. Hypot is
 * checked at extreme magnitudes.
 */
#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/trigonometry.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using std::numbers::pi;

TEST(Trigonometry, ArcFunctionsAtAndBeyondTheEndsOfTheirDomain) {
    struct Case {
        const char* name;
        double (*f)(double);
        double x;
        double expected;
        int code;
    };
    // The domain cases use doubles just past the ends: -1.0000000000000002 is the next double
    // below -1, so the bound is exact. The acos value just under 1 must still be accepted.
    const Case cases[] = {
        {"asin", ArcSine, 1, pi / 2, MathOk},
        {"asin", ArcSine, -1, -pi / 2, MathOk},
        {"asin", ArcSine, 0.5, pi / 6, MathOk},
        {"asin", ArcSine, 0, 0, MathOk},
        {"asin", ArcSine, 1.5, 0, MathDomain},
        {"asin", ArcSine, -1.0000000000000002, 0, MathDomain},
        {"acos", ArcCosine, 1, 0, MathOk},
        {"acos", ArcCosine, -1, pi, MathOk},
        {"acos", ArcCosine, 0.5, pi / 3, MathOk},
        {"acos", ArcCosine, 0, pi / 2, MathOk},
        {"acos", ArcCosine, 0.9999999999999999, std::acos(0.9999999999999999), MathOk},
        {"acos", ArcCosine, 2, 0, MathDomain},
        {"tan", Tangent, 0, 0, MathOk},
        {"tan", Tangent, pi / 4, 1, MathOk},
        {"tan", Tangent, -pi / 4, -1, MathOk},
        {"tan", Tangent, pi / 2, std::tan(pi / 2),
         MathOk}, // cos of the double nearest pi/2 is not 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << '(' << c.x << ')');
        SetLastMathError(-99);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a result like asin(0.5) need
        // not equal pi / 6 bit for bit.
        EXPECT_DOUBLE_EQ(c.f(c.x), c.expected);
        EXPECT_EQ(LastMathError(), c.code);
    }
}

TEST(Trigonometry, ArcTangent2CoversEveryQuadrantAndTheAxes) {
    struct Case {
        double y;
        double x;
        double expected;
    };
    // The near-axis rows check tiny components: y = 1e-300 with x = -1 gives pi, and y = -0.0 with
    // x = -1 also gives pi rather than -pi.
    const Case cases[] = {
        {0, 0, 0},        {1, 0, pi / 2},   {-1, 0, -pi / 2},    {0, 1, 0},
        {0, -1, pi},      {1, 1, pi / 4},   {1, -1, 3 * pi / 4}, {-1, -1, -3 * pi / 4},
        {-1, 1, -pi / 4}, {1e-300, -1, pi}, {2, 1e-300, pi / 2}, {-0.0, -1, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "atan2(" << c.y << ", " << c.x << ')');
        SetLastMathError(-99);
        EXPECT_DOUBLE_EQ(ArcTangent2(c.y, c.x), c.expected);
        EXPECT_EQ(LastMathError(), MathOk);
    }
}

TEST(Trigonometry, HypotDoesNotOverflowOrUnderflowInTheSquares) {
    EXPECT_EQ(Hypot(0, 0), 0.0);
    EXPECT_EQ(Hypot(3, -4), 5.0);
    EXPECT_EQ(Hypot(-4, 3), 5.0);
    // Squaring 3e300 would overflow and squaring 3e-300 would underflow to zero, so these pass
    // only if Hypot does not form the plain squares.
    EXPECT_DOUBLE_EQ(Hypot(3e300, 4e300), 5e300);
    EXPECT_DOUBLE_EQ(Hypot(3e-300, 4e-300), 5e-300);
    // MaxReal with zero must come back exactly, not rounded up to infinity.
    EXPECT_EQ(Hypot(MaxReal, 0), MaxReal);
    EXPECT_EQ(Hypot(0, -7), 7.0);
}

} // namespace
} // namespace kyt
