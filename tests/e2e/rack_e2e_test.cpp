// Simulated units on pseudo-terminals -> the main window's logic: port discovery, receive path,
// frame parser and experiment control, as the program runs them. The test thread plays the GUI
// thread by draining the poster; the manual clock only decides the probe windows.
#include "experiment/datapacket_reader.h"
#include "experiment/dm.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "link/unit_packet.h"
#include "platform/serial_port_list.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::HostCommand;
using unitsim::SimulatedUnit;

struct FakeWarning final : IFirmwareWarning {
    std::vector<std::string> ids;
    void FirmwareRejected(const std::string& ID) override { ids.push_back(ID); }
};

class RackEndToEnd : public ::testing::Test {
protected:
    // A unit on a stable path in the test's folder (as unitsim --dir makes them), sending a
    // status packet five times a second, one simulated minute every 100 ms.
    SimulatedUnit& AddUnit(const std::string& id, const std::string& firmware = "9H") {
        unitsim::UnitConfig config;
        config.deviceID = id;
        config.firmwareVersion = firmware;
        config.statusInterval = 200ms;
        config.timeScale = 600;
        config.settings.period = 1;
        config.link = unitsDir / ("ttyKYT" + std::to_string(units.size() + 1));
        SimulatedUnit& unit = *units.emplace_back(std::make_unique<SimulatedUnit>(config));
        configured.push_back(unit.PortPath());
        unit.Start();
        return unit;
    }

    TDLQPort* Port(const std::string& path) { return logic.Context().PortList.FindPort(path); }
    TDLQPort* Port(const SimulatedUnit& unit) { return Port(unit.PortPath()); }
    // The unit's first packet is merged and "unit found" handled.
    bool Identified(const std::string& path) {
        const TDLQPort* port = Port(path);
        return port && port->DevType() == TDevType::dtKYT &&
               port->PortState() != TPortState::posIdle &&
               std::count(view.unitsFound.begin(), view.unitsFound.end(), path) > 0;
    }
    bool Identified(const SimulatedUnit& unit) { return Identified(unit.PortPath()); }
    size_t DevListIndex(const std::string& caption) const {
        for (size_t i = 0; i < view.devList.size(); ++i)
            if (view.devList[i].Caption == caption)
                return i;
        ADD_FAILURE() << "no device-list entry " << caption;
        return 0;
    }
    const TDevListItem& Entry(const std::string& caption) const {
        return view.devList[DevListIndex(caption)];
    }

    static bool Got(const SimulatedUnit& unit, const std::vector<uint8_t>& frame,
                    std::chrono::milliseconds timeout) {
        return unit
            .WaitForFrame([&](const unitsim::ReceivedFrame& f) { return f.bytes == frame; },
                          timeout)
            .has_value();
    }
    static size_t CountReceived(const SimulatedUnit& unit, HostCommand command) {
        const auto frames = unit.Received();
        return size_t(std::count_if(frames.begin(), frames.end(),
                                    [&](const auto& f) { return f.command == command; }));
    }
    // Lets the GUI thread run for a while.
    void Settle(std::chrono::milliseconds time) {
        poster.drainUntil([] { return false; }, time);
    }

    test::TempFolder folder;
    const std::filesystem::path unitsDir = folder / "units";
    // The units and the lines go last, after the program has let go of their ports.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    test::PseudoTerminal silent;
    test::PseudoTerminal line; // played by the test
    std::vector<std::string> configured;

    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    FakeWarning warning;
    TSystemCritical critical;
    // The ports of KYT_SERIAL_PORTS that exist; no USB port of this machine is ever listed.
    TMainLogic logic{view, critical, clock, poster, folder / "documents", [this] {
                         std::string list;
                         for (const std::string& path : configured)
                             list += path + ":";
                         return ListPresentSerialPorts(folder / "no-sysfs",
                                                       [list](const char*) { return list; });
                     }};
};

TEST_F(RackEndToEnd, UnitsAreFoundInTheirProbeWindowsAndRunPauseAndStopReachTheOnesTakingPart) {
    std::filesystem::create_directories(unitsDir);
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    SimulatedUnit& c = AddUnit("KYT00000000003");
    configured.push_back(silent.path()); // a line on which no unit answers

    ASSERT_TRUE(logic.Activate(""));
    EXPECT_EQ(view.probeTimerMs, ProbeWindowMs);
    EXPECT_TRUE(view.progressShown);
    clock.advanceMs(ProbeWindowMs - 1);
    ASSERT_TRUE(
        poster.drainUntil([&] { return Identified(a) && Identified(b) && Identified(c); }, 15s));
    for (const SimulatedUnit* unit : {&a, &b, &c}) {
        EXPECT_EQ(Port(*unit)->IDDevice(), unit->State().deviceID);
        EXPECT_EQ(Port(*unit)->ProgramVersionDevice(), "9H");
        EXPECT_EQ(Entry(unit->PortPath()), (TDevListItem{unit->PortPath(), "Vornalix", true}));
        EXPECT_FALSE(logic.Discovery().ProbeDeadline(unit->PortPath()));
    }
    EXPECT_EQ(Entry(silent.path()), (TDevListItem{silent.path(), "Unknown", false}));
    EXPECT_TRUE(view.devListEnabled);
    EXPECT_EQ(view.unitsFound.size(), 3u);

    // The probe window ends: the silent line is closed, the units stay.
    clock.advanceMs(1);
    logic.ptmrTimer();
    EXPECT_TRUE(silent.portClosed(2s));
    EXPECT_TRUE(logic.Context().UnknownPortList.FindNickName(silent.path()));
    for (const SimulatedUnit* unit : {&a, &b, &c})
        EXPECT_TRUE(Port(*unit)->Port()->IsOpen());

    // The operator leaves c out, then runs the experiment.
    logic.Discovery().acDevListClick(DevListIndex(c.PortPath()), false);
    logic.Control().tbRunClick();
    EXPECT_TRUE(Got(a, RunDeviceFrame(), 10s));
    EXPECT_TRUE(Got(b, RunDeviceFrame(), 10s));
    Settle(600ms);
    EXPECT_TRUE(a.State().running);
    EXPECT_TRUE(b.State().running);
    EXPECT_FALSE(c.State().running);
    EXPECT_EQ(CountReceived(c, HostCommand::RunStop), 0u);
    EXPECT_EQ(Port(c)->PortState(), TPortState::posIdle);
    for (const SimulatedUnit* unit : {&a, &b, &c})
        EXPECT_EQ(logic.Context().deviceList.Value(unit->State().deviceID), "1");
    EXPECT_EQ(view.runButtons, (std::array{true, false, false}));

    logic.Control().tbSuspendClick();
    EXPECT_TRUE(Got(a, StopDeviceFrame(), 10s));
    EXPECT_TRUE(Got(b, StopDeviceFrame(), 10s));
    Settle(400ms);
    EXPECT_FALSE(a.State().running);
    EXPECT_FALSE(b.State().running);
    EXPECT_EQ(logic.Context().RunState, TPortState::posSuspended);
    EXPECT_EQ(CountReceived(c, HostCommand::RunStop), 0u);

    logic.Control().tbStopClick();
    EXPECT_EQ(logic.Context().RunState, TPortState::posReady);
    EXPECT_EQ(logic.Context().CurrentExperiment.state, TPortState::posReady);
    EXPECT_EQ(view.runButtons, (std::array{false, false, true}));
    EXPECT_EQ(CountReceived(c, HostCommand::RunStop), 0u);
}

TEST_F(RackEndToEnd, UnpluggedUnitIsFoundAgainWithItsCurveAndState) {
    std::filesystem::create_directories(unitsDir);
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    SimulatedUnit& c = AddUnit("KYT00000000003");
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(
        poster.drainUntil([&] { return Identified(a) && Identified(b) && Identified(c); }, 15s));

    // The units identified in whatever order their packets came; the one on curve 0 leaves.
    SimulatedUnit* leaving = nullptr;
    std::vector<SimulatedUnit*> staying;
    for (SimulatedUnit* unit : {&a, &b, &c}) {
        if (Port(*unit)->CurveID() == 0)
            leaving = unit;
        else
            staying.push_back(unit);
    }
    ASSERT_TRUE(leaving);
    const std::string id = leaving->State().deviceID;
    const int32_t curveOfFirst = Port(*staying[0])->CurveID();
    TDLQPort* port = Port(*leaving);
    port->SetColor(0x00A0B0);
    port->SetValue(0.42L);
    port->RawData()->SetGrowthRateAndTime(0.5f, 0.2f);
    port->RawData()->SetGrowthRateAndTime(1.5f, 0.4f);

    leaving->Unplug(); // the line hangs up and the device's path goes
    ASSERT_TRUE(poster.drainUntil([&] { return !Port(*leaving); }, 10s));
    EXPECT_EQ(Port(*staying[0])->CurveID(), curveOfFirst - 1);
    ASSERT_TRUE(logic.SavedStates().SavedState(id));
    EXPECT_EQ(logic.SavedStates().SavedState(id)->sCurveID, 2);
    EXPECT_EQ(view.devList.size(), 2u);

    leaving->Replug();
    logic.ScanPorts(); // the device-change notice
    ASSERT_TRUE(poster.drainUntil([&] { return Identified(*leaving); }, 15s));
    const TDLQPort* back = Port(*leaving);
    EXPECT_EQ(back->IDDevice(), id);
    EXPECT_EQ(back->CurveID(), 2);
    EXPECT_EQ(logic.Discovery().Curves()[2], id);
    EXPECT_EQ(back->Color(), 0x00A0B0u);
    EXPECT_FLOAT_EQ(float(back->Value()), 0.42f);
    EXPECT_FLOAT_EQ(back->RawData()->GetGrowthRate(), 0.2f);
    EXPECT_EQ(Entry(leaving->PortPath()), (TDevListItem{leaving->PortPath(), "Vornalix", true}));
    for (SimulatedUnit* unit : staying)
        EXPECT_TRUE(Identified(*unit));
}

// The remembered state comes back once, under the values of the packet that identified the unit.
TEST_F(RackEndToEnd, AUnitBackOnAnotherLineKeepsItsFirstPacketsValuesOverItsRememberedState) {
    std::filesystem::create_directories(unitsDir);
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(poster.drainUntil([&] { return Identified(a) && Identified(b); }, 15s));
    SimulatedUnit& leaving = Port(a)->CurveID() == 0 ? a : b;
    const std::string id = leaving.State().deviceID;
    TDLQPort* port = Port(leaving);
    port->SetColor(0x00A0B0);
    port->SetWaveLen(650);
    port->SetValue(0.4L);
    port->RawData()->SetGrowthRateAndTime(0.5f, 0.2f);
    port->RawData()->SetGrowthRateAndTime(1.5f, 0.4f); // rate 0.2 per hour

    leaving.Unplug();
    ASSERT_TRUE(poster.drainUntil([&] { return !Port(leaving); }, 10s));
    ASSERT_TRUE(logic.SavedStates().SavedState(id));
    EXPECT_EQ(logic.SavedStates().SavedState(id)->sCurveID, 1);

    // Three hours into the experiment it is plugged in on another line; its first packet carries
    // a new OD of its own and another wavelength.
    clock.advanceMs(3 * 3600 * 1000);
    configured.push_back(line.path());
    logic.ScanPorts();
    ASSERT_TRUE(Port(line.path()));
    line.send(BuildUnitPacket(
        {"GL600", "T370", "V2000", "P01", "v2000", "s0", "t370", "G0900", "I?" + id + "9H"}));
    ASSERT_TRUE(poster.drainUntil([&] { return Identified(line.path()); }, 10s));

    const TDLQPort* back = Port(line.path());
    EXPECT_EQ(back->IDDevice(), id);
    EXPECT_EQ(back->CurveID(), 1);
    EXPECT_EQ(logic.Discovery().Curves()[1], id);
    EXPECT_EQ(back->Color(), 0x00A0B0u);
    EXPECT_EQ(back->Value(), 0.9L);
    EXPECT_EQ(back->WaveLen(), 600);
    // One growth-rate step on from the remembered state.
    const double t = back->Minutes() / 60.0;
    ASSERT_GT(t, 2.9);
    const double slope = (0.9 - 0.4) / (t - 1.5);
    EXPECT_EQ(back->RawData()->GetGrowthRateLength(), 3);
    EXPECT_NEAR(back->RawData()->GetGrowthRate(), slope + (0.2 - slope) * 0.75, 1e-5);
    EXPECT_EQ(Entry(line.path()), (TDevListItem{line.path(), "Vornalix", true}));

    // The reconnection and then its reading are the unit's last rows of the live table, of the
    // same time, with the packet's values.
    const TDataTable& table = logic.Context().dm.DevData();
    std::vector<size_t> rows;
    for (size_t row = 0; row < table.RecordCount(); ++row)
        if (table.Text(row, DevDataField::ID) == id)
            rows.push_back(row);
    ASSERT_GE(rows.size(), 2u);
    const size_t connect = rows[rows.size() - 2], reading = rows.back();
    EXPECT_EQ(table.AsInteger(connect, DevDataField::event), int(TPortEvent::peConnect));
    EXPECT_EQ(table.AsInteger(reading, DevDataField::event), int(TPortEvent::peData));
    EXPECT_EQ(table.AsInteger(reading, DevDataField::Time),
              table.AsInteger(connect, DevDataField::Time));
    for (const size_t last : {connect, reading}) {
        EXPECT_FLOAT_EQ(table.AsFloat(last, DevDataField::od), 0.9f);
        EXPECT_EQ(table.AsInteger(last, DevDataField::WaveLen), 600);
        EXPECT_EQ(table.Text(last, DevDataField::Port), line.path());
    }
}

// Unplugged during a run and plugged back, a unit takes up its part again: Stop reaches it and
// the program may close; a unit the operator had left out stays out and is never started.
TEST_F(RackEndToEnd, AUnitPluggedBackDuringARunObeysStopAndALeftOutOneStaysOut) {
    std::filesystem::create_directories(unitsDir);
    SimulatedUnit& a = AddUnit("KYT00000000001");
    SimulatedUnit& b = AddUnit("KYT00000000002");
    SimulatedUnit& out = AddUnit("KYT00000000003");
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(
        poster.drainUntil([&] { return Identified(a) && Identified(b) && Identified(out); }, 15s));
    logic.Discovery().acDevListClick(DevListIndex(out.PortPath()), false);
    logic.Control().tbRunClick();
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return Port(a)->PortState() == TPortState::posRunning &&
                   Port(b)->PortState() == TPortState::posRunning;
        },
        15s));

    for (SimulatedUnit* unit : {&a, &out})
        unit->Unplug();
    ASSERT_TRUE(poster.drainUntil([&] { return !Port(a) && !Port(out); }, 10s));
    Settle(1s);
    const auto foundOnce = [&](const SimulatedUnit& unit) {
        return std::count(view.unitsFound.begin(), view.unitsFound.end(), unit.PortPath());
    };
    for (SimulatedUnit* unit : {&a, &out})
        unit->Replug();
    logic.ScanPorts(); // the device-change notice
    ASSERT_TRUE(poster.drainUntil([&] { return foundOnce(a) == 2 && foundOnce(out) == 2; }, 15s));
    EXPECT_TRUE(a.State().running);
    EXPECT_EQ(Port(a)->PortState(), TPortState::posRunning);
    EXPECT_EQ(Entry(a.PortPath()), (TDevListItem{a.PortPath(), "Vornalix", true}));
    EXPECT_EQ(Port(out)->PortState(), TPortState::posIdle);
    EXPECT_EQ(Entry(out.PortPath()), (TDevListItem{out.PortPath(), "Vornalix", false}));
    EXPECT_FALSE(logic.FormCloseQuery().CanClose);

    logic.Control().tbStopClick();
    EXPECT_TRUE(Got(a, StopDeviceFrame(), 10s));
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return !a.State().running && !b.State().running &&
                   Port(a)->PortState() == TPortState::posReady &&
                   Port(b)->PortState() == TPortState::posReady;
        },
        15s));
    EXPECT_FALSE(out.State().running);
    EXPECT_EQ(CountReceived(out, HostCommand::RunStop), 0u);
    EXPECT_TRUE(logic.FormCloseQuery().CanClose);
}

TEST_F(RackEndToEnd, RejectedFirmwareWarnsAndDisturbsNoOtherUnit) {
    std::filesystem::create_directories(unitsDir);
    logic.SetFirmwareWarning(&warning);
    SimulatedUnit& good = AddUnit("KYT00000000001");
    SimulatedUnit& old = AddUnit("KYT00000000002", "9K");
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(poster.drainUntil(
        [&] { return Identified(good) && Identified(old) && warning.ids.size() >= 3; }, 15s));
    EXPECT_TRUE(std::all_of(warning.ids.begin(), warning.ids.end(),
                            [](const std::string& id) { return id == "KYT00000000002"; }));
    EXPECT_EQ(Port(good)->ProgramVersionDevice(), "9H");

    logic.Control().tbRunClick();
    EXPECT_TRUE(Got(good, RunDeviceFrame(), 10s));
    Settle(400ms);
    EXPECT_TRUE(good.State().running);
    EXPECT_EQ(Entry(good.PortPath()), (TDevListItem{good.PortPath(), "Vornalix", true}));
}

// A data packet that passed the gate still waits in its port's queue when a scan finds the port
// gone: it is merged and registered before the port is freed.
TEST_F(RackEndToEnd, APacketQueuedOnAPortThatGoesBecomesARow) {
    const std::string id = "KYT00000000007";
    configured.push_back(line.path());
    ASSERT_TRUE(logic.Activate(""));
    line.send(BuildUnitPacket({"T370", "V2000", "P01", "s1", "t370", "I?" + id + "9H"}));
    ASSERT_TRUE(poster.drainUntil([&] { return Identified(line.path()); }, 10s));

    line.send(BuildUnitPacket(
        {"GL600", "T370", "V2000", "P01", "s1", "t370", "G0900", "I?" + id + "9H"}));
    TDLQPort* port = Port(line.path());
    ASSERT_TRUE(poster.stepUntil([&] { return !port->rxqueue()->Eof(); }, 10s))
        << "the chunk passed the gate; its data message has not run";

    configured.clear(); // unplugged: the device-change scan finds the line gone
    logic.ScanPorts();
    EXPECT_FALSE(Port(line.path()));
    const TDataTable& table = logic.Context().dm.DevData();
    bool registered = false;
    for (size_t row = 0; row < table.RecordCount(); ++row)
        registered =
            registered || (table.Text(row, DevDataField::ID) == id &&
                           table.AsInteger(row, DevDataField::event) == int(TPortEvent::peData) &&
                           table.AsFloat(row, DevDataField::od) == 0.9f);
    EXPECT_TRUE(registered);
    poster.drain();
}

// A termination signal while units run: no close query, every data packet that came in is a row
// of both written files, and every unit gets the exit frame.
TEST_F(RackEndToEnd, ATerminationSignalWhileUnitsRunWritesEveryReceivedPacketAndEnds) {
    std::filesystem::create_directories(unitsDir);
    std::vector<SimulatedUnit*> rack;
    for (int n = 1; n <= 4; ++n)
        rack.push_back(&AddUnit("KYT0000000000" + std::to_string(n)));
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return std::all_of(rack.begin(), rack.end(), [&](auto* u) { return Identified(*u); });
        },
        15s));
    logic.Control().tbRunClick();
    for (SimulatedUnit* unit : rack)
        ASSERT_TRUE(Got(*unit, RunDeviceFrame(), 10s));
    // Data packets come in (a few each; a loaded machine gives the units more time).
    const auto dataSent = [](const SimulatedUnit& unit) {
        const auto sent = unit.Sent();
        return std::count_if(sent.begin(), sent.end(), [](const unitsim::SentPacket& p) {
            return p.kind == unitsim::PacketKind::Data;
        });
    };
    ASSERT_TRUE(poster.drainUntil(
        [&] {
            return std::all_of(rack.begin(), rack.end(),
                               [&](auto* u) { return dataSent(*u) >= 3; });
        },
        30s));
    Settle(200ms);
    ASSERT_FALSE(logic.FormCloseQuery().CanClose) << "units run: the window's close is refused";

    const std::string experiment = logic.Context().CurrentExperiment.experiment;
    std::vector<std::string> ports;
    for (SimulatedUnit* unit : rack)
        ports.push_back(unit->PortPath());
    ASSERT_TRUE(logic.Terminate([&] { Settle(300ms); }));

    // The data packets each port passed to the trace, told apart by the bytes the unit sent.
    const auto& lines = logic.Context().Receiver.Tracer().Lines();
    const TExperimentStore& store = logic.Context().Store;
    for (const std::filesystem::path& file :
         {store.TempDataFileName(), store.TemporarySaveName(experiment)}) {
        // A data packet that also changes the unit's status or temperature is registered under
        // that event (with its OD), so those rows may hold data packets too.
        std::map<std::string, size_t> dataRows, changeRows;
        ASSERT_TRUE(ReadDatapacket(file, [&](std::span<const TDatapacketAttribute> row) {
            std::string id, event;
            for (const TDatapacketAttribute& a : row) {
                if (a.Name == "ID")
                    id = a.Value;
                else if (a.Name == "event")
                    event = a.Value;
            }
            if (event == std::to_string(int(TPortEvent::peData)))
                ++dataRows[id];
            else if (event == std::to_string(int(TPortEvent::peStat)) ||
                     event == std::to_string(int(TPortEvent::peTemp)))
                ++changeRows[id];
            return true;
        })) << file;
        for (size_t i = 0; i < rack.size(); ++i) {
            size_t received = 0;
            for (const unitsim::SentPacket& packet : rack[i]->Sent()) {
                if (packet.kind != unitsim::PacketKind::Data)
                    continue;
                const std::string bytes(packet.bytes.begin(), packet.bytes.end());
                received += size_t(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
                    return l.find(ports[i]) != std::string::npos && l.ends_with(bytes);
                }));
            }
            EXPECT_GT(received, 0u) << ports[i];
            const std::string& unit = rack[i]->State().deviceID;
            EXPECT_LE(dataRows[unit], received) << file << " " << ports[i];
            EXPECT_GE(dataRows[unit] + changeRows[unit], received) << file << " " << ports[i];
        }
    }
    for (SimulatedUnit* unit : rack) {
        EXPECT_TRUE(Got(*unit, ExitStopFrame(), 5s)) << unit->PortPath();
        EXPECT_FALSE(unit->State().running);
    }
    EXPECT_EQ(logic.Context().PortList.Next(), &logic.Context().PortList) << "the lists are freed";
    EXPECT_FALSE(critical.IsCritical()) << "the keep-awake request is withdrawn";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Termination signal") != std::string::npos;
    }));
}

} // namespace
} // namespace kyt
