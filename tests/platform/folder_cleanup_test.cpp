/*
 * Checks folder deletion and the pruning of a saves folder. KillDir removes files, and when asked
 * also subfolders and the folder itself, without following links, and it reports whether the
 * folder is gone. PruneOldestEntry keeps ten entries by deleting the single oldest one, breaking
 * ties by name and leaving a writer's hidden temporary file alone. Each test builds its tree
 * inside a fixture-owned temporary folder, with modification times set relative to one shared
 * instant.
 */
#include "platform/folder_cleanup.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

class FolderCleanup : public ::testing::Test {
protected:
    // Creates the parent folders, writes the file with its own name as content, then backdates it
    // by ageSeconds.
    fs::path Make(const fs::path& path, int ageSeconds = 0) {
        fs::create_directories(path.parent_path());
        test::WriteFile(path, path.filename().string());
        Age(path, ageSeconds);
        return path;
    }
    void Age(const fs::path& path, int ageSeconds) {
        // Every age is measured back from base, which is taken once per test. Entries created at
        // slightly different moments therefore still order exactly by the ages given.
        fs::last_write_time(path, base - std::chrono::seconds(ageSeconds));
    }
    static size_t Count(const fs::path& folder) {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    test::TempFolder folder;
    fs::file_time_type base = fs::file_time_type::clock::now();
};

TEST_F(FolderCleanup, KillDirDeletesFilesAndSubfoldersOnlyWhenAsked) {
    const fs::path log = folder / "Log";
    Make(log / "a.log");
    Make(log / "Run 12_30" / "b.log");
    Make(log / "Run 12_30" / "deeper" / "c.log");

    // With the first flag off, subfolders stay, so only a.log goes. The false result means the
    // folder still exists.
    EXPECT_FALSE(KillDir(log.string() + "/", false, false)); // trailing '/' accepted
    EXPECT_FALSE(fs::exists(log / "a.log"));
    EXPECT_TRUE(fs::exists(log / "Run 12_30" / "deeper" / "c.log"));

    EXPECT_FALSE(KillDir(log, false, true)); // the subfolder keeps it from going
    EXPECT_TRUE(fs::exists(log));

    EXPECT_TRUE(KillDir(log, true, true));
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(KillDir(log, true, true)); // already gone
}

TEST_F(FolderCleanup, KillDirNeverFollowsLinksOutOfTheFolder) {
    const fs::path outside = Make(folder / "outside" / "keep.txt");
    const fs::path doomed = folder / "doomed";
    fs::create_directories(doomed);
    fs::create_directory_symlink(outside.parent_path(), doomed / "link-to-folder");
    fs::create_symlink(outside, doomed / "link-to-file");

    // The links are removed as entries, and the folder and file they point to survive.
    EXPECT_TRUE(KillDir(doomed, true, true));
    EXPECT_TRUE(fs::exists(outside));
    // Neither the root nor an empty path is deleted.
    EXPECT_FALSE(KillDir("/", true, true));
    EXPECT_FALSE(KillDir("", true, true));
}

TEST_F(FolderCleanup, PruneDeletesTheOldestEntryOnlyBeyondTen) {
    const fs::path saves = folder / "Temporary saves";
    // Ten files aged 100 to 109 seconds are exactly the limit, so nothing is pruned.
    for (int i = 0; i < 10; ++i)
        Make(saves / ("run " + std::to_string(i) + ".kyd"), 100 + i);
    EXPECT_EQ(PruneOldestEntry(saves), fs::path());
    EXPECT_EQ(Count(saves), 10u);

    // An old folder counts as an entry and goes whole.
    Make(saves / "old folder" / "inside.kyd");
    Age(saves / "old folder", 1000);
    EXPECT_EQ(PruneOldestEntry(saves), saves / "old folder");
    EXPECT_EQ(Count(saves), 10u);

    Make(saves / "new.kyd");
    // The new file is the youngest, so the oldest one left is run 9 at 109 seconds.
    EXPECT_EQ(PruneOldestEntry(saves), saves / "run 9.kyd");
    EXPECT_EQ(Count(saves), 10u);

    // A killed writer's temporary file neither counts nor goes, however old.
    Make(saves / ".run 3.kyd.a1b2c3", 5000);
    // Ten counted entries remain, so nothing is removed even though the hidden file is the oldest.
    EXPECT_EQ(PruneOldestEntry(saves), fs::path());
    EXPECT_TRUE(fs::exists(saves / ".run 3.kyd.a1b2c3"));
}

TEST_F(FolderCleanup, PruneBreaksTiesByName) {
    const fs::path saves = folder / "Temporary saves";
    for (const char* name : {"m.kyd", "c.kyd", "x.kyd", "b.kyd", "q.kyd", "a.kyd", "z.kyd", "k.kyd",
                             "d.kyd", "e.kyd", "f.kyd"})
        Make(saves / name, name[0] == 'a' ? 5 : 50); // everything but a.kyd equally old
    // a.kyd is younger, so among the ten files aged 50 seconds the smallest name, b.kyd, goes.
    EXPECT_EQ(PruneOldestEntry(saves), saves / "b.kyd");
    Make(saves / "b.kyd", 50);
    Age(saves / "a.kyd", 50);
    // After b.kyd is recreated and a.kyd is aged to 50 seconds, all eleven tie and a.kyd wins by
    // name.
    EXPECT_EQ(PruneOldestEntry(saves), saves / "a.kyd");
}

TEST_F(FolderCleanup, PruneSaysWhyItCouldNotRun) {
    std::string error = "stale";
    // A missing folder overwrites the old text with a message that names the folder.
    EXPECT_EQ(PruneOldestEntry(folder / "absent", &error), fs::path());
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
    Make(folder / "one.kyd");
    EXPECT_EQ(PruneOldestEntry(folder.path(), &error), fs::path());
    // A run that removes nothing still clears the previous message.
    EXPECT_EQ(error, "");
}

} // namespace
} // namespace kyt
