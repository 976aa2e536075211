#pragma once

#include "calibration/curve_plot.h"
#include "calibration/ui/help_dialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace kyt {

class TRadioGroup;

// "Axes and curves": what the plot shows on each axis and how the curves are drawn.
class TAspectDlg final : public QDialog, public THelpButtonTarget {
    Q_OBJECT
public:
    explicit TAspectDlg(QWidget* parent = nullptr);

    int GetVarOx() const { return varOx_; }
    int GetVarOy() const { return varOy_; }
    void SetVarOx(int v) { varOx_ = v; }
    void SetVarOy(int v) { varOy_ = v; }
    int GetCurvAspect() const;
    int GetNptGraph() const;
    bool GetShowErrorBars() const;
    int GetNSD() const;
    // Whether an axis choice changed at the last OK; reading clears it.
    bool GetVarChange();
    // The confirmed axis choices with the current curve settings.
    TAspectChoice Choice() const;

    // The controls, as an operator would set them.
    void SetControls(const TAspectChoice& choice);
    void OKBtnClick();
    void accept() override;

private:
    void UpdateVisibility();

    int varOx_ = VarX;
    int varOy_ = VarYobs;
    bool varChange_ = false;
    TRadioGroup* RadioGroupOx;
    TRadioGroup* RadioGroupOy;
    TRadioGroup* RadioGroup1;
    QLabel* LabelNpt;
    QSpinBox* SpinEdit1;
    QCheckBox* CheckBox1;
    QSpinBox* SpinEdit2;
};

} // namespace kyt
