/*
 * Carries out Run, Pause and Stop, and the tool-bar state that follows the units' run reports. The
 * commands move each port of PortList through its state and rewrite the deviceList run requests,
 * while the view draws buttons, animations and profiling clicks. fShows counts what the commands
 * displayed, which lets RunReportedByUnit tell a repeated status report from one that has to
 * redraw. TakeExperimentStart stamps the experiment start once, either at Run or when the first
 * unit is seen running.
 */
#include "experiment/experiment_control.h"

#include "experiment/kyt_context.h"
#include "link/dlq_port.h"

namespace kyt {

namespace {

constexpr const char* RunRequest = "1";
constexpr const char* StopRequest = "0";

// PortList is the head of a circular list: the walk starts at the head's Next and stops back at
// the head, so the head itself is never passed to f.
template <class F>
void ForEachPort(TDLQPort& ports, F&& f) {
    for (TDLQPort* port = ports.Next(); port != &ports; port = port->Next())
        f(*port);
}

bool Either(TPortState state, TPortState a, TPortState b) {
    return state == a || state == b;
}

} // namespace

TExperimentControl::TExperimentControl(KytContext& context, IExperimentControlView& view)
    : fContext(context), fView(view) {}

void TExperimentControl::tbRunClick() {
    if (fView.CalibrationRequired())
        return;
    RunAllDevices();
}

void TExperimentControl::RunAllDevices() {
    using enum TPortState;
    ShowButtons(true, false, false);
    fContext.CurrentExperiment.state = posActive;
    // A reading that arrives before the units confirm the run is already the experiment's.
    TakeExperimentStart();
    ForceStartAllDevices();
    // Only suspended, ready or stopping ports get a run frame; they stay posDelStart until the
    // unit confirms.
    ForEachPort(fContext.PortList, [](TDLQPort& port) {
        const TPortState state = port.PortState();
        if (state == posSuspended || state == posReady || state == posDelStop) {
            port.RunDevice();
            port.SetPortState(posDelStart);
        }
    });
    // Every port's profiling window is clicked, including those of ports that got no run frame.
    ForEachPort(fContext.PortList,
                [this](TDLQPort& port) { fView.ClickProfiling(port.IDDevice(), true); });
}

// Pause leaves the experiment's state as it was; only the ports and RunState change.
void TExperimentControl::tbSuspendClick() {
    using enum TPortState;
    ShowButtons(false, true, false);
    ForEachPort(fContext.PortList, [](TDLQPort& port) {
        if (Either(port.PortState(), posRunning, posDelStart)) {
            port.StopDevice();
            port.SetPortState(posDelStop);
        }
    });
    ForceStopAllDevices();
    fContext.RunState = posSuspended;
}

void TExperimentControl::tbStopClick() {
    using enum TPortState;
    ShowButtons(false, false, true);
    TExperiment& experiment = fContext.CurrentExperiment;
    if (experiment.state == posActive)
        experiment.state = posReady;
    // The stop comes first, so a port stopped here becomes posDelStop and is not caught by the
    // next check. Only ports that were already suspended go to posReady, without a frame.
    ForEachPort(fContext.PortList, [](TDLQPort& port) {
        if (Either(port.PortState(), posRunning, posDelStart)) {
            port.StopDevice();
            port.SetPortState(posDelStop);
        }
        if (port.PortState() == posSuspended)
            port.SetPortState(posReady);
    });
    fContext.RunState = posReady;
    fView.StopOnlineExport();
    ForceStopAllDevices();
    ForEachPort(fContext.PortList,
                [this](TDLQPort& port) { fView.ClickProfiling(port.IDDevice(), false); });
}

// The list is cleared and rebuilt, so lines for ports no longer in PortList go away.
void TExperimentControl::ForceStartAllDevices() {
    TDeviceList& requests = fContext.deviceList;
    requests.Clear();
    ForEachPort(fContext.PortList, [&](TDLQPort& port) {
        requests.Add(port.IDDevice(), RunRequest);
        if (TfrDevFrame* frame = port.DevFrame())
            ShowAnimation(*frame, true);
    });
}

void TExperimentControl::ForceStopAllDevices() {
    TDeviceList& requests = fContext.deviceList;
    requests.Clear();
    ForEachPort(fContext.PortList, [&](TDLQPort& port) {
        requests.Add(port.IDDevice(), StopRequest);
        if (TfrDevFrame* frame = port.DevFrame())
            ShowAnimation(*frame, false);
    });
}

// SetValue touches this unit's line only; the other requests stay.
void TExperimentControl::ForceStartOneDevice(const std::string& ID) {
    TDLQPort* port = fContext.PortList.FindID(ID);
    if (!port)
        return;
    fContext.deviceList.SetValue(port->IDDevice(), RunRequest);
    if (TfrDevFrame* frame = port->DevFrame())
        ShowAnimation(*frame, true);
}

void TExperimentControl::ForceStopOneDevice(const std::string& ID) {
    TDLQPort* port = fContext.PortList.FindID(ID);
    if (!port)
        return;
    fContext.deviceList.SetValue(port->IDDevice(), StopRequest);
    if (TfrDevFrame* frame = port->DevFrame())
        ShowAnimation(*frame, false);
}

void TExperimentControl::ForceStartOneDeviceFromKYT(const std::string& ID) {
    Animate(ID, true);
}

void TExperimentControl::ForceStopOneDeviceFromKYT(const std::string& ID) {
    Animate(ID, false);
}

void TExperimentControl::Animate(const std::string& ID, bool run) {
    TDLQPort* port = fContext.PortList.FindID(ID);
    if (!port)
        return;
    if (TfrDevFrame* frame = port->DevFrame())
        ShowAnimation(*frame, run);
}

// Any display by a command bumps fShows, so the next report of each unit no longer matches its
// last one and is drawn again.
void TExperimentControl::ShowButtons(bool runDown, bool suspendDown, bool stopDown) {
    ++fShows;
    fView.SetRunButtons(runDown, suspendDown, stopDown);
}

void TExperimentControl::ShowAnimation(TfrDevFrame& frame, bool run) {
    ++fShows;
    fView.AnimateRun(frame, run);
}

void TExperimentControl::RunReportedByUnit(const std::string& ID, bool run) {
    TDLQPort* port = fContext.PortList.FindID(ID);
    TfrDevFrame* frame = port ? port->DevFrame() : nullptr;
    // A report counts as repeated only when the run bit, frame, fShows and the rack's
    // RunBitChanges all match the unit's last one. The first report of an ID is inserted and
    // always drawn.
    const TReported report{run, frame, fShows, fContext.RunBitChanges};
    const auto [last, first] = fReported.try_emplace(ID, report);
    if (!first && last->second == report)
        return;
    last->second = report;
    if (frame)
        fView.AnimateRun(*frame, run);
    StartStopButtons();
}

void TExperimentControl::StartStopButtons() {
    bool allRun = true;
    bool noneRun = true;
    TDLQPort& ports = fContext.PortList;
    for (TDLQPort* port = ports.Next(); port != &ports; port = port->Next()) {
        // Status 1 counts as running. With no ports, the loop never runs, so both Run and Stop are
        // shown down.
        if (port->Status() != 1) {
            allRun = false;
            continue;
        }
        noneRun = false;
        // Called for each running port, but TakeExperimentStart acts only the first time.
        TakeExperimentStart();
    }
    fView.SetRunButtons(allRun, false, noneRun);
}

void TExperimentControl::TakeExperimentStart() {
    if (fFirstDataTimeStampRealStart)
        return;
    fFirstDataTimeStampRealStart = true;
    // The same stamp goes to the receiver and to every port, so all hours count from one instant.
    const TTimeStamp now = fContext.Clock.now();
    fContext.Receiver.SetFirstDataTimeStampReal(now);
    ForEachPort(fContext.PortList, [now](TDLQPort& p) { p.SetFirstDataTimeStamp(now); });
    // A document keeps the start, so that it reopens with the hours it was shown with.
    fContext.Store.AppendDBStart(fContext.CurrentExperiment.experiment,
                                 fContext.CurrentExperiment.staff);
}

} // namespace kyt
