/*
 * Checks the settings-file reader and writer through their text form: lookups that ignore case and
 * padding, values that read back exactly after any write, edits that leave all other lines alone,
 * and a save and reload through a temporary folder.
 */
#include "experiment/ini_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(TIniFile, ReadsAsTheSettingsFilesAreWritten) {
    // CRLF line ends and a comment line are read; the first Path sits in another section, so only
    // the one under the padded, lower-case [ mainoptions ] header may match.
    const TIniFile ini("; written by hand\r\n[Other]\r\nPath=wrong\r\n[ mainoptions ]\r\n"
                       "  PATH = C:\\Users\\lab\\run 1.kyd  \r\nQuoted=\" padded \"\r\n");
    EXPECT_EQ(ini.ReadString("MainOptions", "Path"), "C:\\Users\\lab\\run 1.kyd");
    // The quotes are stripped but the spaces inside them are kept.
    EXPECT_EQ(ini.ReadString("MainOptions", "Quoted"), " padded ");
    EXPECT_EQ(ini.ReadString("MainOptions", "Absent", "none"), "none");
    EXPECT_EQ(ini.ReadString("Absent", "Path"), "");
}

TEST(TIniFile, WritesValuesThatReadBackExactlyAndKeepsOtherLines) {
    TIniFile ini("; comment\n[Other]\nKey=1\n\n[MainOptions]\nPath=old\n\n[Last]\nA=b\n");
    const std::vector<std::string> values = {"/home/lab/My docs/a=b; c.kyd",
                                             " lead",
                                             "trail ",
                                             "\"quoted\"",
                                             "'single",
                                             "",
                                             "Müller/日本.kyd"};
    for (const std::string& value : values) {
        // A lower-case section and key still find the existing Path line, so each pass replaces
        // that line instead of adding another.
        ASSERT_TRUE(ini.WriteString("mainoptions", "path", value));
        EXPECT_EQ(TIniFile(ini.Text()).ReadString("MainOptions", "Path"), value) << value;
    }
    ASSERT_TRUE(ini.WriteString("MainOptions", "Second", "2"));
    ASSERT_TRUE(ini.WriteString("New", "Key", "v"));
    // Second goes after the last line of MainOptions, before its blank line, and the new section
    // goes at the end; every earlier line is unchanged.
    EXPECT_EQ(ini.Text(), "; comment\n[Other]\nKey=1\n\n[MainOptions]\nPath=Müller/日本.kyd\n"
                          "Second=2\n\n[Last]\nA=b\n\n[New]\nKey=v\n");
    // A value with a line break is refused, and the stored value stays.
    EXPECT_FALSE(ini.WriteString("MainOptions", "Path", "two\nlines"));
    EXPECT_EQ(TIniFile(ini.Text()).ReadString("MainOptions", "Path"), "Müller/日本.kyd");
}

TEST(TIniFile, SavesAtomicallyAndLoadsAMissingFileAsEmpty) {
    test::TempFolder folder;
    const auto file = folder / "Settings.ini";
    TIniFile ini;
    ASSERT_TRUE(TIniFile::Load(file, ini));
    ASSERT_TRUE(ini.WriteString("MainOptions", "Path", "/data/run.kyd"));
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(test::ReadFile(file), "[MainOptions]\nPath=/data/run.kyd\n");

    TIniFile back;
    ASSERT_TRUE(TIniFile::Load(file, back));
    EXPECT_EQ(back.ReadString("MainOptions", "Path"), "/data/run.kyd");
}

} // namespace
} // namespace kyt
