/*
 * Holds the behaviour of one unit's setup frame, kept apart from its widgets: the editor values
 * live in fEd, and every change is pushed to the view through Show. The view starts as a
 * do-nothing instance, so the frame can be driven before a real view is attached. Presets come
 * from the owner's presets table, saved settings from the owner's saved-frame store keyed by the
 * unit's device ID, and calibrations from the owner's calibration files. The port is looked up
 * again on each use, by ID or by port name. Init must run first for a unit, because later calls
 * rely on lblID, which Init sets.
 */
#include "experiment/dev_frame_logic.h"

#include "experiment/data_table.h"
#include "experiment/dev_frame_rules.h"
#include "experiment/dm.h"
#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"
#include "experiment/setup_frames.h"
#include "link/dlq_port.h"
#include "link/kyt_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace kyt {

namespace {

using namespace DevFrameRange;

// A view whose every call is ignored. fView points at the shared instance until AttachView, so
// Show, warnings and animations do nothing before then.
struct TNoDevFrameView final : IDevFrameView {
    void ShowEditors(const TDevFrameEditors&) override {}
    void ShowWarning(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    void ShowError(const std::string&) override {}
    void StartSetAnimation() override {}
    void AnimateRun(bool) override {}
    void AnimateAlarm() override {}
    void StopAlarm() override {}
    void AttachToPort(TDLQPort&) override {}
};

TNoDevFrameView NoView;

// Rounds to the nearest whole number in the current rounding mode, maps NaN and infinities to 0,
// and clamps to the int32 range. Under the default mode 2.5 gives 2, and 1e12 gives INT32_MAX.
int32_t Rounded(long double v) {
    const long double r = std::nearbyint(v);
    if (!std::isfinite(r))
        return 0;
    return int32_t(std::clamp<long double>(r, INT32_MIN, INT32_MAX));
}

int32_t Clamped(int32_t v, int32_t lo, int32_t hi) {
    return std::clamp(v, lo, hi);
}

double ClampedTemperature(double v) {
    if (!std::isfinite(v))
        return 0.0;
    // One decimal place, as the editor shows it.
    return std::clamp(std::nearbyint(v * 10.0) / 10.0, 0.0, TemperatureMax);
}

// Succeeds only when the whole text is a number of type T, so "12a" and "" fail. On failure
// `value` keeps its old content, which lets callers keep the current editor value.
template <typename T>
bool Parse(std::string_view text, T& value) {
    T parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// Case-insensitive ordering that folds only ASCII A–Z and compares bytes as unsigned, so "abc"
// sorts before "ABD" and bytes above 127 sort after all ASCII.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
    });
}

// Opens the presets table for a reader when it is closed, and closes it again afterwards only
// then: the presets window may hold it open with an edit not yet saved.
class TPresetsReader {
public:
    // The reader closes the table only if it opened it itself. If Open fails, fOpened is cleared
    // and the table stays inactive, and callers detect this through Active().
    explicit TPresetsReader(TDataTable& table) : fTable(table), fOpened(!table.Active()) {
        if (fOpened && !fTable.Open())
            fOpened = false;
    }
    ~TPresetsReader() {
        if (fOpened)
            (void)fTable.Close();
    }
    TPresetsReader(const TPresetsReader&) = delete;
    TPresetsReader& operator=(const TPresetsReader&) = delete;
    TDataTable& Table() { return fTable; }

private:
    TDataTable& fTable;
    bool fOpened;
};

} // namespace

TDevFrameLogic::TDevFrameLogic(TSetupFrames& owner, std::string name)
    : fOwner(owner), fView(&NoView), fName(std::move(name)) {}

// With no ID shown, returns null without asking the port list, so every ID-based command becomes a
// no-op.
TDLQPort* TDevFrameLogic::PortByID() const {
    return fEd.lblID.empty() ? nullptr : fOwner.Context().PortList.FindID(fEd.lblID);
}

// Uses the port label when one is set, otherwise the frame's cap.
TDLQPort* TDevFrameLogic::PortByName() const {
    return fOwner.Context().PortList.FindPort(fEd.lblPort.empty() ? fcap : fEd.lblPort);
}

void TDevFrameLogic::SetColor(uint32_t cl) {
    fColor = cl;
    fEd.color = cl;
    Show();
}

// Always leaves no preset chosen. The list is empty when the table could not be opened or has no
// Name field.
void TDevFrameLogic::FillPresetList() {
    TPresetsReader reader(fOwner.Presets());
    TDataTable& table = reader.Table();
    fEd.cbTemplateItems.clear();
    const int name = table.FindField("Name");
    if (table.Active() && name >= 0)
        for (size_t row = 0; row < table.RecordCount(); ++row)
            fEd.cbTemplateItems.push_back(table.AsString(row, name));
    fEd.cbTemplate = -1;
}

// Only the fields the table holds are applied, each clamped to its editor range; the others keep
// their values. An unknown name changes nothing. The local fName here is a field index and hides
// the member. Show is left to the caller.
void TDevFrameLogic::ApplyPreset(const std::string& name) {
    TPresetsReader reader(fOwner.Presets());
    TDataTable& table = reader.Table();
    const int fName = table.FindField("Name");
    if (!table.Active() || fName < 0)
        return;
    const size_t row = table.Locate(fName, name);
    if (row >= table.RecordCount())
        return;
    const auto field = [&](std::string_view n) { return table.FindField(n); };
    if (const int f = field("Temperature"); f >= 0)
        fEd.dseTemp = ClampedTemperature(table.AsFloat(row, f));
    if (const int f = field("Measure"); f >= 0)
        fEd.seTime = Clamped(table.AsInteger(row, f), 0, TimeMax);
    if (const int f = field("Velocity"); f >= 0)
        fEd.seVelocity = Clamped(table.AsInteger(row, f), 0, VelocityMax);
    if (const int f = field("RSPeriod"); f >= 0)
        fEd.sereverse = Clamped(table.AsInteger(row, f), 0, ReverseMax);
}

// Without a port, only the first list item that SameText matches with "default" is applied, and
// the ID, port and calibration stay empty.
void TDevFrameLogic::Init(TDLQPort* dlqp) {
    FillPresetList();
    if (!dlqp) {
        for (const std::string& item : fEd.cbTemplateItems) {
            if (SameText(item, "default")) {
                ApplyPreset(item);
                break;
            }
        }
        Show();
        return;
    }
    TSavedFrames& saved = fOwner.SavedFrames();
    const std::string ID = dlqp->IDDevice();
    const int32_t index = saved.SavedFrameFindByID(ID);
    TSavedFrameData record;
    // On a unit's first appearance a record is built from the port's current values, clamped into
    // the byte and uint16 fields, and saved. Later Init calls read that record back instead.
    if (index < 0) {
        record.measureFreq = uint8_t(Clamped(Rounded(dlqp->Period()), 0, 255));
        record.revspinPeriod = uint8_t(Clamped(Rounded(dlqp->DirChangeTime()), 0, 255));
        record.profiling = 0;
        record.preset = 0;
        record.volume = uint8_t(Clamped(Rounded(dlqp->Volume()), 0, 255));
        record.Enabled = true;
        record.RPM = uint16_t(Clamped(Rounded(dlqp->Velocity3()), 0, UINT16_MAX));
        record.temperature = dlqp->Temperature3();
        record.color = dlqp->Color();
        record.IDDevice = ID;
        // The nickname takes up to four characters from offset 10 of the ID. A 14-character ID
        // gives its last four, a 12-character ID gives two, and an ID of 10 or fewer gives "KYT "
        // alone.
        record.NickName = "KYT " + (ID.size() > 10 ? ID.substr(10, 4) : std::string());
        record.CalibrationIndex = 0;
        saved.SavedFrameAdd(record);
    } else {
        record = saved.SavedFrameGet(index);
    }
    fEd.dseTemp = ClampedTemperature(record.temperature);
    fEd.seTime = Clamped(record.measureFreq, 0, TimeMax);
    fEd.seVelocity = Clamped(record.RPM, 0, VelocityMax);
    fEd.sereverse = Clamped(record.revspinPeriod, 0, ReverseMax);
    fEd.dseVolume = Clamped(record.volume, VolumeMin, VolumeMax);
    dlqp->SetNickName(record.NickName);
    dlqp->SetName(record.NickName);
    fEd.edName = record.NickName;
    fEd.lblKYT = record.NickName;
    fEd.lblID = record.IDDevice;
    fEd.lblPort = dlqp->PortName();
    fEd.lblKytVerer = "KYT ver." + dlqp->ProgramVersionDevice();
    // The profiling list holds "<none>" alone.
    fEd.cbProfiling = ItemIndexOf(record.profiling) == 0 ? 0 : -1;
    // A stored preset index is used only while it is below the current list size, since the
    // presets table may have shrunk.
    fEd.cbTemplate = ItemIndexOf(record.preset) < int32_t(fEd.cbTemplateItems.size())
                         ? ItemIndexOf(record.preset)
                         : -1;
    // This relies on lblID, set a few lines above; run earlier, it would find no calibrations.
    FillCalibrationList();
    // Before the frame is known to the port, the calibration is in it: the first packet the
    // unit sends after this has its OD computed.
    SelectCalibrationByName(record.CalibrationName, record.CalibrationIndex);
    fView->AttachToPort(*dlqp);
    Show();
}

void TDevFrameLogic::FillCalibrationList() {
    std::vector<std::string> items;
    if (!fEd.lblID.empty())
        items = fOwner.CalibrationFiles().CalibrationsHolding(fEd.lblID);
    std::stable_sort(items.begin(), items.end(), LessIgnoringCase);
    fEd.cbCalibrationItems = std::move(items);
    fEd.cbCalibration = -1;
}

// The name is tried first and the stored index is used only when the name is missing or absent
// from the list. A load that returns false is ignored just as a thrown one is.
void TDevFrameLogic::SelectCalibrationByName(const std::string& name, int32_t fallback) {
    const auto& items = fEd.cbCalibrationItems;
    int32_t index = -1;
    if (!name.empty()) {
        const auto found = std::find(items.begin(), items.end(), name);
        if (found != items.end())
            index = int32_t(found - items.begin());
    }
    if (index < 0 && fallback >= 0 && fallback < int32_t(items.size()))
        index = fallback;
    if (index < 0)
        return;
    fEd.cbCalibration = index;
    // A file that cannot be read here is not the operator's doing: the choice stays, the port
    // keeps its table, and choosing again tells why.
    try {
        LoadCalibration();
    } catch (const std::exception&) {
    }
}

// The is_regular_file overload with error_code reports a missing or unreadable path as false
// without throwing. ToCoefficients may still throw, and every caller catches that. The port and
// the saved record are updated only when each can be found by the ID.
bool TDevFrameLogic::LoadCalibration() {
    const int32_t index = fEd.cbCalibration;
    if (index < 0 || index >= int32_t(fEd.cbCalibrationItems.size()))
        return false;
    const std::string& item = fEd.cbCalibrationItems[size_t(index)];
    const ICalibrationFiles& files = fOwner.CalibrationFiles();
    const std::filesystem::path file = files.FileOf(item, fEd.lblID);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    TCoefficients coefficients = files.ToCoefficients(file);
    if (TDLQPort* port = PortByID())
        port->SetCoefficients(coefficients);
    // The unit's memory keeps the choice by name.
    TSavedFrames& saved = fOwner.SavedFrames();
    if (const int32_t i = saved.SavedFrameFindByID(fEd.lblID); i >= 0) {
        TSavedFrameData record = saved.SavedFrameGet(i);
        record.CalibrationIndex = index;
        record.CalibrationName = item;
        saved.SavedFrameUpdate(i, record);
    }
    return true;
}

// Keeps the chosen calibration by name across the refill. If it is no longer listed, the choice
// stays cleared from FillCalibrationList.
void TDevFrameLogic::cbCalibrationDropDown() {
    const int32_t index = fEd.cbCalibration;
    const std::string current = index >= 0 && index < int32_t(fEd.cbCalibrationItems.size())
                                    ? fEd.cbCalibrationItems[size_t(index)]
                                    : std::string();
    FillCalibrationList();
    if (!current.empty()) {
        const auto& items = fEd.cbCalibrationItems;
        const auto found = std::find(items.begin(), items.end(), current);
        if (found != items.end())
            fEd.cbCalibration = int32_t(found - items.begin());
    }
    Show();
}

// Indices outside the list are ignored. A load that returns false is not reported here; only
// exceptions reach the operator.
void TDevFrameLogic::cbCalibrationSelect(int32_t index) {
    if (index < 0 || index >= int32_t(fEd.cbCalibrationItems.size()))
        return;
    fEd.cbCalibration = index;
    try {
        LoadCalibration();
    } catch (const std::exception& error) {
        fView->ShowError(error.what());
    }
    Show();
}

// The list is replaced by this one name before loading, so LoadCalibration reads exactly this
// file. Both a false return and an exception become the returned reason.
std::optional<std::string> TDevFrameLogic::SetOnlyCalibration(const std::string& name) {
    fEd.cbCalibrationItems = {name};
    fEd.cbCalibration = 0;
    std::optional<std::string> error;
    try {
        if (!LoadCalibration())
            error = "The calibration file " +
                    fOwner.CalibrationFiles().FileOf(name, fEd.lblID).string() + " cannot be read.";
    } catch (const std::exception& e) {
        error = e.what();
    }
    // A unit must never run on a choice whose table it does not hold.
    if (error)
        fEd.cbCalibration = -1;
    Show();
    return error;
}

// Reads the port's setpoints back into the editors with each clamped to its range. Volume is not
// read.
void TDevFrameLogic::SetDevParams(const TDLQPort* dlqp) {
    if (!dlqp)
        return;
    fEd.dseTemp = ClampedTemperature(dlqp->Temperature3());
    fEd.seVelocity = Clamped(Rounded(dlqp->Velocity3()), 0, VelocityMax);
    fEd.seTime = Clamped(Rounded(dlqp->Period()), 0, TimeMax);
    fEd.sereverse = Clamped(Rounded(dlqp->DirChangeTime()), 0, ReverseMax);
    Show();
}

void TDevFrameLogic::FillDLQParams(TDLQPort* dlqp) const {
    if (!dlqp)
        return;
    dlqp->SetTemperature3(float(fEd.dseTemp));
    dlqp->SetVelocity3(float(fEd.seVelocity));
    dlqp->SetPeriodValue(float(fEd.seTime));
    dlqp->SetDirChangeTime(float(fEd.sereverse));
    dlqp->SetVolumeValue(float(fEd.dseVolume));
}

// FillDLQParams must come first: each Set call below takes the value it just stored on the port.
// An empty nickname leaves the port's name unchanged.
void TDevFrameLogic::WriteDevParams(TDLQPort* dlqp) {
    if (!dlqp)
        return;
    FillDLQParams(dlqp);
    dlqp->SetNickName(fEd.edName);
    dlqp->SetTemp(dlqp->Temperature3());
    dlqp->SetVelocity(dlqp->Velocity3());
    dlqp->SetPeriod(dlqp->Period());
    dlqp->SetRSPeriod(dlqp->DirChangeTime());
    dlqp->SetVolume(dlqp->Volume());
    if (!dlqp->NickName().empty())
        dlqp->SetName(dlqp->NickName());
}

// Each text that does not parse leaves its editor unchanged. For example, seVelocity "2500" sets
// 2500 clamped to VelocityMax, while "fast" keeps the previous speed. The signature is taken
// whatever parses.
void TDevFrameLogic::SetSetpoints(const TSetpointTexts& texts) {
    fParams = texts.params;
    double temperature = fEd.dseTemp;
    if (Parse(texts.dseTemp, temperature))
        fEd.dseTemp = ClampedTemperature(temperature);
    int32_t v = 0;
    if (Parse(texts.seVelocity, v))
        fEd.seVelocity = Clamped(v, 0, VelocityMax);
    if (Parse(texts.seTime, v))
        fEd.seTime = Clamped(v, 0, TimeMax);
    if (Parse(texts.sereverse, v))
        fEd.sereverse = Clamped(v, 0, ReverseMax);
    if (Parse(texts.dseVolume, v))
        fEd.dseVolume = Clamped(v, VolumeMin, VolumeMax);
    Show();
}

void TDevFrameLogic::Run() {
    if (OnRun)
        OnRun(fcap);
}

void TDevFrameLogic::Stop() {
    if (OnStop)
        OnStop(fcap);
}

void TDevFrameLogic::PresetsChanged() {
    const bool selected =
        fEd.cbTemplate >= 0 && fEd.cbTemplate < int32_t(fEd.cbTemplateItems.size());
    const std::string previous = selected ? fEd.cbTemplateItems[size_t(fEd.cbTemplate)] : "";
    FillPresetList();
    if (selected) {
        const auto& items = fEd.cbTemplateItems;
        const auto found = std::find(items.begin(), items.end(), previous);
        if (found != items.end()) {
            fEd.cbTemplate = int32_t(found - items.begin());
            ApplyPreset(previous);
        }
    }
    Show();
}

// The editor values are narrowed straight into the record's byte and uint16 fields.
// CalibrationName stays at its default when no calibration is chosen, though the index is stored
// anyway.
TSavedFrameData TDevFrameLogic::RecordFromEditors() const {
    TSavedFrameData record;
    record.measureFreq = uint8_t(fEd.seTime);
    record.revspinPeriod = uint8_t(fEd.sereverse);
    record.profiling = ItemIndexByte(fEd.cbProfiling);
    record.preset = ItemIndexByte(fEd.cbTemplate);
    record.volume = uint8_t(fEd.dseVolume);
    record.Enabled = true;
    record.RPM = uint16_t(fEd.seVelocity);
    record.temperature = float(fEd.dseTemp);
    record.color = fColor;
    record.IDDevice = fEd.lblID;
    record.NickName = fEd.edName;
    record.CalibrationIndex = fEd.cbCalibration;
    if (fEd.cbCalibration >= 0 && fEd.cbCalibration < int32_t(fEd.cbCalibrationItems.size()))
        record.CalibrationName = fEd.cbCalibrationItems[size_t(fEd.cbCalibration)];
    return record;
}

// Updates the record at the index found for the ID shown; the record's content comes wholly from
// the editors.
void TDevFrameLogic::SaveSetupData() {
    TSavedFrames& saved = fOwner.SavedFrames();
    saved.SavedFrameUpdate(saved.SavedFrameFindByID(fEd.lblID), RecordFromEditors());
}

void TDevFrameLogic::edNameChange(std::string_view text) {
    fEd.edName = FilterName(text);
    fEd.lblKYT = fEd.edName;
    Show();
}

void TDevFrameLogic::dseTempChange(double value) {
    fEd.dseTemp = ClampedTemperature(value);
    Show();
}

void TDevFrameLogic::seVelocityChange(int32_t value) {
    fEd.seVelocity = Clamped(value, 0, VelocityMax);
    Show();
}

void TDevFrameLogic::seVelocitySpin(bool up) {
    fEd.seVelocity = up ? SpeedStepUp(fEd.seVelocity) : SpeedStepDown(fEd.seVelocity);
    Show();
}

void TDevFrameLogic::seTimeChange(int32_t value) {
    fEd.seTime = Clamped(value, 0, TimeMax);
    Show();
}

void TDevFrameLogic::sereverseChange(int32_t value) {
    fEd.sereverse = Clamped(value, 0, ReverseMax);
    Show();
}

void TDevFrameLogic::dseVolumeChange(int32_t value) {
    fEd.dseVolume = Clamped(value, VolumeMin, VolumeMax);
    Show();
}

void TDevFrameLogic::dseVolumeExit() {
    VolumeCheck();
}

// Runs only when the unit's port is found. When CheckVolume returns a correction, the operator is
// warned first and then the volume editor takes the corrected value.
void TDevFrameLogic::VolumeCheck() {
    const TDLQPort* port = PortByID();
    if (!port)
        return;
    if (const auto correction = CheckVolume(port->GetCoefficients(), fEd.dseVolume, fEd.lblID)) {
        fView->ShowWarning(correction->Message);
        fEd.dseVolume = correction->Volume;
        Show();
    }
}

void TDevFrameLogic::cbTemplateSelect(int32_t index) {
    if (index < 0 || index >= int32_t(fEd.cbTemplateItems.size()))
        return;
    fEd.cbTemplate = index;
    ApplyPreset(fEd.cbTemplateItems[size_t(index)]);
    Show();
}

void TDevFrameLogic::cbProfilingSelect(int32_t index) {
    fEd.cbProfiling = index;
}

// Toggles the heater. Off stores the temperature in temperatureTmp and sends 0; on restores and
// sends it. For example, 37.0 goes to 0.0 and then back to 37.0. The editors change even without a
// port.
void TDevFrameLogic::btnTemperatureOnOffClick() {
    TDLQPort* port = PortByID();
    if (fEd.btnTemperatureOnOff == 0) {
        temperatureTmp = fEd.dseTemp;
        fEd.dseTemp = 0.0;
        fEd.dseTempEnabled = false;
        fEd.btnTemperatureOnOff = 1;
        if (port)
            port->SetTemp(0);
    } else {
        fEd.dseTemp = temperatureTmp;
        fEd.dseTempEnabled = true;
        fEd.btnTemperatureOnOff = 0;
        if (port)
            port->SetTemp(float(fEd.dseTemp));
    }
    Show();
}

// The same toggle for the reverse-spin period, using sereverseTag as the stored value.
void TDevFrameLogic::btnRevSpinOnOffClick() {
    TDLQPort* port = PortByID();
    if (fEd.btnRevSpinOnOff == 0) {
        fEd.sereverseTag = fEd.sereverse;
        fEd.sereverse = 0;
        fEd.sereverseEnabled = false;
        fEd.btnRevSpinOnOff = 1;
        if (port)
            port->SetRSPeriod(0);
    } else {
        fEd.sereverse = fEd.sereverseTag;
        fEd.sereverseEnabled = true;
        fEd.btnRevSpinOnOff = 0;
        if (port)
            port->SetRSPeriod(float(fEd.sereverse));
    }
    Show();
}

// The unique name is settled first, so the panel row, the 3D windows and the saved record all get
// the same name. VolumeCheck runs before OnWrite and the save, so both see the corrected volume.
void TDevFrameLogic::bWriteClick() {
    fEd.edName = UniqueNickName(fOwner.Context().PortList, fEd.lblID, fEd.edName);
    fEd.lblKYT = fEd.edName;
    Show();
    VolumeCheck();
    fOwner.Panel().SetRowName(fEd.lblID, fEd.edName);
    if (OnWrite)
        OnWrite(fcap);
    fOwner.UnitWindows().changeKYTnames3D(fEd.lblID, fEd.edName);
    SaveSetupData();
    fView->StartSetAnimation();
}

// Only the index is checked, not whether it lies within the calibration list.
bool TDevFrameLogic::HasCalibration() {
    if (fEd.cbCalibration >= 0)
        return true;
    fView->ShowInformation(std::string(SelectCalibrationText));
    return false;
}

// The settings are written before the run command, so the unit starts on the values shown.
void TDevFrameLogic::bRunClick() {
    if (!HasCalibration())
        return;
    bWriteClick();
    Run();
    fOwner.Control().ForceStartOneDevice(fEd.lblID);
    fOwner.Control().StartStopButtons();
}

void TDevFrameLogic::bStopClick() {
    Stop();
    fOwner.Control().ForceStopOneDevice(fEd.lblID);
    fOwner.Control().StartStopButtons();
}

// The preset index is copied only when it fits the target's own list; it is the position, not the
// preset name, that is copied. Name, colour and calibration are not copied.
void TDevFrameLogic::CopySettingsTo(TDevFrameLogic& target) const {
    TDevFrameEditors& to = target.fEd;
    to.cbTemplate = fEd.cbTemplate < int32_t(to.cbTemplateItems.size()) ? fEd.cbTemplate : -1;
    target.temperatureTmp = temperatureTmp;
    to.dseTemp = fEd.dseTemp;
    to.dseTempEnabled = fEd.dseTempEnabled;
    to.seVelocity = fEd.seVelocity;
    to.seTime = fEd.seTime;
    to.sereverseTag = fEd.sereverseTag;
    to.sereverse = fEd.sereverse;
    to.sereverseEnabled = fEd.sereverseEnabled;
    to.cbProfiling = fEd.cbProfiling;
    to.dseVolume = fEd.dseVolume;
    to.btnTemperatureOnOff = fEd.btnTemperatureOnOff;
    to.btnRevSpinOnOff = fEd.btnRevSpinOnOff;
    target.Show();
}

// The target writes first, which also saves its record. The calibration list is then refilled,
// which clears the choice, and the same file name is selected only if the target holds it;
// otherwise the target is left without a calibration. With save, the record is stored again after
// that choice.
void TDevFrameLogic::CloneTo(TDevFrameLogic& target, bool save) {
    CopySettingsTo(target);
    target.bWriteClick();
    target.FillCalibrationList();
    if (fEd.cbCalibration >= 0 && fEd.cbCalibration < int32_t(fEd.cbCalibrationItems.size())) {
        const std::string& mine = fEd.cbCalibrationItems[size_t(fEd.cbCalibration)];
        const auto& items = target.fEd.cbCalibrationItems;
        const auto found = std::find(items.begin(), items.end(), mine);
        if (found != items.end())
            target.cbCalibrationSelect(int32_t(found - items.begin()));
    }
    target.Show();
    // The target's profiling window opens only through its own calibration gate.
    fOwner.UnitWindows().CloneProfiling(fEd.lblID, target.fEd.lblID, target.fEd.edName,
                                        [&target] { return target.HasCalibration(); });
    if (save)
        target.SaveSetupData();
}

// FrameAfter may return null, and then only this frame writes.
void TDevFrameLogic::btnCloneToNextClick() {
    if (!HasCalibration())
        return;
    if (TDevFrameLogic* target = fOwner.FrameAfter(*this))
        CloneTo(*target, false);
    bWriteClick();
}

// Goes through the frames in the owner's order: this frame writes its own settings and every other
// frame receives a saved clone.
void TDevFrameLogic::bWriteAllClick() {
    if (!HasCalibration())
        return;
    for (TDevFrameLogic* frame : fOwner.FramesInOrder()) {
        if (frame == this)
            bWriteClick();
        else
            CloneTo(*frame, true);
    }
}

void TDevFrameLogic::bSetAllClick() {
    if (OnSetAll)
        OnSetAll(fcap);
}

// The window takes the port's nickname when the port is found, and the name editor's text
// otherwise.
void TDevFrameLogic::btnEditProfilingClick() {
    if (!HasCalibration())
        return;
    const TDLQPort* port = PortByID();
    fOwner.UnitWindows().OpenProfiling(fEd.lblID, port ? port->NickName() : fEd.edName);
}

void TDevFrameLogic::btnAdvancedMeasureSettingsClick() {
    if (!HasCalibration())
        return;
    if (TDLQPort* port = PortByID())
        fOwner.UnitWindows().OpenAdvancedMeasurement(*port);
}

// Unlike SetColor, this also recolours the panel row and raises OnColorChange.
void TDevFrameLogic::cselectChange(uint32_t color) {
    fColor = color;
    fEd.color = color;
    fOwner.Panel().SetRowColor(fEd.lblID, color);
    if (OnColorChange)
        OnColorChange(fcap);
    Show();
}

void TDevFrameLogic::imgAlarmClick() {
    fView->StopAlarm();
    fOwner.UnitWindows().StopSound(fEd.lblID);
}

// The port is found by its port name, so a frame whose ID label is empty still reaches its port.
void TDevFrameLogic::Button1Click(std::string_view id) {
    if (TDLQPort* port = PortByName())
        port->SetID(id);
}

void TDevFrameLogic::Button2Click(long double a1, long double b1, long double a2, long double b2) {
    if (TDLQPort* port = PortByID())
        port->SetTemperatureCoefficients(a1, b1, a2, b2);
}

void TDevFrameLogic::Button3Click() {
    if (TDLQPort* port = PortByID())
        port->GetParams();
}

} // namespace kyt
