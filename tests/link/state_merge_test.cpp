// The state merge behind the data message, driven through the queues and the frame parser as the
// receive path leaves them, with the recording stand-in for the serial component
// (fake_comm32.cpp) so the commands each packet causes can be read back, on a manual clock.
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/host_frames.h"
#include "link/kyt_globs.h"
#include "link/state_merge.h"
#include "link/unit_packet.h"
#include "tests/link/fake_comm32.h"
#include "tests/link/merge_fakes.h"
#include "tests/link/parser_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Bytes = std::vector<uint8_t>;
using Terms = std::vector<std::string>;
using test::FakeRegistrar;

const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";
constexpr int64_t Hour = 3600 * 1000;

const Bytes RunFrame = RunDeviceFrame();
const Bytes StopFrame = StopDeviceFrame();

// A status packet as the units send it, 57 bytes: measured temperature (tenths), run digit and
// set temperature as given, then the identity.
Terms Status(char run, const std::string& id = UnitA, const std::string& temp = "370",
             const std::string& setTemp = "370") {
    return {"T" + temp,    "V2000", "P10", "v2000",         std::string("s") + run,
            "t" + setTemp, "d12",   "o20", "I?" + id + "9H"};
}

// The same with the unit's own OD as a G term (mantissa and exponent code: "0100" is 0.10).
Terms WithOD(Terms terms, const std::string& g) {
    terms.insert(terms.end() - 1, "G" + g);
    return terms;
}

class StateMergeTest : public ::testing::Test {
protected:
    StateMergeTest() {
        parser.SetHooks(parties.Hooks());
        merge.SetRegistrar(&registrar);
        merge.SetSavedKytData(&saved);
    }

    // A started port with an identified unit that takes part: 37.0 °C set and last registered,
    // stopped, the experiment started at the clock's start.
    TDLQPort* AddUnit(const std::string& portName, const std::string& id,
                      TPortState state = TPortState::posReady, uint8_t status = 0) {
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, portName, 9600, 100);
        port->Port()->StartComm();
        port->SetRawData(std::make_unique<TRawData>());
        port->SetDevType(TDevType::dtKYT);
        port->SetIDDevice(id);
        port->SetProgramVersionDevice("9H");
        port->SetVolumeValue(20);
        port->SetTemperature(37.0f);
        port->SetTemperature3(37.0f);
        port->SetPortState(state);
        port->SetStatus(status);
        port->SetFirstDataTimeStamp(start);
        return globs.PortList.Give(std::move(port));
    }

    // Queues a packet on the port as the receive path does, arrived at `arrival`.
    void Queue(TDLQPort& port, const Terms& terms, TTimeStamp arrival) {
        const Bytes packet = BuildUnitPacket(terms);
        auto holder = std::make_unique<TDLQPort>();
        holder->SetData(packet.data(), int32_t(packet.size()));
        holder->SetLastActivity(arrival);
        port.SetLastActivity(arrival);
        globs.PortsWithWork.Queue(port, std::move(holder));
    }
    // Queues a packet arriving now and handles the data message.
    void Receive(TDLQPort& port, const Terms& terms) {
        Queue(port, terms, clock.now());
        merge.WMRxData();
    }

    // Frames written to the port's unit from index `from` on.
    static std::vector<Bytes> FramesFrom(const TDLQPort& port, size_t from) {
        std::vector<Bytes> frames;
        const auto writes = test::FakeWritesOf(*port.Port());
        for (size_t i = from; i < writes.size(); ++i)
            frames.push_back(writes[i].bytes);
        return frames;
    }
    static size_t FrameCount(const TDLQPort& port) {
        return test::FakeWritesOf(*port.Port()).size();
    }

    TTimeStamp At(int64_t ms) const {
        test::ManualClock c(start);
        c.advanceMs(ms);
        return c.now();
    }

    const TTimeStamp start{8 * 3600 * 1000, 739000};
    test::ManualClock clock{start};
    test::QueuePoster poster;
    KytGlobs globs;
    TFrameParser parser{globs};
    TStateMerge merge{globs, parser};
    test::FakeParties parties;
    FakeRegistrar registrar;
    test::FakeSavedKytData saved;
};

// An update's event is the latest kind; a reading that came with another event gets a data row
// of its own, of the same time, after the event's row.
TEST_F(StateMergeTest, EachUpdateYieldsItsEventAndEveryReadingADataRow) {
    using E = TPortEvent;
    struct Case {
        const char* name;
        Terms packet;
        std::optional<TPortEvent> event;
        std::vector<TPortEvent> rows;
    };
    const Case cases[] = {
        {"nothing new", Status('0'), std::nullopt, {}},
        {"new OD", WithOD(Status('0'), "1230"), E::peData, {E::peData}},
        {"run bit changed", Status('1'), E::peStat, {E::peStat}},
        {"new OD and run bit", WithOD(Status('1'), "1230"), E::peStat, {E::peStat, E::peData}},
        {"new OD and temperature",
         WithOD(Status('0', UnitA, "375"), "1230"),
         E::peTemp,
         {E::peTemp, E::peData}},
        {"all three", WithOD(Status('1', UnitA, "375"), "1230"), E::peTemp, {E::peTemp, E::peData}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDLQPort* port = AddUnit("/dev/ttyKYT" + std::to_string(++n), UnitA);
        registrar.Clear();
        Receive(*port, c.packet);
        EXPECT_EQ(port->MustReg(), c.event.has_value());
        EXPECT_EQ(port->PortEvent(), c.event.value_or(TPortEvent::peNone));
        EXPECT_EQ(registrar.Events(), c.rows);
        // Only the data row carries the reading: one 3D point, one OD point per plot.
        const bool reading = std::find(c.rows.begin(), c.rows.end(), E::peData) != c.rows.end();
        EXPECT_EQ(registrar.PointsOf(TLivePlot::OD).size(), reading ? 1u : 0u);
        EXPECT_EQ(std::count(registrar.calls.begin(), registrar.calls.end(), "3d"), reading);
        for (const FakeRegistrar::Row& row : registrar.rows) {
            EXPECT_EQ(row.time, clock.now());
            EXPECT_EQ(row.data, row.event == E::peData);
        }
        globs.PortList.Next()->RemoveAndFree();
    }
}

TEST_F(StateMergeTest, TemperatureCountsBySmallStepsOnlyNearTheSetPoint) {
    struct Case {
        std::string setPoint, reading; // tenths of °C, as the packet carries them
        float lastRegistered;
        bool counts;
    };
    const Case cases[] = {
        {"370", "371", 37.0f, false}, // near the set point: 0.1 is no change
        {"370", "371", 36.8f, true},  // near the set point: 0.3 is one
        {"370", "368", 37.0f, false}, // 36.8 as a single real lies just away from 37.0
        {"370", "301", 30.0f, false}, // away from it: 0.1 is no change
        {"370", "305", 30.0f, true},  // away from it: 0.5 is one
        {"370", "304", 30.0f, false},
        {"370", "372", 37.0f, false}, // 37.2 as a single real lies away from 37.0: needs 0.5
        {"300", "372", 37.0f, false},
        {"300", "375", 37.0f, true},
    };
    for (const Case& c : cases) {
        const std::string name = "set " + c.setPoint + " reading " + c.reading + " last " +
                                 std::to_string(c.lastRegistered);
        TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
        port->SetTemperature(c.lastRegistered);
        registrar.Clear();
        Receive(*port, Status('0', UnitA, c.reading, c.setPoint));
        EXPECT_EQ(port->PortEvent() == TPortEvent::peTemp, c.counts) << name;
        const float reading = float(std::stoi(c.reading) / 10.0L);
        EXPECT_EQ(port->Temperature(), c.counts ? reading : c.lastRegistered)
            << name << ": the port keeps the last registered temperature";
        EXPECT_EQ(registrar.rows.size(), c.counts ? 1u : 0u) << name;
        globs.PortList.Next()->RemoveAndFree();
    }
}

TEST_F(StateMergeTest, RunStateSettlesAndUnconfirmedRequestsAreResent) {
    using S = TPortState;
    struct Case {
        S before;
        uint8_t lastStatus;
        S rack; // RunState
        char reported;
        S after;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {S::posDelStart, 0, S::posReady, '0', S::posDelStart, {RunFrame}},
        {S::posDelStart, 0, S::posReady, '1', S::posRunning, {}},
        // A unit that already ran when Run went out never changes its bit.
        {S::posDelStart, 1, S::posReady, '1', S::posRunning, {}},
        {S::posDelStart, 1, S::posReady, '0', S::posReady, {}},
        {S::posDelStart, 1, S::posSuspended, '0', S::posSuspended, {}},
        {S::posDelStop, 1, S::posReady, '1', S::posDelStop, {StopFrame}},
        {S::posDelStop, 1, S::posSuspended, '0', S::posSuspended, {}},
        {S::posDelStop, 1, S::posReady, '0', S::posReady, {}},
        // A unit that had already stopped when Stop went out never changes its bit.
        {S::posDelStop, 0, S::posSuspended, '0', S::posSuspended, {}},
        {S::posDelStop, 0, S::posReady, '0', S::posReady, {}},
        {S::posDelStop, 0, S::posReady, '1', S::posReady, {}},
        {S::posRunning, 1, S::posReady, '0', S::posSuspended, {}},
        {S::posRunning, 1, S::posReady, '1', S::posRunning, {}},
        {S::posSuspended, 0, S::posReady, '1', S::posRunning, {}},
        {S::posSuspended, 0, S::posReady, '0', S::posSuspended, {}},
        {S::posReady, 0, S::posReady, '1', S::posReady, {}},
        {S::posIdle, 0, S::posReady, '1', S::posIdle, {}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(PortStateName(c.before)) + ", status " +
                                 std::to_string(c.lastStatus) + ", rack " +
                                 std::string(PortStateName(c.rack)) + ", reported " + c.reported;
        TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, c.before, c.lastStatus);
        globs.RunState = c.rack;
        registrar.Clear();
        const uint64_t runBitChanges = globs.RunBitChanges;
        Receive(*port, Status(c.reported));
        EXPECT_EQ(port->PortState(), c.after) << name;
        EXPECT_EQ(FramesFrom(*port, 0), c.sent) << name;
        EXPECT_EQ(port->Status(), c.reported - '0') << name;
        const bool changed = c.reported - '0' != c.lastStatus;
        EXPECT_EQ(port->PortEvent(), changed ? TPortEvent::peStat : TPortEvent::peNone) << name;
        // The tool bar is shown again only after a counted change.
        EXPECT_EQ(globs.RunBitChanges - runBitChanges, changed ? 1u : 0u) << name;
        globs.PortList.Next()->RemoveAndFree();
    }
}

TEST_F(StateMergeTest, RunAndStopAreRepeatedWithEveryPacketUntilTheUnitConfirms) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posDelStart);
    for (int i = 0; i < 3; ++i)
        Receive(*port, Status('0'));
    EXPECT_EQ(FramesFrom(*port, 0), std::vector<Bytes>(3, RunFrame));
    EXPECT_EQ(port->PortState(), TPortState::posDelStart);

    Receive(*port, Status('1'));
    Receive(*port, Status('1'));
    EXPECT_EQ(port->PortState(), TPortState::posRunning);
    EXPECT_EQ(FrameCount(*port), 3u) << "confirmed: no more Run";

    // Pause, as experiment control does it.
    port->StopDevice();
    port->SetPortState(TPortState::posDelStop);
    globs.RunState = TPortState::posSuspended;
    const size_t paused = FrameCount(*port);
    Receive(*port, Status('1'));
    Receive(*port, Status('1'));
    EXPECT_EQ(FramesFrom(*port, paused), std::vector<Bytes>(2, StopFrame));
    Receive(*port, Status('0'));
    Receive(*port, Status('0'));
    EXPECT_EQ(port->PortState(), TPortState::posSuspended);
    EXPECT_EQ(FrameCount(*port), paused + 2);
}

TEST_F(StateMergeTest, StatusCheckNeverStartsAUnitThatTakesNoPart) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posIdle);
    port->SetDevFrame(reinterpret_cast<TfrDevFrame*>(&parties)); // any address names a frame
    globs.deviceList.Add(UnitA, "1");                            // Run asked every unit
    const Bytes packet = BuildUnitPacket(Status('0'));
    ASSERT_EQ(packet.size(), 57u);

    for (int i = 0; i < 2; ++i) {
        parser.CheckParameters(*port, packet);
        Receive(*port, Status('0'));
    }
    EXPECT_EQ(FrameCount(*port), 0u);
    EXPECT_EQ(globs.deviceList.Value(UnitA), "1") << "the request stays";
    EXPECT_EQ(port->PortState(), TPortState::posIdle);

    // Ticked again: the pending request is followed up.
    port->SetPortState(TPortState::posReady);
    parser.CheckParameters(*port, packet);
    EXPECT_EQ(FramesFrom(*port, 0), std::vector<Bytes>{RunFrame});
}

TEST_F(StateMergeTest, RegistrationCallsComeInOrder) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posRunning, 1);
    port->SetCurveID(2);

    // First OD with a temperature change (36.5 lies away from 37.0: half a degree counts): the
    // temperature's row, then the reading's.
    Receive(*port, WithOD(Status('1', UnitA, "365"), "0100"));
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{
                                   "row temperature", "log item", "log row", "plot Temperature",
                                   "row data", "3d", "plot MainOD", "plot OD", "plot Temperature",
                                   "log item", "log row", "profiling"}));

    // The second OD brings the first growth rate.
    registrar.Clear();
    clock.advanceMs(Hour);
    Receive(*port, WithOD(Status('1', UnitA, "365"), "0200"));
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{"row data", "3d", "plot MainOD", "plot OD",
                                                         "plot GrowthRate", "plot Temperature",
                                                         "log item", "log row", "profiling"}));
    for (const auto& p : registrar.points) {
        EXPECT_EQ(p.cn, 2);
        EXPECT_DOUBLE_EQ(p.x, 1.0);
    }
    EXPECT_NEAR(registrar.PointsOf(TLivePlot::OD).at(0).y, 0.2, 1e-6);
    EXPECT_NEAR(registrar.PointsOf(TLivePlot::GrowthRate).at(0).y, 0.1, 1e-6);
    EXPECT_NEAR(registrar.PointsOf(TLivePlot::Temperature).at(0).y, 36.5, 1e-5);

    // A temperature event without an OD; the extra point only for a unit that takes part.
    registrar.Clear();
    Receive(*port, Status('1', UnitA, "370"));
    EXPECT_EQ(registrar.calls, (std::vector<std::string>{"row temperature", "log item", "log row",
                                                         "plot Temperature", "profiling"}));
    registrar.Clear();
    port->SetPortState(TPortState::posIdle);
    Receive(*port, Status('1', UnitA, "360"));
    EXPECT_EQ(registrar.calls,
              (std::vector<std::string>{"row temperature", "log item", "log row", "profiling"}));
}

TEST_F(StateMergeTest, EachPacketIsTimedByItsOwnArrival) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posRunning, 1);
    // Three points queued before one data message; the port's own stamp is the last arrival.
    Queue(*port, WithOD(Status('1'), "0100"), At(0));
    Queue(*port, WithOD(Status('1'), "0200"), At(Hour));
    Queue(*port, WithOD(Status('1'), "0400"), At(2 * Hour));
    merge.WMRxData();

    ASSERT_EQ(registrar.rows.size(), 3u);
    EXPECT_EQ(registrar.rows[0].time, At(0));
    EXPECT_EQ(registrar.rows[1].time, At(Hour));
    EXPECT_EQ(registrar.rows[2].time, At(2 * Hour));
    const auto od = registrar.PointsOf(TLivePlot::OD);
    ASSERT_EQ(od.size(), 3u);
    EXPECT_DOUBLE_EQ(od[0].x, 0.0);
    EXPECT_DOUBLE_EQ(od[1].x, 1.0);
    EXPECT_DOUBLE_EQ(od[2].x, 2.0);
    // Rates 0, 0.10, then 0.20 + (0.10 - 0.20) x 0.75; only the last two are shown.
    const auto rate = registrar.PointsOf(TLivePlot::GrowthRate);
    ASSERT_EQ(rate.size(), 2u);
    EXPECT_NEAR(rate[0].y, 0.1, 1e-6);
    EXPECT_NEAR(rate[1].y, 0.125, 1e-6);
    EXPECT_EQ(port->RawData()->GetGrowthRateLength(), 3);
    EXPECT_EQ(port->LastActivity(), At(2 * Hour));
}

TEST_F(StateMergeTest, AnUpdateThatDoesNotMoveForwardKeepsTheGrowthRateFinite) {
    for (const int64_t step : {int64_t{0}, -Hour, int64_t{-1}}) {
        TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posRunning, 1);
        registrar.Clear();
        Queue(*port, WithOD(Status('1'), "0100"), At(0));
        Queue(*port, WithOD(Status('1'), "0200"), At(Hour));
        Queue(*port, WithOD(Status('1'), "0400"), At(Hour + step));
        Queue(*port, WithOD(Status('1'), "0500"), At(2 * Hour));
        merge.WMRxData();

        const auto rate = registrar.PointsOf(TLivePlot::GrowthRate);
        ASSERT_EQ(rate.size(), 3u) << step;
        for (const auto& p : rate)
            EXPECT_TRUE(std::isfinite(p.y)) << step;
        EXPECT_NEAR(rate[1].y, 0.1, 1e-6) << step << ": no slope across the step";
        EXPECT_TRUE(std::isfinite(port->RawData()->GetGrowthRate())) << step;
        globs.PortList.Next()->RemoveAndFree();
    }
}

class ReconnectionTest : public StateMergeTest {
protected:
    ReconnectionTest() {
        parties.captions = {"/dev/ttyKYT4"};
        TSavedKYTData& s = saved.records[UnitA];
        s.sCurveID = 3;
        s.sIDDevice = UnitA;
        s.sNickName = "Tube A";
        s.sPortName = "/dev/ttyKYT1";
        s.sColor = 0xFF8000;
        s.sAlpha = 0.75f;
        s.sValue = 0.8f;
        s.sRealValue = 0.85f;
        s.sHertz = 30000;
        s.sWaveLen = 650;
        s.sBaseline = 0.05f;
        s.sGrowthRate = 0.3f;
        s.sGrowthRateTime = 5;
        s.sGrowthRateLength = 7;
        port = FreshPort();
    }
    // A new port on which the unit comes back: not identified yet.
    TDLQPort* FreshPort() {
        auto fresh = std::make_unique<TDLQPort>();
        fresh->SetPort(poster, "/dev/ttyKYT4", 9600, 100);
        fresh->Port()->StartComm();
        fresh->SetRawData(std::make_unique<TRawData>());
        fresh->SetFirstDataTimeStamp(start);
        return globs.PortList.Give(std::move(fresh));
    }
    TDLQPort* port;
};

TEST_F(ReconnectionTest, SavedStateComesBackUnderThePacketsOwnValues) {
    Receive(*port, Status('0'));
    EXPECT_EQ(parties.found, std::vector<std::string>{"/dev/ttyKYT4"});
    EXPECT_EQ(port->PortState(), TPortState::posReady);
    EXPECT_EQ(port->DevType(), TDevType::dtKYT);
    EXPECT_EQ(port->IDDevice(), UnitA);
    EXPECT_EQ(port->CurveID(), 3);
    EXPECT_EQ(port->Color(), 0xFF8000u);
    EXPECT_EQ(port->NickName(), "Tube A");
    EXPECT_EQ(port->Baseline(), 0.05f);
    EXPECT_EQ(port->WaveLen(), 650);
    EXPECT_EQ(port->Hertz(), 30000);
    EXPECT_EQ(port->Value(), 0.8f);
    EXPECT_EQ(port->RawData()->GetGrowthRateLength(), 7);
    EXPECT_EQ(port->Velocity3(), 2000);
    EXPECT_EQ(port->Temperature(), 37.0f);
    EXPECT_EQ(registrar.Events(), std::vector<TPortEvent>{TPortEvent::peConnect});
    EXPECT_EQ(registrar.calls.front(), "row connect");
}

TEST_F(ReconnectionTest, APointOnTheReconnectingPacketIsNotOverwritten) {
    clock.set(At(6 * Hour));
    Terms packet = WithOD(Status('0'), "0900");
    packet.insert(packet.begin(), "GL600");
    Receive(*port, packet);

    EXPECT_EQ(port->PortEvent(), TPortEvent::peConnect);
    EXPECT_EQ(port->Value(), 0.9L);
    EXPECT_EQ(port->WaveLen(), 600);
    EXPECT_EQ(port->CurveID(), 3);
    // The growth rate goes on from the remembered state: s = (0.9 - 0.8) / (6 - 5) h,
    // rate = s + (0.3 - s) x 0.75.
    EXPECT_EQ(port->RawData()->GetGrowthRateLength(), 8);
    EXPECT_NEAR(port->RawData()->GetGrowthRate(), 0.25, 1e-6);
    const auto od = registrar.PointsOf(TLivePlot::OD);
    ASSERT_EQ(od.size(), 1u);
    EXPECT_EQ(od[0].cn, 3);
    EXPECT_NEAR(od[0].y, 0.9, 1e-9);
}

// Back while the experiment is active (running or paused), a unit takes up the part it had when it
// left, reconciled with the run bit it reports, so that Stop and Pause still reach it; otherwise
// it is ready like any unit that identifies itself.
TEST_F(ReconnectionTest, AUnitBackDuringAnActiveExperimentTakesUpItsPart) {
    using enum TPortState;
    struct Case {
        const char* what;
        TPortState experiment;
        TPortState rack;
        TPortState whenLeft;
        char run;
        TPortState expected;
    };
    const Case cases[] = {
        {"no experiment active", posReady, posReady, posRunning, '1', posReady},
        {"took part, runs", posActive, posReady, posRunning, '1', posRunning},
        {"took part, runs, rack paused", posActive, posSuspended, posSuspended, '1', posRunning},
        {"took part, start pending, stopped", posActive, posReady, posDelStart, '0', posReady},
        {"left out, runs", posActive, posReady, posIdle, '1', posIdle},
    };
    for (const Case& c : cases) {
        port->RemoveAndFree();
        port = FreshPort();
        globs.CurrentExperiment.state = c.experiment;
        globs.RunState = c.rack;
        saved.records[UnitA].sPortState = c.whenLeft;
        Receive(*port, Status(c.run));
        EXPECT_EQ(port->PortState(), c.expected) << c.what;
        // Nothing is sent to it: what it does is what it was doing.
        EXPECT_EQ(FrameCount(*port), 0u) << c.what;
    }
}

TEST_F(ReconnectionTest, AnUnknownUnitIsReadyWithTheValuesOfItsPacket) {
    saved.records.clear();
    Receive(*port, WithOD(Status('0'), "0900"));
    EXPECT_EQ(port->PortState(), TPortState::posReady);
    EXPECT_EQ(port->PortEvent(), TPortEvent::peConnect);
    // No curve until "unit found" gives it one: its point is in no unit's series.
    EXPECT_EQ(port->CurveID(), -1);
    for (const auto& point : registrar.PointsOf(TLivePlot::OD))
        EXPECT_EQ(point.cn, -1);
    EXPECT_EQ(port->Value(), 0.9L);
}

TEST_F(StateMergeTest, NothingIsRegisteredWhileABaselinePointIsPending) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posDelStart);
    parties.baselinePending = {UnitA};
    Receive(*port, WithOD(Status('1', UnitA, "365"), "0100"));
    EXPECT_EQ(port->PortState(), TPortState::posRunning);
    EXPECT_EQ(port->Value(), 0.1L);
    EXPECT_FALSE(port->MustReg());
    EXPECT_EQ(registrar.calls, std::vector<std::string>{"profiling"});
    EXPECT_EQ(port->RawData()->GetGrowthRateLength(), 0);
}

TEST_F(StateMergeTest, ProfilingGetsThePortOnceItsQueueIsEmpty) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    Queue(*a, WithOD(Status('0'), "0100"), At(0));
    Queue(*a, WithOD(Status('0'), "0200"), At(1));
    Queue(*a, WithOD(Status('0'), "0300"), At(2));
    Queue(*b, Status('0', UnitB), At(3));
    merge.WMRxData();
    EXPECT_EQ(registrar.fedPorts, (std::vector<std::string>{"/dev/ttyKYT1", "/dev/ttyKYT2"}));
    ASSERT_EQ(registrar.fedValues.size(), 2u);
    EXPECT_EQ(registrar.fedValues[0], 0.3L) << "every packet of the port was merged first";
    EXPECT_TRUE(b->rxqueue()->Eof());
}

TEST_F(StateMergeTest, ProfilingHearsOfEveryODRegisteredSinceTheLastHandOver) {
    TDLQPort* port = AddUnit("/dev/ttyKYT1", UnitA);
    struct Case {
        const char* name;
        std::vector<Terms> packets; // drained together
        bool newOD;
    };
    const Case cases[] = {
        {"status only", {Status('0')}, false},
        {"an OD with a status change", {WithOD(Status('1'), "0100")}, true},
        {"an OD with a temperature event", {WithOD(Status('1', UnitA, "300"), "0200")}, true},
        {"an OD, then a status packet", {WithOD(Status('1'), "0300"), Status('0')}, true},
        {"status again", {Status('0')}, false},
    };
    for (const Case& c : cases) {
        registrar.Clear();
        for (const Terms& packet : c.packets)
            Queue(*port, packet, clock.now());
        merge.WMRxData();
        EXPECT_EQ(registrar.fedNewOD, std::vector<bool>{c.newOD}) << c.name;
    }

    // A point the merge does not register (a pending baseline point) is never new.
    registrar.Clear();
    parties.baselinePending = {UnitA};
    Receive(*port, WithOD(Status('0'), "0400"));
    EXPECT_EQ(registrar.fedNewOD, std::vector<bool>{false});
}

TEST_F(StateMergeTest, ANestedDataMessageMakesTheRunningDrainGoOnceMore) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    Queue(*a, WithOD(Status('0'), "0100"), At(0));
    Queue(*b, WithOD(Status('0', UnitB), "0200"), At(1));
    size_t rowsInNestedCall = 0;
    bool nested = false;
    registrar.onAppend = [&](const TDLQPort& port) {
        if (&port != b || nested)
            return;
        // A party opens a modal box; its event loop runs a new chunk of the port already walked
        // and its data message.
        nested = true;
        Queue(*a, WithOD(Status('0'), "0300"), At(2));
        EXPECT_TRUE(merge.Draining());
        merge.WMRxData();
        rowsInNestedCall = registrar.rows.size();
    };
    std::vector<bool> drained; // whether the merge still held the ports then
    merge.SetOnDrained([&] { drained.push_back(merge.Draining()); });
    merge.WMRxData();

    EXPECT_EQ(rowsInNestedCall, 1u) << "the nested call merged nothing";
    EXPECT_EQ(drained, std::vector<bool>{false}) << "once, after the outer drain";
    ASSERT_EQ(registrar.rows.size(), 3u);
    EXPECT_EQ(registrar.rows[0].port, "/dev/ttyKYT1");
    EXPECT_EQ(registrar.rows[1].port, "/dev/ttyKYT2");
    EXPECT_EQ(registrar.rows[2].port, "/dev/ttyKYT1");
    EXPECT_EQ(a->Value(), 0.3L);
    EXPECT_TRUE(a->rxqueue()->Eof());
    EXPECT_FALSE(merge.Draining());
}

TEST_F(StateMergeTest, AFailingPartyCostsOnlyItsOwnPacket) {
    TDLQPort* a = AddUnit("/dev/ttyKYT1", UnitA, TPortState::posDelStart);
    TDLQPort* b = AddUnit("/dev/ttyKYT2", UnitB);
    Queue(*a, WithOD(Status('1'), "0100"), At(0));
    Queue(*a, WithOD(Status('1'), "0200"), At(1));
    Queue(*b, WithOD(Status('0', UnitB), "0300"), At(2));
    int appends = 0;
    registrar.onAppend = [&](const TDLQPort&) {
        if (++appends == 1)
            throw std::runtime_error("table is read-only");
    };
    int drained = 0;
    merge.SetOnDrained([&] { ++drained; });
    EXPECT_THROW(merge.WMRxData(), std::runtime_error);
    EXPECT_FALSE(merge.Draining());
    EXPECT_EQ(drained, 1);
    EXPECT_EQ(a->PortState(), TPortState::posRunning) << "the failing packet was merged";
    EXPECT_EQ(a->Value(), 0.2L);
    EXPECT_EQ(b->Value(), 0.3L);
    EXPECT_EQ(registrar.rows.size(), 2u);

    Receive(*b, WithOD(Status('0', UnitB), "0400"));
    EXPECT_EQ(b->Value(), 0.4L);
}

} // namespace
} // namespace kyt
