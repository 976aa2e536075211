/*
 * Drives the calibration editor window: it keeps the loaded file's lines, the list of its volumes
 * and a grid of standards for the selected volume, and talks to the window only through
 * IEditorView. Selecting a volume finds its block with VolumeLine, fills the grid and starts a
 * re-fit on a worker through TBatteryRunner. The result comes back through a callback that checks
 * a request number, and choosing a fit scales and plots the chart. Save rewrites only the selected
 * block from the used rows and the chosen fit. Measure asks the unit for a reading, which the
 * parser hands back through MeasuredOD and the chosen fit turns into an OD.
 */
#include "calibration/calibration_editor.h"

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "link/dlq_port.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace kyt {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    // Both ends are lowered before comparing, so "NAME.TXT" ends with ".txt".
    return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == Lower(end);
}

// The text with every "ml" removed, in any case.
std::string WithoutMl(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A matched pair skips both letters, so "10mL" becomes "10" and "1 ml 5" becomes "1  5".
        if (i + 1 < text.size() && std::tolower(static_cast<unsigned char>(text[i])) == 'm' &&
            std::tolower(static_cast<unsigned char>(text[i + 1])) == 'l') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string Item(const std::vector<std::string>& items, std::size_t i) {
    // An index past the end gives an empty text, so a short OD list leaves cells blank instead of
    // failing.
    return i < items.size() ? items[i] : std::string();
}

} // namespace

std::string GridCellText(int column, long double value) {
    // The 400 bytes leave room for "%.15Lf" of a large value, and snprintf cuts anything longer.
    // Column 1 with 0 gives "0.00"; column 0 with 3 gives "3".
    char text[400];
    std::snprintf(text, sizeof text,
                  column == 0   ? "%.0Lf"
                  : column == 1 ? "%.2Lf"
                                : "%.15Lf",
                  value);
    return text;
}

bool TPortListUnit::Connected(const std::string& id) {
    // A unit counts as connected while the port list can find its ID.
    return fPorts.FindID(id) != nullptr;
}

TPortListUnit::TPortListUnit(TDLQPort& portList, IScheduler& scheduler)
    : fPorts(portList),
      fSender(scheduler, [&portList](const std::string& id) { return portList.FindID(id); }) {}

void TPortListUnit::Measure(const std::string& id) {
    // Nothing is queued for an ID with no port; otherwise frame 0 is queued before frame 1, and
    // the sender spaces them.
    if (!fPorts.FindID(id))
        return;
    fSender.Queue(id, [](TDLQPort& port) { port.SendMeasureFrame(0); });
    fSender.Queue(id, [](TDLQPort& port) { port.SendMeasureFrame(1); });
}

void TPortListUnit::StopDevice(const std::string& id) {
    if (fPorts.FindID(id))
        fSender.Queue(id, [](TDLQPort& port) { port.StopDevice(); });
}

TFormEditorLogic::TFormEditorLogic(IEditorView& view, IPoster& poster, IEditorUnit& unit,
                                   TBatteryRunner::Battery battery)
    : fView(view), fPoster(poster), fUnit(unit), fRunner(poster, std::move(battery)) {}

void TFormEditorLogic::LoadCalibrationFile(const std::filesystem::path& name) {
    // Every check comes before any member changes, so only a readable and complete file replaces
    // the editor's state.
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        fView.ShowMessage("Cannot read the calibration file " + name.string() + ".");
        return;
    }
    std::vector<std::string> lines = TextLines(text.str());
    const auto count = lines.empty() ? std::nullopt : ParseCalibrationReal(lines[0]);
    // !(*count >= 1) also turns away NaN. A count of 2 needs 2 × LinesPerVolumeBlock + 1 lines:
    // the count line plus two blocks.
    if (!count || !(*count >= 1) || *count * LinesPerVolumeBlock + 1 > lines.size()) {
        fView.ShowMessage("The calibration file " + name.string() + " is not complete.");
        return;
    }
    fLines = std::move(lines);
    fFolder = name.parent_path();
    // This runs before fId changes, so the experiment is released for the unit it was told about.
    EndMeasuring(false);
    fId = name.stem().string();
    fVolumes.clear();
    fRows.clear();
    for (std::size_t k = 0; k < std::size_t(*count); ++k) {
        std::string volume = fLines[k * LinesPerVolumeBlock + 1];
        std::erase(volume, '@');
        fVolumes.push_back(volume + "ml");
    }
    fView.ShowVolumes(fVolumes, 0);
    cbMLSelect(0);
}

std::optional<std::size_t> TFormEditorLogic::VolumeLine() const {
    if (fVolume >= fVolumes.size())
        return std::nullopt;
    // The list entry is turned back into the block's volume line: "10ml" is looked for as "@10",
    // in any case.
    const std::string wanted = Lower("@" + WithoutMl(fVolumes[fVolume]));
    for (std::size_t p = 1; p < fLines.size(); ++p)
        if (Lower(fLines[p]) == wanted && p + 6 < fLines.size())
            return p;
    return std::nullopt;
}

void TFormEditorLogic::cbMLSelect(std::size_t index) {
    fVolume = index;
    // The previous volume's fits and choice are dropped, so Save and a live reading never use a
    // fit made for other standards.
    fRows.clear();
    fFits.clear();
    fChosen.reset();
    fView.ShowCurves({}, 0);
    fView.ShowFit({}, {});
    const auto p = VolumeLine();
    if (!p) {
        Show();
        fView.ShowMessage("The block of " + Item(fVolumes, index) + " is missing from the file.");
        return;
    }
    // The block's lines p+2 to p+4 hold the standard numbers, known ODs and unit ODs. The first
    // item of each is its title, so row 0 becomes the header and is the only row left unused.
    const auto num = SplitCommaText(fLines[*p + 2]);
    const auto od = SplitCommaText(fLines[*p + 3]);
    const auto unitOD = SplitCommaText(fLines[*p + 4]);
    for (std::size_t i = 0; i < num.size(); ++i)
        fRows.push_back({num[i], Item(od, i), Item(unitOD, i), i > 0});
    Show();
    // The fit is redone at once for the newly shown standards.
    btnCalculateClick();
}

void TFormEditorLogic::Show() {
    fView.ShowGrid(fRows);
}

void TFormEditorLogic::btnCalculateClick() {
    std::vector<double> x, y;
    std::size_t used = 0;
    // Row 0 is the header; row 1, the blank, counts like any standard. Three used rows are the
    // fewest that go on.
    for (std::size_t r = 1; r < fRows.size(); ++r)
        used += fRows[r].Used;
    if (used <= 2) {
        fView.ShowMessage(SelectThreeStandardsText);
        return;
    }
    for (std::size_t r = 1; r < fRows.size(); ++r) {
        if (!fRows[r].Used)
            continue;
        const auto ux = ParseCalibrationReal(fRows[r].UnitOD);
        const auto uy = ParseCalibrationReal(fRows[r].OD);
        // One unreadable cell stops the whole calculation before the chart or the runner is
        // touched.
        if (!ux || !uy) {
            fView.ShowMessage("The standard in row " + std::to_string(r) +
                              " has a value that is not a number.");
            return;
        }
        x.push_back(double(*ux));
        y.push_back(double(*uy));
    }
    fChart = {};
    fChart.PointTitle = Item(fVolumes, fVolume);
    for (std::size_t i = 0; i < x.size(); ++i)
        fChart.Points.Add(x[i], y[i]);
    fView.ShowChart(fChart);
    fView.SetBusy(true);
    // The callback holds only a weak reference to fSelf, which dies with this object, so a result
    // that arrives after the editor is gone is dropped.
    std::weak_ptr<TFormEditorLogic*> self = fSelf;
    // Start returns this request's number. A later Calculate overwrites it, so BatteryDone ignores
    // the older result.
    fWaitingFor = fRunner.Start(fId, std::move(x), std::move(y),
                                [self](std::uint64_t request, std::vector<TFormulaClass> fits) {
                                    if (auto logic = self.lock())
                                        (*logic)->BatteryDone(request, std::move(fits));
                                });
}

void TFormEditorLogic::BatteryDone(std::uint64_t request, std::vector<TFormulaClass> fits) {
    if (request != fWaitingFor)
        return; // a later Calculate made it stale
    // Zero means nothing is pending, which Busy reports.
    fWaitingFor = 0;
    fView.SetBusy(false);
    fFits = std::move(fits);
    fChosen.reset();
    std::vector<std::string> names;
    for (const TFormulaClass& fit : fFits)
        names.push_back(fit.FormulaName);
    // The best fit is offered first and selected, which draws it; an empty result leaves no fit
    // chosen.
    const std::size_t best = EditorBestFitIndex(fFits);
    fView.ShowCurves(names, best);
    if (!fFits.empty())
        cbCurvesSelect(best);
}

void TFormEditorLogic::cbCurvesSelect(std::size_t index) {
    if (index >= fFits.size())
        return;
    fChosen = index;
    const TFormulaClass& fit = fFits[index];
    std::vector<std::string> parameters = fit.Parameters;
    parameters.push_back(fit.Formula);
    parameters.push_back(fit.FormulaName);
    fView.ShowFit(parameters, fit.Correlations);
    // Choosing a fit rescales the axes to the standards, discarding a manual scale.
    AutoScaleChart();
    PlotFittedCurve();
}

void TFormEditorLogic::AutoScaleChart() {
    if (fChart.Points.X.empty())
        return;
    fChart.Xmin = fChart.Ymin = -0.2;
    // Each maximum rounds up to a whole number: points up to x 2.3 and y 7.1 give axes up to 3 and
    // 8, both starting at −0.2.
    fChart.Xmax = std::ceil(*std::max_element(fChart.Points.X.begin(), fChart.Points.X.end()));
    fChart.Ymax = std::ceil(*std::max_element(fChart.Points.Y.begin(), fChart.Points.Y.end()));
}

void TFormEditorLogic::PlotFittedCurve() {
    fChart.Curve = {};
    fChart.LineTitle = "Fit " + Item(fVolumes, fVolume);
    // Without a chosen fit, or when StoredFit cannot read its parameters, the chart is shown
    // without a curve.
    const auto fit = fChosen ? StoredFit(fFits[*fChosen]) : std::nullopt;
    // The curve ends at the ceiling of Xmax, and only beside the standards.
    const double end = fChart.Points.X.empty() ? 0 : std::ceil(fChart.Xmax);
    if (fit && std::isfinite(end) && end <= 10000)
        for (long i = -20; i <= long(end * 100); ++i) {
            const auto y = fit->At(i / 100.0L);
            if (y)
                fChart.Curve.Add(i / 100.0L, *y);
        }
    fView.ShowChart(fChart);
}

void TFormEditorLogic::btnScaleClick(double xmin, double xmax, double ymin, double ymax) {
    // These axes hold until AutoScale or another curve choice rescales them.
    fChart.Xmin = xmin;
    fChart.Xmax = xmax;
    fChart.Ymin = ymin;
    fChart.Ymax = ymax;
    PlotFittedCurve();
}

void TFormEditorLogic::btnAutoScaleClick() {
    AutoScaleChart();
    PlotFittedCurve();
}

void TFormEditorLogic::SetCell(std::size_t row, int column, const std::string& text) {
    // Row 0 holds the headers and row 1 the blank; column 0 the standard numbers.
    if (row < 2 || row >= fRows.size() || column < 1 || column > 2)
        return;
    (column == 1 ? fRows[row].OD : fRows[row].UnitOD) = text;
}

void TFormEditorLogic::SetUsed(std::size_t row, bool used) {
    // Row 1, the blank, may be toggled; the header row may not.
    if (row >= 1 && row < fRows.size())
        fRows[row].Used = used;
}

void TFormEditorLogic::NewRow(std::size_t r) {
    if (fRows.empty())
        return;
    // The grid grows only when its last row already has an OD; an empty last row is reused and
    // overwritten by the shift. The new row's number is its index minus 1, as ClearRow numbers
    // rows.
    if (!fRows.back().OD.empty()) {
        fRows.push_back({});
        fRows.back().Num = GridCellText(0, static_cast<long double>(fRows.size() - 2));
    }
    if (r >= fRows.size())
        return; // after a last row that is still empty
    // Contents move down one row from r while Num stays with its position, so numbers stay in
    // order. With rows up to 4 and r = 3, row 4 moves to 5, row 3 moves to 4, and row 3 is then
    // cleared.
    for (std::size_t i = fRows.size() - 1; i > r; --i) {
        fRows[i].OD = fRows[i - 1].OD;
        fRows[i].UnitOD = fRows[i - 1].UnitOD;
        fRows[i].Used = fRows[i - 1].Used;
    }
    ClearRow(r);
}

void TFormEditorLogic::InsertRowBefore(std::size_t r) {
    // Rows are only inserted at row 2 or later, so the header and the blank keep their places;
    // InsertRowAfter on the blank inserts at row 2.
    if (r >= 2 && r < fRows.size())
        NewRow(r);
    Show();
}

void TFormEditorLogic::InsertRowAfter(std::size_t r) {
    if (r >= 1 && r < fRows.size())
        NewRow(r + 1);
    Show();
}

void TFormEditorLogic::ClearRow(std::size_t r) {
    if (r >= 2 && r < fRows.size()) {
        fRows[r].Used = false;
        // Row 3 becomes number 2 with ODs "0.00" and "0.000000000000000", and is left out of the
        // fit until it is checked.
        fRows[r].Num = GridCellText(0, static_cast<long double>(r - 1));
        fRows[r].OD = GridCellText(1, 0);
        fRows[r].UnitOD = GridCellText(2, 0);
    }
    Show();
}

void TFormEditorLogic::DeleteRow(std::size_t r) {
    if (r < 2 || r >= fRows.size())
        return;
    // Later rows move up by one and the last is dropped; each Num stays with its position, so
    // numbering stays consecutive.
    for (std::size_t i = r; i + 1 < fRows.size(); ++i) {
        fRows[i].OD = fRows[i + 1].OD;
        fRows[i].UnitOD = fRows[i + 1].UnitOD;
        fRows[i].Used = fRows[i + 1].Used;
    }
    fRows.pop_back();
    Show();
}

void TFormEditorLogic::btnSaveClick() {
    if (!fChosen) {
        fView.ShowMessage(SelectCurveModelText);
        return;
    }
    const TFormulaClass& fit = fFits[*fChosen];
    // Every check comes before the save dialog, so the user is asked for a file only when the
    // block can be written.
    if (!HasFiniteParameters(fit)) {
        fView.ShowMessage(NoFiniteParametersText);
        return;
    }
    const auto p = VolumeLine();
    if (!p)
        return;
    auto target = fView.AskSaveFile(fFolder, fId);
    if (!target)
        return;
    // The extension is compared ignoring case and is added only when missing.
    if (!EndsWithIgnoringCase(target->filename().string(), CalibrationFileExtension))
        *target += CalibrationFileExtension;

    // The whole file is copied and only this volume's block is rewritten. Used rows are renumbered
    // from 0, so unchecked standards are dropped from the file.
    std::vector<std::string> lines = fLines;
    std::string num = "Std#", od = "\"Std OD\"", unitOD = "\"Unit OD\"";
    std::size_t k = 0;
    for (std::size_t r = 1; r < fRows.size(); ++r)
        if (fRows[r].Used) {
            num += "," + std::to_string(k++);
            od += "," + fRows[r].OD;
            unitOD += "," + fRows[r].UnitOD;
        }
    // Lines p+2 to p+6 receive the numbers, the quoted OD titles with their values, the model name
    // with its formula, and the parameters.
    lines[*p + 2] = num;
    lines[*p + 3] = od;
    lines[*p + 4] = unitOD;
    lines[*p + 5] = fit.FormulaName + " " + fit.Formula;
    lines[*p + 6] = CommaText(fit.Parameters);
    std::string error;
    if (!WriteFileAtomically(*target, TextFileBytes(lines), &error)) {
        fView.ShowMessage("The calibration file " + target->string() +
                          " could not be written: " + error);
        return;
    }
    // The editor's copy changes only after the write succeeded, so it matches what is on disk.
    fLines = std::move(lines);
}

void TFormEditorLogic::btnMeasureClick() {
    if (!fUnit.Connected(fId)) {
        fView.ShowMessage("Please connect device with ID " + fId);
        return;
    }
    bool stopped = false;
    // MayMeasure gets the running experiment and a way to ask the user; it decides whether the
    // reading goes ahead and sets stopped.
    if (!MayMeasure(
            fExperiment, fId, [this](const std::string& q) { return fView.Confirm(q); }, &stopped))
        return;
    // The reading alone does not stop a unit the run left spinning.
    if (stopped)
        fUnit.StopDevice(fId);
    // The experiment is told only when no reading is pending yet, so repeated clicks register
    // once. fMeasuredFor remembers which experiment to release even if SetExperiment changes it
    // meanwhile.
    if (!fMeasureOD && fExperiment) {
        fMeasuredFor = fExperiment;
        fMeasuredFor->Measuring(fId, true);
    }
    fMeasureOD = true;
    fUnit.Measure(fId);
}

void TFormEditorLogic::EndMeasuring(bool afterThisPacket) {
    fMeasureOD = false;
    // Clearing fMeasuredFor first makes a second call do nothing to the experiment.
    IExperimentUnits* experiment = std::exchange(fMeasuredFor, nullptr);
    if (!experiment)
        return;
    if (afterThisPacket)
        fPoster.post([experiment, id = fId] { experiment->Measuring(id, false); });
    else
        experiment->Measuring(fId, false);
}

void TFormEditorLogic::btnStopClick() {
    if (!fUnit.Connected(fId))
        return;
    // The pending reading ends before the stop is sent.
    EndMeasuring(false);
    fUnit.StopDevice(fId);
}

void TFormEditorLogic::MeasuredOD(const std::string& id, int32_t hz) {
    if (!fMeasureOD || id != fId)
        return; // another unit's packet: the reading stays pending
    // The merge asks about this packet once the parser is done with it.
    EndMeasuring(true);
    std::string why;
    const auto p = VolumeLine();
    // Line p + 1 of the block holds the blank's frequency.
    const auto blank = p ? ParseCalibrationReal(fLines[*p + 1]) : std::nullopt;
    const auto fit = fChosen ? StoredFit(fFits[*fChosen]) : std::nullopt;
    if (!fChosen)
        why = SelectCurveModelText;
    else if (!blank)
        why = "The blank frequency of " + Item(fVolumes, fVolume) + " is not a number.";
    else if (!fit)
        why = "The parameters of the selected fit are not numbers.";
    if (why.empty()) {
        // With a 1000 Hz blank and a 500 Hz reading, the unit OD is log10(2) ≈ 0.301; a fit with
        // no value there shows OD 0.
        const long double unitOD = std::log10(*blank / hz);
        const long double od = fit->At(unitOD).value_or(0);
        fView.AddReading(std::to_string(hz), GeneralText(unitOD), GeneralText(od));
    } else {
        // Told after the packet: the parser is in the middle of it.
        std::weak_ptr<TFormEditorLogic*> self = fSelf;
        // why is copied into the task, and the weak reference drops the message if the editor is
        // gone by then.
        fPoster.post([self, why] {
            if (auto logic = self.lock())
                (*logic)->fView.ShowMessage("The reading cannot be shown: " + why);
        });
    }
    // The unit is stopped after every handled reading, shown or not, while it is still connected.
    if (fUnit.Connected(fId))
        fUnit.StopDevice(fId);
}

} // namespace kyt
