/*
 * Tests the reading and writing of volume calibration files and the coefficient table derived from
 * them. The demo blocks are written, compared byte for byte with DemoLinearFile, then read back
 * and turned into coefficient rows with ToCoefficients. The tests also check that
 * ParseCalibrationFile turns each kind of unusable input into an ECalibrationFileError that names
 * the file. Separate tests cover FormulaToIndex on model titles and CalibrationsHolding, which
 * lists the calibration folders that hold a file for every unit ID.
 */
#include "calibration/calibration_file.h"
#include "link/od_models.h"
#include "tests/calibration/demo_fixture.h"
#include "tests/support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using test::DemoLinearFile;

// Builds one block in file order: the "@" volume line, the first frequency, the three demo OD
// lines, the model title and the parameter line passed in.
TCalibrationBlock LinearBlock(const test::DemoVolume& v, const std::string& params) {
    return {{"@" + std::to_string(v.ml), GeneralText(float(v.frequencies[0])),
             test::DemoStdNumLine(), test::DemoStdODLine(), test::DemoUnitODLine(v),
             "Linear Gauss y = a + b.x", params}};
}

// Two linear blocks, 10 ml and 15 ml, whose parameters match the `expected` coefficient rows in
// the first test.
std::vector<TCalibrationBlock> DemoBlocks() {
    return {LinearBlock(test::Demo10, "a=-0.131258092118792,b=4.65346051228961"),
            LinearBlock(test::Demo15, "a=-0.153246438371521,b=4.47865056566589")};
}

TEST(CalibrationFile, DemoIsWrittenByteForByteAndReadsBackToItsTable) {
    test::TempFolder folder;
    const auto path = folder / "00000000000123.stdb";
    std::string error;
    // Writing must succeed before the byte comparison, because a failed write leaves nothing at
    // `path` to compare.
    ASSERT_TRUE(WriteCalibrationFile(path, DemoBlocks(), &error)) << error;
    EXPECT_EQ(test::ReadFile(path), DemoLinearFile);

    const TCalibrationFile file = ReadCalibrationFile(path);
    EXPECT_EQ(file.Blocks, DemoBlocks());
    // Each row holds the volume, the model index (1 is "Linear Gauss", as FormulaToIndex shows),
    // the first frequency, then a and b in the order the parameter line gives them.
    const TCoefficients expected{{10, 1, 20000, -0.131258092118792L, 4.65346051228961L},
                                 {15, 1, 19000, -0.153246438371521L, 4.47865056566589L}};
    EXPECT_EQ(ToCoefficients(file), expected);
}

TEST(CalibrationFile, ReadsLfLinesWithoutMarkOrLastNewline) {
    const auto file = ParseCalibrationFile("1\n@20\n1e4\nStd#,0\n\"Std OD\",0\n\"Unit OD\",0\n"
                                           "Michaelis BFGS y = Ymax.x / (Km + x)\nYmax=+2,Km=INF",
                                           "x.stdb");
    // The Michaelis block gives volume 20, model index 6 and frequency 10000 from "1e4", then Ymax
    // 2 from "+2" and Km from "INF", which must read as infinity.
    const TCoefficients table = ToCoefficients(file);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0][0], 20);
    EXPECT_EQ(table[0][1], 6);
    EXPECT_EQ(table[0][2], 10000);
    EXPECT_EQ(table[0][3], 2);
    EXPECT_TRUE(std::isinf(table[0][4]));
}

// Each case must throw, and the message must carry both the file's path and the reason; reaching
// ADD_FAILURE means the text was wrongly accepted.
TEST(CalibrationFile, UnusableFilesAreRefusedNamingTheFile) {
    const std::string block = "@10\n20000\nStd#,0\n\"Std OD\",0\n\"Unit OD\",0\nLinear Gauss\n";
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "is empty"},
        {"0\r\n", "holds no volume calibration"},
        {"abc\n" + block + "a=1,b=2\n", "does not start with its number of volumes"},
        {"1.5\n" + block + "a=1,b=2\n", "does not start with its number of volumes"},
        {"-1\n" + block + "a=1,b=2\n", "does not start with its number of volumes"},
        {"2\n" + block + "a=1,b=2\n", "is too short for its 2 volumes"},
        {"1\n" + block, "is too short for its 1 volumes"},
        {"1\n" + block + "a=1,b=abc\n", "holds \"abc\" where a number is expected (line 8)"},
        {"1\n" + block + "a=1,b\n", "holds the parameter \"b\" without a value (line 8)"},
        {"1\n@ten\n20000\nStd#,0\n\"Std OD\",0\n\"Unit OD\",0\nLinear Gauss\na=1\n",
         "holds \"ten\" where a number is expected (line 2)"},
        {"1\n@10.5\n20000\nStd#,0\n\"Std OD\",0\n\"Unit OD\",0\nLinear Gauss\na=1\n",
         "holds the volume \"10.5\", which is not a whole number (line 2)"},
        {"1\n@10\n\nStd#,0\n\"Std OD\",0\n\"Unit OD\",0\nLinear Gauss\na=1\n",
         "holds \"\" where a number is expected (line 3)"},
    };
    for (const auto& c : cases) {
        try {
            ToCoefficients(ParseCalibrationFile(c.text, "/data/Demo/u.stdb"));
            ADD_FAILURE() << c.why;
        } catch (const ECalibrationFileError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("The calibration file /data/Demo/u.stdb"));
            EXPECT_THAT(e.what(), testing::HasSubstr(c.why));
        }
    }
    // Both a missing file and a folder given as a file must throw rather than read as an empty
    // calibration.
    test::TempFolder folder;
    EXPECT_THROW(ReadCalibrationFile(folder / "missing.stdb"), ECalibrationFileError);
    EXPECT_THROW(ReadCalibrationFile(folder.path()), ECalibrationFileError);
}

TEST(CalibrationFile, DemoFileGivesTheFixtureODs) {
    const TCoefficients table = ToCoefficients(ParseCalibrationFile(DemoLinearFile, "Demo"));
    const struct {
        float volume;
        double od;
    } cases[] = {{10, 1.72054002449672}, {15, 1.52921961879449}, {12, 1.68391913732547}, {30, -99}};
    for (const auto& c : cases)
        EXPECT_NEAR(double(ComputeOD(table, c.volume, 8000, 0).Value), c.od, std::fabs(c.od) * 1e-9)
            << c.volume;
}

// Matching is case-sensitive and follows the table's order: "Exp and Log1" also contains "Log1"
// but gives 2, while a lowercase title or an empty one gives 255.
TEST(FormulaToIndex, FirstNameContainedWins) {
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {"Linear Gauss y = a + b.x", 1},
        {"Exp Marquardt y = Y0 + A1.exp(-a1.x)", 2},
        {"Log1 Simplex y = A + (B - A) / [1 + exp(-a.x + b)]", 3},
        {"Log2 BFGS", 4},
        {"Hill Marquardt", 5},
        {"Michaelis Simplex", 6},
        {"4 Parameter Marquardt ((A-D)/(1+((x/C)^B))) + D", 7},
        {"5 Parameter BFGS A+(D/(1+(X/C)^B)^E)", 8},
        {"Polynomial Gauss", 9},
        {"Rational Marquardt", 10},
        {"Exp and Log1", 2},
        {"linear gauss", 255},
        {"", 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormulaToIndex(c.text), c.index) << c.text;
}

TEST(CalibrationsHolding, FoldersHoldingEveryIdSortedIgnoringCase) {
    test::TempFolder folder;
    namespace fs = std::filesystem;
    // Folders Alpha and beta hold A and B, gamma holds only A and delta holds neither; the A.stdb
    // at the top is not inside any folder.
    for (const char* name : {"beta", "Alpha", "gamma", "delta"})
        fs::create_directories(folder / name);
    for (const char* file :
         {"beta/A.stdb", "beta/B.stdb", "Alpha/A.stdb", "Alpha/B.stdb", "gamma/A.stdb", "A.stdb"})
        test::WriteFile(folder / file, "1");
    // A folder named like the file is not a calibration file.
    fs::create_directories(folder / "delta/A.stdb");

    using V = std::vector<std::string>;
    // Sorting ignores case, so "Alpha" comes before "beta".
    EXPECT_EQ(CalibrationsHolding(folder.path(), {"A"}), (V{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(CalibrationsHolding(folder.path(), {"A", "B"}), (V{"Alpha", "beta"}));
    // With no IDs to require, every folder qualifies, delta included.
    EXPECT_EQ(CalibrationsHolding(folder.path(), {}), (V{"Alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(CalibrationsHolding(folder / "missing", {"A"}), V{});
    // IDs that are empty, dot names or contain a path separator must match nothing rather than
    // reach outside a calibration folder.
    for (const char* id : {"", ".", "..", "../A", "x/A"})
        EXPECT_EQ(CalibrationsHolding(folder.path(), {id}), V{}) << id;
    // An ID with an embedded NUL must match nothing.
    EXPECT_EQ(CalibrationsHolding(folder.path(), {std::string("A\0", 2)}), V{});
}

} // namespace
} // namespace kyt
