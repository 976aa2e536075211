/*
 * Keeps the program's port list in step with the system's serial ports and finds which ports carry
 * a unit. UpdatePortList departs ports no longer listed or hung up, creates and opens new ones,
 * and gives each opened port a probe window; ptmrTimer ends windows whose deadline passed and
 * parks silent unknown ports in UnknownPortList. PostDeviceFound posts WMDeviceFound, which marks
 * the unit identified, sets its state and curve and ends its probe. fCurves maps device IDs to
 * curve indices, which Depart keeps consistent with the ports' CurveID. Callbacks handed to ports
 * and to fPoster hold a weak pointer to fAlive, so they do nothing once this object is gone.
 */
#include "link/port_discovery.h"

#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/kyt_helpers.h"
#include "link/raw_data.h"
#include "link/receive_path.h"
#include "link/trace_log.h"
#include "platform/poster.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace kyt {

namespace {

constexpr uint32_t PortBaudRate = 9600;
// A pause this long after a byte ends a unit's packet.
constexpr int32_t PortRxTimeoutMs = 100;
constexpr float GrowthRateAlpha = 0.75f;
constexpr int64_t MsPerDay = 86400000;
// Device IDs are this long; a port whose unit told its ID counts as an identified unit.
constexpr size_t DeviceIDLength = 14;

// Adds ms to a stamp whose Time is milliseconds into the day and Date a day count, carrying whole
// days. Example: Time 86 399 900 plus 200 gives total 86 400 100, so Date+1 and Time 100; Time 100
// minus 200 gives total -100, which borrows a day to Time 86 399 900 and Date-1.
TTimeStamp Later(TTimeStamp stamp, int64_t ms) {
    int64_t total = int64_t(stamp.Time) + ms;
    int64_t days = total / MsPerDay;
    total %= MsPerDay;
    if (total < 0) {
        total += MsPerDay;
        --days;
    }
    return {int32_t(total), int32_t(stamp.Date + days)};
}

} // namespace

// Turns an errno from opening a port into the text shown for it; ENOTTY gets its own wording and a
// permission error adds the group hint.
std::string PortOpenProblem(int error) {
    if (error == ENOTTY)
        return "Cannot open: not a serial line";
    std::string text = "Cannot open: " + std::system_category().message(error);
    if (error == EACCES || error == EPERM)
        text += " (the user must be in the \"dialout\" group)";
    return text;
}

// fAlive holds this; weak copies of it go into every posted or hang-up callback.
TPortDiscovery::TPortDiscovery(KytGlobs& globs, ReceivePath& receiver, const IClock& clock,
                               IPoster& poster, IPortDiscoveryView& view, TPortSource ports)
    : fGlobs(globs), fReceiver(receiver), fClock(clock), fPoster(poster), fView(view),
      fPorts(std::move(ports)), fAlive(std::make_shared<TPortDiscovery*>(this)) {}

TPortDiscovery::~TPortDiscovery() = default;

// With no port source the list is empty, so a scan then departs every port.
std::vector<std::string> TPortDiscovery::GetComPortList() const {
    return fPorts ? fPorts() : std::vector<std::string>{};
}

void TPortDiscovery::ScanPorts() {
    UpdatePortList(GetComPortList());
}

void TPortDiscovery::UpdatePortList(const std::vector<std::string>& list) {
    // While the holder reports the ports held, the scan only sets fScanPending; PortsReleased then
    // rescans with a fresh list rather than this one.
    if (fPortsHeld && fPortsHeld()) {
        fScanPending = true;
        return;
    }
    fScanPending = false;
    TDLQPort& ports = fGlobs.PortList;
    const auto listed = [&list](const std::string& name) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string& entry) { return SameText(entry, name); });
    };

    // Names are compared by SameText; a hung-up port departs even while still listed.
    const auto departing = [&](const TDLQPort& port) {
        return !listed(port.PortName()) || fHungUp.count(port.PortName()) > 0;
    };
    // Packets that passed the gate and wait in a departing port's queue are parsed and merged
    // before the port and its queue are freed. Its reader stops first: nothing joins the queue.
    std::exception_ptr failure;
    bool anyDeparting = false;
    for (TDLQPort* port = ports.Next(); port != &ports; port = port->Next()) {
        if (!departing(*port))
            continue;
        anyDeparting = true;
        if (TComm32* comm = port->Port())
            comm->StopComm();
    }
    // A failure in fOnDeparting is kept and rethrown at the end, so departures and opens still
    // happen first.
    if (anyDeparting && fOnDeparting) {
        try {
            fOnDeparting();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    bool changed = false;
    for (TDLQPort* port = ports.Next(); port != &ports;) {
        // Taken before Depart, which frees the port.
        TDLQPort* const next = port->Next();
        if (departing(*port)) {
            Depart(*port);
            changed = true;
        }
        port = next;
    }
    // A hung-up port that is still listed is created afresh by the loop below, since Depart
    // removed it.
    fHungUp.clear();

    bool opened = false;
    bool problemChanged = false;
    for (const std::string& name : list) {
        if (name.empty())
            continue;
        TDLQPort* port = ports.FindPort(name);
        if (!port) {
            auto fresh = std::make_unique<TDLQPort>();
            fresh->SetPort(fGlobs.PortPoster, name, PortBaudRate, PortRxTimeoutMs);
            fresh->SetRawData(std::make_unique<TRawData>(GrowthRateAlpha));
            port = ports.Give(std::move(fresh));
            ++fGlobs.RunBitChanges;
            TComm32* const comm = port->Port();
            fReceiver.Attach(*comm);
            // The callback keeps comm only to tell which port hung up.
            comm->SetOnRequestHangup([alive = std::weak_ptr<TPortDiscovery*>(fAlive), comm] {
                if (const auto discovery = alive.lock())
                    (*discovery)->PortHungUp(comm);
            });
            changed = true;
            // Open is called before the || so it runs for every new port.
            opened = Open(*port, problemChanged) || opened;
            port->SetDevType(TDevType::dtUnknown);
        } else if (!port->Active()) {
            opened = Open(*port, problemChanged) || opened;
        }
    }

    if (changed) {
        FillDevList(list);
        fView.PortsChanged();
    } else if (problemChanged) {
        for (TDevListItem& item : fDevList)
            if (const TDLQPort* port = ports.FindPort(item.Caption))
                if (port->DevType() != TDevType::dtKYT)
                    item.SubItem = UnknownSubItem(*port);
        ShowDevList();
    }
    if (opened) {
        fView.ShowProgress();
        ScheduleProbe();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TPortDiscovery::PortsReleased() {
    if (fScanPending)
        ScanPorts();
}

// Starts the port's comm and records the outcome in Active; a port without comm gets the ENODEV
// text. Returns whether the port is now Active.
bool TPortDiscovery::Open(TDLQPort& port, bool& problemChanged) {
    bool active = false;
    std::string problem;
    try {
        active = port.Port() && port.Port()->StartComm();
        if (!active)
            problem = PortOpenProblem(port.Port() ? port.Port()->LastOpenError() : ENODEV);
    } catch (const std::exception& e) {
        // Not a serial line (or its threads would not start): it stays listed, not Active.
        active = false;
        const int error = port.Port()->LastOpenError();
        // An error code from the open is preferred over the exception's text.
        problem = error != 0 ? PortOpenProblem(error) : "Cannot open: " + std::string(e.what());
    }
    port.SetActive(active);
    const std::string name = port.PortName();
    if (active) {
        // A successful open clears the port's problem and restarts its probe window, EndProbe
        // first so each name has at most one entry.
        problemChanged = fOpenProblems.erase(name) > 0 || problemChanged;
        EndProbe(name);
        fProbing.emplace_back(name, Later(fClock.now(), ProbeWindowMs));
    } else if (fOpenProblems[name] != problem) {
        fOpenProblems[name] = problem;
        problemChanged = true;
        const TTimeStamp now = fClock.now();
        fReceiver.Tracer().Add(TraceNote(now, name, problem), now);
    }
    return active;
}

// The sub-item of an entry that is not an identified unit: the open problem while the port is not
// Active, else DevListUnknown.
std::string TPortDiscovery::UnknownSubItem(const TDLQPort& port) const {
    if (!port.Active()) {
        const auto problem = fOpenProblems.find(port.PortName());
        if (problem != fOpenProblems.end())
            return problem->second;
    }
    return std::string(DevListUnknown);
}

// An identified unit's curve moves to the end of fCurves and the curves above it move down one.
// Example: fCurves A, B, C and B departs: from is 1, fCurves becomes A, C, B, C's port goes from 2
// to 1 and B's from 1 to 2; the view hears of the old index 1.
void TPortDiscovery::Depart(TDLQPort& port) {
    if (TComm32* comm = port.Port())
        comm->StopComm();
    const std::string ID = port.IDDevice();
    if (ID.size() == DeviceIDLength) {
        const int32_t from = CurveOf(ID);
        fCurves.erase(fCurves.begin() + from);
        fCurves.push_back(ID);
        TDLQPort& ports = fGlobs.PortList;
        for (TDLQPort* other = ports.Next(); other != &ports; other = other->Next())
            if (other != &port && other->CurveID() > from)
                other->SetCurveID(other->CurveID() - 1);
        fSavedKytData.CurveLeft(from);
        port.SetCurveID(int32_t(fCurves.size()) - 1);
        fSavedKytData.Add(port.GetSavedData());
        fView.UnitLeft(port, from);
    }
    EndProbe(port.PortName());
    fOpenProblems.erase(port.PortName());
    port.RemoveAndFree();
    ++fGlobs.RunBitChanges;
}

// Moves the curve at from to to, shifting the ones between by one; out-of-range indices do
// nothing. Example: A, B, C from 0 to 2 gives B, C, A; from 2 to 0 gives C, A, B. Ports' CurveID
// values are not changed here.
void TPortDiscovery::MoveCurve(size_t from, size_t to) {
    if (from >= fCurves.size() || to >= fCurves.size())
        return;
    const auto first = fCurves.begin();
    if (from < to)
        std::rotate(first + long(from), first + long(from) + 1, first + long(to) + 1);
    else
        std::rotate(first + long(to), first + long(from), first + long(from) + 1);
}

// An ID seen for the first time is appended, so it takes the next free index.
int32_t TPortDiscovery::CurveOf(const std::string& ID) {
    const auto found = std::find(fCurves.begin(), fCurves.end(), ID);
    if (found != fCurves.end())
        return int32_t(found - fCurves.begin());
    fCurves.push_back(ID);
    return int32_t(fCurves.size()) - 1;
}

void TPortDiscovery::EndProbe(std::string_view portName) {
    std::erase_if(fProbing, [&](const auto& probe) { return probe.first == portName; });
}

// Arms the probe timer for the nearest deadline, clamped to 0..ProbeWindowMs, or stops it when no
// window is open.
void TPortDiscovery::ScheduleProbe() {
    if (fProbing.empty()) {
        fView.StopProbeTimer();
        return;
    }
    const TTimeStamp now = fClock.now();
    int64_t soonest = ProbeWindowMs;
    for (auto& [name, deadline] : fProbing) {
        int64_t left = MsBetween(now, deadline);
        // A remaining time longer than a whole window can only come from the clock moving back.
        if (left > ProbeWindowMs) {
            // The clock was set back: the window starts again rather than lasting for hours.
            deadline = Later(now, ProbeWindowMs);
            left = ProbeWindowMs;
        }
        soonest = std::min(soonest, std::max<int64_t>(left, 0));
    }
    fView.StartProbeTimer(int32_t(soonest));
}

// Ended windows are collected first because EndProbe erases from fProbing. A port that is gone,
// not Active or already typed is left alone; a still unknown one is stopped and its name is put in
// UnknownPortList once.
void TPortDiscovery::ptmrTimer() {
    const TTimeStamp now = fClock.now();
    std::vector<std::string> ended;
    for (const auto& [name, deadline] : fProbing)
        if (MsBetween(now, deadline) <= 0)
            ended.push_back(name);
    for (const std::string& name : ended) {
        EndProbe(name);
        TDLQPort* port = fGlobs.PortList.FindPort(name);
        if (!port || !port->Active() || port->DevType() != TDevType::dtUnknown)
            continue;
        // It keeps its Active flag: a silent port is not opened again until its name has left
        // the list and come back.
        port->Port()->StopComm();
        if (!fGlobs.UnknownPortList.FindNickName(name)) {
            auto holder = std::make_unique<TDLQPort>();
            holder->SetNickName(name);
            fGlobs.UnknownPortList.Give(std::move(holder));
        }
    }
    ScheduleProbe();
}

std::optional<TTimeStamp> TPortDiscovery::ProbeDeadline(std::string_view portName) const {
    for (const auto& [name, deadline] : fProbing)
        if (name == portName)
            return deadline;
    return std::nullopt;
}

// Finds the port by its comm pointer and marks it hung up; the posted scan departs it.
void TPortDiscovery::PortHungUp(const TComm32* comm) {
    TDLQPort& ports = fGlobs.PortList;
    for (TDLQPort* port = ports.Next(); port != &ports; port = port->Next()) {
        if (port->Port() == comm) {
            fHungUp.insert(port->PortName());
            // Scanned from a message of its own: the scan frees the component whose notice
            // this is.
            fPoster.post([alive = std::weak_ptr<TPortDiscovery*>(fAlive)] {
                if (const auto discovery = alive.lock())
                    (*discovery)->ScanPorts();
            });
            return;
        }
    }
}

// Returns false without posting when the device list has no entry for the port.
bool TPortDiscovery::PostDeviceFound(const std::string& portName) {
    if (!ItemOf(portName))
        return false;
    // The entry is looked up again by its name when the message is handled: the list may be
    // rebuilt in between.
    fPoster.post([alive = std::weak_ptr<TPortDiscovery*>(fAlive), portName] {
        if (const auto discovery = alive.lock())
            (*discovery)->WMDeviceFound(portName);
    });
    return true;
}

// Does nothing when the port has departed before the message is handled.
void TPortDiscovery::WMDeviceFound(const std::string& portName) {
    TDLQPort* port = fGlobs.PortList.FindPort(portName);
    if (!port)
        return;
    // The merge of the packet that identified the unit has placed it: back while the experiment
    // is active, it keeps the part it took up there (running, so that Stop reaches it), and a
    // unit that was left out when it went stays out.
    const auto saved = fSavedKytData.SavedState(port->IDDevice());
    // leftOut holds only during an active experiment for a unit saved as idle.
    const bool leftOut = fGlobs.CurrentExperiment.state == TPortState::posActive && saved &&
                         saved->sPortState == TPortState::posIdle;
    if (TDevListItem* item = ItemOf(portName)) {
        item->SubItem = DevListIdentified;
        item->Checked = !leftOut;
    }
    if (leftOut)
        port->SetPortState(TPortState::posIdle);
    else if (port->PortState() == TPortState::posIdle)
        port->SetPortState(TPortState::posReady);
    if (!port->IDDevice().empty())
        port->SetCurveID(CurveOf(port->IDDevice()));
    EndProbe(port->PortName());
    ScheduleProbe();
    // The progress display closes only when no other port is still probing.
    if (fProbing.empty())
        fView.CloseProgress();
    fView.UnitFound(*port);
    fDevListEnabled = true;
    ShowDevList();
    // Looked up again: the window's share may have run a nested event loop.
    if (TDLQPort* found = fGlobs.PortList.FindPort(portName); found && fOnUnitFound)
        fOnUnitFound(*found);
}

// Rebuilds the device list from the system's names, one entry per name (later duplicates skipped
// via ItemOf). A name without a port gets an empty, unticked entry; a port that is not a unit is
// forced idle. The list is enabled only when it holds an identified unit.
void TPortDiscovery::FillDevList(const std::vector<std::string>& list) {
    fDevList.clear();
    bool anyUnit = false;
    for (const std::string& name : list) {
        if (name.empty() || ItemOf(name))
            continue;
        TDevListItem item{name, {}, false};
        if (TDLQPort* port = fGlobs.PortList.FindPort(name)) {
            if (port->DevType() == TDevType::dtKYT) {
                item.SubItem = DevListIdentified;
                // A unit the operator left out stays unticked.
                item.Checked = port->PortState() != TPortState::posIdle;
                anyUnit = true;
            } else {
                item.SubItem = UnknownSubItem(*port);
                port->SetPortState(TPortState::posIdle);
            }
        }
        fDevList.push_back(std::move(item));
    }
    fDevListEnabled = anyUnit;
    ShowDevList();
}

// Records the tick, then brings every listed port in line with its entry; an index outside the
// list only reapplies the ticks. Ports that are not units are always unticked and idle.
void TPortDiscovery::acDevListClick(size_t index, bool checked) {
    if (index < fDevList.size())
        fDevList[index].Checked = checked;
    for (TDevListItem& item : fDevList) {
        TDLQPort* port = fGlobs.PortList.FindPort(item.Caption);
        if (!port)
            continue;
        if (port->DevType() != TDevType::dtKYT) {
            item.Checked = false;
            port->SetPortState(TPortState::posIdle);
        } else if (!item.Checked) {
            port->SetPortState(TPortState::posIdle);
        } else if (port->PortState() == TPortState::posIdle) {
            // Only a unit that was left out joins: one that runs keeps its state, so Pause and
            // Stop still reach it.
            port->SetPortState(TPortState::posReady);
        }
    }
    ShowDevList();
}

// Ticks every identified unit and makes idle ones ready; other ports are unticked and idle.
void TPortDiscovery::bselallClick() {
    for (TDevListItem& item : fDevList) {
        TDLQPort* port = fGlobs.PortList.FindPort(item.Caption);
        if (!port)
            continue;
        if (port->DevType() == TDevType::dtKYT) {
            item.Checked = true;
            if (port->PortState() == TPortState::posIdle)
                port->SetPortState(TPortState::posReady);
        } else {
            item.Checked = false;
            port->SetPortState(TPortState::posIdle);
        }
    }
    ShowDevList();
}

// Unticks every entry and makes every listed port idle, units included.
void TPortDiscovery::bdselallClick() {
    for (TDevListItem& item : fDevList) {
        item.Checked = false;
        if (TDLQPort* port = fGlobs.PortList.FindPort(item.Caption))
            port->SetPortState(TPortState::posIdle);
    }
    ShowDevList();
}

TDevListItem* TPortDiscovery::ItemOf(std::string_view caption) {
    for (TDevListItem& item : fDevList)
        if (item.Caption == caption)
            return &item;
    return nullptr;
}

void TPortDiscovery::ShowDevList() {
    fView.ShowDevList(fDevList, fDevListEnabled);
}

} // namespace kyt
