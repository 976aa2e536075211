// Port commands against the recording stand-in for the serial component (fake_comm32.cpp).
#include "link/dlq_port.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/queue_poster.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The text's bytes follow head directly, with no terminator added.
Bytes Text(const Bytes& head, const std::string& text) {
    Bytes bytes = head;
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// FF, the body, the low byte of the sum of all of it, 23: summed here independently of the
// encoders.
Bytes Framed(const Bytes& body) {
    // Sized before it is filled: inserting into a one-byte vector trips GCC 12's false
    // -Warray-bounds when optimising.
    Bytes frame(1 + body.size());
    frame[0] = 0xFF;
    std::copy(body.begin(), body.end(), frame.begin() + 1);
    // The sum includes the FF header. For example, Framed({0x23, 0x02}) sums 0xFF+0x23+0x02 =
    // 0x124 and appends 0x24, then 0x23; the literal velocity 2000 frame fits the same rule,
    // 0xFF+0x23+0xC8 = 0x1EA giving 0xEA.
    unsigned sum = 0;
    for (uint8_t b : frame)
        sum += b;
    frame.push_back(uint8_t(sum & 0xFF));
    frame.push_back(0x23);
    return frame;
}

// One command: a label for the trace, how to issue it, and the frames it must hand over, in order.
struct CommandCase {
    const char* name;
    std::function<void(TDLQPort&)> send;
    std::vector<Bytes> frames;
    // Sends its second frame only when the first was handed over.
    bool secondNeedsFirst = false;
};

const std::vector<CommandCase>& CommandCases() {
    // A function-local static is built once on first use and shared by the tests. The cases pin
    // padding and cutting: "125" gains a NUL to reach four characters, and a name becomes exactly
    // eight characters, "Unit 07 " padded with a space and "Fermente" cut.
    static const std::vector<CommandCase> cases = {
        {"run", [](TDLQPort& p) { p.RunDevice(); }, {{0xFF, 0x26, 0x81, 0xA6, 0x23}}},
        {"stop", [](TDLQPort& p) { p.StopDevice(); }, {{0xFF, 0x26, 0x80, 0xA5, 0x23}}},
        {"run/stop 41", [](TDLQPort& p) { p.SetRunStop(0x41); }, {{0xFF, 0x26, 0xC1, 0xE6, 0x23}}},
        {"measure",
         [](TDLQPort& p) { p.Measure(); },
         {{0xFF, 0x26, 0x81, 0xA6, 0x23}, {0xFF, 0x26, 0xC1, 0xE6, 0x23}}},
        {"temp 37.5",
         [](TDLQPort& p) { p.SetTemp(37.5f); },
         {{0xFF, 0x21, 0x25, 0x45, 0x23}, {0xFF, 0x22, 0x05, 0x26, 0x23}},
         true},
        {"temp 37.25",
         [](TDLQPort& p) { p.SetTemp(37.25f); },
         {{0xFF, 0x21, 0x25, 0x45, 0x23}, {0xFF, 0x22, 0x02, 0x23, 0x23}},
         true},
        {"velocity 2000",
         [](TDLQPort& p) { p.SetVelocity(2000); },
         {{0xFF, 0x23, 0xC8, 0xEA, 0x23}}},
        {"velocity 25", [](TDLQPort& p) { p.SetVelocity(25); }, {Framed({0x23, 0x02})}},
        {"velocity 35", [](TDLQPort& p) { p.SetVelocity(35); }, {Framed({0x23, 0x04})}},
        {"period 2.5", [](TDLQPort& p) { p.SetPeriod(2.5f); }, {Framed({0x24, 0x02})}},
        {"reverse spin 30", [](TDLQPort& p) { p.SetRSPeriod(30); }, {Framed({0x25, 0x1E})}},
        {"volume 15", [](TDLQPort& p) { p.SetVolume(15); }, {Framed({0x27, 0x0F})}},
        {"parameters", [](TDLQPort& p) { p.GetParams(); }, {{0xFF, 0x5D, 0xAA, 0x06, 0x23}}},
        {"id",
         [](TDLQPort& p) { p.SetID("KYT00000000042"); },
         {Framed(Text({0x5A, 0xB1}, "KYT00000000042"))}},
        {"od code", [](TDLQPort& p) { p.SetOD("1.25"); }, {Framed(Text({0x5B}, "1.25"))}},
        {"short od code",
         [](TDLQPort& p) { p.SetOD("125"); },
         {Framed(Text({0x5B}, std::string("125\0", 4)))}},
        {"coefficients",
         [](TDLQPort& p) { p.SetTemperatureCoefficients(0.5L, -0.5L, 1.5L, -1.5L); },
         {Framed({0x5C, 0x00, 0x80, 0xFF, 0x80, 0x01, 0x80, 0xFE, 0x80})}},
        {"name of 7",
         [](TDLQPort& p) { p.SetName("Unit 07"); },
         {Framed(Text({0x80}, "Unit 07 "))}},
        {"name of 12",
         [](TDLQPort& p) { p.SetName("Fermenter 12"); },
         {Framed(Text({0x80}, "Fermente"))}},
    };
    return cases;
}

class PortCommands : public ::testing::Test {
protected:
    // started decides whether StartComm is called; an unstarted port refuses every hand-over.
    // EXPECT is used because gtest's ASSERT cannot return from a function that returns a value.
    std::unique_ptr<TDLQPort> MakePort(bool started, const std::string& name = "/dev/ttyKYT0") {
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, name, 9600, 100);
        if (started) {
            EXPECT_TRUE(port->Port()->StartComm());
        }
        return port;
    }

    // The fake's write log is filtered by its accepted flag, keeping the order of the writes.
    static std::vector<Bytes> Sent(const TDLQPort& port, bool accepted = true) {
        std::vector<Bytes> frames;
        for (const test::FakeWrite& w : test::FakeWritesOf(*port.Port()))
            if (w.accepted == accepted)
                frames.push_back(w.bytes);
        return frames;
    }

    test::QueuePoster poster;
};

TEST_F(PortCommands, EachCommandHandsItsFramesToTheComponent) {
    // Each case gets a fresh port, so one command's frames never mix with another's.
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        auto port = MakePort(true);
        c.send(*port);
        EXPECT_EQ(Sent(*port), c.frames);
        EXPECT_TRUE(Sent(*port, false).empty());
        EXPECT_TRUE(port->txResult());
    }
}

TEST_F(PortCommands, ARefusedHandOverLandsInTxResultOnly) {
    for (const CommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        auto port = MakePort(false);
        c.send(*port);
        EXPECT_FALSE(port->txResult());
        EXPECT_TRUE(Sent(*port).empty());
        const std::vector<Bytes> tried = Sent(*port, false);
        const std::vector<Bytes> expected =
            c.secondNeedsFirst ? std::vector<Bytes>{c.frames.front()} : c.frames;
        EXPECT_EQ(tried, expected);
    }
}

// txResult reflects only the last command that tried a hand-over; a command with nothing to send
// leaves it as it was.
TEST_F(PortCommands, TxResultFollowsTheLastHandOver) {
    auto port = MakePort(true);
    port->RunDevice();
    EXPECT_TRUE(port->txResult());
    port->SetName(""); // nothing to send: the result stays
    EXPECT_TRUE(port->txResult());
    EXPECT_EQ(Sent(*port).size(), 1u);

    port->Port()->StopComm();
    port->StopDevice();
    EXPECT_FALSE(port->txResult());
    port->SetName("");
    EXPECT_FALSE(port->txResult());

    // Without SetPort there is no component, and commands report failure.
    TDLQPort bare; // no component at all
    bare.RunDevice();
    bare.SetTemp(20);
    EXPECT_FALSE(bare.txResult());
}

TEST_F(PortCommands, MeasurePausesBetweenItsFrames) {
    auto port = MakePort(true);
    port->Measure();
    const auto writes = test::FakeWritesOf(*port->Port());
    ASSERT_EQ(writes.size(), 2u);
    // Each fake write carries a timestamp, so the pause between measure's two frames can be
    // measured as at least 50 ms.
    EXPECT_GE(writes[1].at - writes[0].at, 50ms);
}

TEST_F(PortCommands, WatchdogAndExitFrameGoToEveryPortOfTheList) {
    // This list head only holds the ports; the port given without SetPort has nothing open and
    // gets no writes.
    TDLQPort list;
    TDLQPort* running = list.Give(MakePort(true, "/dev/ttyKYT1"));
    list.Give(std::make_unique<TDLQPort>()); // not opened yet: skipped
    TDLQPort* stopped = list.Give(MakePort(false, "/dev/ttyKYT2"));
    running->RunDevice();

    list.WriteWatchdogToAll();
    list.WriteExitStopToAll();

    const Bytes watchdog{0x23}, exitStop{0xFF, 0x26, 0x00, 0x25};
    // The running port's log is its run frame, built independently with Framed, followed by the
    // two list-wide writes.
    EXPECT_EQ(Sent(*running), (std::vector<Bytes>{Framed({0x26, 0x81}), watchdog, exitStop}));
    EXPECT_EQ(Sent(*stopped, false), (std::vector<Bytes>{watchdog, exitStop}));
    // The list-wide writes do not change txResult, which still holds the run command's result.
    EXPECT_TRUE(running->txResult()); // these writes are no commands of the port
}

} // namespace
} // namespace kyt
