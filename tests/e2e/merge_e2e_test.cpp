// Simulated units on pseudo-terminals -> serial component -> receive path -> frame parser ->
// state merge -> a recording registrar. The test thread plays the GUI thread by draining the
// poster; packets are stamped by the system clock as they arrive.
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/receive_path.h"
#include "link/state_merge.h"
#include "tests/link/merge_fakes.h"
#include "tests/link/parser_fakes.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::FrameStatus;
using unitsim::HostCommand;
using unitsim::PacketKind;
using unitsim::SimulatedUnit;

constexpr double Blank = 50000;
constexpr unitsim::LinearCalibration Calibration{0.5, 2};
const std::string ID = "KYT00000000001";

// Status packets five times a second; one simulated minute, and so one OD point while running,
// every 100 ms.
unitsim::UnitConfig FastUnit() {
    unitsim::UnitConfig config;
    config.deviceID = ID;
    config.statusInterval = 200ms;
    config.timeScale = 600;
    config.settings.period = 1;
    config.settings.volume = 20;
    config.blankFrequency = Blank;
    config.calibration = Calibration;
    config.curve = unitsim::LogisticGrowth(0.1, 2.0, 3.0);
    return config;
}

class MergeEndToEnd : public ::testing::Test {
protected:
    MergeEndToEnd() {
        parser.SetHooks(parties.Hooks());
        merge.SetRegistrar(&registrar);
        merge.SetSavedKytData(&saved);
        path.SetOnCheckParameters([this](TDLQPort& port, std::span<const uint8_t> packet) {
            parser.CheckParameters(port, packet);
        });
        path.SetOnDataMessage([this] { merge.WMRxData(); });
        path.Tracer().SetOnLineAdded([this](const std::string& line) {
            if (line.find("] GL") != std::string::npos)
                ++acceptedDataPackets;
        });
    }

    // Opens a new port on the unit, as the port scan does: not identified, taking no part,
    // listed in the device list so that its first status packet identifies it. It has no setup
    // frame, so only the merge re-sends run requests.
    TDLQPort* Connect(SimulatedUnit& unit) {
        unit.Start();
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, unit.PortPath(), 9600, 100);
        path.Attach(*port->Port());
        port->SetRawData(std::make_unique<TRawData>());
        port->SetCoefficients({{20, 1, Blank, Calibration.offset, Calibration.slope}});
        parties.captions.insert(unit.PortPath());
        TDLQPort* p = globs.PortList.Give(std::move(port));
        p->SetActive(p->Port()->StartComm());
        EXPECT_TRUE(p->Active());
        return p;
    }

    // Run as experiment control sends it.
    void Run(TDLQPort& port) {
        globs.CurrentExperiment.state = TPortState::posActive;
        globs.deviceList.SetValue(port.IDDevice(), "1");
        port.RunDevice();
        port.SetPortState(TPortState::posDelStart);
    }

    static size_t CountReceived(const SimulatedUnit& unit, HostCommand command,
                                FrameStatus status) {
        const auto frames = unit.Received();
        return size_t(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
            return f.command == command && f.status == status;
        }));
    }
    // Lets the unit send `packets` more packets and the host take them in, so that whatever the
    // host sent in answer to earlier ones has reached the unit.
    void LetPass(size_t packets) {
        const size_t sent = unit->SentCount();
        ASSERT_TRUE(poster.drainUntil([&] { return unit->SentCount() >= sent + packets; }, 15s));
        poster.drainUntil([] { return false; }, 300ms);
    }
    size_t DataRows() const {
        return size_t(std::count_if(registrar.rows.begin(), registrar.rows.end(),
                                    [](const auto& r) { return r.data; }));
    }

    // The unit goes last, after its port has let go of it.
    std::unique_ptr<SimulatedUnit> unit = std::make_unique<SimulatedUnit>(FastUnit());

    test::TempFolder data;
    SystemClock clock;
    test::QueuePoster poster;
    KytGlobs globs;
    ReceivePath path{globs, clock, poster, data.path()};
    TFrameParser parser{globs};
    TStateMerge merge{globs, parser};
    test::FakeParties parties;
    test::FakeRegistrar registrar;
    test::FakeSavedKytData saved;
    // Data packets the receive path took in (their trace lines).
    size_t acceptedDataPackets = 0;
};

TEST_F(MergeEndToEnd, AUnitThatIgnoresRunGetsItAgainUntilItRuns) {
    unit->IgnoreRunStop(3);
    TDLQPort* port = Connect(*unit);
    ASSERT_TRUE(poster.drainUntil([&] { return port->PortState() == TPortState::posReady; }, 15s));
    EXPECT_EQ(port->IDDevice(), ID);

    Run(*port);
    ASSERT_TRUE(
        poster.drainUntil([&] { return port->PortState() == TPortState::posRunning; }, 20s));
    EXPECT_TRUE(unit->State().running);
    EXPECT_EQ(CountReceived(*unit, HostCommand::RunStop, FrameStatus::Ignored), 3u);
    EXPECT_GE(CountReceived(*unit, HostCommand::RunStop, FrameStatus::Accepted), 1u);

    // Confirmed: once what was on its way has arrived (a packet merged in the same drain as the
    // confirming one may have brought one more Run), the following packets bring no more.
    LetPass(4);
    const size_t runs = CountReceived(*unit, HostCommand::RunStop, FrameStatus::Accepted);
    LetPass(4);
    EXPECT_EQ(port->PortState(), TPortState::posRunning);
    EXPECT_EQ(CountReceived(*unit, HostCommand::RunStop, FrameStatus::Accepted), runs);
}

TEST_F(MergeEndToEnd, EveryRegisteredEventReachesTheRegistrar) {
    TDLQPort* port = Connect(*unit);
    ASSERT_TRUE(poster.drainUntil([&] { return port->PortState() == TPortState::posReady; }, 15s));
    Run(*port);
    ASSERT_TRUE(poster.drainUntil([&] { return DataRows() >= 5; }, 20s));

    // The unit falls silent; every data packet the host took in becomes a row. (A reader held
    // up long enough to take two packets in one read loses both on the checksum, as on a real
    // line; so on a loaded machine a few may not have been taken in.)
    unit->Stop();
    const auto sent = unit->Sent();
    const size_t sentDataPackets = size_t(std::count_if(
        sent.begin(), sent.end(), [](const auto& p) { return p.kind == PacketKind::Data; }));
    poster.drainUntil([&] { return DataRows() >= sentDataPackets; }, 15s);
    poster.drainUntil([] { return false; }, 300ms);
    const size_t dataPackets = acceptedDataPackets;
    EXPECT_LE(dataPackets, sentDataPackets);
    EXPECT_EQ(DataRows(), dataPackets);

    // One connect, one change of the run bit, then OD points.
    const auto events = registrar.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), TPortEvent::peConnect);
    EXPECT_EQ(std::count(events.begin(), events.end(), TPortEvent::peConnect), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), TPortEvent::peStat), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), TPortEvent::peTemp), 0);
    const size_t statusRows = registrar.rows.size() - DataRows();
    EXPECT_LE(statusRows, 2u) << "rows without an OD are the connect and, maybe, the run bit";

    // Every row reached the log, every OD point the 3D view and the plots.
    const auto count = [&](const std::string& call) {
        return size_t(std::count(registrar.calls.begin(), registrar.calls.end(), call));
    };
    EXPECT_EQ(count("log item"), registrar.rows.size());
    EXPECT_EQ(count("log row"), registrar.rows.size());
    EXPECT_EQ(count("3d"), dataPackets);
    EXPECT_EQ(registrar.PointsOf(TLivePlot::MainOD).size(), dataPackets);
    EXPECT_EQ(registrar.PointsOf(TLivePlot::OD).size(), dataPackets);
    const auto od = registrar.PointsOf(TLivePlot::OD);
    for (const auto& p : od)
        EXPECT_GT(p.y, 0.05);
    // Points are in time order, each at its packet's arrival. Two packets handled within the
    // same millisecond give no slope, so the first point and such a one add no rate.
    const auto byTime = [](const auto& a, const auto& b) { return a.x < b.x; };
    EXPECT_TRUE(std::is_sorted(od.begin(), od.end(), byTime));
    const auto rate = registrar.PointsOf(TLivePlot::GrowthRate);
    EXPECT_LE(rate.size(), dataPackets - 1);
    const bool allForward =
        std::adjacent_find(od.begin(), od.end(),
                           [](const auto& a, const auto& b) { return !(a.x < b.x); }) == od.end();
    if (allForward) {
        EXPECT_EQ(rate.size(), dataPackets - 1);
    }
    for (const auto& p : rate)
        EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_FALSE(registrar.fedPorts.empty());
}

} // namespace
} // namespace kyt
