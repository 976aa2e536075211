/*
 * Checks the guarded elementary functions. Instead of infinities or NaN, they return a sentinel of
 * MaxReal, -MaxReal or 0 and record a code that LastMathError reads. Exp, the logarithms and
 * PowerOf10 clear the code first. The power routines set it only on failure, so the tables preset
 * the code to Stale to see which happened. Powers and logarithms of exact decades and binary
 * powers must be exact, because callers derive axis decades from them.
 */
#include "numeric/constants.h"
#include "numeric/guarded_math.h"
#include "numeric/math_error.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The argument for the NaN tests; no routine is expected to set a code for it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int Stale = -99; // a code no routine sets, to see whether a routine touched it

// 10^k as the compiler reads "1ek": the double nearest the decimal.
double Decade(int k) {
    // strtod gives the correctly rounded double for the decimal, the same value a literal 1ek has.
    return std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
}

struct Case {
    const char* name;
    double (*f)(double);
    double x;
    double expected;
    int code;
};

// The boundaries sit inside the double range: exp(710) overflows while MaxExpArg does not, and
// exp(-709) underflows while MinExpArg does not. A zero argument to a logarithm is a pole and a
// negative one is a domain error; both return -MaxReal.
TEST(GuardedMath, ExponentialsAndLogarithmsAtTheirBoundaries) {
    const Case cases[] = {
        {"exp", GuardedExp, 0, 1, MathOk},
        {"exp", GuardedExp, 1, 2.718281828459045, MathOk},
        {"exp", GuardedExp, MaxExpArg, std::exp(MaxExpArg), MathOk},
        {"exp", GuardedExp, MinExpArg, std::exp(MinExpArg), MathOk},
        {"exp", GuardedExp, 710, MaxReal, MathOverflow},
        {"exp", GuardedExp, -709, 0, MathUnderflow},
        {"pow10", PowerOf10, 0, 1, MathOk},
        {"pow10", PowerOf10, -1, 0.1, MathOk},
        {"pow10", PowerOf10, 0.5, 3.1622776601683795, MathOk},
        {"pow10", PowerOf10, 308, 1e308, MathOk},
        {"pow10", PowerOf10, 309, MaxReal, MathOverflow}, // 309 ln 10 > MaxExpArg
        {"pow10", PowerOf10, -308, 0, MathUnderflow},     // -308 ln 10 < MinExpArg
        {"ln", GuardedLn, 1, 0, MathOk},
        {"ln", GuardedLn, 2.718281828459045, 1, MathOk},
        {"ln", GuardedLn, 0, -MaxReal, MathPole},
        {"ln", GuardedLn, -1, -MaxReal, MathDomain},
        {"ln", GuardedLn, 5e-324, -744.44007192138122, MathOk}, // subnormals are positive
        {"log10", GuardedLog10, 1000, 3, MathOk},
        {"log10", GuardedLog10, 0, -MaxReal, MathPole},
        {"log10", GuardedLog10, -1e-300, -MaxReal, MathDomain},
        {"log2", GuardedLog2, 0.125, -3, MathOk},
        {"log2", GuardedLog2, 0, -MaxReal, MathPole},
        {"log2", GuardedLog2, -8, -MaxReal, MathDomain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << '(' << c.x << ')');
        SetLastMathError(Stale); // each of these clears the code first
        const double y = c.f(c.x);
        EXPECT_DOUBLE_EQ(y, c.expected);
        // EXPECT_DOUBLE_EQ allows a few ulps, but a sentinel has to match exactly.
        if (c.expected == MaxReal || c.expected == -MaxReal || c.expected == 0) {
            EXPECT_EQ(y, c.expected); // the sentinels exactly, not nearly
        }
        EXPECT_EQ(LastMathError(), c.code);
    }
}

// Axis decades and tolerances come from these: 10^k must be the double nearest 1ek, and the
// logarithms of exact powers must be exact.
TEST(GuardedMath, DecadesAreExact) {
    // PowerOf10 matches the nearest double only from 1e-60 to 1e22, while the logarithms must be
    // exact across the whole decade range and every binary power, subnormals included.
    for (int k = -60; k <= 22; ++k)
        EXPECT_EQ(PowerOf10(k), Decade(k)) << k;
    for (int k = -300; k <= 300; ++k)
        EXPECT_EQ(GuardedLog10(Decade(k)), k) << k;
    for (int k = -1074; k <= 1023; ++k)
        EXPECT_EQ(GuardedLog2(std::ldexp(1.0, k)), k) << k;
}

// The result must be the correctly rounded power wherever it is representable, including every
// power of 2 down to 2^-1074.
TEST(GuardedMath, IntegerPowerIsExactWhereTheResultIs) {
    EXPECT_EQ(IntegerPower(10, 2), 100.0);
    for (int k = -100; k <= 100; ++k)
        EXPECT_EQ(IntegerPower(10, k), Decade(k)) << k;
    for (int k = -1074; k <= 1023; ++k)
        EXPECT_EQ(IntegerPower(2, k), std::ldexp(1.0, k)) << k;
    EXPECT_EQ(IntegerPower(3, 33), 5559060566555523.0); // 3^33 < 2^53
    EXPECT_EQ(IntegerPower(-1.5, 3), -3.375);
    EXPECT_EQ(IntegerPower(0.5, -3), 8.0);
}

struct PowerCase {
    double x;
    double y;
    double expected;
    int code; // Stale: the code is left alone
};

// Integral exponents take the integer path, so -2^3 = -8 needs no domain check, and 10^-400 gives
// 0 without a code. A fractional exponent such as -400.5 goes through the logarithm, and underflow
// there sets MathUnderflow. A negative base with a fractional exponent is a domain error returning
// 0, and 0 to a negative power is a pole returning MaxReal.
TEST(GuardedMath, PowersSetTheCodeOnlyOnFailure) {
    const PowerCase cases[] = {
        {0, 0, 1, Stale},
        {5, 0, 1, Stale},
        {0, 2.5, 0, Stale},
        {-7, 1, -7, Stale},
        {0, -1, MaxReal, MathPole},
        {-2, 3, -8, Stale}, // an integral exponent takes a negative base
        {2, -2, 0.25, Stale},
        {-8, 1.0 / 3, 0, MathDomain},
        {-8, 0.5, 0, MathDomain},
        {10, 400, MaxReal, MathOverflow},
        {-10, 401, -MaxReal, MathOverflow},
        {0.5, -2000, MaxReal, MathOverflow},
        {10, -400, 0, Stale}, // below the double range: 0 without a code
        {4, 0.5, 2, Stale},
        {2, 0.5, 1.4142135623730951, Stale},
        {10, 400.5, MaxReal, MathOverflow},
        {10, -400.5, 0, MathUnderflow},
        {1e10, 3e9, MaxReal, MathOverflow}, // beyond the integer path, through e^(y ln x)
        {2, 1e10, MaxReal, MathOverflow},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << '^' << c.y);
        SetLastMathError(Stale);
        const double y = RealPower(c.x, c.y);
        EXPECT_DOUBLE_EQ(y, c.expected);
        EXPECT_EQ(LastMathError(), c.code);
        // For integral exponents that fit in int, IntegerPower must give the same value and leave
        // the same code.
        if (c.y == std::trunc(c.y) && std::fabs(c.y) < 1e9) {
            SetLastMathError(Stale);
            EXPECT_EQ(IntegerPower(c.x, static_cast<int>(c.y)), y);
            EXPECT_EQ(LastMathError(), c.code);
        }
    }
}

// INT_MIN and INT_MAX are accepted. 2^INT_MIN underflows to 0 without a code, like 10^-400 above,
// while 2^INT_MAX overflows to MaxReal with a code.
TEST(GuardedMath, IntegerPowerTakesTheWholeIntRange) {
    EXPECT_EQ(IntegerPower(1, std::numeric_limits<int>::min()), 1.0);
    EXPECT_EQ(IntegerPower(-1, std::numeric_limits<int>::max()), -1.0);
    SetLastMathError(MathOk);
    EXPECT_EQ(IntegerPower(2, std::numeric_limits<int>::min()), 0.0);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(IntegerPower(2, std::numeric_limits<int>::max()), MaxReal);
    EXPECT_EQ(LastMathError(), MathOverflow);
}

TEST(GuardedMath, SpecialCasesSettleOnlyWhatNeedsNoArithmetic) {
    double r = 42;
    // Declining leaves r untouched.
    EXPECT_FALSE(PowerSpecialCase(2, 3, r));
    EXPECT_EQ(r, 42.0);
    // 0^NaN needs arithmetic, so it is declined, while NaN^0 is settled as 1.
    EXPECT_FALSE(PowerSpecialCase(0, nan, r));
    EXPECT_TRUE(PowerSpecialCase(nan, 0, r));
    EXPECT_EQ(r, 1.0);
}

// A NaN in either place propagates; note that a zero exponent is tested with NaN only through
// PowerSpecialCase above.
TEST(GuardedMath, NaNArgumentsGiveNaN) {
    EXPECT_TRUE(std::isnan(GuardedExp(nan)));
    EXPECT_TRUE(std::isnan(GuardedLn(nan)));
    EXPECT_TRUE(std::isnan(RealPower(nan, 0.5)));
    EXPECT_TRUE(std::isnan(RealPower(2, nan)));
    EXPECT_TRUE(std::isnan(RealPower(0, nan)));
    EXPECT_TRUE(std::isnan(RealPower(-1, nan)));
}

} // namespace
} // namespace kyt
