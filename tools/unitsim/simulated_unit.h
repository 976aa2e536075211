#pragma once

#include "tools/unitsim/host_frame_reader.h"
#include "tools/unitsim/od_curve.h"
#include "tools/unitsim/unit_packets.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kyt::unitsim {

using SteadyClock = std::chrono::steady_clock;

// Every packet a unit writes is followed by at least this much silence, so that a host that
// ends a read at a 100 ms gap gets exactly one packet per read.
inline constexpr std::chrono::milliseconds MinimumPacketGap{150};

// A host frame as the unit received it.
struct ReceivedFrame {
    SteadyClock::time_point time;
    HostCommand command = HostCommand::Unknown;
    FrameStatus status = FrameStatus::Stray;
    std::vector<uint8_t> bytes;
};

enum class PacketKind { Status, Data };

// A packet as the unit wrote it (a fault's damage included).
struct SentPacket {
    SteadyClock::time_point time;
    PacketKind kind = PacketKind::Status;
    std::vector<uint8_t> bytes;
};

struct UnitConfig {
    std::string deviceID = "KYT00000000001"; // 14 characters
    std::string firmwareVersion = "9H";
    UnitSettings settings;
    bool running = false;
    int wavelength = 600;          // nm
    double blankFrequency = 50000; // Hz
    LinearCalibration calibration;
    ODCurve curve = LogisticGrowth(0.05, 2.0, 0.7);
    // Real time between spontaneous status packets.
    std::chrono::milliseconds statusInterval{1000};
    // Simulated seconds per real second: the measurement interval and the OD curve run on the
    // simulated clock, so a test at 600 sees a one-minute interval every 100 ms.
    double timeScale = 1;
    // A stable path for the port: a symbolic link to the pseudo-terminal, made with it and
    // removed when it goes (unplug), like a device node. Empty: none.
    std::filesystem::path link;
    // Told of every received frame, on the unit's own thread; it must not start, stop, unplug
    // or replug the unit.
    std::function<void(const ReceivedFrame&)> onReceived;
};

// What the unit holds now.
struct UnitState {
    std::string deviceID;
    std::string firmwareVersion;
    UnitSettings settings;
    bool running = false;
    float measuredTemperature = 0;
    std::string name;                                 // as the last SetName gave it ("" if none)
    std::string odDisplayCode;                        // the 4 bytes of the last SetOD ("" if none)
    std::array<int16_t, 4> temperatureCoefficients{}; // A1, B1, A2, B2 as signed 8.8 words
    double simulatedHours = 0;
};

// One KYT unit on a pseudo-terminal. The unit holds the master side; the host opens the slave
// path (or the link) as its serial port.
//
// Started, the unit sends a status packet every statusInterval and, while running, a data packet
// every measurement interval of simulated time (the first one interval after the run starts); a
// measure request (run/stop with bit 40) and a parameter request make it send one at once, as
// soon as the gap after the previous packet allows. It follows every frame it receives and
// records it, accepted or not:
// - run/stop sets the run bit from bit 0 of its data, and bit 40 asks for one measurement; the
//   exit frame stops the unit. While stopped the unit reports a speed of 0;
// - the whole degrees of the set temperature reset its tenths, the tenths frame adds its
//   (signed) tenths to the last whole degrees; the measured temperature follows the set one
//   unless pinned;
// - speed (tens of rpm), interval, reverse spin and volume take the byte as sent; the packets
//   show them held to their field widths;
// - the ID frame changes the ID the unit reports; name, OD display code and temperature
//   coefficients are only kept (State()).
//
// While no host holds the port open nothing is written (on a real line those bytes would be
// lost) and what a departing host left unread is discarded, so a host always starts with a
// whole packet. The pseudo-terminal is in raw mode: a host that opens it without configuring it
// still sees the bytes unchanged.
//
// Thread-safe: the test's thread may call anything while the unit's thread runs.
class SimulatedUnit {
public:
    // Creates the pseudo-terminal (and the link); the unit stays silent until Start().
    // Throws std::system_error when no pseudo-terminal can be had or the link not made.
    explicit SimulatedUnit(UnitConfig config);
    ~SimulatedUnit();
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    // Starts sending and receiving; the simulated clock starts with the first Start().
    void Start();
    // Stops the unit's thread: it neither sends nor reads, but the port stays (a silent unit).
    void Stop();
    bool Started() const;

    // The pseudo-terminal's slave ("" while unplugged).
    std::string SlavePath() const;
    // Where a host opens the unit: the link when there is one, else the slave path.
    std::string PortPath() const;
    bool Plugged() const;

    UnitState State() const;

    void SetODCurve(ODCurve curve);
    // Holds the light-sensor frequency of the data packets at hz, as a standard in the tube
    // would (0..99999); nullopt: the OD curve gives it again.
    void HoldFrequency(std::optional<long> hz);
    // Pins the measured temperature; nullopt: it follows the set temperature (the default).
    void SetMeasuredTemperature(std::optional<float> celsius);
    // The version the I term reports; one the host does not accept ("9K") plays the rejected
    // firmware.
    void SetFirmwareVersion(std::string version);

    // Faults. Each "next packet" fault hits the next packets the unit writes, status or data.
    // The checksum of the next `packets` packets is wrong.
    void InjectBadChecksum(int packets = 1);
    // The next packet is cut to its first `length` bytes.
    void InjectShortPacket(std::size_t length = 3);
    // The next packet is followed at once, in the same write, by a status packet.
    void InjectMergedPackets();
    // The run digit of the next `packets` packets is not a digit.
    void InjectNonDigitRunBit(int packets = 1);
    // The next `frames` run/stop frames (the exit frame included) are recorded as Ignored and
    // change nothing.
    void IgnoreRunStop(int frames);
    // The unit stops on its own, as after a fault of its own; the next packets report it.
    void StopByItself();
    // Closes the master side: a host holding the port gets a hang-up (POLLHUP, EIO on writes),
    // the slave path and the link disappear. The unit keeps its state.
    void Unplug();
    // A new pseudo-terminal (a new slave path; the same link), same ID and state, started.
    void Replug();

    std::vector<ReceivedFrame> Received() const;
    std::size_t ReceivedCount() const;
    // The first frame at index `from` or later that matches, waiting up to `timeout` for it.
    std::optional<ReceivedFrame>
    WaitForFrame(const std::function<bool(const ReceivedFrame&)>& match,
                 std::chrono::milliseconds timeout, std::size_t from = 0) const;
    std::optional<ReceivedFrame> WaitForFrame(HostCommand command,
                                              std::chrono::milliseconds timeout,
                                              std::size_t from = 0) const;

    std::vector<SentPacket> Sent() const;
    std::size_t SentCount() const;
    // The first packet of that kind at index `from` or later, waiting up to `timeout` for it.
    std::optional<SentPacket> WaitForPacket(PacketKind kind, std::chrono::milliseconds timeout,
                                            std::size_t from = 0) const;

private:
    void OpenPort();
    void ClosePort();
    void StartThread();
    void StopThread();
    void Wake();
    void Loop();
    bool CheckAttached();
    void DiscardStaleBytes();
    void ReadFromHost(HostFrameReader& reader, SteadyClock::time_point& lastByte);
    void Record(HostFrame frame, SteadyClock::time_point time);
    FrameStatus Apply(const HostFrame& frame);
    SteadyClock::time_point NextMeasurement() const;
    SteadyClock::time_point NextDue(SteadyClock::time_point now) const;
    void SendDuePacket(SteadyClock::time_point now, bool attached);
    std::vector<uint8_t> BuildPacket(PacketKind kind);
    UnitReport Report();
    double SimulatedSeconds(SteadyClock::time_point t) const;
    SteadyClock::time_point RealTime(double simulatedSeconds) const;
    void SetRunning(bool running);

    const std::filesystem::path link_;
    const std::chrono::milliseconds statusInterval_;
    const double timeScale_;
    const std::function<void(const ReceivedFrame&)> onReceived_;
    const int wavelength_;
    const double blankFrequency_;
    const LinearCalibration calibration_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

    // Unit state.
    std::string deviceID_;
    std::string firmwareVersion_;
    UnitSettings settings_;
    bool running_ = false;
    int tempWhole_ = 0; // the last whole degrees, to which the tenths are added
    std::optional<float> measuredTemperature_;
    std::string name_;
    std::string odDisplayCode_;
    std::array<int16_t, 4> coefficients_{};
    ODCurve curve_;
    std::optional<long> heldFrequency_;

    // Faults.
    int badChecksums_ = 0;
    std::optional<std::size_t> shortLength_;
    bool merge_ = false;
    int nonDigitRunBits_ = 0;
    int ignoreRunStop_ = 0;

    // Schedule, in real time; the measurement anchor in simulated seconds.
    std::optional<SteadyClock::time_point> realStart_;
    SteadyClock::time_point nextStatus_{};
    SteadyClock::time_point lastWrite_{};
    double measureAnchor_ = 0;
    bool statusRequested_ = false;
    int measurementsRequested_ = 0;

    std::vector<ReceivedFrame> received_;
    std::vector<SentPacket> sent_;

    // Port and thread. control_ orders Start, Stop, Unplug and Replug; the thread only runs
    // while the port is open.
    mutable std::mutex control_;
    int master_ = -1;
    std::string slavePath_;
    int wake_ = -1;
    bool stopRequested_ = false;
    std::thread thread_;
};

} // namespace kyt::unitsim
