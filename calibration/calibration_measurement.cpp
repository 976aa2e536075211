/*
 * Drives one unit's measurement of one standard as a chain of paced frames and scheduler timers,
 * each step arming the next instead of waiting. Start queues the set-up; its last frame arms the
 * timer for SendRun, whose second Run frame arms the first mixing timer; BeginReading sends the
 * Measure frames and leaves NextStep to take the frequency, which either arms the next mixing
 * timer or queues Stop, whose second frame calls Finish. Every queued frame and timer captures
 * run_, and Start, Stop, Finish and the destructor increment it, so anything a finished run left
 * queued does nothing when it comes due.
 */
#include "calibration/calibration_measurement.h"

#include "link/dlq_port.h"
#include "link/host_frames.h"

namespace kyt {

namespace {

// Per the class comment: speed, reverse spin in seconds and period in minutes for each set-up
// round.
constexpr float CalibrationVelocity = 2000;
constexpr float CalibrationRSPeriod = 1;
constexpr float CalibrationPeriod = 1;
// Counted from the last set-up frame, not from Start.
constexpr std::int64_t RunDelayMs = 500;

} // namespace

TCalibrationMeasurement::TCalibrationMeasurement(IScheduler& scheduler, TPacedSender& sender,
                                                 std::string id, IMeasurementEvents& events)
    : scheduler_(scheduler), sender_(sender), id_(std::move(id)), events_(events) {}

TCalibrationMeasurement::~TCalibrationMeasurement() {
    // Incrementing run_ first makes every frame or timer already handed out skip its work if it
    // still fires.
    if (Running()) {
        ++run_;
        if (timer_)
            scheduler_.cancel(timer_);
        sender_.Cancel(id_);
    }
}

// The run number is taken now, so a frame reached by the sender after its run ended leaves the
// port untouched.
void TCalibrationMeasurement::Queue(Send send) {
    const std::uint64_t run = run_;
    sender_.Queue(id_, [this, run, send = std::move(send)](TDLQPort& port) {
        if (run == run_)
            send(port);
    });
}

// Only one timer id is held; it is cleared when the timer fires so Stop never cancels an id
// already spent.
void TCalibrationMeasurement::After(std::int64_t ms, void (TCalibrationMeasurement::*work)()) {
    const std::uint64_t run = run_;
    timer_ = scheduler_.after(ms, [this, run, work] {
        timer_ = 0;
        if (run == run_)
            (this->*work)();
    });
}

void TCalibrationMeasurement::Start(const TMeasureTarget& target,
                                    const TMeasureSettings& settings) {
    // A second Start during a run is ignored; the first run's target and settings stay.
    if (Running())
        return;
    ++run_;
    target_ = target;
    settings_ = settings;
    readings_.clear();
    phase_ = TPhase::SettingUp;
    const float ml = float(target.ml);
    // The four set-up frames are queued twice, eight frames in all; only the eighth arms the Run
    // timer.
    for (int round = 0; round < 2; ++round) {
        Queue([ml](TDLQPort& p) { p.SetVolume(ml); });
        Queue([](TDLQPort& p) { p.SetVelocity(CalibrationVelocity); });
        Queue([](TDLQPort& p) { p.SetRSPeriod(CalibrationRSPeriod); });
        // The pause before Run counts from the last set-up frame.
        Queue([this, last = round == 1](TDLQPort& p) {
            p.SetPeriod(CalibrationPeriod);
            if (last)
                After(RunDelayMs, &TCalibrationMeasurement::SendRun);
        });
    }
}

void TCalibrationMeasurement::SendRun() {
    Queue([](TDLQPort& p) { p.RunDevice(); });
    // The mixing phase starts only once the second Run frame is sent; firstMixingS 30 gives a
    // 30000 ms timer.
    Queue([this](TDLQPort& p) {
        p.RunDevice();
        phase_ = TPhase::Mixing;
        After(std::int64_t(settings_.firstMixingS) * 1000, &TCalibrationMeasurement::BeginReading);
    });
}

void TCalibrationMeasurement::BeginReading() {
    phase_ = TPhase::Waiting;
    for (int twice = 0; twice < 2; ++twice) {
        Queue([](TDLQPort& p) { p.SendFrame(MeasureFrames()[0]); });
        Queue([](TDLQPort& p) { p.SendFrame(MeasureFrames()[1]); });
    }
}

// Only the first frequency after BeginReading counts: the phase then leaves Waiting, so answers to
// the repeated Measure frames are dropped.
void TCalibrationMeasurement::NextStep(long double hz) {
    if (phase_ != TPhase::Waiting)
        return;
    readings_.push_back(hz);
    const int i = int(readings_.size());
    events_.Reading(i, settings_.count, hz);
    // The Reading handler may have called Stop, which leaves the phase Idle.
    if (phase_ != TPhase::Waiting)
        return; // stopped from the event
    // With count 5, readings 1 to 4 each arm a mixing wait of mixingS seconds; the fifth stops the
    // unit.
    if (i < settings_.count) {
        phase_ = TPhase::Mixing;
        After(std::int64_t(settings_.mixingS) * 1000, &TCalibrationMeasurement::BeginReading);
        return;
    }
    phase_ = TPhase::Stopping;
    Queue([](TDLQPort& p) { p.StopDevice(); });
    Queue([this](TDLQPort& p) {
        p.StopDevice();
        Finish();
    });
}

// Called from the second Stop frame; the phase is Idle before the events, so a handler may start a
// new run.
void TCalibrationMeasurement::Finish() {
    const TTrimmedMean mean = TrimmedMean(readings_);
    ++run_;
    phase_ = TPhase::Idle;
    events_.Finished(target_, mean);
    events_.Ended();
}

// Unlike Finish, no mean is reported, only Ended.
void TCalibrationMeasurement::Stop() {
    if (!Running())
        return;
    ++run_;
    if (timer_)
        scheduler_.cancel(timer_);
    timer_ = 0;
    sender_.Cancel(id_);
    End();
}

void TCalibrationMeasurement::End() {
    phase_ = TPhase::Idle;
    events_.Ended();
}

} // namespace kyt
