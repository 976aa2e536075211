#pragma once

#include "experiment/main_logic.h"
#include "link/dlq_port.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kyt::test {

// The main window as the logic sees it. Calls of the window's own share are recorded by name, in
// order (`onCall` lets a test look at things at the moment of a call); what the port discovery
// and experiment control show is kept as state.
struct FakeMainView final : IMainView {
    std::vector<std::string> calls;
    int idleRequests = 0;
    std::function<void(const std::string&)> onCall;

    void Record(std::string call) {
        if (onCall)
            onCall(call);
        calls.push_back(std::move(call));
    }
    void RegisterFileAssociation() override { Record("RegisterFileAssociation"); }
    void CreateFrames() override { Record("CreateFrames"); }
    void ShowPage(TMainPage page) override { Record("ShowPage " + std::to_string(int(page))); }
    void ShowExperimentName(const std::string& name) override {
        Record("ShowExperimentName " + name);
    }
    void RefreshChart(TMainChart chart) override {
        Record("RefreshChart " + std::to_string(int(chart)));
    }
    void Show3DWindow(bool visible) override { Record(visible ? "Show3D" : "Hide3D"); }
    void RequestIdle() override { ++idleRequests; }
    void StopWatchDog() override { Record("StopWatchDog"); }
    void ShowStoreFailure(const std::string& message) override {
        Record("ShowStoreFailure " + message);
    }
    // Held while `holdAfterFirstPicture`, until RunAfterFirstPicture; else done at once.
    bool holdAfterFirstPicture = false;
    std::vector<std::function<void()>> afterFirstPicture;
    void AfterFirstPicture(std::function<void()> work) override {
        Record("AfterFirstPicture");
        if (holdAfterFirstPicture)
            afterFirstPicture.push_back(std::move(work));
        else
            work();
    }
    void RunAfterFirstPicture() {
        for (auto& work : std::exchange(afterFirstPicture, {}))
            work();
    }

    // Port discovery.
    std::vector<TDevListItem> devList;
    bool devListEnabled = false;
    std::optional<int32_t> probeTimerMs; // set while the probe timer runs
    bool progressShown = false;
    int progressShows = 0;
    std::vector<std::string> unitsFound;                    // port names
    std::vector<std::pair<std::string, int32_t>> unitsLeft; // device ID, curve it left
    int portsChanged = 0;
    void ShowDevList(const std::vector<TDevListItem>& items, bool enabled) override {
        devList = items;
        devListEnabled = enabled;
    }
    void StartProbeTimer(int32_t ms) override { probeTimerMs = ms; }
    void StopProbeTimer() override { probeTimerMs.reset(); }
    void ShowProgress() override {
        progressShown = true;
        ++progressShows;
    }
    void CloseProgress() override { progressShown = false; }
    std::function<void(TDLQPort&)> onUnitFound; // the main window's handling of "unit found"
    void UnitFound(TDLQPort& port) override {
        unitsFound.push_back(port.PortName());
        if (onUnitFound)
            onUnitFound(port);
    }
    void UnitLeft(const TDLQPort& port, int32_t curve) override {
        unitsLeft.emplace_back(port.IDDevice(), curve);
    }
    void PortsChanged() override { ++portsChanged; }

    // Experiment control.
    std::array<bool, 3> runButtons{}; // Run, Pause, Stop down
    int runButtonsShown = 0;
    bool calibrationMissing = false;
    int calibrationDialogs = 0;
    std::vector<std::pair<const TfrDevFrame*, bool>> animations;
    std::vector<std::string> profiling; // "start ID" / "stop ID"
    int onlineExportStops = 0;
    void SetRunButtons(bool runDown, bool suspendDown, bool stopDown) override {
        runButtons = {runDown, suspendDown, stopDown};
        ++runButtonsShown;
    }
    bool CalibrationRequired() override {
        if (calibrationMissing)
            ++calibrationDialogs;
        return calibrationMissing;
    }
    void AnimateRun(TfrDevFrame& frame, bool run) override { animations.emplace_back(&frame, run); }
    void ClickProfiling(const std::string& ID, bool start) override {
        profiling.push_back((start ? "start " : "stop ") + ID);
    }
    void StopOnlineExport() override { ++onlineExportStops; }
};

} // namespace kyt::test
