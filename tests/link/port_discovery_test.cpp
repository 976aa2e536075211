// Port discovery on pseudo-terminals and a manual clock; identification is played the way the
// frame parser and the merge do it (the port takes the unit's ID and type and the state
// remembered for it, then "unit found").
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/port_discovery.h"
#include "link/receive_path.h"
#include "tests/support/file_modes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

struct FakeDiscoveryView final : IPortDiscoveryView {
    std::vector<TDevListItem> devList;
    bool devListEnabled = false;
    std::optional<int32_t> probeTimerMs; // set while the probe timer runs
    bool progressShown = false;
    std::vector<std::string> unitsFound;
    std::vector<std::pair<std::string, int32_t>> unitsLeft; // device ID, curve it left
    int portsChanged = 0;

    void ShowDevList(const std::vector<TDevListItem>& items, bool enabled) override {
        devList = items;
        devListEnabled = enabled;
    }
    void StartProbeTimer(int32_t ms) override { probeTimerMs = ms; }
    void StopProbeTimer() override { probeTimerMs.reset(); }
    void ShowProgress() override { progressShown = true; }
    void CloseProgress() override { progressShown = false; }
    void UnitFound(TDLQPort& port) override { unitsFound.push_back(port.PortName()); }
    void UnitLeft(const TDLQPort& port, int32_t curve) override {
        unitsLeft.emplace_back(port.IDDevice(), curve);
    }
    void PortsChanged() override { ++portsChanged; }
};

const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";
const std::string UnitC = "KYT00000000003";

TDevListItem Entry(const std::string& caption, std::string_view type, bool checked) {
    return {caption, std::string(type), checked};
}

class PortDiscoveryTest : public ::testing::Test {
protected:
    TDLQPort* Port(const std::string& name) { return globs.PortList.FindPort(name); }

    std::vector<std::string> PortNames() {
        std::vector<std::string> names;
        for (TDLQPort* p = globs.PortList.Next(); p != &globs.PortList; p = p->Next())
            names.push_back(p->PortName());
        return names;
    }

    void Scan(std::vector<std::string> names) {
        present = std::move(names);
        discovery.ScanPorts();
    }

    // What the parser and the merge do with a unit's first status packet.
    void Merge(const std::string& name, const std::string& id) {
        TDLQPort* port = Port(name);
        ASSERT_TRUE(port) << name;
        port->SetIDDevice(id);
        port->SetDevType(TDevType::dtKYT);
        if (const auto saved = discovery.SavedKytData().SavedState(id))
            port->SetSavedData(*saved);
    }
    // ... then "unit found".
    void Identify(const std::string& name, const std::string& id) {
        Merge(name, id);
        ASSERT_TRUE(discovery.PostDeviceFound(name));
        poster.drain();
    }

    // The far ends go last, after the ports have let go of them.
    test::PseudoTerminal a, b, c, d;
    test::TempFolder data;
    test::ManualClock clock;
    test::QueuePoster poster;
    KytGlobs globs;
    ReceivePath receiver{globs, clock, poster, data.path()};
    FakeDiscoveryView view;
    std::vector<std::string> present;
    TPortDiscovery discovery{globs, receiver, clock, poster, view, [this] { return present; }};
};

TEST_F(PortDiscoveryTest, ScanComparesPortNamesAsSets) {
    Scan({a.path(), b.path()});
    EXPECT_EQ(PortNames(), (std::vector<std::string>{a.path(), b.path()}));
    EXPECT_TRUE(Port(a.path())->Active());
    EXPECT_TRUE(Port(b.path())->Active());
    EXPECT_EQ(Port(a.path())->DevType(), TDevType::dtUnknown);
    ASSERT_TRUE(Port(a.path())->RawData());
    EXPECT_EQ(Port(a.path())->RawData()->Alpha(), 0.75f);
    EXPECT_THAT(view.devList, ElementsAre(Entry(a.path(), DevListUnknown, false),
                                          Entry(b.path(), DevListUnknown, false)));
    EXPECT_FALSE(view.devListEnabled) << "no unit to tick yet";
    EXPECT_EQ(view.portsChanged, 1);

    // The same names again: nothing changes.
    Scan({b.path(), a.path()});
    EXPECT_EQ(view.portsChanged, 1);

    // A swap keeps the count: the port that went is closed and freed, the new one opened.
    Scan({a.path(), c.path()});
    EXPECT_EQ(PortNames(), (std::vector<std::string>{a.path(), c.path()}));
    EXPECT_TRUE(b.portClosed(2s));
    EXPECT_TRUE(Port(c.path())->Active());
    EXPECT_THAT(view.devList, ElementsAre(Entry(a.path(), DevListUnknown, false),
                                          Entry(c.path(), DevListUnknown, false)));

    // A scan that adds and loses at once does both.
    Scan({c.path(), d.path(), b.path()});
    EXPECT_EQ(PortNames(), (std::vector<std::string>{c.path(), d.path(), b.path()}));
    EXPECT_TRUE(a.portClosed(2s));

    Scan({});
    EXPECT_TRUE(globs.PortList.Eof());
    EXPECT_TRUE(view.devList.empty());
    EXPECT_EQ(view.portsChanged, 4);
}

TEST_F(PortDiscoveryTest, PortThatCannotOpenOrRaisesStaysInactiveAndTheScanGoesOn) {
    const fs::path notATerminal = data / "plain file";
    test::WriteFile(notATerminal, "x");
    const fs::path late = data / "ttyLate";
    Scan({notATerminal.string(), late.string(), a.path()});

    EXPECT_EQ(PortNames().size(), 3u);
    EXPECT_FALSE(Port(notATerminal.string())->Active());
    EXPECT_FALSE(Port(late.string())->Active());
    EXPECT_TRUE(Port(a.path())->Active()) << "the names after a failing one are still opened";
    EXPECT_EQ(view.devList.size(), 3u);
    EXPECT_FALSE(discovery.ProbeDeadline(late.string()));

    // The next scan tries again, and a port that opens now starts its probe window now.
    fs::create_symlink(b.path(), late);
    clock.advanceMs(3000);
    discovery.ScanPorts();
    EXPECT_TRUE(Port(late.string())->Active());
    EXPECT_FALSE(Port(notATerminal.string())->Active());
    TTimeStamp end = clock.now();
    end.Time += ProbeWindowMs;
    EXPECT_EQ(discovery.ProbeDeadline(late.string()), end);
}

// A port the program may not open (its mode forbids it: the user is not in the group that owns
// serial ports), one another program holds and one that has gone each say why, in their entries
// and once in the trace; the scan goes on with the others.
TEST_F(PortDiscoveryTest, APortThatCannotBeOpenedSaysWhy) {
    ASSERT_EQ(::chmod(a.path().c_str(), 0), 0);
    const int holder = ::open(c.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const std::string gone = (data / "ttyGone").string();
    const test::FileModesApply modes;
    Scan({a.path(), c.path(), gone, b.path()});
    const std::string forbidden =
        "Cannot open: Permission denied (the user must be in the \"dialout\" group)";
    const std::string busy = "Cannot open: Device or resource busy";
    const std::string missing = "Cannot open: No such file or directory";
    EXPECT_THAT(view.devList,
                ElementsAre(Entry(a.path(), forbidden, false), Entry(c.path(), busy, false),
                            Entry(gone, missing, false), Entry(b.path(), DevListUnknown, false)));
    EXPECT_TRUE(Port(b.path())->Active());
    const auto traced = [&](const std::string& name, const std::string& problem) {
        return std::count_if(
            receiver.Tracer().Lines().begin(), receiver.Tracer().Lines().end(),
            [&](const std::string& line) { return line.ends_with(" " + name + " " + problem); });
    };
    EXPECT_EQ(traced(a.path(), forbidden), 1);
    EXPECT_EQ(traced(c.path(), busy), 1);
    EXPECT_EQ(traced(gone, missing), 1);

    // The next scan tries again: a port that opens now is "Unknown" like any other, the same
    // trouble is not traced again.
    ::close(holder);
    discovery.ScanPorts();
    EXPECT_THAT(view.devList,
                ElementsAre(Entry(a.path(), forbidden, false),
                            Entry(c.path(), DevListUnknown, false), Entry(gone, missing, false),
                            Entry(b.path(), DevListUnknown, false)));
    EXPECT_TRUE(Port(c.path())->Active());
    EXPECT_EQ(traced(a.path(), forbidden), 1);
    EXPECT_EQ(traced(gone, missing), 1);
}

TEST_F(PortDiscoveryTest, EachPortHasItsOwnProbeWindow) {
    Scan({a.path()});
    EXPECT_TRUE(view.progressShown);
    EXPECT_EQ(view.probeTimerMs, ProbeWindowMs);

    clock.advanceMs(6000);
    Scan({a.path(), b.path(), c.path()});
    EXPECT_EQ(view.probeTimerMs, 4000) << "the timer is set for the first window to end";

    // Early: nothing ends, the timer is set again for the rest.
    clock.advanceMs(3990);
    discovery.ptmrTimer();
    EXPECT_TRUE(Port(a.path())->Port()->IsOpen());
    EXPECT_EQ(view.probeTimerMs, 10);

    Identify(c.path(), UnitC);
    clock.advanceMs(10);
    discovery.ptmrTimer();
    EXPECT_TRUE(a.portClosed(2s)) << "a stayed silent for its 10 seconds";
    EXPECT_TRUE(Port(a.path())->Active()) << "closed for silence, not for failing to open";
    EXPECT_EQ(globs.UnknownPortList.NumOfEntries(), 1);
    EXPECT_TRUE(globs.UnknownPortList.FindNickName(a.path()));
    EXPECT_TRUE(Port(b.path())->Port()->IsOpen()) << "b was opened 6 seconds later";
    EXPECT_EQ(view.probeTimerMs, 6000);

    clock.advanceMs(6000);
    discovery.ptmrTimer();
    EXPECT_TRUE(b.portClosed(2s));
    EXPECT_TRUE(Port(c.path())->Port()->IsOpen()) << "an identified unit stays";
    EXPECT_FALSE(view.probeTimerMs);
    EXPECT_EQ(globs.UnknownPortList.NumOfEntries(), 2);
    EXPECT_THAT(view.devList, ElementsAre(Entry(a.path(), DevListUnknown, false),
                                          Entry(b.path(), DevListUnknown, false),
                                          Entry(c.path(), DevListIdentified, true)));

    // A port closed for silence is not opened again while its name stays listed.
    discovery.ScanPorts();
    EXPECT_FALSE(Port(a.path())->Port()->IsOpen());
}

TEST_F(PortDiscoveryTest, UnitFoundIsHandledByPortNameAfterTheListChanged) {
    Scan({a.path(), b.path()});
    EXPECT_FALSE(discovery.PostDeviceFound(c.path())) << "no entry, no message";
    EXPECT_EQ(poster.pending(), 0u);

    TDLQPort* port = Port(b.path());
    port->SetIDDevice(UnitB);
    port->SetDevType(TDevType::dtKYT);
    ASSERT_TRUE(discovery.PostDeviceFound(b.path()));
    // Before the message is handled a port goes and the list is rebuilt: b's entry moves up.
    Scan({b.path()});
    poster.drain();
    EXPECT_THAT(view.devList, ElementsAre(Entry(b.path(), DevListIdentified, true)));
    EXPECT_TRUE(view.devListEnabled);
    EXPECT_EQ(Port(b.path())->PortState(), TPortState::posReady);
    EXPECT_THAT(view.unitsFound, ElementsAre(b.path()));
    EXPECT_FALSE(discovery.ProbeDeadline(b.path()));
    EXPECT_FALSE(view.probeTimerMs) << "no port is waited for any more";
    EXPECT_FALSE(view.progressShown);

    // A message for a port that has gone meanwhile does nothing.
    Scan({b.path(), c.path()});
    ASSERT_TRUE(discovery.PostDeviceFound(c.path()));
    Scan({b.path()});
    poster.drain();
    EXPECT_THAT(view.unitsFound, ElementsAre(b.path()));
}

TEST_F(PortDiscoveryTest, ProgressStaysWhileAnotherPortIsProbed) {
    Scan({a.path(), b.path()});
    Identify(a.path(), UnitA);
    EXPECT_TRUE(view.progressShown);
    EXPECT_TRUE(view.probeTimerMs);
    Identify(b.path(), UnitB);
    EXPECT_FALSE(view.progressShown);
    EXPECT_FALSE(view.probeTimerMs);
}

TEST_F(PortDiscoveryTest, DepartedUnitsKeepTheirCurvesAndComeBackWithTheirState) {
    Scan({a.path(), b.path(), c.path()});
    Identify(a.path(), UnitA);
    Identify(b.path(), UnitB);
    Identify(c.path(), UnitC);
    EXPECT_THAT(discovery.Curves(), ElementsAre(UnitA, UnitB, UnitC));
    EXPECT_EQ(Port(c.path())->CurveID(), 2);

    TDLQPort* leaving = Port(a.path());
    leaving->SetColor(0x123456);
    leaving->SetNickName("left bench");
    leaving->SetValue(0.8L);
    leaving->SetWaveLen(600);
    leaving->SetBaseline(0.05f);
    leaving->RawData()->SetGrowthRateAndTime(1, 0.5f);
    leaving->RawData()->SetGrowthRateAndTime(2, 0.8f);

    // The unit on curve 0 goes: the others move down, its series goes last.
    Scan({b.path(), c.path()});
    EXPECT_TRUE(a.portClosed(2s));
    EXPECT_EQ(Port(b.path())->CurveID(), 0);
    EXPECT_EQ(Port(c.path())->CurveID(), 1);
    EXPECT_THAT(discovery.Curves(), ElementsAre(UnitB, UnitC, UnitA));
    const std::optional<TSavedKYTData> kept = discovery.SavedKytData().SavedState(UnitA);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sCurveID, 2);
    EXPECT_EQ(kept->sPortName, a.path());
    EXPECT_EQ(kept->sColor, 0x123456u);
    EXPECT_EQ(kept->sNickName, "left bench");
    EXPECT_FLOAT_EQ(kept->sValue, 0.8f);
    EXPECT_EQ(kept->sWaveLen, 600);
    EXPECT_FLOAT_EQ(kept->sBaseline, 0.05f);
    EXPECT_FLOAT_EQ(kept->sGrowthRate, 0.3f);
    EXPECT_EQ(kept->sGrowthRateLength, 2);

    // Another one goes: the remembered curve above it follows.
    Scan({c.path()});
    EXPECT_EQ(Port(c.path())->CurveID(), 0);
    EXPECT_THAT(discovery.Curves(), ElementsAre(UnitC, UnitA, UnitB));
    EXPECT_EQ(discovery.SavedKytData().SavedState(UnitB)->sCurveID, 2);
    EXPECT_EQ(discovery.SavedKytData().SavedState(UnitA)->sCurveID, 1);
    EXPECT_THAT(view.unitsLeft, ElementsAre(std::pair{UnitA, 0}, std::pair{UnitB, 0}));

    // The first one comes back on another port. Its first packet, merged over the remembered
    // state, brought a new OD and wavelength; "unit found" gives the unit its series and leaves
    // the values alone.
    Scan({c.path(), d.path()});
    Merge(d.path(), UnitA);
    TDLQPort* back = Port(d.path());
    back->SetValue(0.9L);
    back->SetWaveLen(650);
    back->RawData()->SetGrowthRateAndTime(3, 0.9f);
    ASSERT_TRUE(discovery.PostDeviceFound(d.path()));
    poster.drain();
    EXPECT_EQ(back->CurveID(), 1);
    EXPECT_EQ(discovery.Curves()[size_t(back->CurveID())], UnitA);
    EXPECT_EQ(back->PortState(), TPortState::posReady);
    EXPECT_EQ(back->Value(), 0.9L);
    EXPECT_EQ(back->WaveLen(), 650);
    EXPECT_EQ(back->RawData()->GetGrowthRateLength(), 3);
    EXPECT_EQ(back->Color(), 0x123456u);
    EXPECT_EQ(back->PortName(), d.path()) << "the port name is not restored";
    EXPECT_EQ(Port(c.path())->CurveID(), 0);

    // A unit seen for the first time gets a new series.
    Scan({c.path(), d.path(), b.path()});
    Identify(b.path(), "KYT00000000009");
    EXPECT_EQ(Port(b.path())->CurveID(), 3);
}

TEST_F(PortDiscoveryTest, HungUpLineCountsAsGone) {
    Scan({a.path()});
    Identify(a.path(), UnitA);
    a.closeMaster(); // the device went away; its path may still be listed for a moment
    ASSERT_TRUE(poster.drainUntil([&] { return discovery.SavedKytData().Count() == 1; }, 10s));
    EXPECT_EQ(discovery.SavedKytData().GetKYTData(0).sIDDevice, UnitA);
    TDLQPort* again = Port(a.path());
    ASSERT_TRUE(again) << "still listed: a fresh port takes its place";
    EXPECT_NE(again->IDDevice(), UnitA);
    // A pseudo-terminal made meanwhile by another program (tests run side by side) may take the
    // freed name; only a name with nothing behind it must stay closed.
    if (!std::filesystem::exists(a.path())) {
        EXPECT_FALSE(again->Active()) << "there is nothing to open behind the name";
    }
}

TEST_F(PortDiscoveryTest, AScanWhileThePortsAreHeldWaitsForTheirRelease) {
    Scan({a.path(), b.path()});
    TDLQPort* held = Port(a.path());
    bool holding = true;
    discovery.SetPortsHeld([&] { return holding; });

    // Hung up, gone from the source, or new: nothing changes while the ports are held.
    b.closeMaster();
    ASSERT_TRUE(poster.drainUntil([&] { return discovery.ScanPending(); }, 10s));
    present = {b.path(), c.path()};
    discovery.ScanPorts();
    EXPECT_EQ(PortNames(), (std::vector<std::string>{a.path(), b.path()}));
    EXPECT_EQ(Port(a.path()), held);
    EXPECT_TRUE(discovery.ScanPending());
    discovery.PortsReleased(); // a release that is not one: still held
    EXPECT_EQ(Port(a.path()), held);

    // Released: one scan, with the names the source gives now.
    holding = false;
    present = {b.path(), d.path()};
    discovery.PortsReleased();
    EXPECT_FALSE(discovery.ScanPending());
    EXPECT_TRUE(a.portClosed(2s));
    EXPECT_EQ(PortNames(), (std::vector<std::string>{b.path(), d.path()}));
    EXPECT_FALSE(Port(b.path())->Active()) << "the hung-up line went and nothing reopened it";
    const int changes = view.portsChanged;
    discovery.PortsReleased();
    EXPECT_EQ(view.portsChanged, changes) << "nothing was pending any more";
}

// Select all, Clear all and ticks in the list against the units' states.
TEST_F(PortDiscoveryTest, TicksDecideWhichUnitsTakePart) {
    Scan({a.path(), b.path(), c.path()});
    Identify(b.path(), UnitB);
    Identify(c.path(), UnitC);
    TDLQPort* unknown = Port(a.path());
    TDLQPort* ready = Port(b.path());
    TDLQPort* running = Port(c.path());
    using enum TPortState;
    const auto states = [&] {
        return std::vector{unknown->PortState(), ready->PortState(), running->PortState()};
    };
    const auto ticks = [&] {
        std::vector<bool> checked;
        for (const TDevListItem& item : view.devList)
            checked.push_back(item.Checked);
        return checked;
    };

    discovery.bdselallClick();
    EXPECT_EQ(states(), (std::vector{posIdle, posIdle, posIdle}));
    EXPECT_EQ(ticks(), (std::vector{false, false, false}));

    discovery.bselallClick();
    EXPECT_EQ(states(), (std::vector{posIdle, posReady, posReady}));
    EXPECT_EQ(ticks(), (std::vector{false, true, true}));

    // Clicks in the list: a port without a unit cannot be ticked; a unit that runs keeps its
    // state when another unit is left out, and Select all does not reset it either.
    running->SetPortState(posRunning);
    discovery.acDevListClick(0, true);
    EXPECT_EQ(ticks(), (std::vector{false, true, true}));
    discovery.acDevListClick(1, false);
    EXPECT_EQ(states(), (std::vector{posIdle, posIdle, posRunning}));
    discovery.bselallClick();
    EXPECT_EQ(states(), (std::vector{posIdle, posReady, posRunning}));

    // A unit left out stays unticked when the list is rebuilt.
    discovery.acDevListClick(1, false);
    Scan({a.path(), b.path(), c.path(), d.path()});
    EXPECT_EQ(ticks(), (std::vector{false, false, true, false}));
    EXPECT_EQ(ready->PortState(), posIdle);
    EXPECT_TRUE(view.devListEnabled);
}

TEST(SavedKYT, RecordsByIDWithTheLastFillingAGap) {
    TSavedKYT saved;
    const auto record = [](const std::string& id, const std::string& port, int32_t curve) {
        TSavedKYTData data;
        data.sIDDevice = id;
        data.sPortName = port;
        data.sCurveID = curve;
        return data;
    };
    saved.Add(record(UnitA, "/dev/ttyUSB0", 3));
    saved.Add(record(UnitB, "/dev/ttyUSB1", 1));
    saved.Add(record(UnitC, "/dev/ttyUSB2", 2));
    saved.Add(record(UnitA, "/dev/ttyUSB5", 4)); // replaces
    EXPECT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.FindIndexByID(UnitA), 0);
    EXPECT_EQ(saved.FindIndexByID("kyt00000000001"), -1) << "IDs compare exactly";
    EXPECT_EQ(saved.FindIndexByPortName("/dev/ttyUSB5"), 0);
    EXPECT_EQ(saved.FindIndexByPortName("/dev/ttyUSB0"), -1);

    saved.CurveLeft(1);
    EXPECT_EQ(saved.GetKYTData(0).sCurveID, 3);
    EXPECT_EQ(saved.GetKYTData(1).sCurveID, 1) << "the curve that left is not moved";
    EXPECT_EQ(saved.GetKYTData(2).sCurveID, 1);

    saved.Delete(UnitA);
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.GetKYTData(0).sIDDevice, UnitC);
    saved.Delete("nobody");
    saved.Delete(UnitB); // the last one
    EXPECT_EQ(saved.Count(), 1);
    EXPECT_FALSE(saved.SavedState(UnitB));
    EXPECT_THROW(saved.GetKYTData(1), std::out_of_range);
}

} // namespace
} // namespace kyt
