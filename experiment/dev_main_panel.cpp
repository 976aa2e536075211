/*
 * Keeps the Main page's unit rows in flow order and mirrors each change to the row widgets through
 * IDevMainPanelView and to the chart series through ICurveCharts. fRows is the one shared list,
 * and fArrows counts the swap arrows, staying one below the row count, or zero when there are no
 * rows. A live panel, which has a discovery, maps rows to series by each port's curve number and
 * reports names, colours and swaps through the On callbacks. A document panel maps rows through
 * CurveIDList and changes its charts directly. Swaps move the row, its series and its curve number
 * together, so they stay at matching positions.
 */
#include "experiment/dev_main_panel.h"

#include "experiment/dev_frame_rules.h"
#include "experiment/natural_compare.h"
#include "link/dlq_port.h"
#include "link/kyt_helpers.h"
#include "link/port_discovery.h"
#include "link/xml_rec.h"

#include <algorithm>
#include <cstdio>

namespace kyt {

std::vector<std::string> ParameterLines(const TDLQPort& port) {
    const auto format = [](const char* pattern, double a, double b) {
        char text[96];
        std::snprintf(text, sizeof text, pattern, a, b);
        return std::string(text);
    };
    // Whole minutes from the unit's first data to its last activity, with the remainder dropped:
    // 119999 ms gives 1.
    const int64_t minutes = MsBetween(port.FirstDataTimeStamp(), port.LastActivity()) / 60000;
    return {
        "Port= " + port.PortName(),
        RunTimeLine(minutes),
        "λ= " + std::to_string(port.WaveLen()) + "nm",
        format("RPM= %1.0f/%1.0f", port.Velocity(), port.Velocity3()),
        format("RS period= %1.0f sec", port.DirChangeTime(), 0),
        format("Temp= %1.1f/%1.1f", port.Temperature(), port.Temperature3()) + "°" + "C",
        "Status= " + std::string(port.PortStateToString()),
    };
}

TDevMainPanel::TDevMainPanel(IDevMainPanelView& view, ICurveCharts& charts, const TDLQPort& ports,
                             TPortDiscovery* discovery)
    : fView(view), fCharts(charts), fPorts(ports), fDiscovery(discovery) {}

int32_t TDevMainPanel::RowOf(std::string_view ID) const {
    for (size_t i = 0; i < fRows.size(); ++i)
        if (fRows[i].ID == ID)
            return int32_t(i);
    return -1;
}

void TDevMainPanel::Add(const TDLQPort& dlqp) {
    if (RowOf(dlqp.IDDevice()) >= 0)
        return;
    TPanelRow row{dlqp.IDDevice(), dlqp.Color(), dlqp.NickName(), true};
    fRows.push_back(row);
    fView.AddRow(row);
    // Arrow t sits between rows t and t + 1, so the first row gets none: three rows have arrows 0
    // and 1.
    if (fRows.size() > 1)
        fView.AddArrow(fArrows++);
    UpdatePlots();
}

void TDevMainPanel::Add(const TXMLRec& dlqp) {
    // A second record with the same ID adds a second row; RowOf then finds only the first of them.
    TPanelRow row{dlqp.IDDevice(), dlqp.Color(), dlqp.NickName(), true};
    fRows.push_back(row);
    fView.AddRow(row);
    if (fRows.size() > 1)
        fView.AddArrow(fArrows++);
}

void TDevMainPanel::Update(const TXMLRec& dlqp) {
    const int32_t i = RowOf(dlqp.IDDevice());
    if (i < 0)
        return;
    fRows[size_t(i)].color = dlqp.Color();
    fRows[size_t(i)].name = dlqp.NickName();
    fView.SetRowColor(dlqp.IDDevice(), dlqp.Color());
    fView.SetRowName(dlqp.IDDevice(), dlqp.NickName());
}

void TDevMainPanel::Delete(const TDLQPort& dlqp) {
    const int32_t i = RowOf(dlqp.IDDevice());
    if (i < 0)
        return;
    fRows.erase(fRows.begin() + i);
    fView.FreeRow(dlqp.IDDevice());
    // The arrow below the last row goes with the row count.
    if (fArrows > 0 && fArrows >= int32_t(fRows.size()))
        fView.FreeArrow(--fArrows);
}

void TDevMainPanel::ClearDevices() {
    fRows.clear();
    fArrows = 0;
    fView.FreeAll();
}

void TDevMainPanel::UpdatePlots() {
    if (!fDiscovery)
        return;
    std::vector<std::string> order;
    order.reserve(fRows.size());
    for (size_t i = 0; i < fRows.size(); ++i)
        order.push_back(std::to_string(i) + "=" + fRows[i].ID);
    std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
        return NaturalCompare(a, b) < 0;
    });
    for (size_t i = 0; i < order.size(); ++i) {
        // The ID is the text after the first '=', which the index prefix always puts there, so an
        // ID that itself holds '=' still comes back whole.
        const std::string ID = order[i].substr(order[i].find('=') + 1);
        if (TDLQPort* port = fPorts.FindID(ID))
            port->SetCurveID(int32_t(i));
        // The curve list is fetched again on each pass, since MoveCurve below reorders it.
        const std::vector<std::string>& curves = fDiscovery->Curves();
        const auto found = std::find(curves.begin(), curves.end(), ID);
        if (found == curves.end())
            continue;
        // Moved down to i, the series between keeping their order.
        const size_t j = size_t(found - curves.begin());
        // Only a series found below its target is moved; one found at i is already in place.
        // Example: curves B,A with row order A,B: at i = 0, A sits at 1 and moves to 0, giving
        // A,B.
        if (j > i) {
            fCharts.MoveSeries(int32_t(j), int32_t(i));
            fDiscovery->MoveCurve(j, i);
        }
    }
    // Units without a row (left out by Connect) keep their series, which may have moved.
    const std::vector<std::string>& curves = fDiscovery->Curves();
    for (TDLQPort* p = fPorts.Next(); p != &fPorts; p = p->Next()) {
        const auto found = std::find(curves.begin(), curves.end(), p->IDDevice());
        if (found != curves.end())
            p->SetCurveID(int32_t(found - curves.begin()));
    }
}

std::vector<std::string> TDevMainPanel::ComboBoxDropDown(std::string_view ID) const {
    const TDLQPort* port = fPorts.FindID(ID);
    if (!port)
        return {};
    return ParameterLines(*port);
}

void TDevMainPanel::EditExit(std::string_view ID, std::string_view text) {
    // Only a live panel with a known unit and a listener reports the name, cut to NameLength
    // bytes; the setup frame's Set decides what is finally kept.
    if (!Live() || !fPorts.FindID(ID) || !OnNameEdited)
        return;
    OnNameEdited(std::string(ID), std::string(text.substr(0, DevFrameRange::NameLength)));
}

void TDevMainPanel::ColorSelectChange(std::string_view ID, uint32_t color) {
    const int32_t i = RowOf(ID);
    if (i < 0)
        return;
    fRows[size_t(i)].color = color;
    // fRows takes the colour in both cases. A live colour goes to the setup frame through
    // OnColorChosen and no series is coloured here; a document panel colours its series at once.
    if (Live()) {
        if (OnColorChosen)
            OnColorChosen(std::string(ID), color);
        return;
    }
    const int32_t curve = CurveOfRow(std::string(ID));
    if (curve >= 0)
        fCharts.SetSeriesColor(curve, color);
}

void TDevMainPanel::SetRowColor(std::string_view ID, uint32_t color) {
    const int32_t i = RowOf(ID);
    if (i < 0)
        return;
    fRows[size_t(i)].color = color;
    fView.SetRowColor(std::string(ID), color);
}

void TDevMainPanel::SetRowName(std::string_view ID, const std::string& name) {
    const int32_t i = RowOf(ID);
    if (i < 0)
        return;
    fRows[size_t(i)].name = name;
    fView.SetRowName(std::string(ID), name);
}

int32_t TDevMainPanel::CurveOfRow(const std::string& ID) const {
    // Live: the number stored on the port, or -1 for an unknown unit. Document: the curve of the
    // first CurveIDList entry with that ID.
    if (Live()) {
        const TDLQPort* port = fPorts.FindID(ID);
        return port ? port->CurveID() : -1;
    }
    for (const auto& [id, curve] : CurveIDList)
        if (id == ID)
            return curve;
    return -1;
}

void TDevMainPanel::CheckBoxClick(std::string_view ID, bool checked) {
    const int32_t i = RowOf(ID);
    if (i < 0)
        return;
    fRows[size_t(i)].checked = checked;
    // A live row whose unit has gone keeps its box state but touches no series.
    if (Live() && !fPorts.FindID(ID))
        return;
    // While chbShowAllClick sets every box, the "Show all" box is left as the user set it rather
    // than being recomputed from rows not yet changed.
    if (!fSettingAll) {
        fShowAll =
            std::all_of(fRows.begin(), fRows.end(), [](const TPanelRow& r) { return r.checked; });
        fView.SetShowAll(fShowAll);
    }
    const int32_t curve = CurveOfRow(std::string(ID));
    if (curve >= 0)
        fCharts.ShowSeries(curve, checked);
}

void TDevMainPanel::chbShowAllClick(bool checked) {
    fShowAll = checked;
    fSettingAll = true;
    // Iterates over a copy of the rows, since each SetRowChecked runs CheckBoxClick, which writes
    // to fRows.
    for (const TPanelRow& row : std::vector<TPanelRow>(fRows))
        fView.SetRowChecked(row.ID, checked);
    fSettingAll = false;
}

void TDevMainPanel::SwapRows(int32_t t) {
    // Precondition, checked by callers: t + 1 is a row index. The view row now at a + 1 moves to
    // position t + 1, which leaves the other row at t.
    const size_t a = size_t(t);
    std::swap(fRows[a], fRows[a + 1]);
    fView.MoveRow(fRows[a + 1].ID, t + 1);
    fCharts.SwapSeries(t, t + 1);
}

void TDevMainPanel::SwapClick(int32_t t) {
    if (t < 0 || size_t(t) + 1 >= fRows.size())
        return;
    if (Live()) {
        TDLQPort* upper = fPorts.FindID(fRows[size_t(t)].ID);
        TDLQPort* lower = fPorts.FindID(fRows[size_t(t) + 1].ID);
        if (upper && lower) {
            const int32_t curve = upper->CurveID();
            upper->SetCurveID(lower->CurveID());
            lower->SetCurveID(curve);
        }
        // Moving curve t to t + 1 exchanges the two neighbours in the discovery's list, matching
        // the chart swap in SwapRows.
        fDiscovery->MoveCurve(size_t(t), size_t(t) + 1);
        SwapRows(t);
        // The setup frames follow through OnSwapped; SwapFromDevices, which handles a swap coming
        // from the frames, makes no such call back.
        if (OnSwapped)
            OnSwapped(t);
        return;
    }
    // The IDs change order; each position keeps its curve number.
    if (size_t(t) + 1 < CurveIDList.size()) {
        // Example: (A,0),(B,1) becomes (A,1),(B,0), then (B,0),(A,1).
        std::swap(CurveIDList[size_t(t)].second, CurveIDList[size_t(t) + 1].second);
        std::swap(CurveIDList[size_t(t)], CurveIDList[size_t(t) + 1]);
    }
    SwapRows(t);
}

void TDevMainPanel::SwapFromDevices(int32_t n) {
    // n counts from 1: frames n - 1 and n are rows t and t + 1. Only a live panel follows the
    // Setup page.
    const int32_t t = n - 1;
    if (!Live() || t < 0 || size_t(t) + 1 >= fRows.size())
        return;
    TDLQPort* upper = fPorts.FindID(fRows[size_t(t)].ID);
    TDLQPort* lower = fPorts.FindID(fRows[size_t(t) + 1].ID);
    if (upper && lower) {
        const int32_t curve = upper->CurveID();
        upper->SetCurveID(lower->CurveID());
        lower->SetCurveID(curve);
    }
    fDiscovery->MoveCurve(size_t(t), size_t(t) + 1);
    SwapRows(t);
}

} // namespace kyt
