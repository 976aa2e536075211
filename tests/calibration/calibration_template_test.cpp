/*
 * Tests the calibration template, its file form and edit rules, the calibration store's folder
 * handling, and the curve helpers used while measuring. A template is a list of volumes, each
 * holding its standard numbers and standard ODs. It is built from a volumes text, written and read
 * as a file, edited by standard count and filled from frequency files. The store keeps one folder
 * per calibration, holding the template file and the unit .stdb files, and trashes through ITrash.
 * The curve tests cover the trimmed mean of readings, the frequency files, and the text and
 * numbers prepared for fitting.
 */
#include "calibration/calibration_curve.h"
#include "calibration/calibration_store.h"
#include "calibration/calibration_template.h"
#include "calibration/calibration_text.h"
#include "tests/support/temp_folder.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Reads in binary so the "\r\n" line ends reach the comparison unchanged.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Volumes 10 and 15 with seven standards each, all ODs filled, so that the copy and equality
// checks have full rows.
TTemplate Demo() {
    TTemplate t = BuildTemplate("10 15", 7);
    for (TTemplateVolume& v : t)
        v.stdOD = {"0", "0.5", "1", "2", "3", "4", "5"};
    return t;
}

TEST(CalibrationTemplate, WrittenReadAndCopiedAsTheFileHasIt) {
    test::TempFolder folder;
    const auto file = folder.path() / "Demo" / "Demo";
    std::string error;
    ASSERT_TRUE(WriteTemplateFile(file, Demo(), &error)) << error;
    // One count line, then three lines per volume: the "@" volume, the standard numbers 0 to 6 and
    // the ODs, each ending in "\r\n".
    EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBF"
                             "2\r\n@10\r\nStd#,0,1,2,3,4,5,6\r\n\"Std OD\",0,0.5,1,2,3,4,5\r\n"
                             "@15\r\nStd#,0,1,2,3,4,5,6\r\n\"Std OD\",0,0.5,1,2,3,4,5\r\n");
    const TTemplate read = ReadTemplateFile(file);
    EXPECT_EQ(read, Demo());
    EXPECT_EQ(VolumesText(read), "10 15");
    EXPECT_EQ(VolumeEntries(read)[0], "10=0,0.5,1,2,3,4,5");

    // Add's first template: the default volumes, empty ODs written empty.
    const TTemplate added = BuildTemplate(DefaultVolumes, DefaultStandards);
    EXPECT_FALSE(AllStandardsFilled(added));
    const std::vector<std::string> lines = TemplateLines(added);
    // 16 lines are the count line plus three lines for each of the five default volumes, the last
    // being 30; unfilled ODs stay as empty cells.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[3], "\"Std OD\",0,,,,,,");
    EXPECT_EQ(VolumeEntries(ParseTemplate(TextFileBytes(lines), "Demo"))[4], "30=0,,,,,,");
}

TEST(CalibrationTemplate, UnequalStandardCountsRefuseCopyToAllAndSetKeepsTypedODs) {
    TTemplate t = Demo();
    // Shrinking to 4 keeps the first four numbers and the first four ODs that were typed.
    SetStandardCount(t[1], 4);
    EXPECT_EQ(t[1].stdNum, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(t[1].stdOD, (std::vector<std::string>{"0", "0.5", "1", "2"}));
    const TTemplate before = t;
    // With counts of 7 and 4 the copy is refused and the template is left exactly as it was.
    EXPECT_FALSE(CopyAllValuesToAll(t, t[0].stdOD));
    EXPECT_EQ(t, before);
    // Growing back to 7 pads the new slots with empty ODs, which makes the counts equal again so
    // the copy can proceed.
    SetStandardCount(t[1], 7);
    EXPECT_EQ(t[1].stdOD[6], "");
    ASSERT_TRUE(CopyAllValuesToAll(t, t[0].stdOD));
    EXPECT_EQ(t[1].stdOD, t[0].stdOD);
}

TEST(CalibrationTemplate, FilesThatDoNotReadAreRefusedByName) {
    // Empty text, a count that is not a number, and a count of 2 with only one volume block must
    // each throw with the template's name.
    for (const char* text : {"", "x\r\n", "2\r\n@10\r\nStd#,0\r\n\"Std OD\",0\r\n"}) {
        try {
            ParseTemplate(text, "Broken");
            ADD_FAILURE() << text;
        } catch (const ETemplateError& e) {
            EXPECT_NE(std::string(e.what()).find("Broken"), std::string::npos);
        }
    }
    // Volumes of different lengths read as they stand.
    const TTemplate t =
        ParseTemplate("2\r\n@10\r\nStd#,0,1\r\n\"Std OD\",0,1\r\n@15\r\nStd#,0,1,2\r\n"
                      "\"Std OD\",0,1\r\n",
                      "Mixed");
    // The OD row is padded with "" to the length of the Std# row.
    EXPECT_EQ(t[1].stdOD, (std::vector<std::string>{"0", "1", ""}));
}

TEST(CalibrationTemplate, KeyFilters) {
    // Volume keys allow digits, the space between volumes and backspace; a decimal point, a
    // letter, a minus sign and a comma are refused.
    for (char c : std::string("0123456789 \b"))
        EXPECT_TRUE(VolumesKeyAllowed(c)) << c;
    for (char c : std::string(".a-,"))
        EXPECT_FALSE(VolumesKeyAllowed(c)) << c;
    // A standard accepts a dot only while the text has none; a space is never accepted, and
    // backspace always is.
    EXPECT_TRUE(StandardKeyAllowed('.', "12"));
    EXPECT_FALSE(StandardKeyAllowed('.', "1.2"));
    EXPECT_FALSE(StandardKeyAllowed(' ', ""));
    EXPECT_TRUE(StandardKeyAllowed('\b', "1.2"));
}

TEST(CalibrationNames, PathComponentsOnly) {
    struct Case {
        const char* name;
        const char* error;
    };
    // Names are trimmed before checking: blank names ask for a name, "." and ".." are refused
    // after trimming, and "..." passes. Separators, ":", "*", "?", quotes, "<", ">", "|" and tabs
    // are refused.
    const Case cases[] = {
        {"Demo", nullptr},         {"  Demo 2 ", nullptr},   {"", EnterNameMessage},
        {"   ", EnterNameMessage}, {".", BadNameMessage},    {" .. ", BadNameMessage},
        {"a/b", BadNameMessage},   {"a\\b", BadNameMessage}, {"a:b", BadNameMessage},
        {"a*", BadNameMessage},    {"a?", BadNameMessage},   {"a\"b", BadNameMessage},
        {"<a>", BadNameMessage},   {"a|b", BadNameMessage},  {"a\tb", BadNameMessage},
        {"...", nullptr}};
    for (const Case& c : cases) {
        const auto error = CalibrationNameError(c.name);
        EXPECT_EQ(error.value_or(""), c.error ? c.error : "") << "'" << c.name << "'";
    }
    EXPECT_EQ(TrimName("  Demo 2 "), "Demo 2");
}

struct FakeTrash final : ITrash {
    std::vector<std::filesystem::path> trashed;
    // Removes the folder as well as recording it, so later existence and listing checks see it
    // gone.
    bool MoveToTrash(const std::filesystem::path& path) override {
        trashed.push_back(path);
        std::filesystem::remove_all(path);
        return true;
    }
};

TEST(CalibrationStore, ListsRenamesAndTrashesInsideItsFolder) {
    test::TempFolder folder;
    FakeTrash trash;
    TCalibrationStore store(folder.path() / "Calibrations", trash);
    // A missing store folder lists nothing rather than failing.
    EXPECT_TRUE(store.Names().empty()) << "a missing folder lists nothing";
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        std::string error;
        ASSERT_TRUE(WriteTemplateFile(store.TemplateOf(name), Demo(), &error));
    }
    std::ofstream(store.FolderOf("beta") / "KYT1.stdb") << "x";
    std::ofstream(store.FolderOf("beta") / "notes.txt") << "x";
    // Names come back sorted ignoring case.
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // Find matches the name regardless of case and returns it as stored.
    EXPECT_EQ(store.Find("ALPHA").value_or(""), "Alpha");
    // Only .stdb files count as unit files: notes.txt and the template file are left out.
    EXPECT_EQ(store.UnitFiles("beta"), std::vector<std::string>{"KYT1.stdb"});

    std::string error;
    // "GAMMA" clashes with "gamma" despite the case, and the refused renames must not trash
    // anything.
    EXPECT_FALSE(store.Rename("beta", "GAMMA", &error));
    EXPECT_EQ(error, NameExistsMessage);
    EXPECT_FALSE(store.Rename("beta", "../outside", &error));
    EXPECT_EQ(error, BadNameMessage);
    EXPECT_TRUE(trash.trashed.empty());
    // Renaming carries the template and the unit files over to the new folder, and the old folder
    // is gone afterwards.
    ASSERT_TRUE(store.Rename("beta", "delta", &error)) << error;
    EXPECT_TRUE(std::filesystem::exists(store.TemplateOf("delta")));
    EXPECT_TRUE(std::filesystem::exists(store.FolderOf("delta") / "KYT1.stdb"));
    EXPECT_FALSE(std::filesystem::exists(store.FolderOf("beta")));

    // An empty name and ".." are refused, so the trash can never be handed the store folder or its
    // parent.
    EXPECT_FALSE(store.Delete(""));
    EXPECT_FALSE(store.Delete(".."));
    EXPECT_TRUE(store.Delete("delta"));
    EXPECT_EQ(trash.trashed, std::vector<std::filesystem::path>{store.FolderOf("delta")});
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"Alpha", "gamma"}));
}

TEST(CalibrationCurve, TrimmedMeanDropsOneSmallestAndOneLargest) {
    struct Case {
        std::vector<long double> readings;
        long double min, max, mean;
    };
    // The minimum and maximum are taken over every reading, and the mean over the rest: {100…500}
    // drops 100 and 500, leaving a mean of 300.
    const Case cases[] = {{{16010, 15990, 16000, 16005, 15995}, 15990, 16010, 16000},
                          {{100, 200, 300, 400, 500}, 100, 500, 300},
                          {{5, 5, 5}, 5, 5, 5},
                          {{7, 1, 3}, 1, 7, 3}};
    for (const Case& c : cases) {
        const TTrimmedMean m = TrimmedMean(c.readings);
        EXPECT_EQ(m.min, c.min);
        EXPECT_EQ(m.max, c.max);
        EXPECT_EQ(m.mean, c.mean);
    }
    // FixedText prints two decimals.
    EXPECT_EQ(FixedText(TrimmedMean({16010, 15990, 16000, 16005, 15995}).mean), "16000.00");
    // The advanced measurement's series use the same mean.
    EXPECT_NEAR(double(TrimmedMean({3.2L, 3.5L, 3.4L}).mean), 3.4, 1e-15);
    // Only one smallest and one largest value are dropped: 4, 1, 9, 3, 3 becomes (4 + 3 + 3)/3 =
    // 10/3.
    EXPECT_NEAR(double(TrimmedMean({4, 1, 9, 3, 3}).mean), 10.0 / 3, 1e-15);
}

Tarr DemoArrays() {
    Tarr arr;
    // Each entry is "volume=ODs"; both volumes get seven standards with zero frequencies.
    FillArray(arr, {"10=0,0.5,1,2,3,4,5", "15=0,0.5,1,2,3,4,5"}, true);
    return arr;
}

TEST(CalibrationCurve, FrequencyFileWrittenReadAndSurplusIgnored) {
    test::TempFolder folder;
    Tarr arr = DemoArrays();
    arr[0].HertzArr[0] = 20000;
    const auto file = folder.path() / "Tmp" / "Demo" / "KYT1.txt";
    ASSERT_TRUE(SaveHertzToFile(file, arr));
    // One line per volume, with seven frequencies each.
    EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBF"
                             "20000,0,0,0,0,0,0\r\n0,0,0,0,0,0,0\r\n");

    Tarr read = DemoArrays();
    read[1].HertzArr[2] = 777;
    std::ofstream(file, std::ios::binary) << "1,2,3,4,5,6,7,8,9\r\n";
    // The first line fills volume 10 and values past the seventh are ignored; volume 15 has no
    // line in the file.
    LoadHertzFromFile(file, read);
    EXPECT_EQ(read[0].HertzArr, (std::vector<long double>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(read[1].HertzArr[2], 777) << "a volume the file lacks keeps its frequencies";

    // "9" is read and "x" stops everything, so the rest of the line and the lines after it are not
    // applied.
    ApplyHertzLines({"9,x,8", "1", "2", "3"}, read);
    EXPECT_EQ(read[0].HertzArr[0], 9);
    EXPECT_EQ(read[0].HertzArr[1], 2) << "reading stops at a value that does not read";
    EXPECT_EQ(read[1].HertzArr[0], 0) << "nor anything after it";
    LoadHertzFromFile(folder.path() / "missing.txt", read); // no file: nothing happens
}

TEST(CalibrationCurve, MissingStandardsUnitODsAndFitInput) {
    Tarr arr = DemoArrays();
    for (TCalibrationCurve& c : arr)
        c.HertzArr = {20000, 15000, 11000, 6500, 4000, 2600, 1700};
    arr[1].HertzArr[1] = 0;
    // A zero frequency marks a standard as not calibrated; it is listed by volume and by OD to two
    // decimals.
    EXPECT_EQ(MissingStandardsText(arr), "This standards are not calibrated:\n15ml 0.50\n");
    arr[1].HertzArr[1] = 15000;
    EXPECT_EQ(MissingStandardsText(arr), "");

    TCalibrationCurve c;
    c.ml = 10;
    c.SetArraysLen(2);
    c.HertzArr = {10000, 1000};
    c.STDArr = {0, 1};
    c.CalcODNormal();
    // HertzArr {10000, 1000} with STDArr {0, 1} gives a normalised OD of 1 for the second
    // standard.
    EXPECT_EQ(c.ODNormalArr[1], 1);
    const TFitInput input = FitInput(c);
    EXPECT_EQ(input.stdNum, "Std#,0,1");
    EXPECT_EQ(input.stdOD, "\"Std OD\",0,1");
    EXPECT_EQ(input.unitOD, "\"Unit OD\",0,1");
    EXPECT_EQ(input.x, (std::vector<double>{0, 1}));

    // An empty OD of Add's first template is not set; another calibration's same-shaped
    // template does not inherit the frequencies.
    FillArray(arr, {"10=0,,,,,,", "15=0,0.5,1,2,3,4,5"}, false);
    EXPECT_FALSE(AllStandardsKnown(arr));
    EXPECT_EQ(arr[1].HertzArr, std::vector<long double>(7, 0));

    // A volume out of any int's range (a damaged template) is no volume.
    FillArray(arr, {"33333333330=0,1", "nan=0"}, false);
    // "33333333330" is beyond any int and "nan" is no number, so both volumes come out as 0.
    EXPECT_EQ(arr[0].ml, 0);
    EXPECT_EQ(arr[1].ml, 0);
}

} // namespace
} // namespace kyt
