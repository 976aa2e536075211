#pragma once

#include "calibration/calibration_review.h"

#include <QDialog>

#include <optional>

class QCustomPlot;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace kyt {

class TFormEditor;

// One tab's content: the standards grid and the fit's model line and parameters.
class TfrmCalibrationResults final : public QWidget {
    Q_OBJECT
public:
    TfrmCalibrationResults(const TReviewFrame& frame, bool calculated, QWidget* parent);

    QTableWidget* StringGrid = nullptr;
    QLabel* lblFormula = nullptr;
    QLabel* lblCoeff = nullptr;
    int ml = 0;
};

// The "Calibration Results" window: one unit's calibration file, a tab per calibrated volume
// and one per whole millilitre between two of them, each with its curve on the chart.
class TFormCalibrationResults final : public QDialog {
    Q_OBJECT
public:
    explicit TFormCalibrationResults(QWidget* parent = nullptr);

    // The editor its "Editor" button opens on the same file; it must outlive the window.
    void SetEditor(TFormEditor* editor) { fEditor = editor; }

    // Reads the file and builds the tabs, "Real Values" selected with the first volume's curve.
    // A file that cannot be shown is told in a message box naming it; false then, and the
    // window is not to be shown.
    bool Init(const QString& name);
    // Shows the window modally to `owner` only (the calibration window), so the editor it opens
    // stays usable.
    void ShowModalTo(QWidget* owner);

    const QString& FileName() const { return fFileName; }
    const TCalibrationReview& Review() const { return *fReview; }

private:
    void ShowRealCurve();
    void ShowCalculatedCurve();
    void ShowChart(const TReviewChart& chart);
    void Scale();
    void AutoScale();
    void OpenEditor();

    QString fFileName;
    bool fManualAxes = false; // Scale fixes the axes until Auto Scale
    std::optional<TCalibrationReview> fReview;
    TFormEditor* fEditor = nullptr; // outlives the window
    QCustomPlot* Chart1 = nullptr;
    QTabWidget* PageControlCalibrationResults = nullptr;
    QTabWidget* PageControlRealValues = nullptr;
    QTabWidget* PageControlCalculatedValues = nullptr;
    QDoubleSpinBox* editxmin = nullptr;
    QDoubleSpinBox* editxmax = nullptr;
    QDoubleSpinBox* editymin = nullptr;
    QDoubleSpinBox* editymax = nullptr;
    QPushButton* btnScale = nullptr;
    QPushButton* btnAutoScale = nullptr;
    QPushButton* btnEditor = nullptr;
};

} // namespace kyt
