/*
 * Coordinates the calibration window: the calibrations kept by TCalibrationStore, the template
 * being edited in template_, and one TUnit per connected unit keyed by its id. Outside calls add
 * and remove units and route readings by id; the top bar and template tab handlers change
 * template_, selected_, calibrationChanged_ and newCalibration_, and ApplyTemplate with
 * LoadTemplateFile push the template to every idle unit. A TUnit owns its unit's
 * TDeviceCalibrationLogic, forwards that logic's view calls to the widgets until they are freed,
 * and feeds the best-fit curve window. Units freed while asking a question wait in gone_ until a
 * zero-delay scheduled task erases them; switching, adding, renaming, deleting and swapping are
 * refused while any unit is busy.
 */
#include "calibration/calibration_window_logic.h"

#include "calibration/calibration_file.h"
#include "calibration/form_curve_logic.h"

#include <algorithm>

namespace kyt {

// A unit's frame as the window holds it: the frame's logic, its widgets (made after the logic,
// so reached through here) and what the best-fit window asks of it.
class TCalibrationWindowLogic::TUnit final : public IDeviceCalibrationView, public ICurveUnitFrame {
public:
    // The logic gets this TUnit as its view, so every view call passes the forwards below, and a
    // lookup that finds a unit's port in the owner's PortList by id.
    TUnit(TCalibrationWindowLogic& owner, const std::string& id)
        : owner_(owner), logic_(id, *this, owner, owner.scheduler_,
                                [&globs = owner.globs_](const std::string& unit) {
                                    return globs.PortList.FindID(unit);
                                }) {}

    TDeviceCalibrationLogic& Logic() { return logic_; }
    // Nothing once the frame's widgets are freed.
    IDeviceCalibrationView* view = nullptr;
    std::string appliedFor; // the calibration whose template the frame holds
    // Questions of this frame being asked now: the unit can go while one waits for its answer,
    // and its logic is still on the stack below.
    int asking = 0;

    // IDeviceCalibrationView, forwarded to the widgets while they exist.
    void ShowVolumes(const std::vector<std::string>& v) override {
        // Each forward checks view because RemoveDevice clears it while the logic may still be
        // called; with no widgets the call is dropped.
        if (view)
            view->ShowVolumes(v);
    }
    void ShowStandards(const std::vector<std::string>& s) override {
        if (view)
            view->ShowStandards(s);
    }
    // Without widgets the selected volume and standard read as 0.
    std::size_t VolumeIndex() const override { return view ? view->VolumeIndex() : 0; }
    std::size_t StandardIndex() const override { return view ? view->StandardIndex() : 0; }
    void SelectVolume(std::size_t i) override {
        if (view)
            view->SelectVolume(i);
    }
    void SelectStandard(std::size_t i) override {
        if (view)
            view->SelectStandard(i);
    }
    void SetIdle(bool idle) override {
        if (view)
            view->SetIdle(idle);
    }
    void ShowCalibrated(bool c) override {
        if (view)
            view->ShowCalibrated(c);
    }
    void ShowLabel(TLabel l, const std::string& text) override {
        if (view)
            view->ShowLabel(l, text);
    }
    void ShowMessage(const std::string& text) override {
        if (view)
            view->ShowMessage(text);
    }
    // A unit that goes while asked answers No.
    bool Confirm(const std::string& q) override {
        // With no widgets there is nothing to ask, and the answer is No.
        if (!view)
            return false;
        // The count marks this unit as asking, so a RemoveDevice run during the question moves it
        // to gone_ instead of destroying it under this call.
        ++asking;
        const bool yes = view->Confirm(q);
        --asking;
        // The frame was freed while the question was open: the object is still in use here, so its
        // erase is scheduled through ReapGone and the answer counts as No.
        if (!view) {
            owner_.ReapGone();
            return false;
        }
        return yes;
    }

    // ICurveUnitFrame
    std::vector<int> Volumes() const override {
        std::vector<int> volumes;
        // One entry per curve, its ml, in curve order.
        for (const TCalibrationCurve& c : logic_.Curves())
            volumes.push_back(c.ml);
        return volumes;
    }
    void PrepareVolume(std::size_t k) override {
        const Tarr& arr = logic_.Curves();
        // An index past the curves, or no curve window, does nothing.
        if (k >= arr.size() || !owner_.curve_)
            return;
        // The volume's tab is selected on the frame before the fit input is built.
        SelectVolume(k);
        const TFitInput input = FitInput(arr[k]);
        TCurveVolume volume;
        volume.id = logic_.ID();
        volume.ml = arr[k].ml;
        // count is the number of curves; i0 is the curve's first frequency, 0 when it has none.
        volume.count = int(arr.size());
        volume.i0 = float(arr[k].HertzArr.empty() ? 0 : arr[k].HertzArr[0]);
        volume.stdNum = input.stdNum;
        volume.stdOD = input.stdOD;
        volume.unitOD = input.unitOD;
        volume.path = logic_.CalibrationFile();
        volume.x = input.x;
        volume.y = input.y;
        owner_.curve_->SetUp(*this, std::move(volume));
    }
    std::filesystem::path CalibrationFile() const override { return logic_.CalibrationFile(); }
    std::filesystem::path FrequencyFolder() const override {
        // The frequency folder is the folder that holds the logic's hertz file.
        return logic_.HertzFile().parent_path();
    }
    void Written() override {}
    void Closed(bool) override {
        // The logic rechecks its calibrated state, then the owner refreshes the unit file list
        // once for all frames.
        logic_.UpdateCalibrated();
        owner_.CurveClosed();
    }

private:
    TCalibrationWindowLogic& owner_;
    TDeviceCalibrationLogic logic_;
};

// Lists the calibrations with none selected and hides the template until one is applied.
TCalibrationWindowLogic::TCalibrationWindowLogic(ICalibrationTestView& view, KytGlobs& globs,
                                                 std::filesystem::path dataFolder, ITrash& trash,
                                                 ISound& sound, IScheduler& scheduler)
    : view_(view), globs_(globs), dataFolder_(std::move(dataFolder)),
      store_(dataFolder_ / "Calibrations", trash), sound_(sound), scheduler_(scheduler) {
    FillCalibrationList({});
    view_.SetTemplateVisible(false);
}

TCalibrationWindowLogic::~TCalibrationWindowLogic() {
    // Pending callbacks capture this, so they are cancelled before the object goes.
    if (closedTimer_)
        scheduler_.cancel(closedTimer_);
    if (reapTimer_)
        scheduler_.cancel(reapTimer_);
}

TDeviceCalibrationLogic* TCalibrationWindowLogic::Frame(const std::string& id) const {
    // Asked for every reading of every unit: the exact key first, the walk only for another case.
    if (const auto exact = units_.find(id); exact != units_.end())
        return &exact->second->Logic();
    // For an id in another case, the first key equal ignoring case in map order is used.
    for (const auto& [key, unit] : units_)
        if (EqualIgnoringCase(key, id))
            return &unit->Logic();
    return nullptr;
}

bool TCalibrationWindowLogic::AnyBusy() const {
    return std::any_of(units_.begin(), units_.end(),
                       [](const auto& u) { return u.second->Logic().Busy(); });
}

bool TCalibrationWindowLogic::RefuseWhileBusy() {
    // Returns true, after showing DevicesBusyMessage, when the caller must stop.
    if (!AnyBusy())
        return false;
    view_.ShowMessage(DevicesBusyMessage);
    return true;
}

void TCalibrationWindowLogic::SetLabel(const std::string& name) {
    // label_ is what each unit's appliedFor is compared with when a template is applied.
    label_ = name;
    view_.SetCalibrationLabel(name);
}

void TCalibrationWindowLogic::FillCalibrationList(const std::string& select) {
    const std::vector<std::string> names = store_.Names();
    int selected = -1;
    // Only an exact name is selected; an empty or unlisted name leaves the list with no selection
    // (-1).
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!select.empty() && names[i] == select)
            selected = int(i);
    view_.ShowCalibrations(names, selected);
}

void TCalibrationWindowLogic::LockTemplate(bool locked) {
    view_.SetTemplateLocked(locked);
}

void TCalibrationWindowLogic::ShowTemplate() {
    view_.ShowTemplate(template_);
    // The template is visible only when it has at least one volume.
    view_.SetTemplateVisible(!template_.empty());
}

void TCalibrationWindowLogic::ResetTemplate() {
    // The edit fields and template_ are reset together so the grid matches them: 10 15 20 25 30 ml
    // with 7 standards each.
    view_.SetVolumesText(DefaultVolumes);
    view_.SetStandardsCount(DefaultStandards);
    template_ = BuildTemplate(DefaultVolumes, DefaultStandards);
    ShowTemplate();
}

// ---- outside calls -------------------------------------------------------------------------

void TCalibrationWindowLogic::AddDevice(const std::string& id) {
    // A unit already known, even under another case, keeps its frame.
    if (Frame(id))
        return;
    auto unit = std::make_unique<TUnit>(*this, id);
    TUnit& u = *unit;
    units_.emplace(id, std::move(unit));
    // The unit is in units_ before its widgets exist; until view is set, its view calls are
    // dropped.
    u.view = &view_.CreateUnitFrame(u.Logic(), globs_.PortList.FindID(id));
    try {
        // Applies the selected calibration to this unit only; with none selected it only shows a
        // message while the window is visible.
        ApplyTemplate(selected_, id);
    } catch (const ETemplateError& e) {
        // A template that does not read must not cost the unit its frame.
        view_.ShowMessage(e.what());
    }
}

void TCalibrationWindowLogic::RemoveDevice(const std::string& id) {
    // The first unit matching ignoring case is removed.
    for (auto it = units_.begin(); it != units_.end(); ++it)
        if (EqualIgnoringCase(it->first, id)) {
            TUnit& unit = *it->second;
            // The run stops before its frame goes.
            unit.Logic().Close();
            // The curve window drops the frame before its widgets are freed.
            if (curve_)
                curve_->FrameGone(unit);
            view_.FreeUnitFrame(it->first);
            // Cleared before the erase so later view calls on a kept unit are dropped.
            unit.view = nullptr;
            // A frame that asks a question now is freed once the answer returned.
            if (unit.asking > 0)
                gone_.push_back(std::move(it->second));
            // A unit moved to gone_ leaves an empty pointer here, so the erase destroys only units
            // not asking.
            units_.erase(it);
            return;
        }
}

void TCalibrationWindowLogic::ReapGone() {
    // One reap is pending at a time; further calls join it.
    if (reapTimer_)
        return;
    reapTimer_ = scheduler_.after(0, [this] {
        reapTimer_ = 0;
        // Units whose questions have all returned are freed; the rest wait for another reap,
        // scheduled until gone_ is empty.
        std::erase_if(gone_, [](const std::unique_ptr<TUnit>& u) { return u->asking == 0; });
        if (!gone_.empty())
            ReapGone();
    });
}

void TCalibrationWindowLogic::ThreadNextStep(const std::string& id, int32_t hz) {
    // Readings for an unknown unit are dropped.
    if (TDeviceCalibrationLogic* frame = Frame(id))
        frame->NextStep(hz);
}

void TCalibrationWindowLogic::ShowOnlyConnectedDevices() {
    // Without a selected calibration, or with the filter off, the full list SelectCalibration just
    // showed stays.
    if (!SelectCalibration() || !view_.ShowOnlyConnected())
        return;
    std::vector<std::string> files = store_.UnitFiles(selected_), shown;
    // A file stays when some port's device gives the same file name ignoring case; the port list
    // is walked from PortList.Next() until it comes back to PortList itself.
    for (const std::string& file : files)
        for (TDLQPort* p = globs_.PortList.Next(); p != &globs_.PortList; p = p->Next())
            if (EqualIgnoringCase(file, UnitFileName(p->IDDevice(), CalibrationFileExtension))) {
                shown.push_back(file);
                break;
            }
    view_.ShowUnitFiles(shown);
}

// ---- selecting and applying ----------------------------------------------------------------

bool TCalibrationWindowLogic::SelectCalibration() {
    const std::optional<std::string> item = view_.SelectedCalibration();
    if (!item)
        return false;
    LockTemplate(false);
    // Reselecting the same calibration only refreshes its unit files.
    if (*item != selected_) {
        if (AnyBusy()) {
            // The calibration stays while a unit measures for it.
            view_.ShowMessage(DevicesBusyMessage);
            // Reselects the current calibration in the list, undoing the click.
            FillCalibrationList(selected_);
            return false;
        }
        if (calibrationChanged_) {
            // Yes saves the edits; No trashes a calibration that was added but never saved. Either
            // way the change flags are cleared.
            if (view_.Confirm(SaveChangesQuestion))
                SaveClicked();
            else if (!newCalibration_.empty())
                store_.Delete(newCalibration_);
            // Save selects the name it saved under: the chosen item is selected again.
            FillCalibrationList(*item);
            calibrationChanged_ = false;
            newCalibration_.clear();
        }
        // The save or the deletion may have changed the list, so the item must still exist under
        // exactly this name; otherwise nothing is selected and the template is locked.
        const std::optional<std::string> again = store_.Find(*item);
        if (!again || *again != *item) {
            selected_.clear();
            LockTemplate(true);
            return false;
        }
        selected_ = *item;
        try {
            // An unreadable template shows its message, and the label is still set to the selected
            // name.
            ApplyTemplate(selected_, {});
        } catch (const ETemplateError& e) {
            view_.ShowMessage(e.what());
        }
        SetLabel(*item);
    }
    view_.ShowUnitFiles(store_.UnitFiles(*item));
    return true;
}

void TCalibrationWindowLogic::ApplyTemplate(const std::string& name, const std::string& id) {
    if (name.empty()) {
        if (view_.IsVisible())
            view_.ShowMessage(SelectCalibrationNameMessage);
        return;
    }
    std::error_code ec;
    // A missing folder does nothing, without a message.
    if (!std::filesystem::is_directory(store_.FolderOf(name), ec))
        return;
    // If reading throws, the template stays hidden because the next lines are not reached.
    view_.SetTemplateVisible(false);
    LoadTemplateFile(name, id);
    view_.SetTemplateVisible(true);
}

void TCalibrationWindowLogic::LoadTemplateFile(const std::string& name, const std::string& id) {
    // Throws before anything changes when the template cannot be read, leaving template_ as it
    // was.
    template_ = ReadTemplateFile(store_.TemplateOf(name));
    view_.SetCalibrationNameText(name);
    // The label follows selected_, not name.
    SetLabel(selected_);
    view_.SetVolumesText(VolumesText(template_));
    ShowTemplate();
    const std::vector<std::string> entries = VolumeEntries(template_);
    for (auto& [key, unit] : units_) {
        // An empty id applies to every unit; otherwise to the unit matching ignoring case.
        if (!id.empty() && !EqualIgnoringCase(key, id))
            continue;
        // A unit that measures keeps its template and target until its run ends.
        if (unit->Logic().Busy())
            continue;
        // `same` is true when the unit already held this calibration, e.g. when the template is
        // applied again after a save.
        const bool same = unit->appliedFor == label_;
        unit->appliedFor = label_;
        unit->Logic().ApplyTemplate(entries, same);
    }
}

bool TCalibrationWindowLogic::SaveTemplateFile(const std::string& name) {
    // An incomplete template is never written.
    if (!AllStandardsFilled(template_)) {
        view_.ShowMessage(FillAllStandardsMessage);
        return false;
    }
    std::string error;
    if (!WriteTemplateFile(store_.TemplateOf(name), template_, &error)) {
        view_.ShowMessage(error);
        return false;
    }
    return true;
}

// ---- top bar -------------------------------------------------------------------------------

void TCalibrationWindowLogic::Activated() {
    // The template stays locked until a calibration is selected; SelectCalibration unlocks it.
    LockTemplate(true);
}

void TCalibrationWindowLogic::AddClicked() {
    const std::string name = TrimName(view_.CalibrationNameText());
    if (auto error = CalibrationNameError(name)) {
        view_.ShowMessage(*error);
        return;
    }
    // Find compares ignoring case, so "abc" is refused while "ABC" exists.
    if (store_.Find(name)) {
        view_.ShowMessage(NameExistsMessage);
        return;
    }
    if (RefuseWhileBusy())
        return;
    // The new calibration starts from the default template, written at once to create its folder.
    selected_ = name;
    ResetTemplate();
    std::string error;
    if (!WriteTemplateFile(store_.TemplateOf(name), template_, &error)) {
        view_.ShowMessage(error);
        return;
    }
    // Its ODs are still empty, so it counts as changed; newCalibration_ lets an unsaved switch
    // trash it.
    newCalibration_ = name;
    calibrationChanged_ = true;
    FillCalibrationList(name);
    LockTemplate(false);
}

void TCalibrationWindowLogic::SaveClicked() {
    if (!view_.SelectedCalibration()) {
        view_.ShowMessage(SelectOrAddMessage);
        return;
    }
    const std::string typed = TrimName(view_.CalibrationNameText());
    std::string target = selected_;
    // A typed name other than the selection saves under the new name.
    if (typed != selected_) {
        if (auto error = CalibrationNameError(typed)) {
            view_.ShowMessage(*error);
            return;
        }
        // A name held by another calibration is refused; changing only the case of the selected
        // name, e.g. "abc" to "ABC", is allowed.
        if (const auto existing = store_.Find(typed);
            existing && !EqualIgnoringCase(typed, selected_)) {
            view_.ShowMessage(NameExistsMessage);
            return;
        }
        if (!view_.Confirm("Change calibration name \"" + selected_ + "\" to \"" + typed + "\" ?"))
            return;
        if (RefuseWhileBusy())
            return;
        // Checked before the old folder goes, so a refused save keeps it.
        if (!AllStandardsFilled(template_)) {
            view_.ShowMessage(FillAllStandardsMessage);
            return;
        }
        // The old folder, its unit files with it, goes to the trash; template_ is then written
        // under the new name.
        store_.Delete(selected_);
        selected_ = typed;
        target = typed;
    }
    if (!SaveTemplateFile(target))
        return;
    calibrationChanged_ = false;
    newCalibration_.clear();
    // Reapplying hands the saved ODs to every idle unit.
    FillCalibrationList(target);
    try {
        ApplyTemplate(target, {});
    } catch (const ETemplateError& e) {
        view_.ShowMessage(e.what());
    }
    view_.ShowMessage(SavedMessage);
}

void TCalibrationWindowLogic::RenameClicked() {
    if (selected_.empty()) {
        view_.ShowMessage(SelectCalibrationMessage);
        return;
    }
    const std::optional<std::string> answer = view_.InputCalibrationName();
    if (!answer)
        return;
    const std::string name = TrimName(*answer);
    if (auto error = CalibrationNameError(name)) {
        view_.ShowMessage(*error);
        return;
    }
    if (RefuseWhileBusy())
        return;
    std::error_code ec;
    // With no calibrations folder it is created and the rename stops there.
    if (!std::filesystem::is_directory(store_.Folder(), ec)) {
        std::filesystem::create_directories(store_.Folder(), ec);
        return;
    }
    std::string error;
    const std::string old = selected_;
    // Only NameExistsMessage is shown; any other refusal returns silently.
    if (!store_.Rename(old, name, &error)) {
        if (error == NameExistsMessage)
            view_.ShowMessage(error);
        return;
    }
    // The frequencies measured so far follow the calibration.
    const std::filesystem::path tmp = dataFolder_ / "Tmp";
    // The Tmp folder of the old name moves only when none exists for the new name.
    if (std::filesystem::is_directory(tmp / old, ec) && !std::filesystem::exists(tmp / name, ec))
        std::filesystem::rename(tmp / old, tmp / name, ec);
    // A new, unsaved calibration stays tracked under its new name.
    if (newCalibration_ == old)
        newCalibration_ = name;
    selected_ = name;
    view_.SetCalibrationNameText(name);
    FillCalibrationList(name);
    try {
        LoadTemplateFile(name, {});
    } catch (const ETemplateError& e) {
        view_.ShowMessage(e.what());
    }
    // Every unit, busy ones included, now counts as holding the renamed calibration.
    for (auto& [key, unit] : units_)
        unit->appliedFor = label_;
}

void TCalibrationWindowLogic::DeleteClicked() {
    if (selected_.empty()) {
        view_.ShowMessage(SelectCalibrationNameMessage);
        return;
    }
    if (!view_.Confirm("Delete " + selected_ + "?"))
        return;
    if (RefuseWhileBusy())
        return;
    store_.Delete(selected_);
    if (newCalibration_ == selected_)
        newCalibration_.clear();
    calibrationChanged_ = false;
    // The list loses its selection, and the name, selection and template return to their defaults.
    FillCalibrationList({});
    view_.SetCalibrationNameText({});
    selected_.clear();
    ResetTemplate();
}

void TCalibrationWindowLogic::CancelClicked() {
    try {
        // Rereads the saved template, discarding edits; the flag is cleared even when the read
        // fails.
        ApplyTemplate(selected_, {});
    } catch (const ETemplateError& e) {
        view_.ShowMessage(e.what());
    }
    calibrationChanged_ = false;
}

// ---- template tab --------------------------------------------------------------------------

void TCalibrationWindowLogic::FormTemplateClicked() {
    // Rebuilt from the edit fields, so every typed OD is lost.
    template_ = BuildTemplate(view_.VolumesText(), view_.StandardsCount());
    ShowTemplate();
    calibrationChanged_ = true;
}

void TCalibrationWindowLogic::CellEdited(std::size_t volume, std::size_t row,
                                         const std::string& od) {
    // Only the ODs of standards 1 .. N-1 are typed.
    if (volume < template_.size() && row >= 1 && row < template_[volume].stdOD.size())
        template_[volume].stdOD[row] = od;
    calibrationChanged_ = true;
}

void TCalibrationWindowLogic::SetStandardsClicked(std::size_t volume, int standards) {
    // Rows that remain keep their ODs.
    if (volume < template_.size())
        SetStandardCount(template_[volume], standards);
    ShowTemplate();
    calibrationChanged_ = true;
}

void TCalibrationWindowLogic::CopyToAllClicked(std::size_t volume) {
    // A volume with another number of standards shows NotSameStandardsMessage, and nothing
    // changes.
    if (volume < template_.size() && !CopyAllValuesToAll(template_, template_[volume].stdOD))
        view_.ShowMessage(NotSameStandardsMessage);
    ShowTemplate();
    calibrationChanged_ = true;
}

bool TCalibrationWindowLogic::TabLeaving() {
    // Leaving the tab is refused while the template has unsaved changes.
    if (!calibrationChanged_)
        return true;
    view_.ShowMessage(SaveTemplateFirstMessage);
    return false;
}

// ---- connected units -----------------------------------------------------------------------

void TCalibrationWindowLogic::MeasureAllClicked() {
    for (const std::string& id : view_.UnitOrder())
        if (TDeviceCalibrationLogic* frame = Frame(id); frame && !frame->Busy())
            frame->MeasureClicked();
}

void TCalibrationWindowLogic::StopAllClicked() {
    for (const std::string& id : view_.UnitOrder())
        if (TDeviceCalibrationLogic* frame = Frame(id))
            frame->StopClicked();
}

void TCalibrationWindowLogic::SwapClicked() {
    if (RefuseWhileBusy())
        return;
    std::vector<TUnit*> order;
    // Only exact key matches count, in the view's order.
    for (const std::string& id : view_.UnitOrder())
        for (auto& [key, unit] : units_)
            if (key == id)
                order.push_back(unit.get());
    if (order.size() < 2)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> picks;
    for (TUnit* u : order)
        picks.emplace_back(u->VolumeIndex(), u->StandardIndex());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A rotation: unit i takes the picks of unit i-1 and the first takes the last's, e.g.
        // picks A, B, C become C, A, B. All picks were read first, so no unit takes an already
        // moved pick.
        const auto& [volume, standard] = picks[(i + order.size() - 1) % order.size()];
        order[i]->SelectVolume(volume);
        // The logic hears of the new volume before the standard is selected.
        order[i]->Logic().VolumeChanged();
        order[i]->SelectStandard(standard);
    }
}

void TCalibrationWindowLogic::CurveClicked(const std::string& id) {
    TUnit* unit = nullptr;
    for (auto& [key, u] : units_)
        if (key == id)
            unit = u.get();
    if (!unit)
        return;
    // A label and a curve window are both needed.
    if (label_.empty() || !curve_) {
        view_.ShowMessage(SelectCalibrationNameMessage);
        return;
    }
    // The unit's own check may refuse with a message.
    if (const auto refusal = unit->Logic().CurveCheck()) {
        view_.ShowMessage(*refusal);
        return;
    }
    std::vector<ICurveUnitFrame*> frames;
    for (const std::string& key : view_.UnitOrder())
        for (auto& [k, u] : units_)
            if (k == key)
                frames.push_back(u.get());
    curve_->SetUnitFrames(frames);
    // Earlier results are discarded, then volume 0 of the clicked unit is set up.
    curve_->DiscardClicked();
    unit->PrepareVolume(0);
    view_.ShowCurveWindow();
}

void TCalibrationWindowLogic::CurveClosed() {
    // Every frame hears of the closing; the list is filtered once after them.
    if (closedTimer_)
        return;
    // Several frames close in one go; the timer collapses their calls into one deferred refresh.
    closedTimer_ = scheduler_.after(0, [this] {
        closedTimer_ = 0;
        ShowOnlyConnectedDevices();
    });
}

} // namespace kyt
