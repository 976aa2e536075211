/*
 * Checks ParseReal, which accepts a whole text only when it is one decimal number, with optional
 * leading spaces, sign and exponent. Anything else is refused and x is left untouched. A separator
 * argument is first replaced by a point in the caller's own string, so that change remains even
 * when parsing then fails.
 */
#include "numeric/parse_real.h"

#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// An underflow such as 1e-400 is accepted as 0, whereas the overflow 1e400 is refused.
TEST(ParseRealTest, ReadsWholeInvariantNumbers) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5e3", 1500.0}, {"1.5E3", 1500.0}, {"-2.25", -2.25}, {"+3", 3.0},
        {"   7", 7.0},     {".5", 0.5},       {"5.", 5.0},      {"1e-2", 0.01},
        {"1E+2", 100.0},   {"-0", -0.0},      {"007", 7.0},     {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // The sentinel -99 shows whether x was written.
        double x = -99.0;
        EXPECT_TRUE(ParseReal(text, x)) << c.text;
        EXPECT_DOUBLE_EQ(x, c.value) << c.text;
    }
}

TEST(ParseRealTest, RefusesAnythingElseAndLeavesXAlone) {
    for (const char* text : {"", "   ", "1.5x", "x1", "1.2.3", "e5", "1e", "1e+", "-", "+-1",
                             "1.5 ", " 1 5", "inf", "nan", "0x10", "1,5", "1e400", "- 1"}) {
        std::string s = text;
        double x = -99.0;
        EXPECT_FALSE(ParseReal(s, x)) << '"' << text << '"';
        EXPECT_EQ(x, -99.0) << text;
    }
}

TEST(ParseRealTest, ACommaSeparatorBecomesAPointInTheCallersText) {
    std::string text = "1,5";
    double x = 0.0;
    EXPECT_TRUE(ParseReal(text, x, ','));
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_EQ(text, "1.5");

    std::string twoCommas = "1,5,2";
    EXPECT_FALSE(ParseReal(twoCommas, x, ','));
    EXPECT_EQ(twoCommas, "1.5.2");

    std::string untouched = "1,5";
    EXPECT_FALSE(ParseReal(untouched, x, '.'));
    EXPECT_EQ(untouched, "1,5");
}

} // namespace
} // namespace kyt
