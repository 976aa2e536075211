#pragma once

#include "calibration/regression_model_choice.h"
#include "calibration/ui/help_dialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace kyt {

class TRadioGroup;

// "Regression model": chooses the model; its OK turns the controls into the model, a zero
// parameter vector and the library's parameter bounds on the GUI thread.
class TRegFuncDlg final : public QDialog, public THelpButtonTarget {
    Q_OBJECT
public:
    explicit TRegFuncDlg(QWidget* parent = nullptr);

    const TModel& GetModel() const { return model_; }
    const TVector& GetParam() const { return B_; }
    // Sets B[I] when I lies between the model's first and last parameter index.
    void SetParam(int I, double value);
    void SetRegMult(bool regMult) { regMult_ = regMult; }
    // The expression of the user-function page.
    std::string UserFunction() const;

    // The controls as values, and back (as an operator would set them).
    TRegFuncChoice Choice() const;
    void SetChoice(const TRegFuncChoice& choice);

    // OK: false, with the dialog left open, while the user function does not compile.
    bool OKBtnClick();
    void accept() override;

private:
    void UpdateModel();
    void UpdateVisibility();

    TModel model_;
    TVector B_{0.0};
    bool regMult_ = false;

    QTabWidget* TabbedNotebook1;
    TRadioGroup* RadioGroup1;
    TRadioGroup* RadioGroup2;
    TRadioGroup* RadioGroup3;
    TRadioGroup* RadioGroup4;
    QGroupBox* GroupBoxPol;
    QSpinBox* SpinEditPol;
    QGroupBox* GroupBoxFrac;
    QSpinBox* SpinEditFrac1;
    QSpinBox* SpinEditFrac2;
    QCheckBox* CheckBoxFrac;
    QGroupBox* GroupBoxExpo;
    QSpinBox* SpinEditExpo;
    QCheckBox* CheckBoxExpo;
    QCheckBox* CheckBoxIExpo;
    QGroupBox* GroupBoxLogis;
    QCheckBox* CheckBoxLogis1;
    QCheckBox* CheckBoxLogis2;
    QGroupBox* GroupBoxMint;
    QCheckBox* CheckBoxMint;
    QLabel* LabelS0;
    QLineEdit* EditS0;
    QCheckBox* CheckBoxHill;
    QComboBox* ComboBoxUserFunc;
    QLabel* LabelUserFunc;
    QLabel* LabelUserError;
    QLabel* LabelFunc[4];
};

} // namespace kyt
