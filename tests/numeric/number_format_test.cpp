/*
 * Checks the thread-local number format and the text builders behind it. SetNumberFormat stores a
 * width, a decimal count, an exponent flag and a keep-zeros flag for the calling thread.
 * FormatNumber and FormatInteger read those settings, choosing fixed or exponent text and dropping
 * trailing zeros unless they are kept. FixedText, ExponentText, IntegerText and DropTrailingZeros
 * are also driven directly with explicit widths. The format outlives each case on the test thread,
 * so the fixture resets it to 10/4/fixed/drop before and after every case.
 */
#include "numeric/number_format.h"
#include "tests/support/comma_locale.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kyt {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Restoring the format in both SetUp and TearDown means a case can neither inherit nor leak
// another case's format.
class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override { SetNumberFormat(10, 4, false, false); }
    void TearDown() override { SetNumberFormat(10, 4, false, false); }
};

TEST_F(NumberFormatTest, FormatNumberUnderTheCurrentFormat) {
    struct Case {
        int width;
        int decimals;
        bool expo;
        bool keepZeros;
        double x;
        const char* expected;
    };
    // Padding comes before zeros are dropped, so the result can be narrower than the width: 2.5
    // becomes "    2.5000" in 10 characters and then "    2.5". Text longer than the width, like
    // 123456789.25, is never cut. In exponent mode the digit count comes from the width:
    // ExponentText gets width - 1, and 13 leaves 13 - 8 = 5 significant digits, hence 1.2345.
    const Case cases[] = {
        // The initial format: fixed text in 10 with 4 decimals, trailing zeros dropped.
        {10, 4, false, false, 2.5, "    2.5"},
        {10, 4, false, false, 3, "    3"},
        {10, 4, false, false, -0.125, "   -0.125"},
        {10, 4, false, false, 123456789.25, "123456789.25"},
        {10, 4, false, true, 2.5, "    2.5000"},
        {10, 0, false, false, 100, "       100"},
        {10, 4, false, false, 1e40, " 1E+0040"}, // beyond fixed range: exponent text in 10
        {10, 4, false, false, nan, "       Nan"},
        // Exponent notation: one space, then the exponent text in width - 1.
        {14, 4, true, false, 1234.5, "  1.2345E+0003"},
        {10, 4, true, false, 1.24, "  1.2E+0000"}, // 9 counts as 10: two significant digits
        {10, 4, true, false, 1.0, "  1E+0000"},
        {10, 4, true, true, 1.0, "  1.0E+0000"},
        {12, 2, true, true, -0.0015, " -1.50E-0003"},
        {12, 2, true, false, -0.0015, " -1.5E-0003"},
        {10, 4, true, false, -inf, "      -Inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << '/' << c.decimals << '/' << c.expo << '/'
                                        << c.keepZeros << ' ' << c.x);
        SetNumberFormat(c.width, c.decimals, c.expo, c.keepZeros);
        EXPECT_EQ(FormatNumber(c.x), c.expected);
    }
}

// Each out-of-range width or decimal count is refused on its own while the flags are still taken.
// 0/25 keeps 10/4 but switches to exponent text, and 81/-1 keeps 10/4 with zeros kept. 80/20 and
// 1/0 are accepted; the first gives 58 spaces before 22 characters.
TEST_F(NumberFormatTest, SetNumberFormatIgnoresWidthAndDecimalsOutOfRange) {
    SetNumberFormat(0, 25, true, true);
    EXPECT_EQ(FormatInteger(7), "    7"); // still 10 - 4 - 1
    EXPECT_EQ(FormatNumber(2.5), "  2.5E+0000");

    SetNumberFormat(81, -1, false, true);
    EXPECT_EQ(FormatNumber(2.5), "    2.5000");

    SetNumberFormat(80, 20, false, true);
    EXPECT_EQ(FormatNumber(0.5), std::string(58, ' ') + "0.50000000000000000000");
    SetNumberFormat(1, 0, false, true);
    EXPECT_EQ(FormatNumber(7.25), "7");
}

// The integer width is width - decimals - 1: 10 - 4 - 1 = 5 and 12 - 2 - 1 = 9, while 3 - 5 - 1 is
// negative and adds no padding.
TEST_F(NumberFormatTest, FormatIntegerUsesWidthLessDecimalsAndPoint) {
    EXPECT_EQ(FormatInteger(7), "    7");
    EXPECT_EQ(FormatInteger(-123456), "-123456");
    SetNumberFormat(12, 2, false, false);
    EXPECT_EQ(FormatInteger(-42), "      -42");
    SetNumberFormat(3, 5, false, false);
    EXPECT_EQ(FormatInteger(42), "42");
}

// The worker never calls SetNumberFormat, so it formats with the initial 10/4/fixed/drop format
// while the main thread keeps its 14-wide exponent format.
TEST_F(NumberFormatTest, FormatIsPerThread) {
    SetNumberFormat(14, 2, true, true);
    std::string other;
    std::thread worker([&] { other = FormatNumber(2.5); });
    worker.join();
    EXPECT_EQ(other, "    2.5");
    EXPECT_EQ(FormatNumber(2.5), "  2.5000E+0000");
}

// Only zeros after a decimal point are removed, up to any exponent letter, and a point left bare
// goes with them. Text without a point, Inf and the empty string come back unchanged.
TEST(DropTrailingZeros, ZerosOfTheMantissaOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"100.000", "100"},
        {"100", "100"},
        {"    2.5000", "    2.5"},
        {"  1.0E+0000", "  1E+0000"},
        {" 1.500e-0003", " 1.5e-0003"},
        {"1.20E+0100", "1.2E+0100"},
        {"-0.0000", "-0"},
        {"1000E+0003", "1000E+0003"}, // no point: the zeros are digits
        {"    +Inf", "    +Inf"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DropTrailingZeros(in), out) << in;
}

TEST(FixedText, RoundsPadsAndNeverCuts) {
    struct Case {
        double x;
        int w;
        int d;
        const char* expected;
    };
    // Exact binary ties round to the even digit (2.5 to 2, 0.125 to 0.12), and a negative decimal
    // count acts as 0. Negative zero loses its sign, but a negative value that rounds to zero
    // keeps it.
    const Case cases[] = {
        {2.5, 10, 4, "    2.5000"},
        {-2.5, 0, 1, "-2.5"},
        {0.25, 1, 4, "0.2500"},
        {123.456, 12, 0, "         123"},
        {0.0456, 0, 2, "0.05"},
        {9.9996, 0, 3, "10.000"},
        {-0.00001, 0, 4, "-0.0000"}, // negative, so the sign stays
        {0, 5, 2, " 0.00"},
        {-0.0, 5, 2, " 0.00"},
        {0, 0, 0, "0"},
        {2.5, 0, 0, "2"}, // exact ties go to the even neighbour
        {3.5, 0, 0, "4"},
        {0.125, 0, 2, "0.12"},
        {0.1, 0, -3, "0"},
        // At most 18 significant digits; further positions are zeros.
        {0.1, 0, 20, "0.10000000000000000600"},
        {0x1p70, 0, 0, "1180591620717411300000"},
        {0x1p119, 0, 0, "664613997892457936000000000000000000"},
        {1e-35, 0, 4, "0.0000"},
        // Outside the fixed range: exponent text in the same width.
        {std::nextafter(0x1p119, inf), 0, 0, " 6.6E+0035"},
        {1e36, 12, 2, " 1.000E+0036"},
        {-1e-36, 12, 2, "-1.000E-0036"},
        {inf, 6, 2, "  +Inf"},
        {-inf, 0, 2, "-Inf"},
        {nan, 6, 2, "   Nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " w=" << c.w << " d=" << c.d);
        EXPECT_EQ(FixedText(c.x, c.w, c.d), c.expected);
    }
}

// A rounding carry renormalises the mantissa: with four digits 9.9996 becomes 1.000E+0001. Nan and
// Inf are right-aligned in the given width, which is not raised to 10 for them.
TEST(ExponentText, SignDigitsAndFourDigitExponent) {
    struct Case {
        double x;
        int w;
        const char* expected;
    };
    const Case cases[] = {
        // The optimisers' 12-character log format.
        {0.01, 12, " 1.000E-0002"},
        {0, 12, " 0.000E+0000"},
        {-0.0, 12, " 0.000E+0000"},
        {-1234.56, 12, "-1.235E+0003"},
        {9.9996, 12, " 1.000E+0001"},
        {5e-324, 12, " 4.941E-0324"},
        {DBL_MAX, 12, " 1.798E+0308"},
        // Widths below 10 count as 10; beyond 26 the 18 digits are padded on the left.
        {1.24, 5, " 1.2E+0000"},
        {1.0 / 3, 26, " 3.33333333333333315E-0001"},
        {1.0 / 3, 30, "     3.33333333333333315E-0001"},
        {nan, 12, "         Nan"},
        {inf, 4, "+Inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " w=" << c.w);
        EXPECT_EQ(ExponentText(c.x, c.w), c.expected);
    }
}

TEST(IntegerText, RightAlignedNeverCut) {
    EXPECT_EQ(IntegerText(7, 4), "   7");
    EXPECT_EQ(IntegerText(-12, 2), "-12");
    EXPECT_EQ(IntegerText(0, 0), "0");
    EXPECT_EQ(IntegerText(std::numeric_limits<long long>::min(), 0), "-9223372036854775808");
}

// CommaLocale switches the C library to a decimal comma, which the snprintf check confirms. The
// formatters must still write points, and DropTrailingZeros treats a comma as an ordinary
// character.
TEST_F(NumberFormatTest, WritesAPointWhateverTheLocale) {
    test::CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma is available";
    char cText[16];
    std::snprintf(cText, sizeof cText, "%.1f", 2.5);
    ASSERT_STREQ(cText, "2,5"); // the switch took effect

    EXPECT_EQ(FormatNumber(2.5), "    2.5");
    EXPECT_EQ(FixedText(-1234.5678, 0, 2), "-1234.57");
    EXPECT_EQ(FixedText(0x1p70, 0, 1), "1180591620717411300000.0");
    EXPECT_EQ(ExponentText(0.01, 12), " 1.000E-0002");
    SetNumberFormat(14, 4, true, false);
    EXPECT_EQ(FormatNumber(1234.5), "  1.2345E+0003");
    EXPECT_EQ(DropTrailingZeros("2,500"), "2,500"); // a comma is not a decimal point here
}

} // namespace
} // namespace kyt
