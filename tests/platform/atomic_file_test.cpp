/*
 * Exercises atomic file replacement in a scratch folder per test: whole-file writes and copies, a
 * streaming writer that replaces its target only on Commit, and cleanup of temporary files left by
 * interrupted writers. Most checks also count the folder's entries, since a pass must leave no
 * temporary file beside the target. The leftover tests fix the temporary name pattern: a leading
 * dot, the target name, a dot and six letters or digits. Both the folder sweep and each write's
 * own cleanup match names against it.
 */
#include "platform/atomic_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so separate tests and concurrent
    // runs do not share a folder.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kyt-atomic-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Write permission is restored first, because a test may leave the folder read-only, which
        // would stop remove_all.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    // Counts every entry directly in the folder, files, folders and links alike, without
    // descending.
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST_F(AtomicFileTest, ReplacesWholeAndLeavesNoTemporaryFile) {
    const fs::path target = folder / "TempData.xml";
    ASSERT_TRUE(WriteFileAtomically(target, "first"));
    // The larger second write replaces the first whole. One entry afterwards means no temporary
    // file was left behind.
    ASSERT_TRUE(WriteFileAtomically(target, std::string(100000, 'x')));
    EXPECT_EQ(readAll(target), std::string(100000, 'x'));
    EXPECT_EQ(entries(), 1u);

    const fs::path copy = folder / "copy.kyd";
    ASSERT_TRUE(CopyFileAtomically(target, copy));
    EXPECT_EQ(readAll(copy), readAll(target));
}

TEST_F(AtomicFileTest, FailureKeepsThePreviousFileAndSaysWhy) {
    const fs::path target = folder / "Presets.xml";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    std::string error;
    // A write into a folder that does not exist fails, and the error text names the missing part
    // of the path.
    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "x.xml", "new", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    if (::geteuid() != 0) { // root writes into read-only folders anyway
        // In a read-only folder no temporary file can be created, so the write must fail without
        // touching the old content.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
        fs::permissions(folder, fs::perms::owner_all);
    }
    EXPECT_FALSE(CopyFileAtomically(folder / "absent", target, &error));
    // After the failures the old content and the single entry remain.
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, StreamsInBlocksAndReplacesOnlyOnCommit) {
    const fs::path target = folder / "run.kyd";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    std::string expected;
    {
        AtomicFileWriter writer(target);
        for (int i = 0; i < 300000; ++i) {
            const std::string row = "<ROW n=\"" + std::to_string(i) + "\"/>\n";
            expected += row;
            ASSERT_TRUE(writer.Write(row));
        }
        // One call three blocks long exercises a write larger than a block.
        ASSERT_TRUE(writer.Write(std::string(3 * AtomicFileWriter::BlockSize, 'z')));
        expected += std::string(3 * AtomicFileWriter::BlockSize, 'z');
        EXPECT_EQ(readAll(target), "old"); // nothing replaced before the commit
        // There are two entries before Commit: the target and the writer's temporary file.
        EXPECT_EQ(entries(), 2u);
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ(readAll(target), expected);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, AnUncommittedWriterLeavesTheTargetAndNoTemporaryFile) {
    const fs::path target = folder / "export.xlsx";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    {
        AtomicFileWriter writer(target);
        // Destroying the writer without Commit must leave the old target and remove the temporary
        // file.
        writer.Write("half a file");
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ALibraryWritingByNameCommitsThroughTheTemporaryPath) {
    const fs::path target = folder / "report.pdf";
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Ok());
    EXPECT_EQ(writer.TemporaryPath().parent_path(), folder);
    EXPECT_TRUE(IsAtomicWriteLeftover(writer.TemporaryPath()));
    // Another library can write to the temporary path by name; Commit then puts that file in place
    // of the target.
    std::ofstream(writer.TemporaryPath(), std::ios::binary | std::ios::trunc) << "%PDF";
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(readAll(target), "%PDF");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, ATargetNameAtTheLengthLimitIsWritten) {
    // The target name is 255 bytes, so a temporary name of dot, name, dot and six characters would
    // be longer still. The write must succeed anyway.
    const fs::path target = folder / std::string(255, 'n');
    ASSERT_TRUE(WriteFileAtomically(target, "whole"));
    EXPECT_EQ(readAll(target), "whole");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileTest, RemovesOnlyTheLeftoversOfKilledWriters) {
    for (const char* name :
         {".run.kyd.a1B2c3", ".TempData.xml.Zz0099", "run.kyd", ".hidden", "notes.txt.a1b2c3"})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / ".folder.kyd.a1b2c3");
    fs::create_symlink(folder / "run.kyd", folder / ".link.kyd.a1b2c3");
    // Only the two regular files match the pattern. A folder and a symlink with matching names are
    // kept, as are a hidden file and a name without the leading dot.
    EXPECT_EQ(RemoveAtomicWriteLeftovers(folder), 2u);
    for (const char* kept :
         {"run.kyd", ".hidden", "notes.txt.a1b2c3", ".folder.kyd.a1b2c3", ".link.kyd.a1b2c3"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    EXPECT_EQ(entries(), 5u);
}

// A folder nobody sweeps (an export folder): each write takes its own target's leftover along.
TEST_F(AtomicFileTest, AWriteRemovesALeftoverOfItsOwnTarget) {
    for (const char* name : {".run.xlsx.a1B2c3", ".run.xlsx.Zz0099", ".other.xlsx.a1B2c3",
                             ".run.xlsx.a1b2c", "run.xlsx.a1b2c3"})
        std::ofstream(folder / name) << "x";
    // The write removes both leftovers of run.xlsx. A leftover of another target, a five-character
    // suffix and a name without the leading dot stay.
    ASSERT_TRUE(WriteFileAtomically(folder / "run.xlsx", "whole"));
    EXPECT_FALSE(fs::exists(folder / ".run.xlsx.a1B2c3"));
    EXPECT_FALSE(fs::exists(folder / ".run.xlsx.Zz0099"));
    for (const char* kept : {".other.xlsx.a1B2c3", ".run.xlsx.a1b2c", "run.xlsx.a1b2c3"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_EQ(readAll(folder / "run.xlsx"), "whole");
}

TEST(AtomicWriteLeftover, MatchesOnlyTheTemporaryNamePattern) {
    struct Case {
        const char* name;
        bool leftover;
    };
    for (const Case& c : {Case{".TempData.xml.a1B2c3", true}, Case{".x.ZZZZZZ", true},
                          Case{"TempData.xml.a1B2c3", false}, Case{".TempData.xml", false},
                          Case{".a.b1c2d", false}, Case{".notes.txt.a1b2c!", false},
                          Case{"..a1b2c3", false}, Case{"Run 7 notes.txt", false}})
        EXPECT_EQ(IsAtomicWriteLeftover(c.name), c.leftover) << c.name;
}

} // namespace
} // namespace kyt
