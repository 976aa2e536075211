/*
 * Holds the baseline window's rows and, in fPending, the units with a baseline reading pending; an
 * entry there means the unit's next OD belongs to the baseline. Measure spins each chosen unit
 * with two Run frames and arms a 10 s timer. IDTimerTimer then sends both measure frames and arms
 * the 60 s timeout. CheckForMeasure, Timeout or Stop removes the entry; the first two also stop
 * the unit twice. Set Baseline and Reset go through Apply, which writes each connected port,
 * rewrites its rows and defers messages until the views rebuild.
 */
#include "experiment/baseline_logic.h"

#include "experiment/field_text.h"
#include "experiment/view3d_calls.h"
#include "link/od_models.h"

#include <cmath>
#include <cstdio>

namespace kyt {

// Example: 1.5 gives "1.50", 0.456 gives "0.46".
std::string BaselineText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The paced sender gets Connected to look ports up by ID, so a blank ID never yields a port.
TBaselineLogic::TBaselineLogic(const TDLQPort& ports, IScheduler& scheduler, IBaselineView& view,
                               TRewrite rewrite, TApplied applied)
    : fPorts(ports), fScheduler(scheduler), fView(view), fRewrite(std::move(rewrite)),
      fApplied(std::move(applied)),
      fSender(scheduler, [this](const std::string& id) { return Connected(id); }) {}

// Each pending timer's lambda captures this, so all are cancelled here.
TBaselineLogic::~TBaselineLogic() {
    for (const auto& [id, pending] : fPending)
        fScheduler.cancel(pending.timer);
}

TDLQPort* TBaselineLogic::Connected(const std::string& ID) const {
    // An empty ID, as on a blank row, never matches a port.
    return ID.empty() ? nullptr : fPorts.FindID(ID);
}

TBaselineRow* TBaselineLogic::RowOf(const std::string& ID) {
    for (TBaselineRow& row : fRows)
        if (row.ID == ID)
            return &row;
    return nullptr;
}

void TBaselineLogic::Add(TDLQPort& port) {
    if (RowOf(port.IDDevice()))
        return;
    // A trailing row with an empty ID is reused; otherwise a row is appended. A unit already
    // listed returned above.
    if (fRows.empty() || !fRows.back().ID.empty())
        fRows.emplace_back();
    TBaselineRow& row = fRows.back();
    row.ID = port.IDDevice();
    row.Name = port.NickName();
    row.Baseline = BaselineText(port.Baseline());
    row.Selected = false;
    fView.RowsChanged();
}

bool TBaselineLogic::CheckForBaselineMeasuring(const std::string& ID) {
    return Pending(ID);
}

void TBaselineLogic::Spin(const std::string& ID) {
    for (int i = 0; i < 2; ++i)
        fSender.Queue(ID, [](TDLQPort& port) { port.RunDevice(); });
}

void TBaselineLogic::StopTwice(const std::string& ID) {
    for (int i = 0; i < 2; ++i)
        fSender.Queue(ID, [](TDLQPort& port) { port.StopDevice(); });
}

void TBaselineLogic::btnMeasureClick() {
    // By index and by copy: rows may be added while a question waits.
    for (std::size_t r = 0; r < fRows.size(); ++r) {
        const std::string id = fRows[r].ID;
        if (!fRows[r].Selected || !Connected(id))
            continue;
        // A refused question, or a unit gone while it was asked, skips the row.
        if (!MayMeasure(fExperiment, id,
                        [this](const std::string& q) { return fView.Confirm(q); }) ||
            !Connected(id))
            continue;
        // operator[] creates the entry, which marks the unit pending from now on.
        TPending& pending = fPending[id];
        // A second Measure starts the 10 s anew (and forgets a reading already asked for).
        fScheduler.cancel(pending.timer);
        pending.timer = fScheduler.after(SpinMs, [this, id] { IDTimerTimer(id); });
        Spin(id);
    }
}

void TBaselineLogic::IDTimerTimer(const std::string& ID) {
    auto pending = fPending.find(ID);
    // The request was stopped meanwhile, so no frames are sent.
    if (pending == fPending.end())
        return;
    fSender.Queue(ID, [](TDLQPort& port) { port.SendMeasureFrame(0); });
    fSender.Queue(ID, [](TDLQPort& port) { port.SendMeasureFrame(1); });
    // The timeout replaces the spin timer in the same entry.
    pending->second.timer = fScheduler.after(AnswerTimeoutMs, [this, ID] { Timeout(ID); });
}

void TBaselineLogic::Timeout(const std::string& ID) {
    // A reading that arrived first already removed the entry.
    if (!Pending(ID))
        return;
    fPending.erase(ID);
    if (TBaselineRow* row = RowOf(ID))
        row->Mark = TBaselineMark::Failed;
    StopTwice(ID);
    fView.RowsChanged();
}

void TBaselineLogic::Forget(const std::string& ID) {
    auto pending = fPending.find(ID);
    if (pending == fPending.end())
        return;
    fScheduler.cancel(pending->second.timer);
    fPending.erase(pending);
}

bool TBaselineLogic::CheckForMeasure(const std::string& ID, long double od) {
    // False lets points of units without a pending request go to the experiment; true means this
    // OD was used here.
    if (!Pending(ID))
        return false;
    // Forget cancels the timeout before the row changes.
    Forget(ID);
    if (TBaselineRow* row = RowOf(ID)) {
        // A unit that could not read its OD gives no baseline.
        if (od == NoOD || !std::isfinite(double(od)))
            row->Mark = TBaselineMark::Failed;
        else
            row->Baseline = BaselineText(double(od));
    }
    StopTwice(ID);
    fView.RowsChanged();
    return true;
}

void TBaselineLogic::btnStopClick() {
    for (const TBaselineRow& row : fRows) {
        if (!row.Selected || !Connected(row.ID) || !Pending(row.ID))
            continue;
        // The entry goes first, so a later OD is not taken as a baseline.
        Forget(row.ID);
        fSender.Queue(row.ID, [](TDLQPort& port) { port.StopDevice(); });
    }
}

size_t TBaselineLogic::ConnectedRows() const {
    size_t units = 0;
    for (const TBaselineRow& row : fRows)
        units += Connected(row.ID) ? 1 : 0;
    return units;
}

void TBaselineLogic::btnSetBaselineClick() {
    Apply(
        TBaselineMark::Set,
        [](TBaselineRow& row, TDLQPort& port) -> std::optional<std::string> {
            // Example: text "0.05" with RealValue 0.80 sets the value to 0.75, but only when
            // WaveLen is not 0.
            const std::optional<float> baseline = ParseSingleText(row.Baseline);
            if (!baseline || !std::isfinite(*baseline))
                return "'" + row.Baseline + "' is not a valid floating point value";
            port.SetBaseline(*baseline);
            if (port.WaveLen() != 0)
                port.SetValue(port.RealValue() - *baseline);
            return std::nullopt;
        },
        "Baseline for all devices is set.");
}

void TBaselineLogic::btnResetClick() {
    // Also the cells of units that went away.
    for (TBaselineRow& row : fRows)
        row.Baseline = BaselineText(0);
    Apply(TBaselineMark::Reset,
          [](TBaselineRow&, TDLQPort& port) -> std::optional<std::string> {
              port.SetBaseline(0);
              port.SetValue(port.RealValue());
              return std::nullopt;
          },
          {});
}

void TBaselineLogic::Apply(
    TBaselineMark mark,
    const std::function<std::optional<std::string>(TBaselineRow&, TDLQPort&)>& change,
    std::string success) {
    // The progress maximum counts only connected rows, matching the rows the loop changes.
    const size_t units = ConnectedRows();
    size_t done = 0;
    bool changed = false;
    std::optional<std::string> failure;
    fView.ShowProgress(0, units);
    for (TBaselineRow& row : fRows) {
        TDLQPort* port = Connected(row.ID);
        if (!port)
            continue;
        // Rows before a failing one stay applied.
        if ((failure = change(row, *port)))
            break;
        // Set before the rewrite, so a failing rewrite still triggers the rebuild for this port's
        // change.
        changed = true;
        if (fRewrite) {
            if (TStoreResult rewritten = fRewrite(*port); !rewritten) {
                row.Mark = TBaselineMark::Failed;
                failure = rewritten.Message;
                break;
            }
        }
        row.Mark = mark;
        // Example: with three connected units and the second's text "abc", the first is marked and
        // shows 1/3. The loop then stops, and the error appears after the rebuild, since changed
        // is true.
        fView.ShowProgress(++done, units);
    }
    fView.RowsChanged();
    // The 3D view takes its points from the rebuilt curves; the message waits for the views.
    auto shown = [this, changed, failure = std::move(failure), success = std::move(success)] {
        if (changed && fView3d)
            fView3d->RecalculateBaseline();
        if (failure)
            fView.ShowMessage(*failure, true);
        else if (!success.empty())
            fView.ShowMessage(success, false);
    };
    // With fApplied, the messages wait for its rebuild; with nothing changed or no fApplied, they
    // show now.
    if (changed && fApplied)
        fApplied(std::move(shown));
    else
        shown();
}

void TBaselineLogic::SelectAll(bool selected) {
    // Selection alone sends nothing to the units; the buttons act on it later.
    for (TBaselineRow& row : fRows)
        row.Selected = selected;
    fView.RowsChanged();
}

} // namespace kyt
