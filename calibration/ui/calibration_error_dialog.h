#pragma once

#include "calibration/calibration_required.h"

#include <QDialog>
#include <QPixmap>

class QComboBox;
class QLabel;
class QMovie;
class QPushButton;

namespace kyt {

// The "Calibration" dialog Run shows when a setup frame has no calibration chosen. Its behaviour
// is TFormCalibrationErrorLogic's.
class TFormCalibrationError final : public QDialog,
                                    public ICalibrationErrorView,
                                    public ICalibrationRequiredDialog {
    Q_OBJECT
public:
    // `still` is Image1's picture, `arrowAnimation` the file Image2 plays.
    TFormCalibrationError(ICalibrationFrames& frames, std::filesystem::path calibrationsFolder,
                          const QPixmap& still, const QString& arrowAnimation,
                          QWidget* parent = nullptr);

    TFormCalibrationErrorLogic& Logic() { return fLogic; }

    // ICalibrationRequiredDialog: modal, with an empty choice.
    void Execute() override;

    // ICalibrationErrorView
    void ShowCalibrations(const std::vector<std::string>& names) override;
    void ShowMessage(const std::string& text) override;
    void CloseDialog() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TFormCalibrationErrorLogic fLogic;
    QComboBox* cbCalibration = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QMovie* GIFImageArrow = nullptr;
};

} // namespace kyt
