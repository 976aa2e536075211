/*
 * Runs one unit's calibration frame. It turns the template's "<ml>=<ODs>" entries into the view's
 * volume and standard lists and the in-memory curves. It then measures the selected standard
 * through a paced sender and stores each finished trimmed mean into the curves and the frequency
 * file. The measurement reports back through Reading, Finished and Ended, which update the labels,
 * save the result and release the experiment. MeasureClicked refuses until ApplyTemplate has
 * filled the curves, and CurveCheck gates the best-fit step.
 */
#include "calibration/device_calibration_logic.h"

#include "calibration/calibration_text.h"
#include "link/dlq_port.h"

#include <utility>

namespace kyt {

// findPort_ is declared before sender_, so it is copied before the parameter is moved into the
// sender. measurement_ comes after sender_ and id_, both of which it uses.
TDeviceCalibrationLogic::TDeviceCalibrationLogic(std::string id, IDeviceCalibrationView& view,
                                                 ICalibrationFrameHost& host, IScheduler& scheduler,
                                                 TPacedSender::FindPort findPort)
    : id_(std::move(id)), view_(view), host_(host), findPort_(findPort),
      sender_(scheduler, std::move(findPort)), measurement_(scheduler, sender_, id_, *this) {
    // A unit unplugged mid-run ends the run; nothing is stored.
    sender_.onGone = [this](const std::string&) { measurement_.Stop(); };
}

// The frequency file is DataFolder/Tmp/<calibration name>/<unit file name with ".txt">.
std::filesystem::path TDeviceCalibrationLogic::HertzFile() const {
    return host_.DataFolder() / "Tmp" / host_.CalibrationName() / UnitFileName(id_, ".txt");
}

std::filesystem::path TDeviceCalibrationLogic::CalibrationFile() const {
    return host_.DataFolder() / "Calibrations" / host_.CalibrationName() / FileName();
}

void TDeviceCalibrationLogic::ApplyTemplate(const std::vector<std::string>& entries,
                                            bool sameCalibration) {
    // The entries are kept because VolumeChanged reads the selected volume's ODs from them later.
    entries_ = entries;
    std::vector<std::string> volumes;
    // The volume is the text before '='. An entry without '=' yields the whole entry, since substr
    // takes everything up to npos.
    for (const std::string& entry : entries)
        volumes.push_back(entry.substr(0, entry.find('=')));
    view_.ShowVolumes(volumes);
    // The first volume is selected before VolumeChanged reads VolumeIndex, so the standards list
    // matches it.
    if (!volumes.empty())
        view_.SelectVolume(0);
    VolumeChanged();
    // The curves are built first and the frequency file is read into them last, so frequencies
    // stored on disk fill the fresh arrays.
    FillArray(arr_, entries, sameCalibration);
    UpdateCalibrated();
    LoadHertzFromFile(HertzFile(), arr_);
}

void TDeviceCalibrationLogic::UpdateCalibrated() {
    std::error_code ec;
    // With no calibration name the unit counts as uncalibrated. The error_code overload keeps
    // exists from throwing, and an error counts as "not there".
    view_.ShowCalibrated(!host_.CalibrationName().empty() &&
                         std::filesystem::exists(CalibrationFile(), ec));
}

void TDeviceCalibrationLogic::VolumeChanged() {
    const std::size_t k = view_.VolumeIndex();
    // An out-of-range index, as with no volumes at all, empties the standards list.
    if (k >= entries_.size()) {
        view_.ShowStandards({});
        return;
    }
    const std::string& entry = entries_[k];
    const std::size_t equals = entry.find('=');
    std::vector<std::string> ods;
    if (equals != std::string::npos)
        ods = SplitCommaText(std::string_view(entry).substr(equals + 1));
    view_.ShowStandards(ods);
    if (!ods.empty())
        view_.SelectStandard(0);
}

void TDeviceCalibrationLogic::MeasureClicked() {
    if (arr_.empty()) {
        view_.ShowMessage(ChooseTemplateMessage);
        return;
    }
    if (Busy()) {
        view_.ShowMessage(DeviceBusyMessage);
        return;
    }
    const std::size_t v = view_.VolumeIndex(), s = view_.StandardIndex();
    // Without a valid volume and standard selected the click does nothing.
    if (v >= arr_.size() || s >= arr_[v].Count())
        return;
    // A non-zero frequency marks a standard already measured, so overwriting it needs the
    // operator's Yes.
    if (arr_[v].HertzArr[s] != 0 && !view_.Confirm(RemeasureQuestion))
        return;
    // This may stop the unit's part of a running experiment after asking the operator.
    if (!MayMeasure(host_.Experiment(), id_,
                    [this](const std::string& q) { return view_.Confirm(q); }))
        return;
    // The unit may have been chosen otherwise or gone while a question waited.
    if (Busy() || v >= arr_.size() || s >= arr_[v].Count())
        return;
    view_.SetIdle(false);
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Min, "0");
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Max, "0");
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Average, "0 Hz");
    const TMeasureSettings settings = host_.Settings();
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Progress,
                    "0/" + std::to_string(settings.count));
    // The experiment told now is remembered, so Ended releases the same one even if the host's
    // experiment changes meanwhile.
    measuredFor_ = host_.Experiment();
    if (measuredFor_)
        measuredFor_->Measuring(id_, true);
    // The target captures the calibration name, volume, standard and ml, so Finished can check it
    // still names a standard of these arrays.
    measurement_.Start({host_.CalibrationName(), v, s, arr_[v].ml}, settings);
}

void TDeviceCalibrationLogic::StopClicked() {
    // The run ends first: ending it drops the unit's queued frames, and the Stop must not be
    // among them.
    measurement_.Stop();
    sender_.Queue(id_, [](TDLQPort& p) { p.StopDevice(); });
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Progress, "0/0");
}

void TDeviceCalibrationLogic::Close() {
    // Only a running measurement is stopped. The device Stop goes straight to the port, skipping
    // the sender's pacing, and is skipped when no port is found.
    if (!Busy())
        return;
    measurement_.Stop();
    if (TDLQPort* port = findPort_(id_))
        port->StopDevice();
}

void TDeviceCalibrationLogic::NextStep(long double hz) {
    measurement_.NextStep(hz);
}

void TDeviceCalibrationLogic::Reading(int i, int count, long double hz) {
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Hertz, GeneralText(hz) + "Hz");
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Progress,
                    std::to_string(i) + "/" + std::to_string(count));
}

void TDeviceCalibrationLogic::Finished(const TMeasureTarget& target, const TTrimmedMean& mean) {
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Min, GeneralText(mean.min));
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Max, GeneralText(mean.max));
    view_.ShowLabel(IDeviceCalibrationView::TLabel::Average, FixedText(mean.mean));
    // The calibration cannot change while a run goes (the window refuses), so the captured
    // target still names a standard of these arrays.
    if (target.calibration != host_.CalibrationName() || target.volumeIndex >= arr_.size() ||
        target.standardIndex >= arr_[target.volumeIndex].Count())
        return;
    // The mean goes into the captured standard, and the whole frequency file is rewritten from all
    // the curves.
    arr_[target.volumeIndex].HertzArr[target.standardIndex] = mean.mean;
    SaveHertzToFile(HertzFile(), arr_);
    host_.Chime();
}

void TDeviceCalibrationLogic::Ended() {
    // exchange clears the pointer, so a second Ended sends no extra false; each Measuring(true)
    // gets exactly one false.
    if (IExperimentUnits* experiment = std::exchange(measuredFor_, nullptr))
        experiment->Measuring(id_, false);
    view_.SetIdle(true);
}

std::optional<std::string> TDeviceCalibrationLogic::CurveCheck() {
    // Missing standards are reported by name before the general message; the unit ODs are computed
    // only when both checks pass.
    const std::string missing = MissingStandardsText(arr_);
    if (!missing.empty())
        return missing;
    if (arr_.empty() || !AllStandardsKnown(arr_))
        return std::string(SaveTemplateFirstMessage);
    for (TCalibrationCurve& curve : arr_)
        curve.CalcODNormal();
    return std::nullopt;
}

// One line per volume: a 10 ml curve with two frequencies gives "10ml <f1> <f2>" and a newline.
std::string TDeviceCalibrationLogic::HertzText() const {
    std::string text;
    for (const TCalibrationCurve& curve : arr_) {
        text += std::to_string(curve.ml) + "ml";
        for (long double hz : curve.HertzArr)
            text += " " + FixedText(hz);
        text += "\n";
    }
    return text;
}

} // namespace kyt
