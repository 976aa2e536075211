#include "link/state_merge.h"

#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/parser_hooks.h"

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace kyt {
namespace {

// The run state a port's update leaves it in. A delayed start or stop settles on the bit that
// was asked for as soon as the unit reports it: a unit that already stood where it was sent
// never changes its bit, and waiting for a change would leave the request pending for good.
TPortState Settle(TPortState state, bool changed, uint8_t s, TPortState RunState) {
    const TPortState stopped =
        RunState == TPortState::posSuspended ? TPortState::posSuspended : TPortState::posReady;
    switch (state) {
    case TPortState::posRunning:
        return changed && s == 0 ? TPortState::posSuspended : state;
    case TPortState::posDelStart:
        if (s == 1)
            return TPortState::posRunning;
        return changed ? stopped : state;
    case TPortState::posSuspended:
        return changed && s == 1 ? TPortState::posRunning : state;
    case TPortState::posDelStop:
        if (s == 0)
            return stopped;
        return changed ? TPortState::posReady : state;
    default:
        return state;
    }
}

// The run state of a unit that identified itself, from the state it had when it left (none: it
// was never seen before) and the run bit it reports. Back while the experiment is active, running
// or paused, a unit that was taking part and runs is posRunning, so that Stop and Pause reach it
// (posSuspended would let Stop turn it posReady without a frame, and it would run on); one that
// stopped is posReady; one that was left out stays out.
TPortState Rejoined(std::optional<TPortState> whenLeft, uint8_t s, const KytGlobs& globs) {
    if (!whenLeft || globs.CurrentExperiment.state != TPortState::posActive)
        return TPortState::posReady;
    if (*whenLeft == TPortState::posIdle)
        return TPortState::posIdle;
    return s == 1 ? TPortState::posRunning : TPortState::posReady;
}

// Whether a reading is a temperature change worth registering. Near the set point small steps
// matter; away from it (warming up, cooling down) only half a degree does. Readings are single
// reals compared in extended precision, so 37.2 against 37.0 is away from the set point.
bool TemperatureCounts(float reading, float setPoint, float lastRegistered) {
    const long double r = reading;
    if (std::fabs(r - setPoint) <= 0.2L)
        return std::fabs(r - lastRegistered) > 0.2L;
    return std::fabs(r - lastRegistered) >= 0.5L;
}

} // namespace

TStateMerge::TStateMerge(KytGlobs& globs, TFrameParser& parser) : fGlobs(globs), fParser(parser) {}

void TStateMerge::WMRxData() {
    if (fDraining) {
        // A nested event loop must not start a second walk over the ports and queues the running
        // one is in the middle of; the running drain picks up what arrived.
        fDrainAgain = true;
        return;
    }
    std::exception_ptr failure;
    {
        struct Guard {
            TStateMerge& m;
            ~Guard() {
                m.fDraining = false;
                m.fDrainAgain = false;
            }
        } guard{*this};
        fDraining = true;
        const TMergeSink sink = [this, &failure](TDLQPort& port, TParsedPacket parsed) {
            // A failing party costs its own packet's registration, not the other packets.
            try {
                MergeParsed(port, std::move(parsed));
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        };
        do {
            fDrainAgain = false;
            fParser.ParseQueued(sink);
        } while (fDrainAgain);
    }
    if (fOnDrained) {
        try {
            fOnDrained();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TStateMerge::MergeParsed(TDLQPort& port, TParsedPacket parsed) {
    if (parsed.fPort)
        MergePortData(port, *parsed.fPort, parsed.reconnect);
    parsed.fPort.reset();
    const TDLQPort* queue = port.rxqueue();
    if (fRegistrar && (!queue || queue->Eof()))
        fRegistrar->FeedProfiling(port, fNewOD.erase(port.IDDevice()) > 0);
}

void TStateMerge::MergePortData(TDLQPort& P, const TDLQPort& S, bool reconnect) {
    // The port's own stamp is that of its latest chunk, which may still be queued behind this
    // packet: the update is timed by the packet it comes from.
    P.SetLastActivity(S.LastActivity());
    // S started from P's values: a field that differs is one the packet carried.
    const int32_t waveLenBefore = P.WaveLen();

    P.SetMustReg(false);
    P.SetPortEvent(TPortEvent::peNone);
    P.SetIDDevice(S.IDDevice());
    P.SetProgramVersionDevice(S.ProgramVersionDevice());
    // The remembered state is older than the packet: restored first, so that the packet's own
    // values are applied over it.
    std::optional<TPortState> stateWhenLeft;
    if (reconnect) {
        RestoreSavedData(P);
        if (fSaved)
            if (const auto saved = fSaved->SavedState(P.IDDevice()))
                stateWhenLeft = saved->sPortState;
    }

    bool mustReg = false;
    TPortEvent event = TPortEvent::peNone;
    if (S.DataAvailable()) {
        P.SetValue(S.Value());
        P.SetRealValue(S.RealValue());
        P.SetHertz(S.Hertz());
        P.SetODnormal(S.ODnormal());
        mustReg = true;
        event = TPortEvent::peData;
    }

    const uint8_t s = S.Status();
    const bool changed = P.Status() != s;
    if (changed || reconnect)
        ++fGlobs.RunBitChanges;
    if (changed) {
        mustReg = true;
        event = TPortEvent::peStat;
    }
    P.SetPortState(reconnect ? Rejoined(stateWhenLeft, s, fGlobs)
                             : Settle(P.PortState(), changed, s, fGlobs.RunState));

    if (TemperatureCounts(S.Temperature(), S.Temperature3(), P.Temperature())) {
        P.SetTemperature(S.Temperature());
        mustReg = true;
        event = TPortEvent::peTemp;
    }

    P.Setxon(S.xon());
    P.SetVelocityValue(S.Velocity());
    P.SetPeriodValue(S.Period());
    P.SetVelocity3(S.Velocity3());
    P.SetDirChangeTime(S.DirChangeTime());
    P.SetStatus(s);
    P.SetTemperature3(S.Temperature3());
    P.SetDataAvailable(S.DataAvailable());
    P.SetDevType(S.DevType());
    if (S.WaveLen() != waveLenBefore)
        P.SetWaveLen(S.WaveLen());
    P.SetVolumeValue(S.Volume());

    if (reconnect) {
        mustReg = true;
        event = TPortEvent::peConnect;
    }

    // Until the unit reports what was asked, every packet of it repeats the command.
    if (P.PortState() == TPortState::posDelStart && s == 0)
        P.RunDevice();
    else if (P.PortState() == TPortState::posDelStop && s == 1)
        P.StopDevice();

    if (OutOfExperiment(P))
        mustReg = false;
    P.SetMustReg(mustReg);
    const bool ownDataRow = mustReg && S.DataAvailable() && event != TPortEvent::peData;
    if (ownDataRow) {
        // The other event keeps its row, and the reading gets a data row of the same time:
        // everything rebuilt from the data rows (curves, growth rate, reopened documents, the 3D
        // view's points) must find every reading.
        P.SetDataAvailable(false);
        P.SetPortEvent(event);
        Register(P);
        P.SetDataAvailable(true);
        P.SetPortEvent(TPortEvent::peData);
        Register(P);
    }
    P.SetPortEvent(event);
    if (mustReg && !ownDataRow)
        Register(P);
}

void TStateMerge::RestoreSavedData(TDLQPort& P) {
    P.SetPortState(TPortState::posReady);
    if (!fSaved)
        return;
    if (const auto saved = fSaved->SavedState(P.IDDevice()))
        P.SetSavedData(*saved);
}

void TStateMerge::FirstPacketOD(TDLQPort& P) {
    const auto pending = fParser.TakeFirstPacketOD(P.PortName(), P.IDDevice());
    if (!pending)
        return;
    const TTimeStamp latest = P.LastActivity();
    P.SetLastActivity(pending->at);
    P.SetDataAvailable(false);
    try {
        fParser.ODStep(P, pending->frequency);
    } catch (const std::exception&) {
        // A waiting party that fails ends the step, as it does for any packet.
    }
    if (P.DataAvailable() && !OutOfExperiment(P)) {
        P.SetPortEvent(TPortEvent::peData);
        P.SetMustReg(true);
        Register(P);
    }
    P.SetDataAvailable(false);
    P.SetLastActivity(latest);
}

bool TStateMerge::OutOfExperiment(const TDLQPort& P) const {
    IBaselineMeasurement* baseline = fParser.Hooks().baseline;
    if (baseline && baseline->CheckForBaselineMeasuring(P.IDDevice()))
        return true;
    return fReadings && !fReadings->BelongsToExperiment(P.IDDevice());
}

void TStateMerge::Register(TDLQPort& P) {
    // Hours since the experiment start.
    const double t = static_cast<double>(P.Minutes()) / 60;
    IEventRegistrar* const r = fRegistrar;
    if (P.DataAvailable())
        fNewOD.insert(P.IDDevice());
    if (r)
        r->AppendDBRecord(P);
    if (P.DataAvailable()) {
        TRawData* const raw = P.RawData();
        if (raw)
            raw->SetGrowthRateAndTime(static_cast<float>(t), static_cast<float>(P.Value()));
        if (r) {
            const int32_t cn = P.CurveID();
            const auto od = static_cast<double>(P.Value());
            r->SaveRealTimeData(P);
            r->Addxy(TLivePlot::MainOD, cn, t, od);
            r->Addxy(TLivePlot::OD, cn, t, od);
            // The first update has no slope yet.
            if (raw && raw->GetGrowthRateLength() > 1)
                r->Addxy(TLivePlot::GrowthRate, cn, t, raw->GetGrowthRate());
            r->Addxy(TLivePlot::Temperature, cn, t, P.Temperature());
        }
    }
    if (!r)
        return;
    r->InitItemDB(P);
    r->FillStringGridDB(P);
    if (P.PortEvent() == TPortEvent::peTemp && P.PortState() != TPortState::posIdle)
        r->Addxy(TLivePlot::Temperature, P.CurveID(), t, P.Temperature());
}

} // namespace kyt
