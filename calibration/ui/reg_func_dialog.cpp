/*
 * Builds a five-page tabbed dialog for choosing a regression model and shows the chosen model's
 * formula while the controls change. Every control change runs UpdateModel, which snapshots all
 * controls into a TRegFuncChoice through Choice, refreshes either the current page's formula label
 * or the user-function error label, and then hides the option boxes that do not apply. SetChoice
 * writes a choice back into the controls. On OK, a user function that fails CheckUserFunction
 * keeps the dialog open; otherwise AcceptModel turns the choice into model_ and B_, which GetModel
 * and GetParam return afterwards.
 */
#include "calibration/ui/reg_func_dialog.h"

#include "calibration/ui/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// The range is set before the value, so a start value above the spin box's default maximum is not
// clamped.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, bool on = false) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// The object name counts from 1, so page 0's label is LabelFunc1; blue wrapped text holds the
// formula.
QLabel* FormulaLabel(QWidget* parent, int page) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("LabelFunc%1").arg(page + 1));
    label->setStyleSheet(QStringLiteral("color: blue"));
    label->setWordWrap(true);
    return label;
}

} // namespace

TRegFuncDlg::TRegFuncDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RegFuncDlg"));
    setWindowTitle(QStringLiteral("Regression model"));
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));

    // Page 0; "&Multiple linear" is left out while RegMult is false.
    auto* page0 = new QWidget;
    // Item indices 0 to 2 become Function1 in Choice.
    RadioGroup1 = new TRadioGroup(QStringLiteral("Function"),
                                  {QStringLiteral("Li&near"), QStringLiteral("&Polynomial"),
                                   QStringLiteral("Rational &fraction")},
                                  page0);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    GroupBoxPol = Group(page0, "GroupBoxPol", QStringLiteral("Options"));
    // The polynomial degree runs from 2 to 20 and starts at 2.
    SpinEditPol = Spin(GroupBoxPol, "SpinEditPol", 2, 20, 2);
    (new QFormLayout(GroupBoxPol))->addRow(QStringLiteral("Degree"), SpinEditPol);
    GroupBoxFrac = Group(page0, "GroupBoxFrac", QStringLiteral("Options"));
    SpinEditFrac1 = Spin(GroupBoxFrac, "SpinEditFrac1", 1, 10, 1);
    SpinEditFrac2 = Spin(GroupBoxFrac, "SpinEditFrac2", 1, 10, 1);
    CheckBoxFrac = Check(GroupBoxFrac, "CheckBoxFrac", QStringLiteral("Constant term p0"));
    auto* fracLayout = new QFormLayout(GroupBoxFrac);
    fracLayout->addRow(QStringLiteral("Deg. numerat."), SpinEditFrac1);
    fracLayout->addRow(QStringLiteral("Deg. denomin."), SpinEditFrac2);
    fracLayout->addRow(CheckBoxFrac);
    LabelFunc[0] = FormulaLabel(page0, 0);
    auto* layout0 = new QGridLayout(page0);
    // The radio group spans two rows of column 0, with the two option boxes stacked beside it and
    // the formula label across the bottom; UpdateVisibility hides whichever box does not apply.
    layout0->addWidget(RadioGroup1, 0, 0, 2, 1);
    layout0->addWidget(GroupBoxPol, 0, 1);
    layout0->addWidget(GroupBoxFrac, 1, 1);
    layout0->addWidget(LabelFunc[0], 2, 0, 1, 2);
    TabbedNotebook1->addTab(page0, QStringLiteral("&Lin./Pol./Frac."));

    auto* page1 = new QWidget;
    RadioGroup2 = new TRadioGroup(
        QStringLiteral("Function"),
        {QStringLiteral("&Sum of exponentials"), QStringLiteral("Increasing e&xponential"),
         QStringLiteral("Exp&onential + linear"), QStringLiteral("&Power function"),
         QStringLiteral("Logis&tic function"), QStringLiteral("&Gamma distribution")},
        page1);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    GroupBoxExpo = Group(page1, "GroupBoxExpo", QStringLiteral("Options"));
    SpinEditExpo = Spin(GroupBoxExpo, "SpinEditExpo", 1, 5, 1);
    CheckBoxExpo = Check(GroupBoxExpo, "CheckBoxExpo", QStringLiteral("Constant term"));
    auto* expoLayout = new QFormLayout(GroupBoxExpo);
    expoLayout->addRow(QStringLiteral("Nb of expo."), SpinEditExpo);
    expoLayout->addRow(CheckBoxExpo);
    CheckBoxIExpo = Check(page1, "CheckBoxIExpo", QStringLiteral("Constant term"));
    GroupBoxLogis = Group(page1, "GroupBoxLogis", QStringLiteral("Options"));
    CheckBoxLogis1 = Check(GroupBoxLogis, "CheckBoxLogis1", QStringLiteral("Constant term"));
    CheckBoxLogis2 = Check(GroupBoxLogis, "CheckBoxLogis2", QStringLiteral("Exponent"));
    auto* logisLayout = new QVBoxLayout(GroupBoxLogis);
    logisLayout->addWidget(CheckBoxLogis1);
    logisLayout->addWidget(CheckBoxLogis2);
    LabelFunc[1] = FormulaLabel(page1, 1);
    auto* layout1 = new QGridLayout(page1);
    layout1->addWidget(RadioGroup2, 0, 0, 3, 1);
    layout1->addWidget(GroupBoxExpo, 0, 1);
    layout1->addWidget(CheckBoxIExpo, 1, 1);
    layout1->addWidget(GroupBoxLogis, 2, 1);
    layout1->addWidget(LabelFunc[1], 3, 0, 1, 2);
    TabbedNotebook1->addTab(page1, QStringLiteral("&Expo. etc"));

    auto* page2 = new QWidget;
    RadioGroup3 = new TRadioGroup(QStringLiteral("Function"),
                                  {QStringLiteral("&Michaelis equation"),
                                   QStringLiteral("Integrated Michaelis &1 : y = f(t)"),
                                   QStringLiteral("Integrated Michaelis &2 : y = f(s0)"),
                                   QStringLiteral("Integrated Michaelis &3 : y = f(e0)"),
                                   QStringLiteral("&Hill equation")},
                                  page2);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    GroupBoxMint = Group(page2, "GroupBoxMint", QStringLiteral("Options"));
    // Fit s0 starts checked and EditS0 starts as "1"; Choice passes the s0 text on unparsed.
    CheckBoxMint = Check(GroupBoxMint, "CheckBoxMint", QStringLiteral("Fit s0"), true);
    LabelS0 = new QLabel(QStringLiteral("s0"), GroupBoxMint);
    EditS0 = new QLineEdit(QStringLiteral("1"), GroupBoxMint);
    EditS0->setObjectName(QStringLiteral("EditS0"));
    auto* mintLayout = new QHBoxLayout(GroupBoxMint);
    mintLayout->addWidget(CheckBoxMint);
    mintLayout->addWidget(LabelS0);
    mintLayout->addWidget(EditS0);
    CheckBoxHill = Check(page2, "CheckBoxHill", QStringLiteral("Terme const."));
    LabelFunc[2] = FormulaLabel(page2, 2);
    auto* layout2 = new QGridLayout(page2);
    layout2->addWidget(RadioGroup3, 0, 0, 2, 1);
    layout2->addWidget(GroupBoxMint, 0, 1);
    layout2->addWidget(CheckBoxHill, 1, 1);
    layout2->addWidget(LabelFunc[2], 2, 0, 1, 2);
    TabbedNotebook1->addTab(page2, QStringLiteral("En&zymology"));

    auto* page3 = new QWidget;
    RadioGroup4 = new TRadioGroup(QStringLiteral("Function"),
                                  {QStringLiteral("&Acid-base titration")}, page3);
    RadioGroup4->setObjectName(QStringLiteral("RadioGroup4"));
    LabelFunc[3] = FormulaLabel(page3, 3);
    auto* layout3 = new QVBoxLayout(page3);
    layout3->addWidget(RadioGroup4);
    layout3->addWidget(LabelFunc[3]);
    layout3->addStretch();
    TabbedNotebook1->addTab(page3, QStringLiteral("&Chemistry"));

    auto* page4 = new QWidget;
    ComboBoxUserFunc = new QComboBox(page4);
    ComboBoxUserFunc->setObjectName(QStringLiteral("ComboBoxUserFunc"));
    ComboBoxUserFunc->setEditable(true);
    // Each line returned for models.txt becomes a combo entry; with none, the editable combo
    // starts empty and a formula can still be typed.
    for (const std::string& line : ReadUserFunctionList("models.txt"))
        ComboBoxUserFunc->addItem(QString::fromStdString(line));
    // No signal is connected yet, so choosing entry 0 here does not run UpdateModel; the explicit
    // call at the end does.
    if (ComboBoxUserFunc->count() > 0)
        ComboBoxUserFunc->setCurrentIndex(0);
    LabelUserFunc = new QLabel(
        QStringLiteral("Type a formula in x with one-letter parameters (A..W), e.g. A*exp(-B*x)."),
        page4);
    LabelUserFunc->setObjectName(QStringLiteral("LabelUserFunc"));
    LabelUserFunc->setWordWrap(true);
    LabelUserError = new QLabel(page4);
    LabelUserError->setObjectName(QStringLiteral("LabelUserError"));
    LabelUserError->setStyleSheet(QStringLiteral("color: red"));
    auto* layout4 = new QVBoxLayout(page4);
    layout4->addWidget(ComboBoxUserFunc);
    layout4->addWidget(LabelUserFunc);
    layout4->addWidget(LabelUserError);
    layout4->addStretch();
    TabbedNotebook1->addTab(page4, QStringLiteral("&User function"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TRegFuncDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(RegFuncHelp()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabbedNotebook1);
    layout->addWidget(buttons);

    // Every control shares one handler, so any change recomputes the formula and visibility from
    // the whole set of controls.
    const auto update = [this] { UpdateModel(); };
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this, update);
    for (TRadioGroup* group : {RadioGroup1, RadioGroup2, RadioGroup3, RadioGroup4})
        connect(group, &TRadioGroup::ItemIndexChanged, this, update);
    for (QSpinBox* spin : {SpinEditPol, SpinEditFrac1, SpinEditFrac2, SpinEditExpo})
        connect(spin, &QSpinBox::valueChanged, this, update);
    for (QCheckBox* box : {CheckBoxFrac, CheckBoxExpo, CheckBoxIExpo, CheckBoxLogis1,
                           CheckBoxLogis2, CheckBoxMint, CheckBoxHill})
        connect(box, &QCheckBox::toggled, this, update);
    connect(ComboBoxUserFunc, &QComboBox::currentTextChanged, this, update);
    // The controls got their start values before these connections existed, so no signal has
    // filled the labels yet.
    UpdateModel();
}

std::string TRegFuncDlg::UserFunction() const {
    return ComboBoxUserFunc->currentText().toStdString();
}

// All pages are read whatever tab is current; Page is the current tab index (-1 with no tab), and
// RegMult comes from SetRegMult, not from a control.
TRegFuncChoice TRegFuncDlg::Choice() const {
    TRegFuncChoice c;
    c.Page = TabbedNotebook1->currentIndex();
    c.Function1 = RadioGroup1->ItemIndex();
    c.Function2 = RadioGroup2->ItemIndex();
    c.Function3 = RadioGroup3->ItemIndex();
    c.Function4 = RadioGroup4->ItemIndex();
    c.PolDegree = SpinEditPol->value();
    c.FracDeg1 = SpinEditFrac1->value();
    c.FracDeg2 = SpinEditFrac2->value();
    c.FracConsTerm = CheckBoxFrac->isChecked();
    c.ExpoCount = SpinEditExpo->value();
    c.ExpoConsTerm = CheckBoxExpo->isChecked();
    c.IExpoConsTerm = CheckBoxIExpo->isChecked();
    c.LogisConsTerm = CheckBoxLogis1->isChecked();
    c.LogisGeneral = CheckBoxLogis2->isChecked();
    c.FitS0 = CheckBoxMint->isChecked();
    c.S0 = EditS0->text().toStdString();
    c.HillConsTerm = CheckBoxHill->isChecked();
    c.UserFunction = UserFunction();
    c.RegMult = regMult_;
    return c;
}

void TRegFuncDlg::SetChoice(const TRegFuncChoice& c) {
    // Function1 is capped at the last item, so with three items a stored 3 becomes 2; the other
    // groups keep their previous item when the stored index has no button.
    RadioGroup1->SetItemIndex(std::min(c.Function1, RadioGroup1->Count() - 1));
    RadioGroup2->SetItemIndex(c.Function2);
    RadioGroup3->SetItemIndex(c.Function3);
    RadioGroup4->SetItemIndex(c.Function4);
    // Each setter can fire UpdateModel on a half-restored state, and QSpinBox clamps values
    // outside its range.
    SpinEditPol->setValue(c.PolDegree);
    SpinEditFrac1->setValue(c.FracDeg1);
    SpinEditFrac2->setValue(c.FracDeg2);
    CheckBoxFrac->setChecked(c.FracConsTerm);
    SpinEditExpo->setValue(c.ExpoCount);
    CheckBoxExpo->setChecked(c.ExpoConsTerm);
    CheckBoxIExpo->setChecked(c.IExpoConsTerm);
    CheckBoxLogis1->setChecked(c.LogisConsTerm);
    CheckBoxLogis2->setChecked(c.LogisGeneral);
    CheckBoxMint->setChecked(c.FitS0);
    EditS0->setText(QString::fromStdString(c.S0));
    CheckBoxHill->setChecked(c.HillConsTerm);
    ComboBoxUserFunc->setCurrentText(QString::fromStdString(c.UserFunction));
    TabbedNotebook1->setCurrentIndex(c.Page);
    // This final call runs with every control restored, and covers the case where no setter
    // emitted a change.
    UpdateModel();
}

// Only the current page's label is refreshed; the labels of other pages keep their last text until
// their tab becomes current, which also triggers this method.
void TRegFuncDlg::UpdateModel() {
    const TRegFuncChoice c = Choice();
    if (c.Page == 4) {
        LabelUserError->setText(QString::fromStdString(CheckUserFunction(c.UserFunction)));
    } else if (c.Page >= 0 && c.Page < 4) {
        // The kyt:: qualifier reaches the free function that the member of the same name would
        // hide.
        LabelFunc[c.Page]->setText(QString::fromStdString(kyt::UpdateModel(c).Formula));
    }
    UpdateVisibility();
}

// Choice is read again so visibility follows the same state; the s0 label and edit are shown
// separately from the box around them.
void TRegFuncDlg::UpdateVisibility() {
    const TRegFuncVisibility v = RegFuncVisibility(Choice());
    GroupBoxPol->setVisible(v.Pol);
    GroupBoxFrac->setVisible(v.Frac);
    GroupBoxExpo->setVisible(v.Expo);
    CheckBoxIExpo->setVisible(v.IExpo);
    GroupBoxLogis->setVisible(v.Logis);
    GroupBoxMint->setVisible(v.Mint);
    LabelS0->setVisible(v.S0);
    EditS0->setVisible(v.S0);
    CheckBoxHill->setVisible(v.Hill);
}

// An index outside the model's range or past the end of B_ is ignored and B_ never grows; with
// first 1, last 3 and four entries, I = 3 writes and I = 0 does nothing.
void TRegFuncDlg::SetParam(int I, double value) {
    if (I >= FirstParamIndex(model_) && I <= LastParamIndex(model_) && size_t(I) < B_.size())
        B_[size_t(I)] = value;
}

bool TRegFuncDlg::OKBtnClick() {
    const TRegFuncChoice c = Choice();
    if (c.Page == 4) {
        const std::string error = CheckUserFunction(c.UserFunction);
        // The label is always rewritten, so an empty error clears an earlier message.
        LabelUserError->setText(QString::fromStdString(error));
        if (!error.empty())
            return false;
    }
    // Reached for pages 0 to 3, or for a user function that checked without error.
    TModelAccepted accepted = AcceptModel(c);
    model_ = accepted.Model;
    B_ = std::move(accepted.B);
    return true;
}

// On false the dialog stays open with the error shown.
void TRegFuncDlg::accept() {
    if (OKBtnClick())
        QDialog::accept();
}

} // namespace kyt
