/*
 * Runs each unit's advanced measurement as a chain of scheduler steps. Each reading, from
 * StartSeries, an armed series or ResumeSeries, is kept; Begin, Settled and IntervalOver then
 * follow by timer and queue frames through the paced sender. IntervalOver sets fWaiting, so only
 * the point after it counts as a reading. Only one timer is held at a time in fTimer, and each
 * step looks the port up afresh. TAdvancedMeasurements keeps one instance per ID and answers the
 * parser's hook.
 */
#include "experiment/advanced_measurement.h"

#include "calibration/calibration_curve.h"
#include "link/dlq_port.h"
#include "link/od_display_code.h"
#include "link/paced_sender.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace kyt {

TAdvancedMeasurement::TAdvancedMeasurement(std::string ID, IScheduler& scheduler,
                                           TPacedSender& sender, FindPort findPort, Trace trace)
    : fID(std::move(ID)), fScheduler(scheduler), fSender(sender), fFindPort(std::move(findPort)),
      fTrace(std::move(trace)) {}

// The step lambdas capture this, so a pending timer must not fire after destruction.
TAdvancedMeasurement::~TAdvancedMeasurement() {
    if (fTimer)
        fScheduler.cancel(fTimer);
}

void TAdvancedMeasurement::SetEnabled(bool enabled) {
    fEnabled = enabled;
    if (!enabled)
        Stop();
}

IAdvancedMeasurement::TSeries TAdvancedMeasurement::Series() const {
    IAdvancedMeasurement::TSeries series;
    // An armed series takes the next point as a running one takes its next reading.
    series.running = fRunning || fArmed;
    series.currentCount = currentCount();
    // Outside a series the count comes from Settings, so the window shows what the next series
    // would take.
    series.measureCount = fRunning || fArmed ? fSeries.MeasurementCount : Settings.MeasurementCount;
    series.threshold = Settings.Value;
    return series;
}

bool TAdvancedMeasurement::StartSeries(const TODPoint& point) {
    // At least 3 readings are needed, and a series already armed or running refuses a second one.
    if (fRunning || fArmed || Settings.MeasurementCount < 3)
        return false;
    fSeries = Settings;
    fReadings.clear();
    fRunning = true;
    // The starting point counts as reading 1 of fSeries.MeasurementCount.
    Reading(point.Value);
    return fRunning;
}

bool TAdvancedMeasurement::CreateAdvancedMeasureSettingsThread() {
    if (fRunning || fArmed || Settings.MeasurementCount < 3)
        return false;
    fSeries = Settings;
    fReadings.clear();
    fArmed = true;
    Show("0/" + std::to_string(fSeries.MeasurementCount));
    return true;
}

std::optional<long double> TAdvancedMeasurement::ResumeSeries(const TODPoint& point) {
    if (fArmed) {
        fArmed = false;
        fRunning = true;
        Reading(point.Value);
        return std::nullopt;
    }
    if (!fRunning)
        return std::nullopt;
    if (!fWaiting) {
        // The series stands in for this point; it never goes unnoticed.
        if (fTrace)
            fTrace(fID + ": OD " + FixedGeneralText(point.Value) +
                       " withheld, the advanced measurement was not waiting for a reading",
                   point.Time);
        return std::nullopt;
    }
    // With MeasurementCount 3, the start gives reading 1. The first waited point makes 2 here,
    // since 1+1 < 3. The next one (2+1 = 3) is the last and is taken below without scheduling more
    // steps.
    if (currentCount() + 1 < fSeries.MeasurementCount) {
        Reading(point.Value);
        return std::nullopt;
    }
    fReadings.push_back(point.Value);
    const int32_t n = fSeries.MeasurementCount;
    Show(std::to_string(n) + "/" + std::to_string(n));
    // The mean is taken before End, which clears fReadings.
    const long double mean = TrimmedMean(fReadings).mean;
    End();
    return mean;
}

void TAdvancedMeasurement::Stop() {
    // Only a live series is ended, so an idle unit does not get "0/0" shown again.
    if (fRunning || fArmed)
        End();
}

void TAdvancedMeasurement::End() {
    if (fTimer)
        fScheduler.cancel(fTimer);
    fTimer = 0;
    fArmed = false;
    fRunning = false;
    fWaiting = false;
    fReadings.clear();
    Show("0/0");
}

TDLQPort* TAdvancedMeasurement::Port() {
    TDLQPort* port = fFindPort(fID);
    if (!port)
        End();
    return port;
}

void TAdvancedMeasurement::Show(const std::string& text) {
    if (fView)
        fView->ShowStep(text);
}

void TAdvancedMeasurement::Arm(int64_t ms, void (TAdvancedMeasurement::*step)()) {
    // fTimer is cleared before the step runs, so a step that arms again stores its new timer, and
    // End never cancels one that already fired.
    fTimer = fScheduler.after(ms, [this, step] {
        fTimer = 0;
        (this->*step)();
    });
}

void TAdvancedMeasurement::Reading(long double value) {
    // Cleared first, so points arriving before IntervalOver asks again are traced and withheld.
    fWaiting = false;
    fReadings.push_back(value);
    Show(std::to_string(currentCount()) + "/" + std::to_string(fSeries.MeasurementCount));
    // The reading comes in the middle of its packet: the unit's state is looked at once the
    // packet is merged.
    Arm(0, &TAdvancedMeasurement::Begin);
}

void TAdvancedMeasurement::Begin() {
    TDLQPort* port = Port();
    if (!port)
        return;
    // Example: a unit period of 3 s against RS 1 differs by 2 > 0.5, so SetRSPeriod(1) is queued;
    // a period of 1 sends nothing.
    if (std::fabs(static_cast<long double>(port->DirChangeTime()) - fSeries.RS) > 0.5L) {
        const auto rs = static_cast<float>(fSeries.RS);
        fSender.Queue(fID, [rs](TDLQPort& p) { p.SetRSPeriod(rs); });
    }
    Arm(SettleMs, &TAdvancedMeasurement::Settled);
}

void TAdvancedMeasurement::Settled() {
    TDLQPort* port = Port();
    if (!port)
        return;
    // Status 1 is a running unit; any other status gets a Run frame before the interval starts.
    if (port->Status() != 1)
        fSender.Queue(fID, [](TDLQPort& p) { p.RunDevice(); });
    // Interval 10 gives 10000 ms; the cast to int64_t comes before the multiplication.
    Arm(int64_t(fSeries.Interval) * 1000, &TAdvancedMeasurement::IntervalOver);
}

void TAdvancedMeasurement::IntervalOver() {
    TDLQPort* port = Port();
    if (!port)
        return;
    if (port->Status() != 1)
        fSender.Queue(
            fID, [](TDLQPort& p) { p.RunDevice(); }, SettleMs);
    // One measurement: Run, the sender's gap, then the reading.
    fSender.Queue(fID, [](TDLQPort& p) { p.RunDevice(); });
    fSender.Queue(fID, [](TDLQPort& p) { p.SetRunStop(0x41); });
    // From here ResumeSeries takes the next point as a reading.
    fWaiting = true;
}

TAdvancedMeasurements::TAdvancedMeasurements(IScheduler& scheduler, TPacedSender& sender,
                                             TAdvancedMeasurement::FindPort findPort,
                                             TAdvancedMeasurement::Trace trace)
    : fScheduler(scheduler), fSender(sender), fFindPort(std::move(findPort)),
      fTrace(std::move(trace)) {}

TAdvancedMeasurement& TAdvancedMeasurements::Of(const std::string& ID) {
    // operator[] inserts an empty pointer for a new ID, filled below; the instance then lives as
    // long as the map.
    auto& unit = fUnits[ID];
    if (!unit)
        unit = std::make_unique<TAdvancedMeasurement>(ID, fScheduler, fSender, fFindPort, fTrace);
    return *unit;
}

TAdvancedMeasurement* TAdvancedMeasurements::Find(const std::string& ID) const {
    const auto found = fUnits.find(ID);
    return found == fUnits.end() ? nullptr : found->second.get();
}

std::optional<IAdvancedMeasurement::TSeries> TAdvancedMeasurements::Enabled(const std::string& ID) {
    const TAdvancedMeasurement* unit = Find(ID);
    if (!unit || !unit->enabled())
        return std::nullopt;
    return unit->Series();
}

bool TAdvancedMeasurements::StartSeries(const std::string& ID, const TODPoint& point) {
    TAdvancedMeasurement* unit = Find(ID);
    // Starting needs a unit that already exists and is enabled; an unknown ID never creates one
    // here.
    return unit && unit->enabled() && unit->StartSeries(point);
}

std::optional<long double> TAdvancedMeasurements::ResumeSeries(const std::string& ID,
                                                               const TODPoint& point) {
    TAdvancedMeasurement* unit = Find(ID);
    // Resuming does not check enabled, because unticking already ended the series through
    // SetEnabled.
    return unit ? unit->ResumeSeries(point) : std::nullopt;
}

} // namespace kyt
