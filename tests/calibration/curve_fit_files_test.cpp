/*
 * Tests the file readers and writers behind the curve-fit tools. ReadDataFile loads a titled list
 * of two-variable points into TCurveFitData. WriteGraphConfig and ReadGraphConfig round-trip the
 * graph settings together with the per-curve styles held in the library's curve table.
 * ColorFromText, ColorText and ScaleFromEntries turn entries into colours and axis scales. A
 * failing ReadDataFile or ReadGraphConfig returns a message and leaves its target as it was, and
 * the fixture resets the global curve table around each graph test.
 */
#include "calibration/curve_fit_data.h"
#include "calibration/graph_settings.h"
#include "numeric/plot_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The layout is: title, variable count, one name per variable, point count, then one x y pair per
// line. Anything after the pair on a line is ignored.
const char* const TestData = "Test\n2\nDose\nResponse\n3\n1 2\n2 4.5 extra\n3 6\n";

TEST(CurveFitDataFile, ReadsTitleNamesAndPoints) {
    test::TempFolder folder;
    test::WriteFile(folder / "test.dat", TestData);
    TCurveFitData data;
    ASSERT_EQ(ReadDataFile(folder / "test.dat", data), "");
    EXPECT_EQ(data.Title, "Test");
    EXPECT_EQ(data.XName, "Dose");
    EXPECT_EQ(data.YName, "Response");
    ASSERT_EQ(data.N, 3);
    // Points are stored from index 1 with element 0 left at 0, so three points give vectors of
    // size four, and Ycalc and NormResiduals are sized to match.
    EXPECT_EQ(data.X, (TVector{0, 1, 2, 3}));
    EXPECT_EQ(data.Y, (TVector{0, 2, 4.5, 6}));
    EXPECT_EQ(data.Ycalc.size(), 4u);
    EXPECT_EQ(data.NormResiduals.size(), 4u);

    // CR LF lines, blanks around the numbers, a Windows-1252 title.
    test::WriteFile(folder / "ansi.dat",
                    "D\xE9"
                    "bit \x80\r\n 2 \r\nx\r\ny\r\n2\r\n\t-1.5e1   2\r\n.5 +3\r\n");
    // Lines may end in CR LF, and numbers may carry blanks, tabs, a sign, an exponent or a bare
    // leading point. The single-byte title is stored as UTF-8.
    ASSERT_EQ(ReadDataFile(folder / "ansi.dat", data), "");
    EXPECT_EQ(data.Title, "D\xC3\xA9"
                          "bit \xE2\x82\xAC");
    EXPECT_EQ(data.X, (TVector{0, -15, 0.5}));
    EXPECT_EQ(data.Y, (TVector{0, 2, 3}));
}

TEST(CurveFitDataFile, BadFilesKeepThePreviousData) {
    test::TempFolder folder;
    test::WriteFile(folder / "good.dat", TestData);
    struct Case {
        const char* name;
        std::string text;
        std::string message; // "" for any message
    };
    // Only a file with more than two variables has a fixed message. A count of 0, -1 or 10^9, too
    // few or malformed pairs, and a missing or non-numeric count each fail with some message.
    const Case cases[] = {
        {"three variables", "T\n3\nA\nB\n1\n1 2\n", TwoVariablesMessage},
        {"count -1", "T\n2\nA\nB\n-1\n", ""},
        {"count 0", "T\n2\nA\nB\n0\n", ""},
        {"count 10^9", "T\n2\nA\nB\n1000000000\n1 2\n", ""},
        {"fewer pairs than N", "T\n2\nA\nB\n3\n1 2\n2 3\n", ""},
        {"a pair that is not two numbers", "T\n2\nA\nB\n2\n1 2\n2 x\n", ""},
        {"no count", "T\n2\nA\nB\n", ""},
        {"count not a number", "T\nzwei\nA\nB\n1\n1 2\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCurveFitData data;
        // Each case starts from freshly read good data, so the checks below prove that the bad
        // read changed nothing.
        ASSERT_EQ(ReadDataFile(folder / "good.dat", data), "");
        test::WriteFile(folder / "bad.dat", c.text);
        const std::string message = ReadDataFile(folder / "bad.dat", data);
        EXPECT_FALSE(message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(data.N, 3);
        EXPECT_EQ(data.Title, "Test");
        EXPECT_EQ(data.Y[2], 4.5);
    }
    TCurveFitData data;
    // A missing data file is an error, unlike a missing graph file.
    EXPECT_FALSE(ReadDataFile(folder / "missing.dat", data).empty());
}

class GraphConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting the count to 0 first clears styles left by an earlier test before three fresh
        // curves are made.
        SetCurveCount(0);
        SetCurveCount(3);
    }
    void TearDown() override {
        SetCurveCount(0);
        StartGraphics(100, 100);
    }
    test::TempFolder folder;
};

// Every field is set away from its default, so equality after the read proves that each one is
// written and read back.
TEST_F(GraphConfig, EverySettingSurvivesARoundTrip) {
    TGraphSettings s;
    s.Xmin = 11;
    s.Ymin = 12;
    s.Xmax = 91;
    s.Ymax = 92;
    s.GraphBorder = false;
    s.LgdBorder = false;
    s.BorderColor = 0x123456;
    s.GraphColor = 0x2ABCDEF;
    s.Grid = 1;
    s.XAxis = false;
    s.YAxis = true;
    s.AxisWidth = 3;
    s.AxisColor = clNavy;
    s.ForceOrigin = true;
    s.TitleFont = {"Caf\xC3\xA9 Sans", 14, clRed, true, true, false, true};
    s.AxesFont = {"Mono", 9, clBlue, false, false, true, false};
    s.LegendFont = {"Serif", 7, clGreen, false, true, true, true};
    SetCurvePoints(2, 7, 4, clOlive);
    SetCurveLine(2, TPenStyle::psDashDot, 3, clPurple);
    SetCurveStep(2, 5);
    ASSERT_EQ(WriteGraphConfig(folder / "g.gcf", s), "");

    const std::string bytes = test::ReadFile(folder / "g.gcf");
    // The file opens with the four limits and the two border flags written as 0. Colours are #
    // followed by their hex value, so 0x2ABCDEF keeps all seven digits.
    EXPECT_TRUE(bytes.starts_with("11\r\n12\r\n91\r\n92\r\n0\r\n0\r\n#123456\r\n#2ABCDEF\r\n"));
    // The font name is written as single-byte text, so its two UTF-8 bytes become one byte in the
    // file.
    EXPECT_NE(bytes.find("Caf\xE9 Sans\r\n"), std::string::npos) << "Windows-1252";

    // Rebuilding the curve table with defaults makes sure the read, not leftover state, restores
    // curve 2's style.
    SetCurveCount(0);
    SetCurveCount(3);
    TGraphSettings read;
    ASSERT_EQ(ReadGraphConfig(folder / "g.gcf", read), "");
    EXPECT_EQ(read, s);
    int symbol = 0, size = 0, width = 0;
    TColor color = 0, lineColor = 0;
    TPenStyle style = TPenStyle::psSolid;
    GetCurvePoints(2, symbol, size, color);
    GetCurveLine(2, style, width, lineColor);
    EXPECT_EQ(symbol, 7);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(color, clOlive);
    EXPECT_EQ(style, TPenStyle::psDashDot);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(lineColor, clPurple);
    EXPECT_EQ(GetCurveStep(2), 5);
}

// Red sits in the lowest byte, so #0000FF reads as red and #FF0000 as blue. Text without # or with
// non-hex digits gives 0.
TEST_F(GraphConfig, ColoursKeepRedInTheLowestByte) {
    EXPECT_EQ(ColorFromText("#0000FF"), clRed);
    EXPECT_EQ(ColorText(clRed), "#0000FF");
    EXPECT_EQ(ColorFromText("#FF0000"), clBlue);
    EXPECT_EQ(ColorFromText("#zz"), 0);
    EXPECT_EQ(ColorFromText("0000FF"), 0);
}

TEST_F(GraphConfig, ReadsOnlyTheLibrarysCurvesAndNothingOfABadFile) {
    TGraphSettings s;
    SetCurveCount(5);
    for (int i = 1; i <= 5; ++i)
        SetCurveStep(i, 10 + i);
    ASSERT_EQ(WriteGraphConfig(folder / "five.gcf", s), "");
    // The file holds five curves but the library now has three, so the read applies the first
    // three and keeps the count at 3.
    SetCurveCount(0);
    SetCurveCount(3);
    ASSERT_EQ(ReadGraphConfig(folder / "five.gcf", s), "");
    EXPECT_EQ(CurveCount(), 3);
    EXPECT_EQ(GetCurveStep(3), 13);

    // Halfway through, a line that is not a number: nothing is applied.
    std::string bytes = test::ReadFile(folder / "five.gcf");
    // The first "1" line after the limits is the graph border flag; corrupting it makes the read
    // fail partway. Neither kept nor curve 3's step may change, so settings are applied only after
    // the whole file parses.
    bytes.replace(bytes.find("\r\n1\r\n") + 2, 1, "x"); // the graph border flag
    test::WriteFile(folder / "bad.gcf", bytes);
    TGraphSettings kept;
    kept.Xmin = 33;
    SetCurveStep(3, 2);
    EXPECT_NE(ReadGraphConfig(folder / "bad.gcf", kept), "");
    EXPECT_EQ(kept.Xmin, 33);
    EXPECT_EQ(GetCurveStep(3), 2);

    // A file cut short in the curves: nothing applied either.
    ASSERT_EQ(WriteGraphConfig(folder / "three.gcf", s), "");
    const std::string good = test::ReadFile(folder / "three.gcf");
    test::WriteFile(folder / "short.gcf", good.substr(0, good.size() - 20));
    EXPECT_NE(ReadGraphConfig(folder / "short.gcf", kept), "");
    EXPECT_EQ(kept.Xmin, 33);

    // A missing graph file returns an empty message and leaves the settings alone.
    EXPECT_EQ(ReadGraphConfig(folder / "missing.gcf", kept), "");
    EXPECT_EQ(kept.Xmin, 33);
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// Linear entries need numeric Min and Max that are not equal, and a step greater than 0 and
// smaller than the range. Forcing the origin uses 0 for Min, so a bad Min is ignored. Log entries
// give 10^MinExponent to 10^MaxExponent: -1 and 2 give 0.1 and 100, while equal exponents give no
// scale.
TEST(GraphScaleEntries, OnlyUsableEntriesGiveAScale) {
    struct Case {
        const char* name;
        TAxisEntries entries;
        bool forceOrigin;
        bool taken;
        double min, max;
    };
    const Case cases[] = {
        {"linear", {.Min = "-1", .Max = "4", .Step = "1"}, false, true, -1, 4},
        {"min 1 max 1", {.Min = "1", .Max = "1", .Step = "0.2"}, false, false, 0, 0},
        {"step as wide as the range", {.Min = "0", .Max = "1", .Step = "1"}, false, false, 0, 0},
        {"step 0", {.Min = "0", .Max = "1", .Step = "0"}, false, false, 0, 0},
        {"not a number", {.Min = "a", .Max = "1", .Step = "0.1"}, false, false, 0, 0},
        {"force origin ignores min", {.Min = "a", .Max = "5", .Step = "1"}, true, true, 0, 5},
        {"log", {.LogScale = true, .MinExponent = -1, .MaxExponent = 2}, false, true, 0.1, 100},
        {"log without range",
         {.LogScale = true, .MinExponent = 2, .MaxExponent = 2},
         false,
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TScaleArgs> args = ScaleFromEntries(c.entries, c.forceOrigin);
        ASSERT_EQ(args.has_value(), c.taken);
        if (args) {
            EXPECT_EQ(args->LogScale, c.entries.LogScale);
            EXPECT_DOUBLE_EQ(args->Min, c.min);
            EXPECT_DOUBLE_EQ(args->Max, c.max);
        }
    }
}

} // namespace
} // namespace kyt
