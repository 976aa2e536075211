#pragma once

#include "calibration/calibration_required.h" // SelectCalibrationMessage
#include "calibration/calibration_store.h"
#include "calibration/calibration_template.h"
#include "calibration/curve_unit_frame.h"
#include "calibration/device_calibration_logic.h"
#include "link/kyt_globs.h"
#include "link/parser_hooks.h"
#include "platform/sound.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class TFormCurveLogic;

inline constexpr const char* DevicesBusyMessage = "One or more devices are busy.";
inline constexpr const char* SelectCalibrationNameMessage = "Please select calibration name";
inline constexpr const char* SelectOrAddMessage = "Please select or add calibration.";
inline constexpr const char* SaveChangesQuestion = "Do you want to save changes?";
inline constexpr const char* SavedMessage = "Successfully saved.";
inline constexpr const char* NotSameStandardsMessage =
    "Number of standards are not the same in all volumes!";

// The widgets of the "Calibration" window.
class ICalibrationTestView {
public:
    enum class TTab { Template, CalibratedUnits, ConnectedUnits };
    virtual ~ICalibrationTestView() = default;
    virtual bool IsVisible() const = 0;
    // ListBoxCalibrationName; `selected` -1: none.
    virtual void ShowCalibrations(const std::vector<std::string>& names, int selected) = 0;
    virtual std::optional<std::string> SelectedCalibration() const = 0;
    virtual std::string CalibrationNameText() const = 0; // edtCalibrationName
    virtual void SetCalibrationNameText(const std::string& text) = 0;
    virtual void SetCalibrationLabel(const std::string& text) = 0; // lblCalibrationName
    virtual std::string VolumesText() const = 0;                   // LabeledEdit2
    virtual void SetVolumesText(const std::string& text) = 0;
    virtual int StandardsCount() const = 0; // ComboBox1
    virtual void SetStandardsCount(int n) = 0;
    virtual void ShowTemplate(const TTemplate& tmpl) = 0;
    virtual void SetTemplateVisible(bool visible) = 0;
    virtual void SetTemplateLocked(bool locked) = 0;
    virtual void ShowUnitFiles(const std::vector<std::string>& files) = 0; // ListBoxCalibratedKYT
    virtual bool ShowOnlyConnected() const = 0;
    virtual TMeasureSettings Settings() const = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool Confirm(const std::string& question) = 0;
    // The input box "Input calibration name form"; nothing when cancelled.
    virtual std::optional<std::string> InputCalibrationName() = 0;
    // A unit panel "Pan" + id with its frame "Frame" + id, appended (with a swap panel before
    // it when others exist); the labels filled from the port.
    virtual IDeviceCalibrationView& CreateUnitFrame(TDeviceCalibrationLogic& logic,
                                                    const TDLQPort* port) = 0;
    virtual void FreeUnitFrame(const std::string& id) = 0;
    // The units' IDs in the order of their panels.
    virtual std::vector<std::string> UnitOrder() const = 0;
    // The best-fit window comes up (modal).
    virtual void ShowCurveWindow() = 0;
};

// The "Calibration" window's behaviour: the calibrations under "Calibrations", the template of
// the selected one, and one frame per identified unit that measures its standards.
class TCalibrationWindowLogic final : public ICalibrationMeasurement,
                                      private ICalibrationFrameHost {
public:
    TCalibrationWindowLogic(ICalibrationTestView& view, KytGlobs& globs,
                            std::filesystem::path dataFolder, ITrash& trash, ISound& sound,
                            IScheduler& scheduler);
    ~TCalibrationWindowLogic() override;

    void SetCurveLogic(TFormCurveLogic* curve) { curve_ = curve; }
    // The running experiment the units' measurements keep out of; nothing: none.
    void SetExperiment(IExperimentUnits* experiment) { experiment_ = experiment; }

    // Called from outside.
    void AddDevice(const std::string& id);
    void RemoveDevice(const std::string& id);
    void ThreadNextStep(const std::string& id, int32_t hz) override;
    void ShowOnlyConnectedDevices();

    // The operator's actions.
    void Activated();
    void AddClicked();
    void SaveClicked();
    void RenameClicked();
    void DeleteClicked();
    void CancelClicked();
    void FormTemplateClicked();
    void CellEdited(std::size_t volume, std::size_t row, const std::string& od);
    void CellSelected() { calibrationChanged_ = true; }
    void SetStandardsClicked(std::size_t volume, int standards);
    void CopyToAllClicked(std::size_t volume);
    // Whether the tab may be left.
    bool TabLeaving();
    void MeasureAllClicked();
    void StopAllClicked();
    void SwapClicked();
    // A unit frame's "Curve".
    void CurveClicked(const std::string& id);

    TDeviceCalibrationLogic* Frame(const std::string& id) const;
    bool AnyBusy() const;
    const std::string& SelectedCalibrationName() const { return selected_; }
    bool CalibrationChanged() const { return calibrationChanged_; }
    const TTemplate& Template() const { return template_; }
    const TCalibrationStore& Store() const { return store_; }

private:
    class TUnit;

    // ICalibrationFrameHost
    std::string CalibrationName() const override { return label_; }
    TMeasureSettings Settings() const override { return view_.Settings(); }
    std::filesystem::path DataFolder() const override { return dataFolder_; }
    void Chime() override { sound_.Play(ChimeFile); }
    IExperimentUnits* Experiment() const override { return experiment_; }

    bool SelectCalibration();
    // Loads calibration `name`'s template into the window and the frames (only the frame of
    // `id` when given).
    void ApplyTemplate(const std::string& name, const std::string& id);
    void LoadTemplateFile(const std::string& name, const std::string& id);
    bool SaveTemplateFile(const std::string& name);
    void ResetTemplate();
    void FillCalibrationList(const std::string& select);
    void LockTemplate(bool locked);
    void ShowTemplate();
    // Refuses a change of calibration while a unit measures.
    bool RefuseWhileBusy();
    void SetLabel(const std::string& name);
    void CurveClosed();
    // Frees the gone units whose questions have returned.
    void ReapGone();

    ICalibrationTestView& view_;
    KytGlobs& globs_;
    std::filesystem::path dataFolder_;
    TCalibrationStore store_;
    ISound& sound_;
    IScheduler& scheduler_;
    TFormCurveLogic* curve_ = nullptr;
    IExperimentUnits* experiment_ = nullptr;
    std::string selected_; // selectedCalibrationName
    std::string label_;    // lblCalibrationName
    std::string newCalibration_;
    bool calibrationChanged_ = false;
    TTemplate template_;
    std::map<std::string, std::unique_ptr<TUnit>> units_;
    IScheduler::TimerId closedTimer_ = 0;
    std::vector<std::unique_ptr<TUnit>> gone_; // removed while a question of theirs was open
    IScheduler::TimerId reapTimer_ = 0;
};

} // namespace kyt
