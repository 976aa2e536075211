// Port commands through the program's own serial component.
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;

// The port is configured but StartComm is never called, so every hand-over is refused and txResult
// turns false after each command.
TEST(PortCommandsOnTheSerialComponent, NeverStartedComponentTakesNoCommand) {
    test::QueuePoster poster;
    TDLQPort port;
    port.SetPort(poster, "/dev/ttyKYT-none", 9600, 100);
    port.RunDevice();
    EXPECT_FALSE(port.txResult());
    port.SetTemp(37.5f);
    EXPECT_FALSE(port.txResult());
    port.SetName("Unit 07");
    EXPECT_FALSE(port.txResult());
    port.Measure();
    EXPECT_FALSE(port.txResult());

    TDLQPort list;
    // Give takes ownership of the new port and returns it as a raw pointer for configuring.
    list.Give(std::make_unique<TDLQPort>())->SetPort(poster, "/dev/ttyKYT-none", 9600, 100);
    list.WriteWatchdogToAll();
    list.WriteExitStopToAll();
    // The list-wide watchdog and exit writes on an unstarted port post nothing to the poster.
    EXPECT_EQ(poster.pending(), 0u);
}

TEST(PortCommandsOnTheSerialComponent, FramesReachTheUnitInOrder) {
    test::PseudoTerminal unit;
    test::QueuePoster poster;
    TDLQPort list;
    TDLQPort* port = list.Give(std::make_unique<TDLQPort>());
    port->SetPort(poster, unit.path(), 9600, 100);
    // ASSERT stops the test when the pseudo-terminal cannot be opened, since nothing after it
    // could be checked.
    ASSERT_TRUE(port->Port()->StartComm());

    port->RunDevice();
    EXPECT_TRUE(port->txResult());
    port->SetTemp(37.5f);
    EXPECT_TRUE(port->txResult());
    port->SetName("Unit 07");
    port->Measure();
    list.WriteWatchdogToAll();
    list.WriteExitStopToAll();

    // All frames appear in call order, measure's two included; watchdog and exit come after the
    // per-port commands.
    const Bytes expected = {
        0xFF, 0x26, 0x81, 0xA6, 0x23,                                           // run
        0xFF, 0x21, 0x25, 0x45, 0x23, 0xFF, 0x22, 0x05, 0x26, 0x23,             // 37.5 degrees
        0xFF, 0x80, 'U',  'n',  'i',  't',  ' ',  '0',  '7',  ' ',  0xC6, 0x23, // name
        0xFF, 0x26, 0x81, 0xA6, 0x23, 0xFF, 0x26, 0xC1, 0xE6, 0x23,             // measure
        0x23,                                                                   // watchdog
        0xFF, 0x26, 0x00, 0x25,                                                 // exit
    };
    // receive reads exactly as many bytes as expected, so a missing or extra frame shows up as a
    // mismatch.
    EXPECT_EQ(unit.receive(expected.size()), expected);
    port->Port()->StopComm();
    // The component is stopped before draining, so the poster is emptied of whatever it posted
    // while running.
    poster.drain();
}

} // namespace
} // namespace kyt
