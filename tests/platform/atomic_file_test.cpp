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
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("kyt-atomic-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    size_t entries() const {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    fs::path folder;
};

TEST_F(AtomicFileTest, ReplacesWholeAndLeavesNoTemporaryFile) {
    const fs::path target = folder / "TempData.xml";
    ASSERT_TRUE(WriteFileAtomically(target, "first"));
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
    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "x.xml", "new", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    if (::geteuid() != 0) { // root writes into read-only folders anyway
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
        fs::permissions(folder, fs::perms::owner_all);
    }
    EXPECT_FALSE(CopyFileAtomically(folder / "absent", target, &error));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), 1u);
}

} // namespace
} // namespace kyt
