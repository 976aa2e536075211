/*
 * Drives the "Best Fit" window one volume at a time. SetUp clears the view and starts the fitting
 * battery through the runner, and the finished run comes back to BatteryDone through a weak
 * handle. BatteryDone fills the formula list, applies the best-fit rule and draws the chart.
 * Accepted fits become blocks kept per volume in the final list, which Write stores in the
 * volume's calibration file. waitingFor_ holds the awaited request and also serves as the busy
 * flag, so an older run's result is dropped. Autocalibration chains volumes by having each
 * BatteryDone call AutocalibrationStep, which selects and prepares the next volume until the last,
 * then writes.
 */
#include "calibration/form_curve_logic.h"

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "link/od_models.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kyt {

namespace {

constexpr const char* AlreadySelectedMessage =
    "Current calibration is already selected, no need to reselect it.";
constexpr const char* NotAllVolumesMessage =
    "Not all volume calibrations were selected:\n"
    "Choose volumes from \"Select volumes list\",\n"
    "and then click \"Select Calibration\" button to accept a calibration.";
constexpr const char* NoFiniteParametersMessage = "The selected fit has no finite parameters.";

// The numbers of a labelled list line ("\"Unit OD\",0,0.12,..."): the label and anything that
// is not a finite number read as NaN, so points keep their pairing.
std::vector<double> ListValues(const std::string& line) {
    std::vector<std::string> items = SplitCommaText(line);
    // Dropping the label makes index 0 standard 0 on both lines, so unitOD[i] and stdOD[i]
    // describe the same standard.
    if (!items.empty())
        items.erase(items.begin());
    std::vector<double> values;
    for (const std::string& item : items) {
        const auto v = ParseCalibrationReal(item);
        values.push_back(v && std::isfinite(*v) ? double(*v) : std::nan(""));
    }
    return values;
}

std::vector<std::string> ParameterValues(const TFormulaClass& fit) {
    std::vector<std::string> values;
    for (const std::string& item : fit.Parameters) {
        const size_t equals = item.find('=');
        // An item without "=" still yields an entry, so the values stay in the model's parameter
        // order.
        values.push_back(equals == std::string::npos ? "" : item.substr(equals + 1));
    }
    return values;
}

} // namespace

// Removes the frequency text file named like the calibration file but with ".txt" from the folder,
// e.g. "a.cal" gives folder/"a.txt". It then removes the folder if that left it empty. It does
// nothing when the calibration file does not exist, and filesystem errors are only collected in
// ec.
void DeleteHertzFile(const std::filesystem::path& calibrationFile,
                     const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::exists(calibrationFile, ec))
        return;
    std::filesystem::path name = calibrationFile.filename();
    name.replace_extension(".txt");
    std::filesystem::remove(folder / name, ec);
    // The ec test keeps a folder whose emptiness could not be checked.
    if (std::filesystem::is_empty(folder, ec) && !ec)
        std::filesystem::remove(folder, ec);
}

TFormCurveLogic::TFormCurveLogic(IFormCurveView& view, IPoster& poster,
                                 TBatteryRunner::Battery battery)
    : view_(view), runner_(poster, std::move(battery)) {}

void TFormCurveLogic::SetUp(ICurveUnitFrame& frame, TCurveVolume volume) {
    frame_ = &frame;
    volume_ = std::move(volume);
    // Clearing the fits first means FormulaClicked and SelectCurrent find nothing from the
    // previous volume while the new run is pending.
    list_.clear();
    selected_ = 0;
    view_.ShowFormulaNames({});
    view_.ShowParameters({});
    view_.ShowCorrelations({});
    view_.SetBusy(true);
    // A weak copy of self_ lets a result posted after this object is gone find it expired and be
    // ignored.
    std::weak_ptr<TFormCurveLogic*> self = self_;
    // The returned request id is what BatteryDone compares against; a nonzero value keeps Busy()
    // true until then.
    waitingFor_ = runner_.Start(volume_.id, volume_.x, volume_.y,
                                [self](std::uint64_t request, std::vector<TFormulaClass> fits) {
                                    if (auto logic = self.lock())
                                        (*logic)->BatteryDone(request, std::move(fits));
                                });
}

void TFormCurveLogic::BatteryDone(std::uint64_t request, std::vector<TFormulaClass> fits) {
    if (request != waitingFor_)
        return; // a later volume change made it stale
    // The request is cleared before anything else, so Busy() is already false if
    // AutocalibrationStep prepares the next volume.
    waitingFor_ = 0;
    view_.SetBusy(false);
    list_ = std::move(fits);
    std::vector<std::string> names;
    for (const TFormulaClass& fit : list_)
        names.push_back(fit.FormulaName);
    view_.ShowFormulaNames(names);
    // The rule's choice is shown and selected after every run, in Manual mode as well, so
    // selected_ starts at it.
    BestFitClicked();
    if (frame_) {
        const std::vector<int> volumes = frame_->Volumes();
        std::size_t current = 0;
        // The current entry is the position of this volume's ml; it stays 0 when absent, and the
        // last match wins for duplicates.
        for (std::size_t k = 0; k < volumes.size(); ++k)
            if (volumes[k] == volume_.ml)
                current = k;
        view_.ShowVolumes(volumes, current);
    }
    if (autoStep_ >= 0)
        AutocalibrationStep();
}

void TFormCurveLogic::FormulaClicked(std::size_t index) {
    if (index < list_.size())
        ShowFit(index);
}

void TFormCurveLogic::BestFitClicked() {
    if (list_.empty()) {
        view_.ShowParameters({});
        view_.ShowCorrelations({});
        // A fit with no name gives a chart with the standards only, since Chart stops before
        // drawing a curve.
        view_.ShowChart(Chart({}));
        return;
    }
    // BestFitIndex returns 0 when no fit qualifies, so the first fit is shown then.
    const std::size_t best = BestFitIndex(list_);
    view_.SelectFormula(best);
    ShowFit(best);
}

void TFormCurveLogic::ShowFit(std::size_t index) {
    selected_ = index;
    const TFormulaClass& fit = list_[index];
    std::vector<std::string> parameters = fit.Parameters;
    // The formula text and name follow the parameter lines in the same list.
    parameters.push_back(fit.Formula);
    parameters.push_back(fit.FormulaName);
    view_.ShowParameters(parameters);
    view_.ShowCorrelations(fit.Correlations);
    view_.ShowChart(Chart(fit));
}

// Points come from the file's list lines rather than volume_.x/y and keep only standards where
// both values are finite. The curve is drawn by evaluating formcurve::CalcFunc on a one-row table
// laid out as volume, model index, blank frequency, then the parameters. An unreadable parameter
// becomes NaN.
TCurveChart TFormCurveLogic::Chart(const TFormulaClass& fit) const {
    TCurveChart chart;
    chart.fitName = fit.FormulaName;
    const std::vector<double> unitOD = ListValues(volume_.unitOD);
    const std::vector<double> stdOD = ListValues(volume_.stdOD);
    for (std::size_t i = 0; i < std::min(unitOD.size(), stdOD.size()); ++i)
        if (std::isfinite(unitOD[i]) && std::isfinite(stdOD[i])) {
            chart.pointX.push_back(unitOD[i]);
            chart.pointY.push_back(stdOD[i]);
        }
    // No curve is drawn without a fit name or without a finite last unit OD.
    if (fit.FormulaName.empty() || unitOD.empty() || !std::isfinite(unitOD.back()))
        return chart;

    const int model = FormulaToIndex(fit.FormulaName);
    std::vector<long double> row{static_cast<long double>(volume_.ml),
                                 static_cast<long double>(model), volume_.i0};
    for (const std::string& value : ParameterValues(fit)) {
        const auto v = ParseCalibrationReal(value);
        row.push_back(v ? *v : std::nanl(""));
    }
    const TCoefficients table{row};
    // x in hundredths, so the steps do not drift.
    const double last = std::ceil(unitOD.back()) * 100;
    // Rejects an x range beyond a million steps.
    if (!(last < 1e6))
        return chart;
    // For the Hill, four- and five-parameter models the curve starts at 0.01, so x at or below 0
    // is never evaluated for them.
    const bool fromZero = model == formcurve::ModelHill || model == formcurve::Model4Parameter ||
                          model == formcurve::Model5Parameter;
    for (long k = fromZero ? 1 : -20; k <= long(last); ++k) {
        const long double x = k / 100.0L;
        const long double y = formcurve::CalcFunc(table, 0, x);
        // Non-finite y values are skipped, so the curve can have gaps.
        if (std::isfinite(y)) {
            chart.curveX.push_back(double(x));
            chart.curveY.push_back(double(y));
        }
    }
    return chart;
}

void TFormCurveLogic::ModeChanged(TMode mode) {
    mode_ = mode;
    // In Auto mode the list is locked, and switching to Auto reapplies the rule, replacing a
    // manual choice.
    view_.SetFormulaListEnabled(mode == TMode::Manual);
    if (mode == TMode::Auto)
        BestFitClicked();
}

void TFormCurveLogic::VolumeChanged(std::size_t k) {
    // A volume change is ignored while a battery runs.
    if (frame_ && !Busy())
        frame_->PrepareVolume(k);
}

void TFormCurveLogic::SelectCalibrationClicked() {
    if (!Busy())
        SelectCurrent(selected_, false);
}

// Builds a calibration block from the fit at index: "@" plus ml, blank frequency text, the three
// standard lines, name plus formula, and the comma-joined parameters. It records the block for
// this volume in the final list. It returns false for an index past the list or for non-finite
// parameters. quiet silences messages during Autocalibration, and an already-selected fit still
// counts as success.
bool TFormCurveLogic::SelectCurrent(std::size_t index, bool quiet) {
    if (index >= list_.size())
        return false;
    const TFormulaClass& fit = list_[index];
    if (!HasFiniteParameters(fit)) {
        if (!quiet)
            view_.ShowMessage(NoFiniteParametersMessage);
        return false;
    }
    const TCalibrationBlock block{{"@" + std::to_string(volume_.ml), GeneralText(volume_.i0),
                                   volume_.stdNum, volume_.stdOD, volume_.unitOD,
                                   fit.FormulaName + " " + fit.Formula, CommaText(fit.Parameters)}};
    if (finalList_.Select(volume_.ml, block, fit.FormulaName) ==
            TFinalList::TSelect::AlreadySelected &&
        !quiet)
        view_.ShowMessage(AlreadySelectedMessage);
    return true;
}

// On success the path is remembered so Closing may delete its frequency file, the frame is told,
// and the window closes. On failure the window stays open with the error shown.
bool TFormCurveLogic::Write() {
    std::string error;
    if (!WriteCalibrationFile(volume_.path, finalList_.Blocks(), &error)) {
        view_.ShowMessage("Could not write " + volume_.path.string() + ": " + error);
        return false;
    }
    written_.insert(volume_.path);
    if (frame_)
        frame_->Written();
    view_.CloseWindow();
    return true;
}

void TFormCurveLogic::SaveClicked() {
    if (Busy() || !frame_)
        return;
    // Save requires a block for every volume of the calibration.
    if (!finalList_.HoldsVolumes(volume_.count)) {
        view_.ShowMessage(NotAllVolumesMessage);
        return;
    }
    Write();
}

void TFormCurveLogic::DiscardClicked() {
    // Only the accepted blocks are dropped; the fits and the selection stay.
    finalList_.Clear();
}

void TFormCurveLogic::AutocalibrationClicked() {
    if (Busy() || !frame_)
        return;
    // Autocalibration starts from an empty final list and prepares volume 0; that volume's
    // BatteryDone then calls AutocalibrationStep.
    finalList_.Clear();
    autoStep_ = 0;
    if (frame_->Volumes().empty()) {
        autoStep_ = -1;
        return;
    }
    frame_->PrepareVolume(0);
}

void TFormCurveLogic::AutocalibrationStep() {
    // The fits of volume autoStep_ have arrived and Best Fit has chosen one.
    if (list_.empty() || !SelectCurrent(selected_, true)) {
        // The chain stops at a volume without a usable fit; blocks of earlier volumes remain in
        // the final list but nothing is written.
        autoStep_ = -1;
        view_.ShowMessage("No usable fit for " + std::to_string(volume_.ml) +
                          " ml; nothing was saved.");
        return;
    }
    // Example: with volumes {50, 100, 200}, after the 200 ml fit autoStep_ becomes 3, which is
    // past the list, so the chain ends and the file is written.
    const std::size_t next = std::size_t(++autoStep_);
    if (next < frame_->Volumes().size()) {
        frame_->PrepareVolume(next);
        return;
    }
    autoStep_ = -1;
    Write();
}

void TFormCurveLogic::Closing() {
    waitingFor_ = 0;
    autoStep_ = -1;
    view_.SetBusy(false);
    // A copy lets the current frame be added once without changing frames_.
    std::vector<ICurveUnitFrame*> frames = frames_;
    if (frame_ && std::find(frames.begin(), frames.end(), frame_) == frames.end())
        frames.push_back(frame_);
    for (ICurveUnitFrame* frame : frames) {
        const std::filesystem::path file = frame->CalibrationFile();
        std::error_code ec;
        // Only a file this window wrote makes the frequency file redundant: an older calibration
        // beside it says nothing about the measurement just made.
        if (written_.count(file))
            DeleteHertzFile(file, frame->FrequencyFolder());
        // Each frame learns whether its calibration file exists after the window's work.
        frame->Closed(std::filesystem::exists(file, ec));
    }
    // Clearing written_ keeps a later closing from deleting files for calibrations it did not
    // write.
    written_.clear();
}

void TFormCurveLogic::FrameGone(const ICurveUnitFrame& frame) {
    // Once removed, a freed frame is never visited by Closing.
    frames_.erase(std::remove(frames_.begin(), frames_.end(), &frame), frames_.end());
    if (frame_ != &frame)
        return;
    // The pointer is cleared first so nothing later in this window calls into the freed frame.
    frame_ = nullptr;
    waitingFor_ = 0; // its battery's result is dropped when it comes
    autoStep_ = -1;
    view_.SetBusy(false);
    view_.CloseWindow();
}

} // namespace kyt
