#pragma once

#include "calibration/form_curve_logic.h"
#include "platform/ui/qt_poster.h"

#include <QDialog>

class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kyt {

// The "Best Fit" window: the fits of one volume's standards, the automatic or the operator's
// choice per volume, and the unit's calibration file. Its behaviour is TFormCurveLogic's.
class TFormCurve final : public QDialog, public IFormCurveView {
    Q_OBJECT
public:
    explicit TFormCurve(QWidget* parent = nullptr);
    ~TFormCurve() override;

    TFormCurveLogic& Logic() { return logic_; }

    // IFormCurveView
    void ShowFormulaNames(const std::vector<std::string>& names) override;
    void SelectFormula(std::size_t index) override;
    void SetFormulaListEnabled(bool enabled) override;
    void ShowParameters(const std::vector<std::string>& lines) override;
    void ShowCorrelations(const std::vector<std::string>& lines) override;
    void ShowChart(const TCurveChart& chart) override;
    void ShowVolumes(const std::vector<int>& volumes, std::size_t current) override;
    void SetBusy(bool busy) override;
    void ShowMessage(const std::string& text) override;
    void CloseWindow() override;

    void done(int result) override;

private:
    void Scale();
    void AutoScale();

    QtPoster poster_;
    TFormCurveLogic logic_;
    QCustomPlot* Chart1 = nullptr;
    QListWidget* ListBoxFormula = nullptr;
    QListWidget* ListBoxParameters = nullptr;
    QListWidget* ListBoxCorellation = nullptr;
    QComboBox* cbML = nullptr;
    QRadioButton* rbAuto = nullptr;
    QRadioButton* rbManual = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClearList = nullptr;
    QPushButton* btnAutocalibration = nullptr;
    QPushButton* btnBestFit = nullptr;
    QPushButton* btnScale = nullptr;
    // The axes follow the data until the operator sets a scale.
    bool autoAxes_ = true;
    QPushButton* btnAutoScale = nullptr;
    QDoubleSpinBox* editxmin = nullptr;
    QDoubleSpinBox* editxmax = nullptr;
    QDoubleSpinBox* editymin = nullptr;
    QDoubleSpinBox* editymax = nullptr;
};

} // namespace kyt
