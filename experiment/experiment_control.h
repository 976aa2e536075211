#pragma once

#include "link/parser_hooks.h"

#include <cstdint>
#include <map>
#include <string>

namespace kyt {

class TfrDevFrame;
struct KytContext;

// What experiment control asks of the main window and the windows it reaches.
class IExperimentControlView {
public:
    virtual ~IExperimentControlView() = default;
    // Which of the tool-bar buttons Run, Pause and Stop are down.
    virtual void SetRunButtons(bool runDown, bool suspendDown, bool stopDown) = 0;
    // Run's calibration gate. When a setup frame (in the Setup page's order) has no calibration
    // chosen, shows the calibration-required dialog, whose "Set and Run" starts the run itself,
    // and returns true: Run then starts nothing.
    virtual bool CalibrationRequired() = 0;
    // Plays the run (or stop) animation of a unit's setup frame.
    virtual void AnimateRun(TfrDevFrame& frame, bool run) = 0;
    // Clicks Start (or Stop) of the unit's profiling window, when the unit has one.
    virtual void ClickProfiling(const std::string& ID, bool start) = 0;
    // Stops the timed online export when it runs.
    virtual void StopOnlineExport() = 0;
};

// Run, Pause and Stop on all units, and the run bookkeeping they keep: the experiment's state,
// the rack's RunState, each port's state and the run requests (deviceList) that the status
// packets settle. Each command sends a frame at once only where the port's state calls for it:
//
//   state before    Run                     Pause                  Stop
//   posIdle         -                       -                      -
//   posRunning      -                       Stop, posDelStop       Stop, posDelStop
//   posSuspended    Run, posDelStart        -                      posReady (no frame)
//   posActive       -                       -                      -
//   posReady        Run, posDelStart        -                      -
//   posDelStart     -                       Stop, posDelStop       Stop, posDelStop
//   posDelStop      Run, posDelStart        -                      -
//
// A unit left out of the experiment (posIdle) gets no frame from these commands.
// Everything runs on the GUI thread.
class TExperimentControl final : public IRunRequests {
public:
    // context and view must outlive the control.
    TExperimentControl(KytContext& context, IExperimentControlView& view);

    // Run: the calibration gate, then RunAllDevices.
    void tbRunClick();
    // Starts all units taking part; the experiment becomes active.
    void RunAllDevices();
    // Pause: stops the running units; the rack is suspended.
    void tbSuspendClick();
    // Stop: stops all units; the experiment and the rack are ready again.
    void tbStopClick();

    // Rewrite the run requests: one line per port of PortList, in list order, asking for a run
    // (start) or a stop; every setup frame plays its animation.
    void ForceStartAllDevices();
    void ForceStopAllDevices();
    // A setup frame's Run and Stop buttons: the unit's request line (found ignoring case) is
    // replaced or added. Nothing for an ID no port has.
    void ForceStartOneDevice(const std::string& ID);
    void ForceStopOneDevice(const std::string& ID);

    // A unit changed its run state by itself: its frame plays the animation; the run requests
    // are not touched.
    void ForceStartOneDeviceFromKYT(const std::string& ID);
    void ForceStopOneDeviceFromKYT(const std::string& ID);
    // Tool bar from the units' reported run bits: Stop down when none runs, Run down when all
    // run, Pause up. A unit seen running before any Run stamps the experiment start.
    void StartStopButtons();
    // The unit's animation as ForceStart/StopOneDeviceFromKYT, then StartStopButtons. Every
    // status packet repeats the report: one that would show what the unit's last report showed
    // (same run bit and frame, no run bit of the rack, no port and nothing else shown since)
    // shows nothing.
    void RunReportedByUnit(const std::string& ID, bool run) override;

    // The experiment start has been stamped (at Run, or by a unit that ran first).
    bool FirstDataTimeStampRealStart() const { return fFirstDataTimeStampRealStart; }

private:
    // Shown by a command: a unit's next report shows its own state again.
    void ShowButtons(bool runDown, bool suspendDown, bool stopDown);
    void ShowAnimation(TfrDevFrame& frame, bool run);
    void Animate(const std::string& ID, bool run);
    // Once: the experiment starts now, on every port and in the live table.
    void TakeExperimentStart();

    KytContext& fContext;
    IExperimentControlView& fView;
    bool fFirstDataTimeStampRealStart = false;
    // Counts what commands showed.
    uint64_t fShows = 0;
    // What a unit's last report showed, and when.
    struct TReported {
        bool run = false;
        TfrDevFrame* frame = nullptr;
        uint64_t shows = 0;
        uint64_t runBitChanges = 0;
        bool operator==(const TReported&) const = default;
    };
    std::map<std::string, TReported, std::less<>> fReported;
};

} // namespace kyt
