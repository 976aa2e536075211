/*
 * Checks the serial device wrapper against pseudo-terminals. An open line must pass bytes raw in
 * both directions and carry the requested rate and stop bits into the terminal settings. Missing,
 * held or non-terminal paths and unsupported settings must be refused, leaving nothing open. Once
 * the holder closes, another device can open the same port.
 */
#include "platform/serial_device.h"
#include "tests/support/pseudo_terminal.h"

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using OpenResult = SerialDevice::OpenResult;

// Collects up to count bytes, waiting at most two seconds for each batch. A timeout, error or end
// of file returns whatever has arrived so far, so a short result shows up as a failed comparison
// rather than a hang.
Bytes readAvailable(int fd, size_t count) {
    Bytes got;
    while (got.size() < count) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            break;
        uint8_t buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// Frames are binary: flow-control, line-editing, signal and end-of-line bytes must pass both
// ways untouched, without echo and without waiting for a line end.
TEST(SerialDevice, PassesEveryByteRawBothWays) {
    test::PseudoTerminal peer;
    SerialDevice device;
    ASSERT_EQ(device.open(peer.path(), {}), OpenResult::Opened);
    const Bytes special = {0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x1C, 0x04, 0x7F, 0x00, 0xFF, 0x15};

    peer.send(special);
    EXPECT_EQ(readAvailable(device.fd(), special.size()), special);
    ASSERT_EQ(::write(device.fd(), special.data(), special.size()), ssize_t(special.size()));
    // Asking for one byte more than was sent lets any echoed or added byte appear in the result.
    EXPECT_EQ(peer.receive(special.size() + 1, 100ms), special) << "mapped or echoed";
}

TEST(SerialDevice, TakesTheRequestedBaudRateAndStopBits) {
    struct Case {
        uint32_t rate;
        speed_t code;
        SerialStopBits stopBits;
        bool twoStopBits;
    };
    const Case cases[] = {
        {50, B50, SerialStopBits::One, false},
        {9600, B9600, SerialStopBits::One, false},
        {115200, B115200, SerialStopBits::OneAndHalf, true},
        {4000000, B4000000, SerialStopBits::Two, true},
    };
    test::PseudoTerminal peer;
    // Each rate is tried on a fresh device object against the same pseudo-terminal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SerialDevice device;
        ASSERT_EQ(device.open(peer.path(), {c.rate, SerialParity::None, 8, c.stopBits}),
                  OpenResult::Opened);
        termios t;
        ASSERT_EQ(::tcgetattr(device.fd(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.code);
        EXPECT_EQ(::cfgetispeed(&t), c.code);
        // Termios can only mark one or two stop bits, so one and a half is expected to be set the
        // same way as two.
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    }
}

TEST(SerialDevice, OpensOnlyAFreeTerminalWithSettingsItCanTake) {
    test::PseudoTerminal peer;
    // A temporary regular file, created and then closed, so it exists but is not a terminal.
    char fileName[] = "/tmp/kyt-serial-XXXXXX";
    const int file = ::mkstemp(fileName);
    ASSERT_GE(file, 0);
    ::close(file);
    SerialDevice holder;
    // Holding the peer's terminal is what makes the "held" case below find it taken.
    ASSERT_EQ(holder.open(peer.path(), {}), OpenResult::Opened);
    test::PseudoTerminal free;

    struct Case {
        const char* what;
        std::string path;
        SerialLineSettings settings;
        OpenResult expected;
    };
    // The last two cases use a free terminal, so the refusal can only come from the settings: the
    // odd rate and the nine data bits.
    const Case cases[] = {
        {"missing", "/dev/ttyKYT-missing", {}, OpenResult::Unavailable},
        {"held", peer.path(), {}, OpenResult::Unavailable},
        {"null device", "/dev/null", {}, OpenResult::NotATerminal},
        {"plain file", fileName, {}, OpenResult::NotATerminal},
        {"odd baud rate", free.path(), {12345}, OpenResult::BadSettings},
        {"nine data bits", free.path(), {9600, SerialParity::None, 9}, OpenResult::BadSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialDevice device;
        EXPECT_EQ(device.open(c.path, c.settings), c.expected);
        // A refused open must leave the device closed, whatever the reason for the refusal.
        EXPECT_FALSE(device.isOpen());
    }
    // The free terminal's far side sees no open port, even though two opens were tried on it.
    EXPECT_TRUE(free.portClosed(0ms)) << "a refused open left the device open";
    ::unlink(fileName);

    holder.close();
    EXPECT_TRUE(peer.portClosed(0ms));
    SerialDevice next;
    // Once the holder has closed, the same path that was refused as held now opens.
    EXPECT_EQ(next.open(peer.path(), {}), OpenResult::Opened) << "close released the lock";
}

} // namespace
} // namespace kyt
