/*
 * Builds the "Axes and curves" dialog. It chooses the variables on each axis, how the plot is
 * drawn, the number of points for curves, and the error bars. The axis variables are copied into
 * varOx_ and varOy_ only on OK, and Choice reports those stored values, while the other settings
 * are read live from the controls. GetVarChange reports once whether the last OK changed an axis
 * variable. The point count is shown only for plots that draw a fitted curve.
 */
#include "calibration/ui/aspect_dialog.h"

#include "calibration/ui/radio_group.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace kyt {

TAspectDlg::TAspectDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AspectDlg"));
    setWindowTitle(QStringLiteral("Axes and curves"));
    RadioGroupOx = new TRadioGroup(
        QStringLiteral("O&x axis"),
        {QStringLiteral("X"), QStringLiteral("Y obs"), QStringLiteral("Y calc")}, this);
    RadioGroupOx->setObjectName(QStringLiteral("RadioGroupOx"));
    RadioGroupOy =
        new TRadioGroup(QStringLiteral("O&y axis"),
                        {QStringLiteral("Y obs"), QStringLiteral("Y calc"),
                         QStringLiteral("Residuals"), QStringLiteral("Normalized residuals")},
                        this);
    RadioGroupOy->setObjectName(QStringLiteral("RadioGroupOy"));
    RadioGroup1 = new TRadioGroup(
        QStringLiteral("&Plot"),
        {QStringLiteral("Points only"), QStringLiteral("Observed curve only"),
         QStringLiteral("Fitted curve only"), QStringLiteral("Points + observed curve"),
         QStringLiteral("Points + fitted curve")},
        this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The named aspect constants stand for these items by position, so "Points + fitted curve" is
    // the default.
    RadioGroup1->SetItemIndex(PointsAndFittedCurve);
    LabelNpt = new QLabel(QStringLiteral("Nb of points for plotting curves"), this);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // A curve is drawn with 2 to 10000 points, 200 to start.
    SpinEdit1->setRange(2, 10000);
    SpinEdit1->setValue(200);
    CheckBox1 = new QCheckBox(QStringLiteral("Error bars at"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SpinEdit2 = new QSpinBox(this);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    // Error bars span 1 to 3 standard deviations, 2 to start.
    SpinEdit2->setRange(1, 3);
    SpinEdit2->setValue(2);
    auto* bars = new QHBoxLayout;
    bars->addWidget(CheckBox1);
    bars->addWidget(SpinEdit2);
    bars->addWidget(new QLabel(QStringLiteral("S.D."), this));
    bars->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TAspectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(AspectHelp()); });
    connect(RadioGroup1, &TRadioGroup::ItemIndexChanged, this, [this] { UpdateVisibility(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(RadioGroupOx, 0, 0);
    layout->addWidget(RadioGroupOy, 0, 1);
    layout->addWidget(RadioGroup1, 1, 0, 1, 2);
    layout->addWidget(LabelNpt, 2, 0);
    layout->addWidget(SpinEdit1, 2, 1);
    layout->addLayout(bars, 3, 0, 1, 2);
    layout->addWidget(buttons, 4, 0, 1, 2);
    // Called once here so the point count starts hidden or shown according to the default aspect.
    UpdateVisibility();
}

void TAspectDlg::UpdateVisibility() {
    const int aspect = RadioGroup1->ItemIndex();
    // Only the two aspects that draw a fitted curve use a point count.
    const bool fitted = aspect == FittedCurveOnly || aspect == PointsAndFittedCurve;
    LabelNpt->setVisible(fitted);
    SpinEdit1->setVisible(fitted);
}

int TAspectDlg::GetCurvAspect() const {
    return RadioGroup1->ItemIndex();
}

int TAspectDlg::GetNptGraph() const {
    return SpinEdit1->value();
}

bool TAspectDlg::GetShowErrorBars() const {
    return CheckBox1->isChecked();
}

int TAspectDlg::GetNSD() const {
    return SpinEdit2->value();
}

// Reads and clears the flag: after an OK that moves Ox from X to Y obs it returns true once, then
// false until another OK changes an axis.
bool TAspectDlg::GetVarChange() {
    const bool changed = varChange_;
    varChange_ = false;
    return changed;
}

TAspectChoice TAspectDlg::Choice() const {
    // The axis variables are the values stored at the last OK, so radio clicks not yet confirmed
    // are not reported.
    return {varOx_, varOy_, GetCurvAspect(), GetNptGraph(), GetShowErrorBars(), GetNSD()};
}

// Only the controls are set; varOx_ and varOy_ keep their old values, so the next OK compares
// against those.
void TAspectDlg::SetControls(const TAspectChoice& c) {
    RadioGroupOx->SetItemIndex(c.VarOx);
    RadioGroupOy->SetItemIndex(c.VarOy);
    RadioGroup1->SetItemIndex(c.CurvAspect);
    SpinEdit1->setValue(c.NptGraph);
    CheckBox1->setChecked(c.ShowErrorBars);
    SpinEdit2->setValue(c.NSD);
}

void TAspectDlg::OKBtnClick() {
    const int ox = RadioGroupOx->ItemIndex(), oy = RadioGroupOy->ItemIndex();
    // The change is worked out before the stored values are overwritten, since afterwards both
    // sides would be equal.
    varChange_ = ox != varOx_ || oy != varOy_;
    varOx_ = ox;
    varOy_ = oy;
}

void TAspectDlg::accept() {
    OKBtnClick();
    QDialog::accept();
}

} // namespace kyt
