#pragma once

#include "calibration/calibration_curve.h"
#include "link/paced_sender.h"
#include "link/scheduler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kyt {

// Where a run's mean goes, captured when Measure is pressed.
struct TMeasureTarget {
    std::string calibration;
    std::size_t volumeIndex = 0;
    std::size_t standardIndex = 0;
    int ml = 0;
};

struct TMeasureSettings {
    int count = 5;         // readings, at least 3
    int firstMixingS = 30; // before the first reading
    int mixingS = 15;      // between readings
};

class IMeasurementEvents {
public:
    virtual ~IMeasurementEvents() = default;
    // Reading i (from 1) of count was taken.
    virtual void Reading(int i, int count, long double hz) = 0;
    // Every reading was taken and the unit stopped: the mean goes to the target.
    virtual void Finished(const TMeasureTarget& target, const TTrimmedMean& mean) = 0;
    // The run is over, finished or not.
    virtual void Ended() = 0;
};

// One unit's measurement of one standard, on the GUI thread: the set-up twice (volume, speed
// 2000, reverse spin 1 s, period 1 min), 500 ms later Run twice, the first mixing time, then per
// reading the Measure frames twice and a wait for the next frequency, the mixing time between
// readings, finally Stop twice and the trimmed mean. Frames go through the paced sender (50 ms
// apart, the port found by ID at each send); waits are timers on the scheduler, nothing sleeps.
// A reading's wait is armed before its first Measure frame, so the answer to those frames
// counts however fast it comes; a frequency that comes while no wait is armed is ignored.
class TCalibrationMeasurement {
public:
    TCalibrationMeasurement(IScheduler& scheduler, TPacedSender& sender, std::string id,
                            IMeasurementEvents& events);
    ~TCalibrationMeasurement();
    TCalibrationMeasurement(const TCalibrationMeasurement&) = delete;
    TCalibrationMeasurement& operator=(const TCalibrationMeasurement&) = delete;

    void Start(const TMeasureTarget& target, const TMeasureSettings& settings);
    // A new frequency of the unit.
    void NextStep(long double hz);
    // Ends the run at once: nothing more is sent, nothing stored.
    void Stop();

    bool Running() const { return phase_ != TPhase::Idle; }
    bool Waiting() const { return phase_ == TPhase::Waiting; }
    const TMeasureTarget& Target() const { return target_; }

private:
    enum class TPhase { Idle, SettingUp, Mixing, Waiting, Stopping };
    using Send = TPacedSender::Send;

    void Queue(Send send);
    // Runs `work` after `ms` if the run is still the same.
    void After(std::int64_t ms, void (TCalibrationMeasurement::*work)());
    void SendRun();
    void BeginReading();
    void Finish();
    void End();

    IScheduler& scheduler_;
    TPacedSender& sender_;
    std::string id_;
    IMeasurementEvents& events_;
    TPhase phase_ = TPhase::Idle;
    TMeasureTarget target_;
    TMeasureSettings settings_;
    std::vector<long double> readings_;
    IScheduler::TimerId timer_ = 0;
    std::uint64_t run_ = 0; // each Start and Stop makes what an older run left behind stale
};

} // namespace kyt
