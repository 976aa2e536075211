/*
 * Checks serial port discovery against a fake sysfs tty folder and a fake environment. Only USB
 * and ACM ports with a device entry are listed, ordered by kind and number, followed by the extra
 * paths from KYT_SERIAL_PORTS. The present-port list keeps only the listed paths that exist.
 */
#include "platform/serial_port_list.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

class SerialPortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named by process id, so test processes running side by side do not share a
        // tree.
        root = fs::temp_directory_path() / ("kyt-sysfs-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // A tty folder with a device subfolder stands for a port with hardware behind it.
    void tty(const std::string& name, bool withDevice) {
        fs::create_directories(root / name);
        if (withDevice)
            fs::create_directories(root / name / "device");
    }
    // The lookup answers only KYT_SERIAL_PORTS; every other variable reads as unset.
    static EnvironmentLookup ports(std::optional<std::string> value) {
        return [value](const char* name) -> std::optional<std::string> {
            return std::string(name) == "KYT_SERIAL_PORTS" ? value : std::nullopt;
        };
    }
    fs::path root;
};

TEST_F(SerialPortListTest, ListsOnlyUsbPortsThenTheConfiguredPaths) {
    tty("ttyS0", true); // the console: never
    tty("tty1", false);
    tty("ttyUSB10", true);
    tty("ttyUSB2", true);
    tty("ttyACM0", true);
    tty("ttyUSB3", false); // no device behind it
    tty("ttyUSBx", true);
    const std::vector<std::string> expected = {"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10",
                                               "/dev/pts/7", "/tmp/unit b"};
    // ACM sorts before USB, and USB2 before USB10, so numbers compare as numbers. Empty fields are
    // skipped, and ttyUSB2 is not added a second time. ttyUSBx has no number and is left out.
    EXPECT_EQ(ListSerialPorts(root, ports("/dev/pts/7::/tmp/unit b:/dev/ttyUSB2:")), expected);
}

TEST_F(SerialPortListTest, MissingSysfsAndNoVariableGiveNothing) {
    EXPECT_TRUE(ListSerialPorts(root / "absent", ports(std::nullopt)).empty());
    EXPECT_EQ(ListSerialPorts(root / "absent", ports("/dev/pts/3")),
              std::vector<std::string>{"/dev/pts/3"});
}

TEST_F(SerialPortListTest, PresentPortsAreTheListedOnesThatExistNow) {
    const fs::path unit = root / "ttyKYT1";
    const fs::path unplugged = root / "ttyKYT2";
    fs::create_symlink("/dev/null", unit);
    // The link's target is never created, so the link dangles.
    fs::create_symlink(root / "gone", unplugged); // a link whose device went away
    const auto configured = ports(unit.string() + ":" + unplugged.string() + ":/dev/pts/999999");
    // All three configured paths are listed, whether or not they exist.
    EXPECT_EQ(ListSerialPorts(root / "absent", configured).size(), 3u);
    // Only the link to an existing device counts; the dangling link and the missing
    // pseudo-terminal do not.
    EXPECT_EQ(ListPresentSerialPorts(root / "absent", configured),
              std::vector<std::string>{unit.string()});
}

} // namespace
} // namespace kyt
