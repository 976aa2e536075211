/*
 * Simulates one unit behind a pseudo-terminal. The constructor opens the master side and an
 * optional link to the slave. A worker thread in Loop then polls for host bytes, cuts them into
 * frames with a HostFrameReader, applies accepted frames to the settings and writes status and
 * data packets as they fall due. control_ serialises starting, stopping, unplugging and replugging
 * the thread, while mutex_ guards every field shared between the worker and the getters, setters
 * and fault injectors. Received frames and sent packets are logged under mutex_ and announced on
 * changed_, which the WaitFor methods wait on.
 */
#include "tools/unitsim/simulated_unit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace kyt::unitsim {
namespace {

using std::chrono::milliseconds;

// A frame whose bytes stop coming for this long is given up (the host writes frames whole).
constexpr milliseconds FrameTimeout{200};
// How often a unit without a host looks whether one has opened the port.
constexpr milliseconds AttachPoll{20};
// The longest the unit's thread sleeps without looking around.
constexpr milliseconds LongestWait{1000};

constexpr uint8_t RunBit = 0x01;
constexpr uint8_t MeasureBit = 0x40;
constexpr char NonDigitRunBit = '?';

// Reads errno at once, so it must be called before anything else that could change errno.
std::system_error lastError(const char* what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Joins the two bytes high first and reads the 16 bits as signed, e.g. FF FE gives -2.
int16_t bigEndianWord(uint8_t high, uint8_t low) {
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
}

} // namespace

// Timing is checked before any descriptor is acquired. The eventfd is closed by hand if OpenPort
// throws, because a constructor that throws runs no destructor. tempWhole_ starts as the truncated
// set temperature, e.g. 37.5 gives 37, so that a lone TempTenths frame has a whole part to join.
SimulatedUnit::SimulatedUnit(UnitConfig config)
    : link_(std::move(config.link)), statusInterval_(config.statusInterval),
      timeScale_(config.timeScale), onReceived_(std::move(config.onReceived)),
      wavelength_(config.wavelength), blankFrequency_(config.blankFrequency),
      calibration_(config.calibration), deviceID_(std::move(config.deviceID)),
      firmwareVersion_(std::move(config.firmwareVersion)), settings_(config.settings),
      running_(config.running),
      tempWhole_(static_cast<int>(std::trunc(config.settings.temperature))),
      curve_(std::move(config.curve)) {
    // The negated comparison rejects NaN as well as values of zero or below.
    if (!(timeScale_ > 0) || !std::isfinite(timeScale_))
        throw std::invalid_argument("the time scale must be a positive number");
    if (statusInterval_ <= milliseconds::zero())
        throw std::invalid_argument("the status interval must be positive");
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        throw lastError("eventfd");
    try {
        OpenPort();
    } catch (...) {
        ::close(wake_);
        throw;
    }
}

// Holding control_ keeps Start, Stop and Replug out while the thread is joined and the port
// closed. The eventfd is closed last because StopThread writes to it.
SimulatedUnit::~SimulatedUnit() {
    std::lock_guard control(control_);
    StopThread();
    ClosePort();
    ::close(wake_);
}

// Opens a pseudo-terminal pair, keeps only the non-blocking master and the slave's path, and may
// point link_ at the slave. On any failure it closes the master and throws, leaving master_ as it
// was.
void SimulatedUnit::OpenPort() {
    termios raw{};
    ::cfmakeraw(&raw);
    // cfmakeraw sets neither flag: CLOCAL ignores modem control lines and CREAD enables the
    // receiver.
    raw.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&raw, B9600);
    ::cfsetospeed(&raw, B9600);
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        throw lastError("openpty");
    char name[128];
    // The result is checked below together with the fcntl calls, so that one cleanup path closes
    // the master.
    const int named = ::ptsname_r(master, name, sizeof name);
    // Holding no slave descriptor of its own lets the unit see (POLLHUP) whether a host has
    // the port open; the raw settings stay with the terminal.
    ::close(slave);
    // With a non-blocking master, ReadFromHost drains what is available and returns instead of
    // stalling the loop.
    if (named != 0 || ::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
        const auto error = lastError("pseudo-terminal set-up");
        ::close(master);
        throw error;
    }
    if (!link_.empty()) {
        // A link left by an earlier run is replaced; anything else there is not ours to touch.
        std::error_code ec;
        // symlink_status does not follow the link, so a dangling link to a terminal that no longer
        // exists is still found and replaced.
        const auto status = std::filesystem::symlink_status(link_, ec);
        // A missing path reports an error here, and clearing it lets the not-found case go on to
        // create the link.
        ec.clear();
        if (std::filesystem::is_symlink(status))
            std::filesystem::remove(link_, ec);
        else if (std::filesystem::exists(status))
            ec = std::make_error_code(std::errc::file_exists);
        if (!ec)
            std::filesystem::create_symlink(name, link_, ec);
        if (ec) {
            ::close(master);
            throw std::system_error(ec, "link " + link_.string());
        }
    }
    // Published last and under mutex_, so Plugged and SlavePath never see a half-opened port.
    std::lock_guard lock(mutex_);
    master_ = master;
    slavePath_ = name;
}

// Removes the link only if it is still a symlink, then closes the master. A second call does
// nothing because master_ is already -1.
void SimulatedUnit::ClosePort() {
    std::lock_guard lock(mutex_);
    if (master_ < 0)
        return;
    if (!link_.empty()) {
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(link_, ec)))
            std::filesystem::remove(link_, ec);
    }
    ::close(master_);
    master_ = -1;
    slavePath_.clear();
}

void SimulatedUnit::Start() {
    std::lock_guard control(control_);
    StartThread();
}

// Callers hold control_. Nothing happens if the thread is running or the port is closed.
// realStart_ and the measurement anchor of zero are set only on the first start, so simulated time
// keeps counting across Stop, Start and unplugging, and a unit configured as running first
// measures one period in. nextStatus_ = now makes a status packet due at once on every start.
void SimulatedUnit::StartThread() {
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        if (master_ < 0)
            return;
        const auto now = SteadyClock::now();
        if (!realStart_) {
            realStart_ = now;
            measureAnchor_ = 0;
        }
        stopRequested_ = false;
        nextStatus_ = now;
    }
    // The thread starts only after the state above is written under the lock, so Loop reads
    // consistent values.
    thread_ = std::thread(&SimulatedUnit::Loop, this);
}

void SimulatedUnit::Stop() {
    std::lock_guard control(control_);
    StopThread();
}

// Sets the flag under mutex_ and then writes the eventfd, so that a Loop blocked in poll wakes at
// once instead of after its timeout; then it joins.
void SimulatedUnit::StopThread() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    Wake();
    thread_.join();
}

bool SimulatedUnit::Started() const {
    std::lock_guard control(control_);
    return thread_.joinable();
}

// Adds 1 to the eventfd counter. A failed non-blocking write means the counter is already nonzero,
// which wakes poll just the same.
void SimulatedUnit::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

std::string SimulatedUnit::SlavePath() const {
    std::lock_guard lock(mutex_);
    return slavePath_;
}

// Returns the stable link when one is configured. Without a link it is the slave path, which is
// empty while unplugged.
std::string SimulatedUnit::PortPath() const {
    return link_.empty() ? SlavePath() : link_.string();
}

bool SimulatedUnit::Plugged() const {
    std::lock_guard lock(mutex_);
    return master_ >= 0;
}

// A snapshot taken under mutex_. The measured temperature falls back to the set temperature when
// none is forced, and simulatedHours is 0 before the first start.
UnitState SimulatedUnit::State() const {
    std::lock_guard lock(mutex_);
    UnitState state;
    state.deviceID = deviceID_;
    state.firmwareVersion = firmwareVersion_;
    state.settings = settings_;
    state.running = running_;
    state.measuredTemperature = measuredTemperature_.value_or(settings_.temperature);
    state.name = name_;
    state.odDisplayCode = odDisplayCode_;
    state.temperatureCoefficients = coefficients_;
    state.simulatedHours = SimulatedSeconds(SteadyClock::now()) / 3600;
    return state;
}

void SimulatedUnit::SetODCurve(ODCurve curve) {
    std::lock_guard lock(mutex_);
    curve_ = std::move(curve);
}

// Clamped to the five digits of the F term; nullopt sends the unit back to its curve.
void SimulatedUnit::HoldFrequency(std::optional<long> hz) {
    std::lock_guard lock(mutex_);
    heldFrequency_ = hz ? std::optional<long>(std::clamp(*hz, 0L, 99999L)) : std::nullopt;
}

void SimulatedUnit::SetMeasuredTemperature(std::optional<float> celsius) {
    std::lock_guard lock(mutex_);
    measuredTemperature_ = celsius;
}

void SimulatedUnit::SetFirmwareVersion(std::string version) {
    std::lock_guard lock(mutex_);
    firmwareVersion_ = std::move(version);
}

// The number of following packets, status or data, whose checksum BuildPacket corrupts; a new call
// replaces whatever count remains.
void SimulatedUnit::InjectBadChecksum(int packets) {
    std::lock_guard lock(mutex_);
    badChecksums_ = packets;
}

// Applies to the next packet only, which is cut to at most length bytes.
void SimulatedUnit::InjectShortPacket(std::size_t length) {
    std::lock_guard lock(mutex_);
    shortLength_ = length;
}

// The next packet written is followed in the same write by a status packet.
void SimulatedUnit::InjectMergedPackets() {
    std::lock_guard lock(mutex_);
    merge_ = true;
}

void SimulatedUnit::InjectNonDigitRunBit(int packets) {
    std::lock_guard lock(mutex_);
    nonDigitRunBits_ = packets;
}

// The number of following run/stop or exit frames that are recorded as Ignored and leave the
// running state unchanged.
void SimulatedUnit::IgnoreRunStop(int frames) {
    std::lock_guard lock(mutex_);
    ignoreRunStop_ = frames;
}

// No frame is involved, so the host learns of the stop only from the run digit in later packets.
void SimulatedUnit::StopByItself() {
    std::lock_guard lock(mutex_);
    SetRunning(false);
}

// The thread is stopped first so that no read or write touches the descriptor while it is closed;
// before exiting, the thread records any partial frame.
void SimulatedUnit::Unplug() {
    std::lock_guard control(control_);
    StopThread();
    ClosePort();
}

// Opens a new pseudo-terminal, so without a link the slave path may change. realStart_ is kept, so
// simulated time goes on, while Loop starts with an empty frame reader.
void SimulatedUnit::Replug() {
    std::lock_guard control(control_);
    if (Plugged())
        return;
    OpenPort();
    StartThread();
}

std::vector<ReceivedFrame> SimulatedUnit::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t SimulatedUnit::ReceivedCount() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

// from advances inside the predicate, so frames already checked are not scanned again on later
// wake-ups; nullopt means no match before the timeout. match runs with mutex_ held, so it must not
// call back into this unit.
std::optional<ReceivedFrame>
SimulatedUnit::WaitForFrame(const std::function<bool(const ReceivedFrame&)>& match,
                            std::chrono::milliseconds timeout, std::size_t from) const {
    std::unique_lock lock(mutex_);
    std::optional<ReceivedFrame> found;
    changed_.wait_for(lock, timeout, [&] {
        for (; from < received_.size(); ++from)
            if (match(received_[from])) {
                found = received_[from];
                return true;
            }
        return false;
    });
    return found;
}

std::optional<ReceivedFrame> SimulatedUnit::WaitForFrame(HostCommand command,
                                                         std::chrono::milliseconds timeout,
                                                         std::size_t from) const {
    return WaitForFrame([command](const ReceivedFrame& f) { return f.command == command; }, timeout,
                        from);
}

std::vector<SentPacket> SimulatedUnit::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t SimulatedUnit::SentCount() const {
    std::lock_guard lock(mutex_);
    return sent_.size();
}

std::optional<SentPacket> SimulatedUnit::WaitForPacket(PacketKind kind,
                                                       std::chrono::milliseconds timeout,
                                                       std::size_t from) const {
    std::unique_lock lock(mutex_);
    std::optional<SentPacket> found;
    changed_.wait_for(lock, timeout, [&] {
        for (; from < sent_.size(); ++from)
            if (sent_[from].kind == kind) {
                found = sent_[from];
                return true;
            }
        return false;
    });
    return found;
}

// Real time since the first start, multiplied by timeScale_; e.g. 10 s at speed 60 is 600
// simulated seconds.
double SimulatedUnit::SimulatedSeconds(SteadyClock::time_point t) const {
    if (!realStart_)
        return 0;
    return std::chrono::duration<double>(t - *realStart_).count() * timeScale_;
}

// Inverse of SimulatedSeconds. It is reached only from the worker thread, after StartThread has
// set realStart_.
SteadyClock::time_point SimulatedUnit::RealTime(double simulatedSeconds) const {
    return *realStart_ + std::chrono::duration_cast<SteadyClock::duration>(
                             std::chrono::duration<double>(simulatedSeconds / timeScale_));
}

// Callers hold mutex_. Anchoring at the moment running begins puts the first scheduled data packet
// one period later; staying stopped or staying running keeps the anchor.
void SimulatedUnit::SetRunning(bool running) {
    if (running && !running_)
        measureAnchor_ = SimulatedSeconds(SteadyClock::now());
    running_ = running;
}

// The period is in minutes; e.g. an anchor of 120 s with period 2 gives 240 simulated seconds. A
// stopped unit or a zero period never measures on its own, but a measure request still sends data.
SteadyClock::time_point SimulatedUnit::NextMeasurement() const {
    if (!running_ || settings_.period <= 0)
        return SteadyClock::time_point::max();
    return RealTime(measureAnchor_ + settings_.period * 60.0);
}

// Pending requests are due now; otherwise the earlier of the status and measurement times is due.
// Neither comes sooner than MinimumPacketGap after the last write.
SteadyClock::time_point SimulatedUnit::NextDue(SteadyClock::time_point now) const {
    const auto due = statusRequested_ || measurementsRequested_ > 0
                         ? now
                         : std::min(nextStatus_, NextMeasurement());
    return std::max(due, lastWrite_ + MinimumPacketGap);
}

// Each pass works out the next deadline under mutex_ and sleeps in poll until then, a wake-up or
// host bytes. It then reads, tracks whether a host is attached, gives up stale partial frames and
// sends a due packet in at most one write.
void SimulatedUnit::Loop() {
    HostFrameReader reader;
    // Only meaningful while the reader holds a partial frame.
    SteadyClock::time_point lastByte{};
    bool attached = false;
    for (;;) {
        const auto now = SteadyClock::now();
        SteadyClock::time_point due;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_)
                break;
            due = NextDue(now);
        }
        // A partial frame shortens the sleep so it is flushed FrameTimeout after its last byte.
        if (reader.Pending())
            due = std::min(due, lastByte + FrameTimeout);
        // Rounding up keeps poll from waking just before the deadline and spinning; the cap bounds
        // any single sleep.
        auto wait = std::clamp(std::chrono::ceil<milliseconds>(due - now), milliseconds::zero(),
                               LongestWait);
        // Without a host only the eventfd is polled, so the loop looks for a host every
        // AttachPoll.
        if (!attached)
            wait = std::min(wait, AttachPoll);
        // Without a host the master reports a hang-up at once, so only the wake-up is watched.
        pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
        ::poll(fds, attached ? 2 : 1, static_cast<int>(wait.count()));
        // Draining the counter lets the next poll block again.
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
        }

        ReadFromHost(reader, lastByte);
        // When a host closes the port, the terminal's queues are flushed so that the next host
        // starts without old bytes.
        const bool nowAttached = CheckAttached();
        if (attached && !nowAttached)
            DiscardStaleBytes();
        attached = nowAttached;
        // A partial frame is given up once the host has gone or its bytes have stopped for
        // FrameTimeout.
        if (reader.Pending() && (!attached || SteadyClock::now() - lastByte >= FrameTimeout))
            Record(*reader.Flush(), SteadyClock::now());
        SendDuePacket(SteadyClock::now(), attached);
    }
    // Any partial frame left when the thread stops is recorded as Truncated.
    if (auto partial = reader.Flush())
        Record(std::move(*partial), SteadyClock::now());
}

// With no slave open the master reports POLLHUP, and a poll error also counts as no host.
bool SimulatedUnit::CheckAttached() {
    pollfd fd{master_, POLLIN, 0};
    return ::poll(&fd, 1, 0) >= 0 && (fd.revents & POLLHUP) == 0;
}

// tcflush needs a descriptor on the terminal, so the slave is opened briefly. O_NOCTTY keeps it
// from becoming a controlling terminal, and if the open fails the flush is skipped.
void SimulatedUnit::DiscardStaleBytes() {
    const std::string path = SlavePath();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::tcflush(fd, TCIOFLUSH);
    ::close(fd);
}

// Reads until the non-blocking master returns nothing or an error, as it does once drained. All
// frames completed by one chunk share that chunk's arrival time.
void SimulatedUnit::ReadFromHost(HostFrameReader& reader, SteadyClock::time_point& lastByte) {
    uint8_t buffer[256];
    for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        lastByte = SteadyClock::now();
        for (HostFrame& frame : reader.Feed(std::span<const uint8_t>(buffer, std::size_t(got))))
            Record(std::move(frame), lastByte);
    }
}

// An accepted frame is applied while mutex_ is held. Waiters are notified and onReceived_ is
// called after the lock is released, so the callback may use the unit's locked getters.
void SimulatedUnit::Record(HostFrame frame, SteadyClock::time_point time) {
    ReceivedFrame record;
    {
        std::lock_guard lock(mutex_);
        record.time = time;
        record.command = frame.command;
        // Apply can turn an Accepted frame into Ignored; every other status is recorded as the
        // reader gave it.
        record.status = frame.status == FrameStatus::Accepted ? Apply(frame) : frame.status;
        record.bytes = std::move(frame.bytes);
        received_.push_back(record);
    }
    changed_.notify_all();
    if (onReceived_)
        onReceived_(record);
}

// Runs under mutex_ and only for Accepted frames, whose Data() has the layout's length, so the
// fixed indexes below stay in range. It returns Ignored only for run/stop and exit frames
// swallowed by IgnoreRunStop.
FrameStatus SimulatedUnit::Apply(const HostFrame& frame) {
    const auto data = frame.Data();
    switch (frame.command) {
    case HostCommand::RunStop:
    case HostCommand::ExitStop:
        if (ignoreRunStop_ > 0) {
            --ignoreRunStop_;
            return FrameStatus::Ignored;
        }
        // Only a RunStop frame with the measure bit queues an immediate data packet, and each such
        // frame adds one more.
        SetRunning((data[0] & RunBit) != 0);
        if (frame.command == HostCommand::RunStop && (data[0] & MeasureBit) != 0)
            ++measurementsRequested_;
        break;
    case HostCommand::TempWhole:
        // A signed byte, e.g. FE is -2 degrees; the set temperature drops its tenths until a
        // TempTenths frame arrives.
        tempWhole_ = static_cast<int8_t>(data[0]);
        settings_.temperature = static_cast<float>(tempWhole_);
        break;
    case HostCommand::TempTenths:
        // Whole then tenths, e.g. 37 and 5 give (370 + 5) / 10 = 37.5; with negative bytes, -3 and
        // -5 give -3.5.
        settings_.temperature =
            static_cast<float>(tempWhole_ * 10 + static_cast<int8_t>(data[0])) / 10;
        break;
    case HostCommand::Velocity:
        // One byte in tens of rpm, so from 0 to 2550 rpm.
        settings_.velocity = data[0] * 10;
        break;
    case HostCommand::Period:
        settings_.period = data[0];
        break;
    case HostCommand::RSPeriod:
        settings_.rsPeriod = data[0];
        break;
    case HostCommand::Volume:
        settings_.volume = data[0];
        break;
    case HostCommand::GetParams:
        statusRequested_ = true;
        break;
    case HostCommand::SetID:
        // The first data byte is the command's B1 marker.
        deviceID_.assign(data.begin() + 1, data.end());
        break;
    case HostCommand::SetOD:
        odDisplayCode_.assign(data.begin(), data.end());
        break;
    case HostCommand::TempCoefficients:
        for (std::size_t k = 0; k < coefficients_.size(); ++k)
            coefficients_[k] = bigEndianWord(data[2 * k], data[2 * k + 1]);
        break;
    case HostCommand::SetName:
        name_.assign(data.begin(), data.end());
        break;
    case HostCommand::Watchdog:
    case HostCommand::Unknown:
        break;
    }
    return FrameStatus::Accepted;
}

// The reported velocity is 0 while stopped. The run digit is normally '1' or '0', and is replaced
// by a non-digit in as many packets as InjectNonDigitRunBit asked for.
UnitReport SimulatedUnit::Report() {
    UnitReport report;
    report.temperature = measuredTemperature_.value_or(settings_.temperature);
    report.velocity = running_ ? settings_.velocity : 0;
    report.settings = settings_;
    if (nonDigitRunBits_ > 0) {
        --nonDigitRunBits_;
        report.runDigit = NonDigitRunBit;
    } else {
        report.runDigit = running_ ? '1' : '0';
    }
    report.deviceID = deviceID_;
    report.firmwareVersion = firmwareVersion_;
    return report;
}

// Data packets carry the held frequency when one is set; otherwise the curve at the current
// simulated hours is converted through the calibration. Faults come after the packet is built: the
// second-to-last byte is incremented, and a pending short length cuts only this packet.
std::vector<uint8_t> SimulatedUnit::BuildPacket(PacketKind kind) {
    std::vector<uint8_t> packet;
    if (kind == PacketKind::Status) {
        packet = StatusPacket(Report());
    } else {
        const double hours = SimulatedSeconds(SteadyClock::now()) / 3600;
        const long frequency = heldFrequency_
                                   ? *heldFrequency_
                                   : FrequencyForOD(blankFrequency_, curve_(hours), calibration_);
        packet = DataPacket(Report(), wavelength_, frequency);
    }
    if (badChecksums_ > 0) {
        --badChecksums_;
        packet[packet.size() - 2] = static_cast<uint8_t>(packet[packet.size() - 2] + 1);
    }
    if (shortLength_) {
        packet.resize(std::min(packet.size(), *shortLength_));
        shortLength_.reset();
    }
    return packet;
}

// Picks one packet kind per call and prefers data when data and status are due at the same moment.
// It advances that kind's schedule before writing, so the schedules keep moving even without a
// host.
void SimulatedUnit::SendDuePacket(SteadyClock::time_point now, bool attached) {
    {
        std::lock_guard lock(mutex_);
        if (now < lastWrite_ + MinimumPacketGap)
            return;
        const auto dataDue = measurementsRequested_ > 0 ? now : NextMeasurement();
        const auto statusDue = statusRequested_ ? now : nextStatus_;
        if (std::min(dataDue, statusDue) > now)
            return;
        const PacketKind kind = dataDue <= statusDue ? PacketKind::Data : PacketKind::Status;
        if (kind == PacketKind::Data) {
            if (measurementsRequested_ > 0) {
                --measurementsRequested_;
            } else {
                // Stepping by whole periods keeps measurements on a fixed grid. When more than a
                // period has been missed, e.g. anchor 0, period 60 s and now 200 s, the anchor
                // jumps to 200 instead of sending a burst of catch-up packets.
                const double period = settings_.period * 60.0;
                measureAnchor_ += period;
                if (measureAnchor_ + period < SimulatedSeconds(now))
                    measureAnchor_ = SimulatedSeconds(now);
            }
        } else if (statusRequested_) {
            statusRequested_ = false;
        } else {
            // The status time also steps by the interval, but jumps to now plus one interval once
            // it has fallen behind.
            nextStatus_ += statusInterval_;
            if (nextStatus_ <= now)
                nextStatus_ = now + statusInterval_;
        }
        // Without a host the unit measures and reports all the same, into nothing.
        if (!attached)
            return;

        // With merge_ set, a status packet is appended so that the host receives two packets in
        // one write.
        std::vector<SentPacket> packets{{now, kind, BuildPacket(kind)}};
        if (merge_) {
            merge_ = false;
            packets.push_back({now, PacketKind::Status, BuildPacket(PacketKind::Status)});
        }
        std::vector<uint8_t> bytes;
        for (const SentPacket& packet : packets)
            bytes.insert(bytes.end(), packet.bytes.begin(), packet.bytes.end());
        // One write, so the packet goes out whole; a host that has stopped reading for long
        // enough to fill the terminal's buffer loses it.
        ssize_t written;
        do
            written = ::write(master_, bytes.data(), bytes.size());
        while (written < 0 && errno == EINTR);
        // lastWrite_ is set even when the write fails, so the minimum gap still spaces later
        // attempts; only a write that sent bytes logs the packets.
        lastWrite_ = SteadyClock::now();
        if (written > 0)
            for (SentPacket& packet : packets) {
                packet.time = lastWrite_;
                sent_.push_back(std::move(packet));
            }
    }
    // Notified after the lock is released, so waiters woken in WaitForPacket can take mutex_ at
    // once.
    changed_.notify_all();
}

} // namespace kyt::unitsim
