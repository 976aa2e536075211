/*
 * Drives a SimulatedUnit through a pseudo-terminal the way the program does: HostSide opens the
 * unit's port path, writes frames built by the link code and reads packets, while the unit's own
 * records (Sent, Received, State, WaitForFrame, WaitForPacket) show what it wrote, took and holds.
 * Status and data packets are checked at fixed byte offsets, and timing checks rely on
 * fastConfig's short status interval and fast simulated clock. Later tests inject packet faults,
 * ignore or drop the run state, unplug and replug the port, guard an existing file at the link's
 * path, and run a rack of three units.
 */
#include "link/host_frames.h"
#include "link/kyt_helpers.h"
#include "tests/tools/unitsim/host_side.h"
#include "tools/unitsim/simulated_rack.h"
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt::unitsim {
namespace {

using namespace std::chrono_literals;
using test::Field;
using test::HostSide;
using Bytes = std::vector<uint8_t>;

// Status packets five times a second; one simulated minute every 100 ms.
UnitConfig fastConfig() {
    // A constant OD of 1.0 makes every measurement the same, so tests can compare fields exactly;
    // the device ID set here is what offset 39 of each packet carries.
    UnitConfig config;
    config.deviceID = "KYT00000000042";
    config.statusInterval = 200ms;
    config.timeScale = 600;
    config.curve = ConstantOD(1.0);
    return config;
}

// The checksum sits in the second-to-last byte and covers every byte before it, so the last byte
// is outside it; a packet under four bytes counts as wrong.
bool checksumRight(const Bytes& packet) {
    return packet.size() >= 4 &&
           packet[packet.size() - 2] == FrameCheckSum(packet.data(), int32_t(packet.size() - 2));
}

// A folder of this test's own, removed at the end.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place and creates the folder; when it fails the path
        // stays empty.
        std::string pattern = ::testing::TempDir() + "unitsim-XXXXXX";
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sends `frame` and returns the first status packet the unit wrote after taking it.
Bytes statusAfter(SimulatedUnit& unit, HostSide& host, const Bytes& frame) {
    // Counting from before the write keeps an earlier frame with the same bytes from matching,
    // which matters when one frame is sent several times in a row.
    const std::size_t from = unit.ReceivedCount();
    EXPECT_TRUE(host.Write(frame));
    const auto taken =
        unit.WaitForFrame([&](const ReceivedFrame& f) { return f.bytes == frame; }, 3s, from);
    EXPECT_TRUE(taken) << "the unit never received the frame";
    // Only packets sent after the frame was taken count, so a status written before the setting
    // changed is never returned.
    const auto status = unit.WaitForPacket(PacketKind::Status, 3s, unit.SentCount());
    EXPECT_TRUE(status) << "no status packet followed";
    // On failure the empty result makes every Field call return an empty string, so the caller's
    // checks fail instead of reading out of range.
    return status ? status->bytes : Bytes{};
}

TEST(SimulatedUnit, StatusPacketsIdentifyTheUnitAndReportItsSettings) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());
    ASSERT_TRUE(host.IsOpen());

    // Opening the port is what lets the unit write, so the first status comes within about one 200
    // ms interval.
    const auto status = host.NextStatus();
    ASSERT_TRUE(status);
    EXPECT_TRUE(checksumRight(*status));
    // Offsets as the other tests set them: 12 the interval, 16 the speed set point, 22 the run
    // bit, 24 the set temperature, 30 the reverse-spin interval, 34 the volume, 39 the
    // 14-character ID, 53 the firmware code; 5 is the speed the unit is turning at.
    EXPECT_EQ(Field(*status, 0, 5), "T370#");
    EXPECT_EQ(Field(*status, 5, 5), "V0000"); // not spinning while stopped
    EXPECT_EQ(Field(*status, 12, 2), "10");
    EXPECT_EQ(Field(*status, 16, 4), "2000");
    EXPECT_EQ(Field(*status, 22, 1), "0");
    EXPECT_EQ(Field(*status, 25, 3), "370");
    EXPECT_EQ(Field(*status, 30, 2), "12");
    EXPECT_EQ(Field(*status, 34, 2), "20");
    EXPECT_EQ(Field(*status, 37, 2), "I?");
    EXPECT_EQ(Field(*status, 39, 14), "KYT00000000042");
    EXPECT_EQ(Field(*status, 53, 2), "9H");

    // What the host read is what the unit says it wrote.
    const auto sent = unit.Sent();
    // The host's packet must equal one packet in the unit's own record byte for byte.
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [&](const SentPacket& p) { return p.bytes == *status; }),
              sent.end());
}

// A saturated unit (a measurement due every 100 ms, a status every 200 ms) still writes whole
// packets with the silence between them that lets a host end each read at a 100 ms gap. The
// silence is the unit's to keep and is checked on its side: a reader held up longer than the gap
// (a loaded machine) finds two packets waiting and reads them in one go, which says nothing
// about the unit. What the host read must still be the packets, whole and in order.
TEST(SimulatedUnit, PacketsAreWholeAtMost64BytesAndSeparatedBySilence) {
    UnitConfig config = fastConfig();
    config.running = true;
    // With one simulated minute per 100 ms, an interval of 1 asks for a measurement every 100 ms,
    // on top of a status every 200 ms.
    config.settings.period = 1;
    SimulatedUnit unit(config);
    unit.Start();
    HostSide host(unit.SlavePath());

    const auto end = SteadyClock::now() + 1500ms;
    Bytes read;
    // Each read must bring something within 3 s; reading stops once 1.5 s have passed.
    while (SteadyClock::now() < end) {
        const auto chunk = host.ReadChunk(3s);
        ASSERT_TRUE(chunk);
        read.insert(read.end(), chunk->begin(), chunk->end());
    }

    const auto sent = unit.Sent();
    ASSERT_GE(sent.size(), 5u);
    bool status = false;
    bool data = false;
    Bytes written;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Bytes& b = sent[i].bytes;
        EXPECT_TRUE(b.size() == StatusPacketLength || b.size() == DataPacketLength) << b.size();
        EXPECT_LE(b.size(), 64u);
        EXPECT_TRUE(b[0] == 'T' || b[0] == 'G');
        EXPECT_TRUE(checksumRight(b));
        status = status || sent[i].kind == PacketKind::Status;
        data = data || sent[i].kind == PacketKind::Data;
        if (i > 0) {
            // Send times come from the unit's own record, so a slow reader can neither shrink nor
            // widen the gaps checked here.
            EXPECT_GE(sent[i].time - sent[i - 1].time, MinimumPacketGap);
        }
        written.insert(written.end(), b.begin(), b.end());
    }
    EXPECT_TRUE(status);
    EXPECT_TRUE(data);
    // The unit may have written more after the host stopped reading.
    ASSERT_LE(read.size(), written.size());
    // Since the unit writes only once a host is there, the host's bytes must start with the first
    // packet it wrote and follow on with nothing skipped or swapped.
    EXPECT_TRUE(std::equal(read.begin(), read.end(), written.begin()));
    // About fifteen data packets fall due in 1.5 s; five is a loose floor.
    EXPECT_GE(read.size(), 5 * DataPacketLength);
}

// Bytes nobody reads are lost on a real line: a host always starts on a packet boundary.
TEST(SimulatedUnit, WritesNothingWithoutAHostAndDropsWhatAHostLeftUnread) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    // Two status intervals pass with no host open, and nothing is recorded as sent.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(unit.SentCount(), 0u);

    {
        HostSide first(unit.SlavePath());
        ASSERT_TRUE(first.NextStatus());
        // The first host reads one status, then waits until another is sent and leaves it unread
        // when it closes.
        const std::size_t sent = unit.SentCount();
        // Packets pile up unread.
        EXPECT_TRUE(unit.WaitForPacket(PacketKind::Status, 10s, sent + 1));
    }
    // A short pause after the close before the second host opens.
    std::this_thread::sleep_for(100ms);

    HostSide second(unit.SlavePath());
    const auto first = second.ReadFramed();
    ASSERT_TRUE(first);
    // An empty before means no remains of the unread packet reached the new host: its first bytes
    // begin a whole status.
    EXPECT_TRUE(first->before.empty());
    EXPECT_EQ(first->packet.size(), StatusPacketLength);
    EXPECT_EQ(first->packet[0], 'T');
}

TEST(SimulatedUnit, RunAndStopFramesFlipTheRunBitOfTheNextStatus) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());

    const Bytes running = statusAfter(unit, host, RunDeviceFrame());
    EXPECT_EQ(Field(running, 22, 1), "1");
    // Running, the speed field shows the 2000 set point; stopped it shows V0000.
    EXPECT_EQ(Field(running, 5, 5), "V2000");
    // State() gives the unit's own view, checked as well as the packet.
    EXPECT_TRUE(unit.State().running);

    const Bytes stopped = statusAfter(unit, host, StopDeviceFrame());
    EXPECT_EQ(Field(stopped, 22, 1), "0");
    EXPECT_FALSE(unit.State().running);
}

TEST(SimulatedUnit, SetpointFramesChangeWhatTheStatusReports) {
    struct Case {
        const char* name;
        Bytes frame;
        std::size_t offset;
        std::string expected;
    };
    // One unit takes all five frames in turn; each case checks only its own field in the status
    // after its frame, and the state check afterwards shows every setting stayed.
    const Case cases[] = {
        {"speed", SetVelocityFrame(1500), 16, "1500"},
        {"interval", SetPeriodFrame(30), 12, "30"},
        {"reverse spin", SetRSPeriodFrame(45), 30, "45"},
        {"volume", SetVolumeFrame(15), 34, "15"},
        {"device ID", SetIDFrame("KYT00000000777"), 39, "KYT00000000777"},
    };
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Field(statusAfter(unit, host, c.frame), c.offset, c.expected.size()), c.expected);
    }
    const UnitState state = unit.State();
    EXPECT_EQ(state.settings.velocity, 1500);
    EXPECT_EQ(state.settings.period, 30);
    EXPECT_EQ(state.settings.rsPeriod, 45);
    EXPECT_EQ(state.settings.volume, 15);
    EXPECT_EQ(state.deviceID, "KYT00000000777");
}

TEST(SimulatedUnit, SetTempTakesWholeDegreesThenTenths) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());

    const auto frames = SetTempFrames(25.5f);
    // After the whole-degrees frame only, the set point reads 25.0; the tenths come with the
    // second frame.
    EXPECT_EQ(Field(statusAfter(unit, host, frames[0]), 24, 4), "t250");
    const Bytes both = statusAfter(unit, host, frames[1]);
    EXPECT_EQ(Field(both, 24, 4), "t255");
    EXPECT_EQ(Field(both, 0, 4), "T255"); // the reading follows the set point
    EXPECT_FLOAT_EQ(unit.State().settings.temperature, 25.5f);

    const auto cold = SetTempFrames(-5.5f);
    statusAfter(unit, host, cold[0]);
    // For -5.5 the status field shows t000 while the state keeps the negative set point.
    EXPECT_EQ(Field(statusAfter(unit, host, cold[1]), 24, 4), "t000");
    EXPECT_FLOAT_EQ(unit.State().settings.temperature, -5.5f);
}

TEST(SimulatedUnit, KeepsNameDisplayCodeAndTemperatureCoefficients) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());
    // The three frames go out back to back and only the last is waited for, so the state check
    // relies on the unit taking frames in the order written.
    const std::size_t from = unit.ReceivedCount();
    host.Write(SetNameFrame("Tube 7"));
    host.Write(SetODFrame("123"));
    host.Write(SetTemperatureCoefficientsFrame(1.5L, -1.5L, 0.5L, -0.29L));
    ASSERT_TRUE(unit.WaitForFrame(HostCommand::TempCoefficients, 3s, from));

    const UnitState state = unit.State();
    // The name is padded with spaces to eight characters.
    EXPECT_EQ(state.name, "Tube 7  ");
    // Three characters are kept as four bytes, the fourth a zero byte.
    EXPECT_EQ(state.odDisplayCode, std::string("123\0", 4));
    // Coefficients are kept in 256ths: 1.5 gives 384, 0.5 gives 128, and -0.29 gives -74 (-74.24
    // cut to a whole number).
    EXPECT_EQ(state.temperatureCoefficients, (std::array<int16_t, 4>{384, -384, 128, -74}));
}

TEST(SimulatedUnit, RecordsWatchdogAndExitFramesAndStopsAtExit) {
    UnitConfig config = fastConfig();
    config.running = true;
    SimulatedUnit unit(config);
    unit.Start();
    HostSide host(unit.SlavePath());
    const auto before = SteadyClock::now();
    host.Write(WatchdogFrame());
    std::this_thread::sleep_for(30ms);
    host.Write(ExitStopFrame());
    ASSERT_TRUE(unit.WaitForFrame(HostCommand::ExitStop, 10s));

    const auto received = unit.Received();
    // Exactly two entries: Received records frames the unit read, not the packets it sent.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].command, HostCommand::Watchdog);
    EXPECT_EQ(received[0].status, FrameStatus::Accepted);
    // The watchdog frame is a single byte; the exit frame is four.
    EXPECT_EQ(received[0].bytes, Bytes{0x23});
    EXPECT_EQ(received[1].command, HostCommand::ExitStop);
    EXPECT_EQ(received[1].status, FrameStatus::Accepted);
    EXPECT_EQ(received[1].bytes, (Bytes{0xFF, 0x26, 0x00, 0x25}));
    // Stamped when the unit read them.
    EXPECT_GE(received[0].time, before);
    EXPECT_LE(received[0].time, received[1].time);
    EXPECT_LE(received[1].time, SteadyClock::now());
    // The unit was set running at start, and the exit frame stopped it.
    EXPECT_FALSE(unit.State().running);
}

TEST(SimulatedUnit, FrameWithABadChecksumIsRecordedAndNotApplied) {
    SimulatedUnit unit(fastConfig());
    unit.Start();
    HostSide host(unit.SlavePath());
    Bytes bad = RunDeviceFrame();
    // A flipped bit in byte 3 spoils the run frame's checksum.
    bad[3] ^= 0x10;

    // The status after it still shows the run bit at 0: the frame is recorded with its command and
    // BadChecksum but not applied.
    const Bytes status = statusAfter(unit, host, bad);
    EXPECT_EQ(Field(status, 22, 1), "0");
    const auto received = unit.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, HostCommand::RunStop);
    EXPECT_EQ(received[0].status, FrameStatus::BadChecksum);
    EXPECT_FALSE(unit.State().running);

    // The frame after it is read as sent.
    EXPECT_EQ(Field(statusAfter(unit, host, RunDeviceFrame()), 22, 1), "1");
}

TEST(SimulatedUnit, MeasureGivesOneDataPacketWithTheCurvesFrequency) {
    UnitConfig config = fastConfig();
    // With simulated time at the speed of real time, the periodic measurement never falls due
    // here, so every data packet answers a measure request.
    config.timeScale = 1; // no periodic measurement within the test
    config.blankFrequency = 50000;
    SimulatedUnit unit(config);
    unit.Start();
    HostSide host(unit.SlavePath());
    ASSERT_TRUE(host.NextStatus());

    const auto frames = MeasureFrames();
    // A measurement takes both measure frames with MeasurePause between them.
    host.Write(frames[0]);
    std::this_thread::sleep_for(MeasurePause);
    host.Write(frames[1]);
    const auto data = host.NextData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), DataPacketLength);
    EXPECT_TRUE(checksumRight(*data));
    EXPECT_EQ(Field(*data, 0, 5), "GL600");
    EXPECT_EQ(Field(*data, 17, 2), "s1");
    EXPECT_EQ(Field(*data, 20, 6), "F05000"); // OD 1 under a 50000 Hz blank
    EXPECT_EQ(Field(*data, 27, 2), "I?");
    EXPECT_EQ(Field(*data, 29, 14), "KYT00000000042");

    // A standard in the tube: the frequency is held until released.
    for (const auto& [held, field] :
         {std::pair<std::optional<long>, const char*>{8000, "F08000"}, {std::nullopt, "F05000"}}) {
        // HoldFrequency(8000) pins the reported frequency and nullopt releases it to the curve
        // again, so the two rounds give F08000 and then F05000.
        unit.HoldFrequency(held);
        std::this_thread::sleep_for(200ms);
        host.Write(frames[0]);
        std::this_thread::sleep_for(MeasurePause);
        host.Write(frames[1]);
        const auto next = host.NextData();
        ASSERT_TRUE(next);
        EXPECT_EQ(Field(*next, 20, 6), field);
    }

    // After 600 ms more, exactly three data packets were sent, one for each measure request and
    // none from the timer.
    std::this_thread::sleep_for(600ms);
    const auto sent = unit.Sent();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const SentPacket& p) { return p.kind == PacketKind::Data; }),
              3);
}

TEST(SimulatedUnit, RunningUnitMeasuresEveryIntervalOfSimulatedTime) {
    UnitConfig config = fastConfig();
    config.running = true;
    config.settings.period = 1;
    config.timeScale = 240; // one minute every 250 ms
    // A 10 s status interval keeps status packets rare; NextData skips any that come.
    config.statusInterval = 10s;
    config.curve = LogisticGrowth(0.1, 2.0, 30);
    SimulatedUnit unit(config);
    unit.Start();
    HostSide host(unit.SlavePath());

    std::vector<long> frequencies;
    for (int k = 0; k < 4; ++k) {
        const auto data = host.NextData(5s);
        ASSERT_TRUE(data);
        // Offset 21 skips the F, so std::stol reads the five digits.
        frequencies.push_back(std::stol(Field(*data, 21, 5)));
    }
    // The culture grows, so less light comes through.
    for (std::size_t k = 1; k < frequencies.size(); ++k)
        EXPECT_LT(frequencies[k], frequencies[k - 1]);
    const auto sent = unit.Sent();
    std::vector<SteadyClock::time_point> times;
    for (const SentPacket& p : sent)
        if (p.kind == PacketKind::Data)
            times.push_back(p.time);
    ASSERT_GE(times.size(), 4u);
    // Three simulated minutes (750 ms) at least; a loaded machine may only make it longer.
    EXPECT_GE(times[3] - times[0], 600ms);

    host.Write(StopDeviceFrame());
    ASSERT_TRUE(unit.WaitForFrame(HostCommand::RunStop, 10s));
    // After the stop frame is taken, no data packet may follow within 700 ms, nearly three of the
    // 250 ms intervals.
    const std::size_t from = unit.SentCount();
    EXPECT_FALSE(unit.WaitForPacket(PacketKind::Data, 700ms, from));
}

TEST(SimulatedUnit, ParameterRequestBringsAStatusAtOnce) {
    UnitConfig config = fastConfig();
    config.statusInterval = 10s;
    SimulatedUnit unit(config);
    // Open first: the status the unit sends as it starts is lost without a host.
    HostSide host(unit.SlavePath());
    unit.Start();
    // The start-up status is read first, so the next status must be the answer to the request.
    ASSERT_TRUE(host.NextStatus());

    const auto asked = SteadyClock::now();
    host.Write(GetParamsFrame());
    // Well inside the 10 s interval: only the request can have brought it.
    ASSERT_TRUE(host.NextStatus(5s));
    EXPECT_LT(SteadyClock::now() - asked, 5s);
}

// Each fault is set before a host opens the port, so it hits the first packet the host reads.
TEST(SimulatedUnit, PacketFaultsDamageTheNextPacket) {
    struct Case {
        const char* name;
        std::function<void(SimulatedUnit&)> inject;
        std::function<void(const Bytes& before, const Bytes& packet)> check;
    };
    const Case cases[] = {
        {"bad checksum", [](SimulatedUnit& u) { u.InjectBadChecksum(); },
         [](const Bytes& before, const Bytes&) {
             // A status with a wrong checksum is refused whole, so all its bytes come as before
             // and the packet is the one after it.
             EXPECT_EQ(before.size(), StatusPacketLength);
             EXPECT_FALSE(checksumRight(before));
         }},
        {"short packet", [](SimulatedUnit& u) { u.InjectShortPacket(); },
         [](const Bytes& before, const Bytes&) {
             // A cut packet leaves just its first three bytes ahead of the next packet.
             EXPECT_EQ(before, (Bytes{'T', '3', '7'}));
         }},
        {"rejected firmware", [](SimulatedUnit& u) { u.SetFirmwareVersion("9K"); },
         [](const Bytes& before, const Bytes& b) {
             EXPECT_TRUE(before.empty());
             // The unknown firmware code does not stop framing: the packet comes whole with a good
             // checksum, carrying 9K at offset 53.
             EXPECT_EQ(Field(b, 53, 2), "9K");
             EXPECT_TRUE(checksumRight(b));
         }},
        {"no gap", [](SimulatedUnit& u) { u.InjectMergedPackets(); },
         [](const Bytes& before, const Bytes& b) {
             // Both packets are whole although no silence lies between them.
             EXPECT_TRUE(before.empty());
             EXPECT_EQ(b.size(), StatusPacketLength);
             EXPECT_TRUE(checksumRight(b));
         }},
        {"non-digit run bit", [](SimulatedUnit& u) { u.InjectNonDigitRunBit(); },
         [](const Bytes& before, const Bytes& b) {
             EXPECT_TRUE(before.empty());
             EXPECT_EQ(b.size(), StatusPacketLength);
             // The packet frames whole with a good checksum although its run bit at offset 22 is
             // no digit.
             EXPECT_FALSE(std::isdigit(b[22]));
             EXPECT_TRUE(checksumRight(b));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit per case, so no fault carries over to the next.
        SimulatedUnit unit(fastConfig());
        c.inject(unit);
        unit.Start();
        HostSide host(unit.SlavePath());
        const auto faulty = host.ReadFramed();
        ASSERT_TRUE(faulty);
        c.check(faulty->before, faulty->packet);
        // Then the unit is well again.
        const auto next = host.NextStatus();
        ASSERT_TRUE(next);
        EXPECT_TRUE(checksumRight(*next));
        // The following status is whole, with a good checksum and a digit run bit.
        EXPECT_TRUE(std::isdigit((*next)[22]));
    }
}

TEST(SimulatedUnit, IgnoresRunAndStopForAWhile) {
    SimulatedUnit unit(fastConfig());
    // The first two run or stop frames are recorded as Ignored and change nothing; the third is
    // applied.
    unit.IgnoreRunStop(2);
    unit.Start();
    HostSide host(unit.SlavePath());

    EXPECT_EQ(Field(statusAfter(unit, host, RunDeviceFrame()), 22, 1), "0");
    EXPECT_EQ(Field(statusAfter(unit, host, RunDeviceFrame()), 22, 1), "0");
    EXPECT_EQ(Field(statusAfter(unit, host, RunDeviceFrame()), 22, 1), "1");
    const auto received = unit.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].status, FrameStatus::Ignored);
    EXPECT_EQ(received[1].status, FrameStatus::Ignored);
    EXPECT_EQ(received[2].status, FrameStatus::Accepted);
}

TEST(SimulatedUnit, StopsByItself) {
    UnitConfig config = fastConfig();
    config.running = true;
    SimulatedUnit unit(config);
    unit.Start();
    HostSide host(unit.SlavePath());
    const auto running = host.NextStatus();
    ASSERT_TRUE(running);
    EXPECT_EQ(Field(*running, 22, 1), "1");

    // The unit stops with no frame from the host: the next status shows run bit 0 and speed 0, and
    // nothing was received.
    unit.StopByItself();
    const std::size_t from = unit.SentCount();
    const auto stopped = unit.WaitForPacket(PacketKind::Status, 3s, from);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(Field(stopped->bytes, 22, 1), "0");
    EXPECT_EQ(Field(stopped->bytes, 5, 5), "V0000");
    EXPECT_TRUE(unit.Received().empty());
}

TEST(SimulatedUnit, UnplugHangsUpTheHostAndReplugBringsTheSameUnitBack) {
    TempFolder folder;
    UnitConfig config = fastConfig();
    // With a link set, PortPath is the link, and the link points at the pseudo-terminal's slave
    // path.
    config.link = folder.path() / "ttyKYT1";
    SimulatedUnit unit(config);
    unit.Start();
    EXPECT_EQ(unit.PortPath(), config.link.string());
    EXPECT_EQ(std::filesystem::read_symlink(config.link), unit.SlavePath());

    HostSide host(unit.PortPath());
    ASSERT_TRUE(host.NextStatus());
    // Unplugging removes the link and clears SlavePath.
    unit.Unplug();
    EXPECT_FALSE(unit.Plugged());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(config.link)));
    EXPECT_EQ(unit.SlavePath(), "");

    // The host's descriptor is still open but hung up: poll reports POLLHUP and a one-byte write
    // fails with EIO.
    pollfd fd{host.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 1000), 1);
    EXPECT_TRUE(fd.revents & POLLHUP);
    const uint8_t watchdog = 0x23;
    errno = 0;
    EXPECT_EQ(::write(host.fd(), &watchdog, 1), -1);
    EXPECT_EQ(errno, EIO);

    // Replug starts the unit again and points the link at its current slave path; a new host side
    // then reads a status with the same device ID.
    unit.Replug();
    EXPECT_TRUE(unit.Plugged());
    EXPECT_TRUE(unit.Started());
    EXPECT_EQ(std::filesystem::read_symlink(config.link), unit.SlavePath());
    HostSide again(unit.PortPath());
    const auto status = again.NextStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(Field(*status, 39, 14), "KYT00000000042");
}

TEST(SimulatedUnit, NeverReplacesAFileWhereItsLinkGoes) {
    TempFolder folder;
    UnitConfig config = fastConfig();
    config.link = folder.path() / "ttyKYT1";
    { std::ofstream(config.link) << "keep"; }
    // The constructor throws std::system_error instead of replacing the regular file at the link's
    // path, and the file keeps its text.
    EXPECT_THROW(SimulatedUnit unit(config), std::system_error);
    std::ifstream kept(config.link);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

TEST(SimulatedRack, UnitsHaveTheirOwnPortsAndIDs) {
    TempFolder folder;
    RackConfig config;
    config.units = 3;
    config.dir = folder.path() / "ports";
    config.statusInterval = 200ms;
    std::mutex mutex;
    std::vector<std::size_t> told;
    // The callback gets the unit's index; told is only touched under mutex, both here and in the
    // final check.
    config.onReceived = [&](std::size_t unit, const ReceivedFrame&) {
        std::lock_guard lock(mutex);
        told.push_back(unit);
    };
    SimulatedRack rack(config);
    ASSERT_EQ(rack.size(), 3u);
    const std::string dir = config.dir.string();
    // Ports are ttyKYT1 to ttyKYT3 in the folder, joined by ':'; IDs count from 1 while indexes
    // count from 0, so rack[0] carries ID 1.
    EXPECT_EQ(rack.SerialPorts(), dir + "/ttyKYT1:" + dir + "/ttyKYT2:" + dir + "/ttyKYT3");
    EXPECT_EQ(rack[0].State().deviceID, "KYT00000000001");
    EXPECT_EQ(rack[2].State().deviceID, "KYT00000000003");
    rack.Start();

    HostSide host(rack[1].PortPath());
    const auto status = host.NextStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(Field(*status, 39, 14), "KYT00000000002");
    host.Write(RunDeviceFrame());
    ASSERT_TRUE(rack[1].WaitForFrame(HostCommand::RunStop, 10s));
    // After Stop, told must hold index 1 exactly once, for the single frame written to that unit's
    // port.
    rack.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, std::vector<std::size_t>{1});
}

} // namespace
} // namespace kyt::unitsim
