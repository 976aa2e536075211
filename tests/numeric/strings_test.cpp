/*
 * Checks the text helpers against tables and spot values. The trims strip only the plain space, so
 * a tab stops them. RepeatChar gives an empty string for any count of zero or below and repeats
 * characters wider than one byte whole. ReplaceChar swaps whole characters, not bytes, and keeps
 * the length when both characters are single bytes.
 */
#include "numeric/strings.h"

#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(Strings, TrimsOnlyTheSpaceCharacter) {
    struct Case {
        const char* in;
        const char* left;
        const char* right;
        const char* both;
    };
    // Each row gives the input, then the expected left, right and two-sided trim. The tab rows
    // show a tab ends trimming, so "\t x \t" comes back unchanged from all three.
    const Case cases[] = {
        {"abc   ", "abc   ", "abc", "abc"},
        {"   abc", "abc", "   abc", "abc"},
        {"  a b  ", "a b  ", "  a b", "a b"},
        {"     ", "", "", ""},
        {"", "", "", ""},
        {"\t x \t", "\t x \t", "\t x \t", "\t x \t"},
        {" \tx\t ", "\tx\t ", " \tx\t", "\tx\t"},
    };
    for (const Case& c : cases) {
        // Quotes the input so its leading and trailing spaces show in any failure from the three
        // checks below.
        SCOPED_TRACE(std::string("'") + c.in + "'");
        EXPECT_EQ(TrimLeftSpaces(c.in), c.left);
        EXPECT_EQ(TrimRightSpaces(c.in), c.right);
        EXPECT_EQ(TrimSpaces(c.in), c.both);
    }
}

TEST(Strings, RepeatChar) {
    EXPECT_EQ(RepeatChar(0, '-'), "");
    // A negative count is treated like zero rather than failing.
    EXPECT_EQ(RepeatChar(-3, '-'), "");
    EXPECT_EQ(RepeatChar(3, '-'), "---");
    EXPECT_EQ(RepeatChar(255, '=').size(), 255u);
    // A character wider than one byte is repeated as a whole character, so two 'µ' give its full
    // encoding twice.
    EXPECT_EQ(RepeatChar(2, U'µ'), "µµ");
    EXPECT_EQ(RepeatChar(2, U'€'), "€€");
}

TEST(Strings, ReplaceCharEverywhereInTheText) {
    EXPECT_EQ(ReplaceChar("1,5", ',', '.'), "1.5");
    EXPECT_EQ(ReplaceChar(",1,5;2,25;3,125,", ',', '.'), ".1.5;2.25;3.125.");
    std::string longText;
    for (int i = 0; i < 1000; ++i)
        longText += "0,1 ";
    const std::string replaced = ReplaceChar(longText, ',', '.');
    EXPECT_EQ(replaced.find(','), std::string::npos);
    // Each of the 1000 commas becomes one dot, so the 4000-byte text keeps its size.
    EXPECT_EQ(replaced.size(), longText.size());
    EXPECT_EQ(ReplaceChar("", ',', '.'), "");
    EXPECT_EQ(ReplaceChar("abc", ',', '.'), "abc");
}

TEST(Strings, ReplaceCharWorksOnWholeCharactersOfUtf8Text) {
    EXPECT_EQ(ReplaceChar("25°C, 37°C", U'°', ' '), "25 C, 37 C");
    EXPECT_EQ(ReplaceChar("1,5 µl", ',', U'·'), "1·5 µl");
    // 'é' and 'ĩ' end in the same byte; only the whole 'é' is replaced.
    EXPECT_EQ(ReplaceChar("éĩé", U'é', 'e'), "eĩe");
    // A value that is not a character replaces nothing.
    EXPECT_EQ(ReplaceChar("a\xEF\xBF\xBD", char32_t{0xD800}, 'x'), "a\xEF\xBF\xBD");
}

} // namespace
} // namespace kyt
