#pragma once

#include "link/parser_hooks.h"
#include "link/scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class TDLQPort;
class TPacedSender;

// The options of a unit's advanced measurement, as its window edits them.
struct TAdvancedSettings {
    int32_t MeasurementCount = 3; // readings per series, 3 to 10
    int32_t Interval = 10;        // seconds between a reading and the next request
    int32_t RS = 1;               // reverse-spin period during the series, seconds
    long double Value = 3.0L;     // a new OD at or above it starts a series
};

// What a unit's advanced measurement shows.
class IAdvancedMeasurementView {
public:
    virtual ~IAdvancedMeasurementView() = default;
    // Readings taken "/" wanted; "0/0" when no series runs (lblCurrentMeasureStep).
    virtual void ShowStep(const std::string& text) = 0;
};

// One unit's advanced measurement: once the unit's OD reaches the threshold, the unit is measured
// several times in a row, and the series gives one point, the mean of its readings without the
// smallest and the largest.
//
// A series takes its settings when it starts. For each reading but the last: the reading is
// kept; the reverse-spin period is set when the unit's differs by more than 0.5 s; 100 ms later
// the unit is told to run unless it does; the interval later (after one more Run and 100 ms when
// it does not run) one measurement is requested; then the series waits for the next point. The
// last reading ends the series with the result. Nothing sleeps: the waits are scheduler timers
// and the frames go out through the paced sender. The unit is looked up by its ID at each step;
// a unit gone ends the series without a result.
class TAdvancedMeasurement {
public:
    static constexpr int64_t SettleMs = 100;
    using FindPort = std::function<TDLQPort*(const std::string& ID)>;
    // A line for the trace log.
    using Trace = std::function<void(const std::string& line, TTimeStamp at)>;

    TAdvancedMeasurement(std::string ID, IScheduler& scheduler, TPacedSender& sender,
                         FindPort findPort, Trace trace = {});
    ~TAdvancedMeasurement();
    TAdvancedMeasurement(const TAdvancedMeasurement&) = delete;
    TAdvancedMeasurement& operator=(const TAdvancedMeasurement&) = delete;

    const std::string& ID() const { return fID; }
    // The view must outlive its use; null shows nothing.
    void SetView(IAdvancedMeasurementView* view) { fView = view; }

    // The window's editors and enable box. Changed settings apply to the next series.
    TAdvancedSettings Settings;
    bool enabled() const { return fEnabled; }
    // Unticking the box stops a running series without a result.
    void SetEnabled(bool enabled);

    // The parser's side (IAdvancedMeasurement, for this unit).
    IAdvancedMeasurement::TSeries Series() const;
    // Starts a series with `point` as its first reading; false when one runs or the settings
    // are out of range (fewer than 3 readings).
    bool StartSeries(const TODPoint& point);
    // The next point while a series runs. The result (the trimmed mean) when this point is the
    // series' last reading; otherwise the point is withheld from the experiment: a reading, or
    // a point that came while the series was not waiting for one (traced).
    std::optional<long double> ResumeSeries(const TODPoint& point);
    // "Set": a series made ready without a reading, its settings taken and "0/N" shown; the
    // unit's next point becomes its first reading, whatever its OD. False, making nothing, when
    // a series is armed or runs already, or the settings are out of range.
    bool CreateAdvancedMeasureSettingsThread();
    // Ends a running or armed series without a result.
    void Stop();

    bool Running() const { return fRunning; }
    bool Armed() const { return fArmed; }
    bool Waiting() const { return fWaiting; }
    int32_t currentCount() const { return int32_t(fReadings.size()); }

private:
    void Reading(long double value);
    void Begin();
    void Settled();
    void IntervalOver();
    void Request();
    void End();
    // The unit's port; a unit gone ends the series.
    TDLQPort* Port();
    void Show(const std::string& text);
    void Arm(int64_t ms, void (TAdvancedMeasurement::*step)());

    std::string fID;
    IScheduler& fScheduler;
    TPacedSender& fSender;
    FindPort fFindPort;
    Trace fTrace;
    IAdvancedMeasurementView* fView = nullptr;
    bool fEnabled = false;

    // The running series, or the armed one waiting for its first reading.
    bool fArmed = false;
    bool fRunning = false;
    bool fWaiting = false;
    TAdvancedSettings fSeries;
    std::vector<long double> fReadings;
    IScheduler::TimerId fTimer = 0;
};

// Every unit's advanced measurement, made on first use and kept for the program's run, as the
// parser's hook reaches them.
class TAdvancedMeasurements final : public IAdvancedMeasurement {
public:
    TAdvancedMeasurements(IScheduler& scheduler, TPacedSender& sender,
                          TAdvancedMeasurement::FindPort findPort,
                          TAdvancedMeasurement::Trace trace = {});

    // The unit's measurement, made when missing.
    TAdvancedMeasurement& Of(const std::string& ID);
    TAdvancedMeasurement* Find(const std::string& ID) const;

    std::optional<TSeries> Enabled(const std::string& ID) override;
    bool StartSeries(const std::string& ID, const TODPoint& point) override;
    std::optional<long double> ResumeSeries(const std::string& ID, const TODPoint& point) override;

private:
    IScheduler& fScheduler;
    TPacedSender& fSender;
    TAdvancedMeasurement::FindPort fFindPort;
    TAdvancedMeasurement::Trace fTrace;
    std::map<std::string, std::unique_ptr<TAdvancedMeasurement>> fUnits;
};

} // namespace kyt
