#pragma once

#include "link/device_types.h"
#include "link/frame_parser.h"
#include "link/merge_hooks.h"
#include "link/saved_state_lookup.h"

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace kyt {

class TDLQPort;
struct KytGlobs;

// Brings the parsed packets into their ports: the new values, the event of each update, the
// settlement of delayed starts and stops against the rack's RunState, the re-sending of Run or
// Stop until the unit reports what was asked, the growth-rate step, and the registration of
// every event with the live table, the plots, the 3D view and the event log. Once a port's queue
// is empty its state goes to the unit's profiling program.
//
// Merge of one packet S into its port P:
// - P's LastActivity becomes the packet's arrival, so every update is timed by its own packet;
// - a reconnection (the packet identified the unit) first restores the unit's remembered state
//   and then applies the packet's values, which are newer; nothing else restores it. Its run
//   state is posReady, unless it comes back while the experiment is active: then a unit that
//   was left out stays posIdle and one that took part is posRunning when it reports running;
// - events, a later one replacing an earlier one: peData (a new OD), peStat (the run bit
//   changed), peTemp (a temperature change worth registering: > 0.2 °C while the reading is
//   within 0.2 °C of the set point, else >= 0.5 °C), peConnect (a reconnection);
// - run state, with s the reported run bit: posRunning -> posSuspended when s drops to 0;
//   posSuspended -> posRunning when s rises to 1; posDelStart settles on s = 1 (posRunning) and
//   posDelStop on s = 0 (posSuspended while the rack is paused, else posReady), whether or not
//   s changed with this packet; a delayed state whose bit flips the other way settles to
//   posReady (posSuspended for a delayed start while the rack is paused);
// - a port still in posDelStart reporting s = 0 gets Run again, one in posDelStop reporting
//   s = 1 gets Stop again;
// - nothing is registered while a baseline point is pending for the unit or it is measured for
//   a calibration.
//
// Everything runs on the GUI thread.
class TStateMerge {
public:
    // globs and parser must outlive the merge.
    TStateMerge(KytGlobs& globs, TFrameParser& parser);

    void SetRegistrar(IEventRegistrar* registrar) { fRegistrar = registrar; }
    // Who says which units' readings are the experiment's; none: every unit's are, but for a
    // pending baseline point.
    void SetExperimentReadings(IExperimentReadings* readings) { fReadings = readings; }
    // Where a reconnecting unit's remembered state is looked up; none: nothing is restored.
    void SetSavedKytData(const ISavedStateLookup* saved) { fSaved = saved; }
    // Called each time a drain has ended, failed parties included: what was put off because it
    // would free a port the drain holds can run then.
    void SetOnDrained(std::function<void()> handler) { fOnDrained = std::move(handler); }

    // The data message: parses and merges every queued packet of every port. A call that comes
    // while a drain runs (from a nested event loop of a party) only makes the running drain walk
    // the ports once more. An exception from a party, or from the drained handler, is thrown on
    // after every queued packet is merged (the first one, when several fail).
    void WMRxData();
    // A drain runs: it holds ports of PortList, none of which may be freed now.
    bool Draining() const { return fDraining; }

    // One parsed packet of port, as the drain hands it over: merged, and when port's queue is
    // empty its state goes to the profiling program.
    void MergeParsed(TDLQPort& port, TParsedPacket parsed);
    // Merges S, the packet parsed into a scratch record of P, into P.
    void MergePortData(TDLQPort& P, const TDLQPort& S, bool reconnect);
    // P becomes posReady and gets the remembered state of its unit, when there is one.
    void RestoreSavedData(TDLQPort& P);
    // Once "unit found" has run for P (its calibration is loaded then): the OD of the packet that
    // identified P's unit, when that packet carried a frequency, is computed and registered as a
    // data event timed by that packet.
    void FirstPacketOD(TDLQPort& P);

private:
    void Register(TDLQPort& P);
    // The unit's readings are not the experiment's now: a baseline point is pending for it, or
    // it is measured for a calibration.
    bool OutOfExperiment(const TDLQPort& P) const;

    KytGlobs& fGlobs;
    TFrameParser& fParser;
    IEventRegistrar* fRegistrar = nullptr;
    IExperimentReadings* fReadings = nullptr;
    const ISavedStateLookup* fSaved = nullptr;
    std::function<void()> fOnDrained;
    bool fDraining = false;
    bool fDrainAgain = false;
    // Units with an OD registered since their state last went to the profiling program; an OD
    // that came with a status, temperature or reconnection event, or in an earlier packet of
    // the same drain, is new all the same.
    std::set<std::string> fNewOD;
};

} // namespace kyt
