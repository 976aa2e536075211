#pragma once

#include "calibration/device_calibration_logic.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kyt {

class TDLQPort;

// A unit's frame on "Connected Units", "Frame" + ID (158 x 400): its labels, the volume and the
// standard to measure, the run's progress and its buttons. Its behaviour is
// TDeviceCalibrationLogic's; "Curve" goes to the window.
class TfrmDeviceCalibration final : public QFrame, public IDeviceCalibrationView {
    Q_OBJECT
public:
    TfrmDeviceCalibration(TDeviceCalibrationLogic& logic, const TDLQPort* port,
                          std::function<void()> curve, QWidget* parent);

    // IDeviceCalibrationView
    void ShowVolumes(const std::vector<std::string>& volumes) override;
    void ShowStandards(const std::vector<std::string>& ods) override;
    std::size_t VolumeIndex() const override;
    std::size_t StandardIndex() const override;
    void SelectVolume(std::size_t index) override;
    void SelectStandard(std::size_t index) override;
    void SetIdle(bool idle) override;
    void ShowCalibrated(bool calibrated) override;
    void ShowLabel(TLabel label, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;

private:
    TDeviceCalibrationLogic& logic_;
    QLabel* lblCalibrated = nullptr;
    QComboBox* cbVolume = nullptr;
    QComboBox* cbStandardNumber = nullptr;
    QLabel* lblMin = nullptr;
    QLabel* lblMax = nullptr;
    QLabel* lblAverage = nullptr;
    QLabel* lblMeasureCount = nullptr;
    QLabel* lblHertz = nullptr;
    QPushButton* btnMeasure = nullptr;
    bool filling_ = false;
};

} // namespace kyt
