#pragma once

#include "calibration/algorithm_choice.h"
#include "calibration/ui/help_dialog.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kyt {

class TRadioGroup;

// "Algorithms": the linear method, the nonlinear optimiser and their settings. Its OK sets the
// GUI thread's optimiser, stochastic settings and iteration logs.
class TAlgorithmDlg final : public QDialog, public THelpButtonTarget {
    Q_OBJECT
public:
    explicit TAlgorithmDlg(QWidget* parent = nullptr);

    TAlgorithmChoice Choice() const;
    void SetChoice(const TAlgorithmChoice& choice);
    // 0 the linear page, 1 the nonlinear page.
    void SetPage(int page);
    int Page() const;

    int GetMaxIter() const { return kyt::GetMaxIter(Choice()); }
    double GetTol() const { return kyt::GetTol(Choice()); }
    double GetSVDTol() const { return kyt::GetSVDTol(Choice()); }
    bool GetEstParam() const { return kyt::GetEstParam(Choice()); }
    bool GetShowParam() const { return kyt::GetShowParam(Choice()); }
    std::string GetMCMCFile() const { return mcmcFile_; }

    // OK: the settings go to the library; a log that cannot be created throws.
    void OKBtnClick();
    void accept() override;

private:
    void UpdateGroups();

    std::string mcmcFile_ = "mcmc.txt";
    QTabWidget* TabbedNotebook1;
    TRadioGroup* RadioGroup0;
    QGroupBox* GroupBoxSVD;
    QSpinBox* SpinEdit0;
    TRadioGroup* RadioGroup1;
    QGroupBox* GroupBoxInit;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBoxOptions;
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QCheckBox* CheckBox3;
    QGroupBox* GroupBoxSA;
    QSpinBox* SpinEdit3;
    QSpinBox* SpinEdit4;
    QSpinBox* SpinEdit5;
    QSpinBox* SpinEdit6;
    QCheckBox* CheckBox4;
    QGroupBox* GroupBoxGA;
    QSpinBox* SpinEdit7;
    QSpinBox* SpinEdit8;
    QSpinBox* SpinEdit9;
    QSpinBox* SpinEdit10;
    QSpinBox* SpinEdit11;
    QCheckBox* CheckBox5;
    QGroupBox* GroupBoxMCMC;
    QSpinBox* SpinEdit12;
    QSpinBox* SpinEdit13;
    QSpinBox* SpinEdit14;
    QPushButton* Button1;
};

} // namespace kyt
