/*
 * Checks three things: a device-folder watch reports a file appearing or disappearing, and each
 * change only once; the watch stays inert when none of its folders exist; and the folders to watch
 * are derived from the configured device paths.
 */
#include "platform/device_watch.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

TEST(DeviceWatch, ReportsArrivalAndRemovalOnlyOnce) {
    const fs::path folder = fs::temp_directory_path() / ("kyt-watch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // One of the two folders is absent, but the watch still opens because the other one exists.
    DeviceWatch watch({folder, folder / "absent"});
    ASSERT_GE(watch.fd(), 0);
    EXPECT_FALSE(watch.ReadChanges());

    std::ofstream(folder / "ttyUSB0").put('x');
    EXPECT_TRUE(watch.ReadChanges());
    // The first read consumes the events, so a second read with no new change reports nothing.
    EXPECT_FALSE(watch.ReadChanges()); // drained

    fs::remove(folder / "ttyUSB0");
    EXPECT_TRUE(watch.ReadChanges());
    fs::remove_all(folder);
}

TEST(DeviceWatch, NothingToWatchLeavesTheRescanAlone) {
    DeviceWatch watch({"/nonexistent/a", "/nonexistent/b"});
    EXPECT_EQ(watch.fd(), -1);
    EXPECT_FALSE(watch.ReadChanges());
}

TEST(DeviceFolders, AddsTheFoldersOfConfiguredPathsOnce) {
    // The two paths under /tmp/sim collapse to one folder, and the result here comes out sorted.
    EXPECT_EQ(DeviceFolders({"/dev/ttyUSB0", "/tmp/sim/unit1", "/tmp/sim/unit2", "/dev/pts/4"}),
              (std::vector<fs::path>{"/dev", "/dev/pts", "/tmp/sim"}));
}

} // namespace
} // namespace kyt
