// Run, Pause and Stop against ports whose serial component records what it is given.
#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"
#include "link/comm32.h"
#include "link/host_frames.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using ::testing::ElementsAre;
using enum TPortState;

// Two unit IDs that differ only in the last digit; a later test passes the lowercase spelling of
// UnitA and expects UnitA's line to change, so ID lookups in the control ignore case.
const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";

// Members are built in declaration order: the folder, clock and poster must exist before the
// context that takes them, and the context and view before the control. Reordering the fields
// would hand the context members that are not yet built.
class ExperimentControlTest : public ::testing::Test {
protected:
    // Hands a new port to context.PortList and takes back the pointer Give returns. The device
    // path is numbered by the list's size after the add, so the first port after a Clear is always
    // /dev/ttyACM1. The port's serial component is the fake that records writes, and status
    // defaults to 0, which the button tests treat as not running.
    TDLQPort& AddPort(const std::string& id, TPortState state, uint8_t status = 0) {
        TDLQPort* port = context.PortList.Give(std::make_unique<TDLQPort>());
        port->SetPort(poster, "/dev/ttyACM" + std::to_string(context.PortList.NumOfEntries()), 9600,
                      100);
        // The port counts as active only when the fake's StartComm reports success.
        port->SetActive(port->Port()->StartComm());
        port->SetIDDevice(id);
        port->SetDevType(TDevType::dtKYT);
        port->SetPortState(state);
        port->SetStatus(status);
        return *port;
    }

    // "run", "stop" or "" for each frame the port was given.
    static std::vector<std::string> Frames(const TDLQPort& port) {
        std::vector<std::string> frames;
        // Each recorded write, in order, becomes "run" or "stop" when its bytes equal the host's
        // run or stop frame, and "other" for anything else, so a test can compare whole command
        // sequences as short words.
        for (const test::FakeWrite& write : test::FakeWritesOf(*port.Port()))
            frames.push_back(write.bytes == RunDeviceFrame()    ? "run"
                             : write.bytes == StopDeviceFrame() ? "stop"
                                                                : "other");
        return frames;
    }

    test::TempFolder data;
    test::ManualClock clock;
    test::QueuePoster poster;
    KytContext context{clock, poster, data.path()};
    test::FakeMainView view;
    TExperimentControl control{context, view};
};

// Table-driven: each starting port state is paired with each of the three tool-bar commands, and
// each pair gets a fresh single port. The expected state after the command and the single frame it
// sends, if any, come from the table.
TEST_F(ExperimentControlTest, PortStateAfterEachCommand) {
    // The outcome of one command: the port's state afterwards and the frame sent to it.
    struct Cell {
        TPortState after;
        const char* frame; // "run", "stop" or "" (none)
    };
    // One starting state and the outcome of Run, Pause and Stop from it.
    struct Row {
        TPortState before;
        Cell run, pause, stop;
    };
    // Read across a row: from posRunning, Pause and Stop both send one stop frame and leave
    // posDelStop. From posSuspended, Run sends a run frame and leaves posDelStart, but Stop only
    // moves to posReady without writing. posIdle and posActive never change and never write.
    const Row table[] = {
        {posIdle, {posIdle, ""}, {posIdle, ""}, {posIdle, ""}},
        {posRunning, {posRunning, ""}, {posDelStop, "stop"}, {posDelStop, "stop"}},
        {posSuspended, {posDelStart, "run"}, {posSuspended, ""}, {posReady, ""}},
        {posActive, {posActive, ""}, {posActive, ""}, {posActive, ""}},
        {posReady, {posDelStart, "run"}, {posReady, ""}, {posReady, ""}},
        {posDelStart, {posDelStart, ""}, {posDelStop, "stop"}, {posDelStop, "stop"}},
        {posDelStop, {posDelStart, "run"}, {posDelStop, ""}, {posDelStop, ""}},
    };
    for (const Row& row : table) {
        // Pairs each command's name with its expected cell, so one loop drives all three buttons.
        const std::pair<const char*, const Cell*> commands[] = {
            {"Run", &row.run}, {"Pause", &row.pause}, {"Stop", &row.stop}};
        for (const auto& [command, expected] : commands) {
            // Clearing the list gives every case exactly one port with no writes left over from
            // the previous case.
            context.PortList.Clear();
            TDLQPort& port = AddPort(UnitA, row.before);
            // Labels a failure, e.g. the name of posRunning followed by ", Pause".
            const std::string name = std::string(PortStateName(row.before)) + ", " + command;
            if (command == std::string("Run"))
                control.tbRunClick();
            else if (command == std::string("Pause"))
                control.tbSuspendClick();
            else
                control.tbStopClick();
            EXPECT_EQ(port.PortState(), expected->after) << name;
            // An empty frame in the table means the port must receive no writes at all.
            const std::string frame = expected->frame;
            EXPECT_EQ(Frames(port),
                      frame.empty() ? std::vector<std::string>{} : std::vector<std::string>{frame})
                << name;
        }
    }
}

// Drives the whole Run, Pause, Run, Stop cycle over a ready unit and an idle one. Each step checks
// the frames sent, the port and rack states, the device list, the tool bar flags, the frame
// animation and the profiling log.
TEST_F(ExperimentControlTest, RunPauseStopKeepTheRunBookkeeping) {
    TDLQPort& taking = AddPort(UnitA, posReady);
    TDLQPort& leftOut = AddPort(UnitB, posIdle);
    auto* frame = reinterpret_cast<TfrDevFrame*>(&view); // any address names a frame
    taking.SetDevFrame(frame);
    // The experiment starts ready; Run is expected to make it posActive, while the rack's RunState
    // stays posReady.
    context.CurrentExperiment.state = posReady;

    control.tbRunClick();
    EXPECT_THAT(Frames(taking), ElementsAre("run"));
    EXPECT_TRUE(Frames(leftOut).empty()) << "a unit left out is not started";
    EXPECT_EQ(taking.PortState(), posDelStart);
    EXPECT_EQ(leftOut.PortState(), posIdle);
    // The device list gets a line for every port, the idle one included: "=1" after Run, "=0"
    // after Pause and Stop.
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=1", UnitB + "=1"));
    EXPECT_EQ(context.CurrentExperiment.state, posActive);
    EXPECT_EQ(context.RunState, posReady) << "Run does not change the rack's state";
    // Each command leaves its own pattern of the three flags: Run gives {true, false, false},
    // Pause {false, true, false}, Stop {false, false, true}.
    EXPECT_EQ(view.runButtons, (std::array{true, false, false}));
    // Only the port that has a frame set produces an animation entry.
    EXPECT_THAT(view.animations, ElementsAre(std::pair<const TfrDevFrame*, bool>{frame, true}));
    EXPECT_THAT(view.profiling, ElementsAre("start " + UnitA, "start " + UnitB));

    // Emptied so the check below shows that Pause writes nothing to the profiling log.
    view.profiling.clear();
    control.tbSuspendClick();
    EXPECT_THAT(Frames(taking), ElementsAre("run", "stop"));
    EXPECT_EQ(taking.PortState(), posDelStop);
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=0", UnitB + "=0"));
    EXPECT_EQ(context.RunState, posSuspended);
    EXPECT_EQ(context.CurrentExperiment.state, posActive) << "Pause keeps the experiment active";
    EXPECT_EQ(view.runButtons, (std::array{false, true, false}));
    EXPECT_TRUE(view.profiling.empty());

    // Run after Pause leaves the rack suspended until Stop.
    control.tbRunClick();
    EXPECT_EQ(context.RunState, posSuspended);
    EXPECT_EQ(taking.PortState(), posDelStart);

    control.tbStopClick();
    // The second Run left a delayed start, which Stop cancels with a fourth frame.
    EXPECT_THAT(Frames(taking), ElementsAre("run", "stop", "run", "stop"));
    EXPECT_EQ(taking.PortState(), posDelStop) << "the delayed start is stopped";
    EXPECT_EQ(context.RunState, posReady);
    EXPECT_EQ(context.CurrentExperiment.state, posReady);
    EXPECT_EQ(view.runButtons, (std::array{false, false, true}));
    // Stop alone ends the online export, and only once over this cycle.
    EXPECT_EQ(view.onlineExportStops, 1);
    EXPECT_THAT(view.profiling,
                ElementsAre("start " + UnitA, "start " + UnitB, "stop " + UnitA, "stop " + UnitB));
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitA + "=0", UnitB + "=0"));
}

// With calibration missing, Run only opens the calibration dialog: no frame, no state change, no
// device list line and no experiment start.
TEST_F(ExperimentControlTest, MissingCalibrationStartsNothing) {
    TDLQPort& port = AddPort(UnitA, posReady);
    view.calibrationMissing = true;
    control.tbRunClick();
    EXPECT_EQ(view.calibrationDialogs, 1);
    EXPECT_TRUE(Frames(port).empty());
    EXPECT_EQ(port.PortState(), posReady);
    EXPECT_EQ(context.deviceList.Count(), 0);
    EXPECT_EQ(context.CurrentExperiment.state, posIdle);

    // The dialog's "Set and Run" starts the run itself.
    control.RunAllDevices();
    EXPECT_THAT(Frames(port), ElementsAre("run"));
}

// The Force calls only update the device list and the frame animation; they never write to a port.
// The plain Force calls set a unit's line to "1" or "0", ignore an ID with no port, and add the
// line again when it was deleted. The FromKYT calls animate the unit's frame instead.
TEST_F(ExperimentControlTest, OneUnitRequestsAndUnitsThatChangedByThemselves) {
    TDLQPort& port = AddPort(UnitA, posReady);
    auto* frame = reinterpret_cast<TfrDevFrame*>(&view);
    port.SetDevFrame(frame);
    // UnitB goes first, so the checks show an existing line is changed in place while a deleted
    // one comes back at the end.
    context.deviceList.Add(UnitB, "1");
    context.deviceList.Add(UnitA, "0");

    control.ForceStartOneDevice("kyt00000000001");
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitB + "=1", UnitA + "=1"));
    control.ForceStopOneDevice(UnitA);
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitB + "=1", UnitA + "=0"));
    control.ForceStartOneDevice("KYT99999999999"); // no such port
    EXPECT_EQ(context.deviceList.Count(), 2);
    context.deviceList.Delete(UnitA);
    control.ForceStartOneDevice(UnitA);
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitB + "=1", UnitA + "=1"));

    // Cleared so only the FromKYT calls' animations are compared: false for the stop, true for the
    // start, and nothing for the unknown ID.
    view.animations.clear();
    control.ForceStopOneDeviceFromKYT(UnitA);
    control.ForceStartOneDeviceFromKYT(UnitA);
    control.ForceStartOneDeviceFromKYT("KYT99999999999");
    EXPECT_THAT(view.animations, ElementsAre(std::pair<const TfrDevFrame*, bool>{frame, false},
                                             std::pair<const TfrDevFrame*, bool>{frame, true}));
    // The FromKYT calls leave the device list as the plain calls left it.
    EXPECT_THAT(context.deviceList.Lines(), ElementsAre(UnitB + "=1", UnitA + "=1"));
    EXPECT_TRUE(Frames(port).empty()) << "requests only; the status packets follow them up";
}

// StartStopButtons sets the tool bar from the units' status bits. The first call that finds any
// unit with status 1 stamps the clock's time on the receiver and on every port, and
// FirstDataTimeStampRealStart reports whether that has happened.
TEST_F(ExperimentControlTest, ButtonsFollowTheUnitsAndTheFirstRunningUnitStampsTheStart) {
    const TTimeStamp created = context.Receiver.FirstDataTimeStampReal();
    control.StartStopButtons();
    EXPECT_EQ(view.runButtons, (std::array{true, false, true})) << "all of none run; none runs";

    TDLQPort& a = AddPort(UnitA, posReady, 0);
    TDLQPort& b = AddPort(UnitB, posReady, 0);
    control.StartStopButtons();
    EXPECT_EQ(view.runButtons, (std::array{false, false, true}));
    // While no unit has status 1, nothing is stamped, and the receiver keeps the time it had when
    // it was built.
    EXPECT_FALSE(control.FirstDataTimeStampRealStart());
    EXPECT_EQ(context.Receiver.FirstDataTimeStampReal(), created);

    clock.advanceMs(60000);
    const TTimeStamp firstRun = clock.now();
    // One unit's status of 1 is enough to start the clock stamp.
    b.SetStatus(1);
    control.StartStopButtons();
    EXPECT_EQ(view.runButtons, (std::array{false, false, false}));
    EXPECT_TRUE(control.FirstDataTimeStampRealStart());
    EXPECT_EQ(context.Receiver.FirstDataTimeStampReal(), firstRun);
    // Unit a is stamped too although it is not running yet: the stamp goes to every port at once.
    EXPECT_EQ(a.FirstDataTimeStamp(), firstRun);
    EXPECT_EQ(b.FirstDataTimeStamp(), firstRun);

    clock.advanceMs(60000);
    a.SetStatus(1);
    control.StartStopButtons();
    // With both units running, the first flag turns on.
    EXPECT_EQ(view.runButtons, (std::array{true, false, false}));
    EXPECT_EQ(context.Receiver.FirstDataTimeStampReal(), firstRun) << "stamped once";
    EXPECT_EQ(a.FirstDataTimeStamp(), firstRun);
}

// RunReportedByUnit shows a unit's frame animation and refreshes the tool bar only when something
// changed since the last report. A change is a different run bit, a different frame, a new count
// in context.RunBitChanges, or a command that showed a stop in between. A report for an unknown ID
// still refreshes the tool bar.
TEST_F(ExperimentControlTest, AUnitsRepeatedRunReportShowsAgainOnlyWhatChanged) {
    TDLQPort& a = AddPort(UnitA, posRunning, 1);
    TDLQPort& b = AddPort(UnitB, posRunning, 1);
    // Frames are only compared by address here.
    std::array<char, 3> frames{};
    // The frames are the addresses of three chars, so each is distinct and is never read through.
    const auto frame = [&](size_t n) { return reinterpret_cast<TfrDevFrame*>(&frames[n]); };
    a.SetDevFrame(frame(0));
    b.SetDevFrame(frame(1));
    using Shown = std::vector<std::pair<const TfrDevFrame*, bool>>;
    // Returns the animations one report produced and how many times it redrew the tool bar.
    const auto report = [&](const std::string& ID, bool run) {
        view.animations.clear();
        const int before = view.runButtonsShown;
        control.RunReportedByUnit(ID, run);
        return std::pair{view.animations, view.runButtonsShown - before};
    };

    EXPECT_EQ(report(UnitA, true), std::pair(Shown{{frame(0), true}}, 1));
    EXPECT_EQ(view.runButtons, (std::array{true, false, false}));
    EXPECT_EQ(report(UnitB, true), std::pair(Shown{{frame(1), true}}, 1));
    EXPECT_EQ(report(UnitA, true), std::pair(Shown{}, 0)) << "nothing changed";
    EXPECT_EQ(report(UnitB, true), std::pair(Shown{}, 0)) << "nothing changed";

    // A unit's run bit changes, as the merge counts it: the tool bar follows.
    b.SetStatus(0);
    // Bumping the counter stands for the merge seeing a unit's run bit change.
    ++context.RunBitChanges;
    EXPECT_EQ(report(UnitA, true), std::pair(Shown{{frame(0), true}}, 1));
    // With b now stopped, not every unit runs, so the first flag is off again.
    EXPECT_EQ(view.runButtons, (std::array{false, false, false}));
    EXPECT_EQ(report(UnitA, true), std::pair(Shown{}, 0));

    // A command showed a stop (a unit taken out for a measurement): the report shows the run.
    control.ForceStopOneDeviceFromKYT(UnitA);
    EXPECT_EQ(report(UnitA, true), std::pair(Shown{{frame(0), true}}, 1));
    // Pause also shows a stop, so the next report shows the run again and redraws the tool bar
    // from the units.
    control.tbSuspendClick();
    EXPECT_EQ(report(UnitA, true), std::pair(Shown{{frame(0), true}}, 1));
    EXPECT_EQ(view.runButtons, (std::array{false, false, false})) << "the units' state again";

    // The unit reports another run bit, or has another frame.
    EXPECT_EQ(report(UnitA, false), std::pair(Shown{{frame(0), false}}, 1));
    // A new frame for the same unit and bit counts as a change.
    a.SetDevFrame(frame(2));
    EXPECT_EQ(report(UnitA, false), std::pair(Shown{{frame(2), false}}, 1));
    EXPECT_EQ(report(UnitA, false), std::pair(Shown{}, 0));
    EXPECT_EQ(report("KYT99999999999", true), std::pair(Shown{}, 1)) << "no port: the tool bar";
}

} // namespace
} // namespace kyt
