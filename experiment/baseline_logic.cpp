#include "experiment/baseline_logic.h"

#include "experiment/field_text.h"
#include "experiment/view3d_calls.h"
#include "link/od_models.h"

#include <cmath>
#include <cstdio>

namespace kyt {

std::string BaselineText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

TBaselineLogic::TBaselineLogic(const TDLQPort& ports, IScheduler& scheduler, IBaselineView& view,
                               std::function<bool(const TDLQPort&)> rewrite,
                               std::function<void()> applied)
    : fPorts(ports), fScheduler(scheduler), fView(view), fRewrite(std::move(rewrite)),
      fApplied(std::move(applied)),
      fSender(scheduler, [this](const std::string& id) { return Connected(id); }) {}

TBaselineLogic::~TBaselineLogic() {
    for (const auto& [id, pending] : fPending)
        fScheduler.cancel(pending.timer);
}

TDLQPort* TBaselineLogic::Connected(const std::string& ID) const {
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
    for (const TBaselineRow& row : fRows) {
        if (!row.Selected || !Connected(row.ID))
            continue;
        const std::string id = row.ID;
        TPending& pending = fPending[id];
        // A second Measure starts the 10 s anew (and forgets a reading already asked for).
        fScheduler.cancel(pending.timer);
        pending.timer = fScheduler.after(SpinMs, [this, id] { IDTimerTimer(id); });
        Spin(id);
    }
}

void TBaselineLogic::IDTimerTimer(const std::string& ID) {
    auto pending = fPending.find(ID);
    if (pending == fPending.end())
        return;
    fSender.Queue(ID, [](TDLQPort& port) { port.SendMeasureFrame(0); });
    fSender.Queue(ID, [](TDLQPort& port) { port.SendMeasureFrame(1); });
    pending->second.timer = fScheduler.after(AnswerTimeoutMs, [this, ID] { Timeout(ID); });
}

void TBaselineLogic::Timeout(const std::string& ID) {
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
    if (!Pending(ID))
        return false;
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
        Forget(row.ID);
        fSender.Queue(row.ID, [](TDLQPort& port) { port.StopDevice(); });
    }
}

void TBaselineLogic::btnSetBaselineClick() {
    bool any = false;
    for (TBaselineRow& row : fRows) {
        TDLQPort* port = Connected(row.ID);
        if (!port)
            continue;
        const std::optional<float> baseline = ParseSingleText(row.Baseline);
        if (!baseline || !std::isfinite(*baseline)) {
            // Rows before this one are applied already.
            if (any && fApplied)
                fApplied();
            fView.ShowMessage("'" + row.Baseline + "' is not a valid floating point value", true);
            return;
        }
        port->SetBaseline(*baseline);
        if (port->WaveLen() != 0)
            port->SetValue(port->RealValue() - *baseline);
        row.Mark = TBaselineMark::Set;
        if (fRewrite)
            fRewrite(*port);
        any = true;
    }
    if (any && fApplied)
        fApplied();
    if (fView3d)
        fView3d->RecalculateBaseline();
    fView.RowsChanged();
    fView.ShowMessage("Baseline for all devices is set.", false);
}

void TBaselineLogic::btnResetClick() {
    bool any = false;
    for (TBaselineRow& row : fRows) {
        if (TDLQPort* port = Connected(row.ID)) {
            port->SetBaseline(0);
            port->SetValue(port->RealValue());
            row.Mark = TBaselineMark::Reset;
            if (fRewrite)
                fRewrite(*port);
            any = true;
        }
    }
    for (TBaselineRow& row : fRows)
        row.Baseline = BaselineText(0);
    if (any && fApplied)
        fApplied();
    if (fView3d)
        fView3d->RecalculateBaseline();
    fView.RowsChanged();
}

void TBaselineLogic::SelectAll(bool selected) {
    for (TBaselineRow& row : fRows)
        row.Selected = selected;
    fView.RowsChanged();
}

} // namespace kyt
