// Simulated units on pseudo-terminals -> serial component -> receive path -> frame parser. The
// test thread plays the GUI thread by draining the poster.
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/receive_path.h"
#include "tests/link/parser_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using unitsim::HostCommand;
using unitsim::SimulatedUnit;

constexpr double Blank = 50000;
constexpr unitsim::LinearCalibration Calibration{0.5, 2};
constexpr double TubeOD = 1.3;

// Status packets five times a second, one simulated minute every 100 ms, a tube of OD 1.3 read
// through the calibration OD = 0.5 + 2 x.
unitsim::UnitConfig FastUnit(const std::string& id, const std::string& firmware = "9H") {
    unitsim::UnitConfig config;
    config.deviceID = id;
    config.firmwareVersion = firmware;
    config.statusInterval = 200ms;
    config.timeScale = 600;
    config.settings.period = 1;
    config.settings.volume = 20;
    config.blankFrequency = Blank;
    config.calibration = Calibration;
    config.curve = unitsim::ConstantOD(TubeOD);
    return config;
}

class ParserEndToEnd : public ::testing::Test {
protected:
    ParserEndToEnd() {
        parser.SetHooks(parties.Hooks());
        path.SetOnCheckParameters([this](TDLQPort& port, std::span<const uint8_t> packet) {
            parser.CheckParameters(port, packet);
        });
        path.SetOnDataMessage([this] {
            parser.ParseQueued([this](TDLQPort& port, TParsedPacket parsed) {
                // Stands in for the merge: what the OD computation needs of the port.
                port.SetIDDevice(parsed.fPort->IDDevice());
                port.SetVolumeValue(parsed.fPort->Volume());
                parsedPackets[&port].push_back(std::move(parsed.fPort));
            });
        });
    }

    // Starts the unit and opens its port, whose unit is calibrated as the simulator reads.
    TDLQPort* Connect(SimulatedUnit& unit, float baseline = 0) {
        unit.Start();
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, unit.PortPath(), 9600, 100);
        path.Attach(*port->Port());
        port->SetCoefficients({{20, 1, Blank, Calibration.offset, Calibration.slope}});
        port->SetBaseline(baseline);
        TDLQPort* p = globs.PortList.Give(std::move(port));
        p->SetActive(p->Port()->StartComm());
        EXPECT_TRUE(p->Active());
        return p;
    }

    const std::vector<std::unique_ptr<TDLQPort>>& Parsed(TDLQPort* port) {
        return parsedPackets[port];
    }
    size_t CountParsed(TDLQPort* port, bool withOD) {
        const auto& packets = Parsed(port);
        return size_t(std::count_if(packets.begin(), packets.end(),
                                    [&](const auto& p) { return !withOD || p->DataAvailable(); }));
    }
    static size_t CountReceived(const SimulatedUnit& unit, HostCommand command,
                                std::optional<unitsim::FrameStatus> status = std::nullopt) {
        const auto frames = unit.Received();
        return size_t(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
            return f.command == command && (!status || f.status == *status);
        }));
    }
    // Lets the unit send `packets` more packets and the host take them in, so that whatever the
    // host sent in answer to earlier ones has reached the unit.
    void LetPass(const SimulatedUnit& unit, size_t packets) {
        const size_t sent = unit.SentCount();
        ASSERT_TRUE(poster.drainUntil([&] { return unit.SentCount() >= sent + packets; }, 15s));
        poster.drainUntil([] { return false; }, 300ms);
    }

    // The units go last, after the ports have let go of them.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    SimulatedUnit& AddUnit(const unitsim::UnitConfig& config) {
        return *units.emplace_back(std::make_unique<SimulatedUnit>(config));
    }

    test::TempFolder data;
    test::ManualClock clock;
    test::QueuePoster poster;
    KytGlobs globs;
    ReceivePath path{globs, clock, poster, data.path()};
    TFrameParser parser{globs};
    test::FakeParties parties;
    std::map<TDLQPort*, std::vector<std::unique_ptr<TDLQPort>>> parsedPackets;
};

TEST_F(ParserEndToEnd, UnitsValuesAndODReachTheHostAndTheDisplayCodeGoesBack) {
    SimulatedUnit& unit = AddUnit(FastUnit("KYT00000000001"));
    TDLQPort* port = Connect(unit, 0.2f);

    ASSERT_TRUE(poster.drainUntil([&] { return CountParsed(port, false) >= 1; }, 15s));
    const TDLQPort& status = *Parsed(port).front();
    EXPECT_EQ(status.IDDevice(), "KYT00000000001");
    EXPECT_EQ(status.ProgramVersionDevice(), "9H");
    EXPECT_EQ(status.Temperature3(), 37.0f);
    EXPECT_EQ(status.Velocity3(), 2000);
    EXPECT_EQ(status.Period(), 1);
    EXPECT_EQ(status.Volume(), 20);
    EXPECT_EQ(status.Status(), 0);
    EXPECT_FALSE(status.DataAvailable()) << "a status packet carries no OD";

    port->Measure();
    ASSERT_TRUE(poster.drainUntil([&] { return CountParsed(port, true) >= 1; }, 15s));
    const auto& packets = Parsed(port);
    const TDLQPort& point = **std::find_if(packets.begin(), packets.end(),
                                           [](const auto& p) { return p->DataAvailable(); });
    EXPECT_EQ(point.Hertz(), unitsim::FrequencyForOD(Blank, TubeOD, Calibration));
    EXPECT_EQ(point.WaveLen(), 600);
    EXPECT_NEAR(double(point.RealValue()), TubeOD, 1e-4);
    EXPECT_NEAR(double(point.Value()), TubeOD - 0.2, 1e-4);

    const auto setOD = unit.WaitForFrame(HostCommand::SetOD, 10s);
    ASSERT_TRUE(setOD.has_value());
    EXPECT_EQ(setOD->status, unitsim::FrameStatus::Accepted);
    EXPECT_EQ(unit.State().odDisplayCode, "1100");
}

TEST_F(ParserEndToEnd, RejectedFirmwareDoesNotDisturbAnotherUnit) {
    SimulatedUnit& good = AddUnit(FastUnit("KYT00000000001"));
    unitsim::UnitConfig rejectedConfig = FastUnit("KYT00000000002", "9K");
    rejectedConfig.running = true; // sends a data packet, F term first, every 100 ms
    SimulatedUnit& rejected = AddUnit(rejectedConfig);
    TDLQPort* goodPort = Connect(good);
    TDLQPort* rejectedPort = Connect(rejected);

    ASSERT_TRUE(poster.drainUntil(
        [&] { return CountParsed(rejectedPort, false) >= 6 && CountParsed(goodPort, false) >= 4; },
        20s));
    EXPECT_EQ(CountParsed(goodPort, true), 0u) << "no OD without a frequency of its own";
    EXPECT_EQ(CountParsed(rejectedPort, true), 0u);
    EXPECT_EQ(CountReceived(good, HostCommand::SetOD), 0u);
    EXPECT_EQ(CountReceived(rejected, HostCommand::SetOD), 0u);
    ASSERT_FALSE(parties.rejected.empty());
    EXPECT_TRUE(std::all_of(parties.rejected.begin(), parties.rejected.end(),
                            [](const std::string& id) { return id == "KYT00000000002"; }));

    goodPort->Measure();
    ASSERT_TRUE(poster.drainUntil([&] { return CountParsed(goodPort, true) >= 1; }, 15s));
    for (const auto& packet : Parsed(goodPort)) {
        if (packet->DataAvailable()) {
            EXPECT_NEAR(double(packet->Value()), TubeOD, 1e-4);
        }
    }
    ASSERT_TRUE(good.WaitForFrame(HostCommand::SetOD, 10s).has_value());
    EXPECT_EQ(good.State().odDisplayCode, "1300");
    EXPECT_EQ(CountReceived(rejected, HostCommand::SetOD), 0u);
}

TEST_F(ParserEndToEnd, RunRequestIsResentUntilTheUnitRuns) {
    SimulatedUnit& unit = AddUnit(FastUnit("KYT00000000001"));
    unit.IgnoreRunStop(2); // the first two Run frames get lost on the way
    TDLQPort* port = Connect(unit);
    port->SetDevFrame(reinterpret_cast<TfrDevFrame*>(&parties)); // any address names a frame
    port->SetPortState(TPortState::posReady);                    // takes part
    globs.deviceList.Add("KYT00000000001", "1");

    ASSERT_TRUE(poster.drainUntil([&] { return globs.deviceList.Count() == 0; }, 20s));
    EXPECT_TRUE(unit.State().running);
    // Sent again with every status packet until one arrived. A packet already on its way when
    // the unit started may still have brought one more.
    EXPECT_EQ(CountReceived(unit, HostCommand::RunStop, unitsim::FrameStatus::Ignored), 2u);
    EXPECT_GE(CountReceived(unit, HostCommand::RunStop, unitsim::FrameStatus::Accepted), 1u);

    // The request is settled: once what was on its way has arrived, the unit gets no more Run.
    LetPass(unit, 4);
    const size_t settled = CountReceived(unit, HostCommand::RunStop);
    LetPass(unit, 4);
    EXPECT_EQ(CountReceived(unit, HostCommand::RunStop), settled);
    EXPECT_TRUE(unit.State().running);
    ASSERT_FALSE(parties.shown.empty());
    EXPECT_EQ(parties.shown.front().dseTemp, "37.0");
    EXPECT_EQ(parties.shown.front().seTime, "1");
}

} // namespace
} // namespace kyt
