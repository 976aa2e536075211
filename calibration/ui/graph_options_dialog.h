#pragma once

#include "calibration/graph_settings.h"
#include "numeric/plot_settings.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kyt {

class TRadioGroup;

// "Graph options": the graph settings, the library's scales, curve styles and titles (this
// thread's plot settings), and the graph configuration file.
class TGraphOptDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TGraphOptDlg(QWidget* parent = nullptr);

    const TGraphSettings& Settings() const { return settings_; }
    void SetSettings(const TGraphSettings& settings) { settings_ = settings; }

    // What activation shows: the settings, the library's scales, curves and titles.
    void ShowSettings();
    // OK: the settings are stored; the scales, titles and (with one curve) its style go to the
    // library.
    void OKBtnClick();
    void accept() override;

    // The configuration file's "&Open" and "&Save" after their file dialogs; "" or why not.
    std::string OpenConfiguration(const std::filesystem::path& file);
    std::string SaveConfiguration(const std::filesystem::path& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct AxisControls {
        QGroupBox* group;
        QCheckBox* plot;
        QCheckBox* log;
        QLabel* minLabel;
        QLineEdit* min;
        QLabel* maxLabel;
        QLineEdit* max;
        QLabel* stepLabel;
        QLineEdit* step;
        QLabel* minExpLabel;
        QSpinBox* minExp;
        QLabel* maxExpLabel;
        QSpinBox* maxExp;
    };
    AxisControls MakeAxis(QWidget* parent, const QString& title, const char* prefix);
    void ShowAxis(AxisControls& axis, const TAxisScale& scale);
    TAxisEntries Entries(const AxisControls& axis) const;
    void UpdateAxisControls();
    TGraphSettings SettingsFromControls() const;
    void ShowCurve(int curve);
    void ApplyCurve(int first, int last);
    QPushButton* ColorButton(QWidget* parent, const char* name, const QString& caption,
                             TColor* color);
    void PaintSwatches();
    QPushButton* FontButton(QWidget* parent, const char* name, const QString& caption,
                            TGraphFont* font);

    TGraphSettings settings_;
    // What the colour and font buttons have chosen since activation.
    TColor borderColor_ = 0, graphColor_ = 0, axisColor_ = 0, pointColor_ = 0, lineColor_ = 0;
    TGraphFont titleFont_, axesFont_, legendFont_;
    std::vector<std::pair<QPushButton*, TColor*>> swatches_;

    QTabWidget* PageControl1;
    QSpinBox* XminSpinEdit;
    QSpinBox* XmaxSpinEdit;
    QSpinBox* YminSpinEdit;
    QSpinBox* YmaxSpinEdit;
    QCheckBox* GraphBorderCheckBox;
    QCheckBox* LgdBorderCheckBox;
    TRadioGroup* GridRadioGroup;
    AxisControls xAxis_, yAxis_;
    QSpinBox* AxisWidthSpinEdit;
    QCheckBox* ForceOriginCheckBox;
    QComboBox* PointComboBox;
    QSpinBox* PointSizeSpinEdit;
    QComboBox* LineComboBox;
    QSpinBox* LineWidthSpinEdit;
    QSpinBox* StepSpinEdit;
    QGroupBox* PlotGroupBox;
    QGroupBox* ApplyGroupBox;
    QGroupBox* SelectGroupBox;
    QComboBox* CurvParamComboBox;
    QLabel* HintLabel;
    QPushButton* LegendFontButton;
    QLineEdit* GraphTitleEdit;
    QLineEdit* XTitleEdit;
    QLineEdit* YTitleEdit;
};

} // namespace kyt
