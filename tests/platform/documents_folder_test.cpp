/*
 * Checks how the documents folder is chosen from the environment, in this order: an explicit data
 * folder, then an absolute documents variable, then the user-dirs file under the config folder
 * with $HOME expanded, and finally Documents under the home folder.
 */
#include "platform/documents_folder.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

// Each lookup answers from a copy of the map. A name missing from the map counts as unset, so the
// cases can tell an empty value apart from an absent one.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        if (auto it = values.find(name); it != values.end())
            return it->second;
        return std::nullopt;
    };
}

TEST(DocumentsFolder, ChoosesInOrderOfPrecedence) {
    const fs::path config = fs::temp_directory_path() / ("kyt-docs-" + std::to_string(::getpid()));
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs")
        << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";

    // The last case shows that an empty data folder and a relative documents folder are both
    // passed over, falling through to the home folder.
    const struct {
        std::map<std::string, std::string> env;
        fs::path expected;
    } cases[] = {
        {{{"KYT_DATA_DIR", "/data/kyt"}, {"HOME", "/home/lab"}}, "/data/kyt"},
        {{{"XDG_DOCUMENTS_DIR", "/srv/docs"}, {"HOME", "/home/lab"}}, "/srv/docs"},
        {{{"HOME", "/home/lab"}, {"XDG_CONFIG_HOME", config.string()}}, "/home/lab/Dokumente"},
        {{{"HOME", "/home/lab"}, {"XDG_CONFIG_HOME", "/nonexistent"}}, "/home/lab/Documents"},
        {{{"KYT_DATA_DIR", ""},
          {"XDG_DOCUMENTS_DIR", "relative"},
          {"HOME", "/home/lab"},
          {"XDG_CONFIG_HOME", "/nonexistent"}},
         "/home/lab/Documents"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentsFolder(fakeEnvironment(c.env)), c.expected);
    fs::remove_all(config);
}

TEST(DocumentsFolder, WithoutHomeFallsBackToTheAccountsHomeNeverToTheRoot) {
    // With no HOME and no config file, the result must still be an absolute Documents folder, not
    // one directly under the root.
    const fs::path folder = DocumentsFolder(fakeEnvironment({{"XDG_CONFIG_HOME", "/nonexistent"}}));
    EXPECT_NE(folder, fs::path("/Documents"));
    EXPECT_EQ(folder.filename(), "Documents");
    EXPECT_TRUE(folder.is_absolute());
}

} // namespace
} // namespace kyt
