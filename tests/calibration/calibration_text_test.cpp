/*
 * Tests the text helpers that calibration files are written and read with. GeneralText prints a
 * long double with at most fifteen significant digits and switches to an E exponent for very small
 * or very large magnitudes. ParseCalibrationReal reads numbers back leniently. CommaText and
 * SplitCommaText join and split quoted lists. TextLines and TextFileBytes read and write CR LF
 * lines that start with a mark. Several cases check that text written by one helper reads back
 * through its partner to the same items or digits.
 */
#include "calibration/calibration_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The table shows where the exponent form starts: 0.00001 stays plain but 0.000001 becomes 1E-6,
// and fifteen nines stay plain while 1E15 does not. Rounding to fifteen digits can carry into a
// new digit, as 9.999999999999999e14 prints as 1E15. Negative zero prints as 0.
TEST(GeneralText, ShortestFormWithFifteenDigits) {
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        long double x;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {3, "3"},
        {-20000, "-20000"},
        {0.5, "0.5"},
        {-0.131258092118792L, "-0.131258092118792"},
        {2.0L / 3, "0.666666666666667"},
        {0.00001L, "0.00001"},
        {0.0000123L, "0.0000123"},
        {0.000001L, "1E-6"},
        {1.5e-7L, "1.5E-7"},
        {-2.25e-300L, "-2.25E-300"},
        {999999999999999.0L, "999999999999999"},
        {1e15L, "1E15"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {9.999999999999999e14L, "1E15"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {inf, "INF"},
        {-inf, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralText(c.x), c.text) << c.text;
}

// The parser accepts blanks, a trailing CR, a sign, a bare leading or trailing point and an
// exponent. Underflow such as 1E-6000 reads as 0, while overflow such as 1E6000 is refused, as are
// hex, commas, doubled signs and trailing letters.
TEST(ParseCalibrationReal, ReadsLenientlyAndRefusesTheRest) {
    const struct {
        const char* text;
        long double value;
    } good[] = {
        {"1.5", 1.5},    {" -2 ", -2},
        {"+3", 3},       {"1e3", 1000},
        {"1E-2", 0.01L}, {"2.5E+1", 25},
        {".5", 0.5},     {"7.", 7},
        {"1E-6000", 0},  {"0.1249387366083\r", 0.1249387366083L},
    };
    // ASSERT ends the loop on an empty result, so the dereference below never reads an empty
    // optional.
    for (const auto& c : good) {
        const auto value = ParseCalibrationReal(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
    for (const char* text : {"nan", "NAN", "NaN", "-nan"})
        EXPECT_TRUE(std::isnan(*ParseCalibrationReal(text))) << text;
    for (const char* text : {"inf", "INF", "Infinity", "+inf"})
        EXPECT_EQ(*ParseCalibrationReal(text), std::numeric_limits<long double>::infinity())
            << text;
    EXPECT_EQ(*ParseCalibrationReal("-INF"), -std::numeric_limits<long double>::infinity());
    for (const char* text : {"", " ", "abc", "1.5x", "1,5", "--1", "+-1", "1e", "0x10", "1E6000"})
        EXPECT_FALSE(ParseCalibrationReal(text)) << text;
}

// Printing, parsing and printing again must give the same text, so fifteen digits keep a value
// stable through a file.
TEST(GeneralText, ReadsBackToTheSameFifteenDigits) {
    for (long double x : {-0.131258092118792L, 4.65346051228961L, 1.5e-7L, 1.23456789012346e15L})
        EXPECT_EQ(GeneralText(*ParseCalibrationReal(GeneralText(x))), GeneralText(x));
}

// An item that holds whitespace, a comma or a quote is quoted, with inner quotes doubled. An empty
// item stays empty between commas, and an empty list gives an empty string. Each row is also split
// back to its items.
TEST(CommaText, QuotesWhatWouldSplitAndReadsBack) {
    const struct {
        std::vector<std::string> items;
        const char* text;
    } cases[] = {
        {{"Std#", "0", "1"}, "Std#,0,1"},
        {{"Std OD", "0", "0.5"}, "\"Std OD\",0,0.5"},
        {{"a=1", "", "b=2"}, "a=1,,b=2"},
        {{"say \"hi\"", "x,y", "tab\there"}, "\"say \"\"hi\"\"\",\"x,y\",\"tab\there\""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommaText(c.items), c.text);
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
    }
}

// Outside quotes a blank separates like a comma and surrounding blanks are dropped, yet a trailing
// comma still gives a final empty item.
TEST(SplitCommaText, SplitsAtBlanksOutsideQuotesToo) {
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitCommaText("a b,c"), (V{"a", "b", "c"}));
    EXPECT_EQ(SplitCommaText("  a , b  "), (V{"a", "b"}));
    EXPECT_EQ(SplitCommaText("a,"), (V{"a", ""}));
    EXPECT_EQ(SplitCommaText("\"Unit OD\",0,0.1"), (V{"Unit OD", "0", "0.1"}));
    // An unclosed quote runs to the end.
    EXPECT_EQ(SplitCommaText("\"open,end"), (V{"open,end"}));
}

// TextLines drops the leading mark and splits at CR LF or a lone LF, with no extra line after a
// final end. TextFileBytes writes the mark and ends every line, the last included, with CR LF.
TEST(TextLines, StripsTheMarkAndTakesEveryLineEnd) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TextLines("\xEF\xBB\xBF"
                        "1\r\n@10\r\n"),
              (V{"1", "@10"}));
    EXPECT_EQ(TextLines("1\n@10\r\nlast"), (V{"1", "@10", "last"}));
    EXPECT_EQ(TextLines("a\r\n\r\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(TextLines(""), V{});
    EXPECT_EQ(TextFileBytes({"2", "@10"}), "\xEF\xBB\xBF"
                                           "2\r\n@10\r\n");
}

} // namespace
} // namespace kyt
