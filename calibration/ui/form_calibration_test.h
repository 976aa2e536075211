#pragma once

#include "calibration/calibration_window_logic.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QHBoxLayout;

namespace kyt {

class TFormCurve;
class TfrmStandardsTemplate;

// The "Calibration" window: the calibrations, the template of the selected one, its units'
// calibration files and one frame per identified unit. Non-modal. Its behaviour is
// TCalibrationWindowLogic's.
class TFormCalibrationTest final : public QDialog, public ICalibrationTestView {
    Q_OBJECT
public:
    // `dataFolder` holds "Calibrations" and "Tmp"; the scheduler and the sound outlive the window.
    TFormCalibrationTest(KytGlobs& globs, const std::filesystem::path& dataFolder,
                         IScheduler& scheduler, ISound& sound, QWidget* parent = nullptr);
    ~TFormCalibrationTest() override;

    TCalibrationWindowLogic& Logic() { return *logic_; }
    // The best-fit window the units' "Curve" brings up.
    void SetFormCurve(TFormCurve* formCurve);
    // A double click on a file in "Calibrated Units" hands its full path here (the results
    // review opens it).
    void SetUnitFileOpener(std::function<void(const std::filesystem::path& file)> open) {
        openUnitFile_ = std::move(open);
    }

    // ICalibrationTestView
    bool IsVisible() const override { return isVisible(); }
    void ShowCalibrations(const std::vector<std::string>& names, int selected) override;
    std::optional<std::string> SelectedCalibration() const override;
    std::string CalibrationNameText() const override;
    void SetCalibrationNameText(const std::string& text) override;
    void SetCalibrationLabel(const std::string& text) override;
    std::string VolumesText() const override;
    void SetVolumesText(const std::string& text) override;
    int StandardsCount() const override;
    void SetStandardsCount(int n) override;
    void ShowTemplate(const TTemplate& tmpl) override;
    void SetTemplateVisible(bool visible) override;
    void SetTemplateLocked(bool locked) override;
    void ShowUnitFiles(const std::vector<std::string>& files) override;
    bool ShowOnlyConnected() const override;
    TMeasureSettings Settings() const override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    std::optional<std::string> InputCalibrationName() override;
    IDeviceCalibrationView& CreateUnitFrame(TDeviceCalibrationLogic& logic,
                                            const TDLQPort* port) override;
    void FreeUnitFrame(const std::string& id) override;
    std::vector<std::string> UnitOrder() const override;
    void ShowCurveWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Every activation locks the template again.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTemplateTab();
    QWidget* BuildCalibratedTab();
    QWidget* BuildConnectedTab();
    QWidget* SwapPanel();
    void SwapPanels(QWidget* swap);

    std::unique_ptr<ITrash> trash_;
    TFormCurve* formCurve_ = nullptr;
    QLineEdit* edtCalibrationName = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnRename = nullptr;
    QListWidget* ListBoxCalibrationName = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTabWidget* PageControlTemplate = nullptr;
    std::vector<TfrmStandardsTemplate*> templateFrames_;
    QListWidget* ListBoxCalibratedKYT = nullptr;
    QCheckBox* chbShowOnlyConnectedDevices = nullptr;
    QLabel* lblCalibrationName = nullptr;
    QWidget* FlowPanel1 = nullptr;
    QHBoxLayout* flow_ = nullptr;
    QComboBox* cbMEasureCount = nullptr;
    QComboBox* cbFirstMeasureTime = nullptr;
    QComboBox* cbMeasureTime = nullptr;
    int previousTab_ = 0;
    bool templateLocked_ = true;
    std::function<void(const std::filesystem::path&)> openUnitFile_;
    std::unique_ptr<TCalibrationWindowLogic> logic_; // last: its frames' widgets go first
};

} // namespace kyt
