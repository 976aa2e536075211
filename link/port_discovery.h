#pragma once

#include "link/parser_hooks.h"
#include "link/saved_kyt.h"
#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyt {

class IPoster;
class ReceivePath;
class TComm32;
class TDLQPort;
struct KytGlobs;

// What the device list says of a port: a unit identified itself on it, or nothing did.
inline constexpr std::string_view DevListIdentified = "Vornalix";
inline constexpr std::string_view DevListUnknown = "Unknown";

// What the device list and the trace say of a port that could not be opened, from the system's
// error number: its text, and for a permission error that the user must be in the "dialout"
// group.
std::string PortOpenProblem(int error);

// How long a newly opened port has to identify itself.
inline constexpr int32_t ProbeWindowMs = 10000;

// One entry of the device list.
struct TDevListItem {
    std::string Caption; // the port name
    // DevListIdentified, DevListUnknown, why the port could not be opened (PortOpenProblem), or
    // "" for a listed name without a port.
    std::string SubItem;
    // The unit takes part in the experiment.
    bool Checked = false;

    friend bool operator==(const TDevListItem&, const TDevListItem&) = default;
};

// The serial ports present now, as device paths.
using TPortSource = std::function<std::vector<std::string>()>;

// What the port discovery asks of the main window.
class IPortDiscoveryView {
public:
    virtual ~IPortDiscoveryView() = default;
    // The device list shows these entries in this order, the device count their number; enabled:
    // the list takes the operator's clicks.
    virtual void ShowDevList(const std::vector<TDevListItem>& items, bool enabled) = 0;
    // The probe timer fires once, after ms (then ptmrTimer is due); stopping cancels that.
    virtual void StartProbeTimer(int32_t ms) = 0;
    virtual void StopProbeTimer() = 0;
    // The progress window: shown, or started over, when new ports begin their probe window;
    // closed once no port is waited for any more.
    virtual void ShowProgress() = 0;
    virtual void CloseProgress() = 0;
    // A unit identified itself on port: its setup frame, its main-page panel, its baseline row.
    virtual void UnitFound(TDLQPort& port) = 0;
    // An identified unit went away: in each live chart its series moves from place `curve` to
    // the end (port.CurveID() is that last place now), and its main-page panel goes. The port
    // is freed right after.
    virtual void UnitLeft(const TDLQPort& port, int32_t curve) = 0;
    // Ports came or went: setup frames whose port is not in PortList any more go, and the
    // calibration window shows only the connected units.
    virtual void PortsChanged() = 0;
};

// Finds the units on their serial ports and follows ports that come and go.
//
// A scan compares the names the port source gives with PortList as sets: ports whose name has
// gone (or whose line hung up) are stopped, an identified unit's curve state is remembered, and
// the port is freed; each new name gets a port that is opened at once. Every port that opens
// has ProbeWindowMs from its own opening to identify itself by a status packet; one that stays
// silent is closed and listed in UnknownPortList. A unit that comes back, on any port, gets its
// remembered state again when it identifies itself.
//
// The device list holds one entry per port name; its ticks decide which identified units take
// part in the experiment (posReady) and which are left out (posIdle).
//
// The order of the live charts' series is kept here as device IDs (Curves()): a unit's CurveID
// is its place there. A departing unit's series moves to the end, and every curve above it,
// remembered ones included, moves down one.
//
// Everything runs on the GUI thread.
class TPortDiscovery final : public IDeviceList {
public:
    // globs, receiver, clock, poster and view must outlive the discovery.
    TPortDiscovery(KytGlobs& globs, ReceivePath& receiver, const IClock& clock, IPoster& poster,
                   IPortDiscoveryView& view, TPortSource ports);
    ~TPortDiscovery() override;
    TPortDiscovery(const TPortDiscovery&) = delete;
    TPortDiscovery& operator=(const TPortDiscovery&) = delete;

    // The port names the source gives now.
    std::vector<std::string> GetComPortList() const;
    // Ports may have come or gone (start-up, a device-change notice, the periodic rescan):
    // GetComPortList, then UpdatePortList.
    void ScanPorts();
    // Brings PortList in line with the names in `list` (see the class comment). A port that
    // cannot be opened, or raises while being opened, stays listed as not Active and is tried
    // again by the next scan; the scan goes on with the other names. Why it could not be opened
    // shows in its device-list entry and, once each time the reason changes, in the trace.
    //
    // While the ports are held (see SetPortsHeld) nothing is changed: the scan is put off, and
    // the one that runs once they are released reads the port source afresh.
    void UpdatePortList(const std::vector<std::string>& list);

    // `held` tells whether something walks PortList and holds its ports right now (the drain of
    // received packets, which may run a nested event loop in which a scan would come): a port
    // freed then would be freed under it. Null: the ports are never held.
    void SetPortsHeld(std::function<bool()> held) { fPortsHeld = std::move(held); }
    // Runs once a scan has found ports gone and stopped their readers, before they are freed:
    // the data message's handler, so the packets waiting in their queues become rows. What it
    // throws is rethrown once the scan is done.
    void SetOnDeparting(std::function<void()> handler) { fOnDeparting = std::move(handler); }
    // Runs last in "unit found", with the unit's port.
    void SetOnUnitFound(std::function<void(TDLQPort&)> handler) {
        fOnUnitFound = std::move(handler);
    }
    // The ports are no longer held: a scan put off meanwhile runs now.
    void PortsReleased();
    bool ScanPending() const { return fScanPending; }
    // The probe timer fired: every port whose window has ended and that is still unidentified
    // is closed and listed in UnknownPortList; the timer is set for the next window's end.
    void ptmrTimer();

    // The frame parser: a unit on portName identified itself. When the device list has an
    // entry for portName, WMDeviceFound(portName) is posted and true returned.
    bool PostDeviceFound(const std::string& portName) override;
    // "Unit found", handled by port name: the entry shows the unit, ticked; the port is ready
    // (or keeps the run state the merge gave a unit back during an active experiment; one that
    // was left out when it went stays unticked and left out) and gets its unit's curve; the
    // probe of the port ends. Nothing when the port has gone
    // meanwhile. The unit's remembered state is not restored here: the merge of the packet that
    // identified it did that, under the packet's own values, which must stay.
    void WMDeviceFound(const std::string& portName);

    const std::vector<TDevListItem>& DevList() const { return fDevList; }
    bool DevListEnabled() const { return fDevListEnabled; }
    // Rebuilds the device list for the names in `list`.
    void FillDevList(const std::vector<std::string>& list);
    // The operator ticked or unticked entry `index`: unidentified ports are unticked and left
    // out, identified units take part exactly when ticked.
    void acDevListClick(size_t index, bool checked);
    // "Select all": every identified unit takes part; every other port is left out.
    void bselallClick();
    // "Clear all": every port is left out.
    void bdselallClick();

    // The remembered states of units that went away.
    TSavedKYT& SavedKytData() { return fSavedKytData; }
    const TSavedKYT& SavedKytData() const { return fSavedKytData; }
    // Device IDs in the order of the live charts' series.
    const std::vector<std::string>& Curves() const { return fCurves; }
    // The live series at place `from` went to place `to`, those between moving by one (the
    // units' panel reorders them): the order follows. Nothing for a place outside the order.
    void MoveCurve(size_t from, size_t to);
    // The end of the probe window of the port of that name; nullopt when it is not probed.
    std::optional<TTimeStamp> ProbeDeadline(std::string_view portName) const;

private:
    // Opens a port; true when it was opened (and its probe window started). Otherwise the
    // reason is kept, and traced when it changed; true is returned in `problemChanged` then.
    bool Open(TDLQPort& port, bool& problemChanged);
    // What the device list says of a port that is not an identified unit.
    std::string UnknownSubItem(const TDLQPort& port) const;
    // Stops and frees a port whose name has gone.
    void Depart(TDLQPort& port);
    // The place of the unit's series; a unit without one gets the next.
    int32_t CurveOf(const std::string& ID);
    void EndProbe(std::string_view portName);
    // Sets the probe timer for the earliest open window, or stops it when none is open.
    void ScheduleProbe();
    void PortHungUp(const TComm32* comm);
    TDevListItem* ItemOf(std::string_view caption);
    void ShowDevList();

    KytGlobs& fGlobs;
    ReceivePath& fReceiver;
    const IClock& fClock;
    IPoster& fPoster;
    IPortDiscoveryView& fView;
    TPortSource fPorts;

    TSavedKYT fSavedKytData;
    std::vector<std::string> fCurves;
    std::vector<TDevListItem> fDevList;
    bool fDevListEnabled = false;
    // Ports in their probe window, by name, with its end, in the order they were opened.
    std::vector<std::pair<std::string, TTimeStamp>> fProbing;
    // Why each port that could not be opened failed, by name, as last traced.
    std::map<std::string, std::string> fOpenProblems;
    // Ports whose line hung up; the next scan treats them as gone.
    std::set<std::string> fHungUp;
    std::function<bool()> fPortsHeld;
    std::function<void()> fOnDeparting;
    std::function<void(TDLQPort&)> fOnUnitFound;
    // A scan came while the ports were held.
    bool fScanPending = false;
    // Work posted to the GUI thread and the components' hang-up notices hold this weakly.
    std::shared_ptr<TPortDiscovery*> fAlive;
};

} // namespace kyt
