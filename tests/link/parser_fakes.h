/*
 * Provides one fake that plays every party the frame parser calls up to. Hooks hands out the same
 * object for every interface. Each method logs its arguments in public containers and answers from
 * public fields that a test sets beforehand, so a test can script the parser's outcomes and then
 * check what it reported. A few answers change state: taking a baseline point consumes it, and
 * recording a calibration clears the measure flag.
 */
#pragma once

#include "link/parser_hooks.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kyt::test {

// Every party the frame parser calls up to, recording what it was told.
struct FakeParties final : IDeviceList,
                           IFirmwareWarning,
                           IBaselineMeasurement,
                           IAdvancedMeasurement,
                           ICalibrationMeasurement,
                           ICalibrationEditor,
                           IRunRequests,
                           ISetupFrameEditors {
    // Every one of the eight hook slots gets this same object, so all of the parser's calls land
    // in one recorder.
    TParserHooks Hooks() { return {this, this, this, this, this, this, this, this}; }

    // Device list: captions that have an entry.
    std::set<std::string> captions;
    std::vector<std::string> found;
    // Only a caption listed in captions counts as found; anything else returns false and is not
    // logged.
    bool PostDeviceFound(const std::string& portName) override {
        if (!captions.count(portName))
            return false;
        found.push_back(portName);
        return true;
    }

    std::vector<std::string> rejected;
    void FirmwareRejected(const std::string& ID) override { rejected.push_back(ID); }

    // Baseline: units with a pending point, and the points taken.
    std::set<std::string> baselinePending;
    std::vector<std::pair<std::string, long double>> baselineTaken;
    // This only checks. CheckForMeasure consumes the pending entry, so a second point for the same
    // unit returns false.
    bool CheckForBaselineMeasuring(const std::string& ID) override {
        return baselinePending.count(ID) > 0;
    }
    bool CheckForMeasure(const std::string& ID, long double od) override {
        // erase returns the number removed, 0 or 1, so a unit without a pending point is refused
        // and nothing is logged.
        if (!baselinePending.erase(ID))
            return false;
        baselineTaken.emplace_back(ID, od);
        return true;
    }

    // Advanced measurement of every unit.
    std::optional<TSeries> series;
    bool seriesStarts = true;
    std::vector<std::pair<std::string, TODPoint>> started, resumed;
    // Every unit gets the same series, or none when series is empty.
    std::optional<TSeries> Enabled(const std::string&) override { return series; }
    // With seriesStarts false the start is refused and not logged.
    bool StartSeries(const std::string& ID, const TODPoint& point) override {
        if (seriesStarts)
            started.emplace_back(ID, point);
        return seriesStarts;
    }
    // What a resumed series gives: its result when the point is its last reading.
    std::optional<long double> result;
    // Every resume is logged, whatever the answer, and every call returns the same result.
    std::optional<long double> ResumeSeries(const std::string& ID, const TODPoint& point) override {
        resumed.emplace_back(ID, point);
        return result;
    }

    // Calibration: the units woken; onWake runs at each wake.
    std::vector<std::string> woken;
    std::vector<int32_t> wokenHz;
    std::function<void()> onWake;
    // woken and wokenHz grow together, so index i of each belongs to the same wake; onWake runs
    // after logging and can see this wake.
    void ThreadNextStep(const std::string& id, int32_t hz) override {
        woken.push_back(id);
        wokenHz.push_back(hz);
        if (onWake)
            onWake();
    }

    // Calibration editor.
    bool measureOD = false;
    bool editorFails = false;
    std::vector<std::pair<std::string, int32_t>> measured;
    bool MeasureOD() const override { return measureOD; }
    // measureOD is cleared before the possible throw, so after a failed edit MeasureOD also
    // reports false, and measured gains an entry only on success.
    void MeasuredOD(const std::string& id, int32_t hz) override {
        measureOD = false;
        if (editorFails)
            throw std::runtime_error("no fit chosen");
        measured.emplace_back(id, hz);
    }

    // Experiment control.
    std::vector<std::string> control;
    // Each report adds two entries, the start or stop line and then "buttons", so a test can check
    // their order in one log.
    void RunReportedByUnit(const std::string& ID, bool run) override {
        control.push_back((run ? "start " : "stop ") + ID);
        control.push_back("buttons");
    }

    // Setup frames.
    std::map<const TfrDevFrame*, std::string> shownParams;
    std::vector<TSetpointTexts> shown;
    // std::map::operator[] inserts an empty string for a frame not seen yet; map nodes stay put,
    // so the returned reference stays valid as other frames are added.
    const std::string& params(const TfrDevFrame& frame) override { return shownParams[&frame]; }
    void SetSetpoints(TfrDevFrame& frame, const TSetpointTexts& texts) override {
        // Storing params here makes a later params(frame) return what was last shown for that
        // frame.
        shownParams[&frame] = texts.params;
        shown.push_back(texts);
    }
};

} // namespace kyt::test
