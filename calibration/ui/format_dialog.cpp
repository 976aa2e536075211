/*
 * Shows a number-format picker whose example label is recomputed from its four controls on every
 * change and on every show. ApplyFormat passes the exponential flag, the digits before and after
 * the decimal point and the trailing-zero flag to ApplyNumberFormatChoice, and puts the returned
 * string in LabelExample. Example later reads that string back.
 */
#include "calibration/ui/format_dialog.h"

#include "calibration/algorithm_choice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kyt {

TFormatDlg::TFormatDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormatDlg"));
    setWindowTitle(QStringLiteral("Numeric format"));
    CheckBox1 = new QCheckBox(QStringLiteral("Exponential notation"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* digits = new QGroupBox(QStringLiteral("Number of digits"), this);
    SpinEdit1 = new QSpinBox(digits);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The before-point count runs from 1 to 30 and the after-point count from 0 to 30, and both
    // start at 4.
    SpinEdit1->setRange(1, 30);
    SpinEdit1->setValue(4);
    SpinEdit2 = new QSpinBox(digits);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setRange(0, 30);
    SpinEdit2->setValue(4);
    Label1 = new QLabel(QStringLiteral("Before decimal point"), digits);
    auto* digitsLayout = new QFormLayout(digits);
    digitsLayout->addRow(Label1, SpinEdit1);
    digitsLayout->addRow(QStringLiteral("After decimal point"), SpinEdit2);
    CheckBox2 = new QCheckBox(QStringLiteral("Display trailing zero's"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    LabelExample = new QLabel(this);
    LabelExample->setObjectName(QStringLiteral("LabelExample"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(digits);
    layout->addWidget(CheckBox2);
    layout->addWidget(LabelExample);
    layout->addWidget(buttons);

    // These are connected only after the initial values are set, so building the dialog never
    // calls ApplyFormat; the first example comes from showEvent.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ApplyFormat(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ApplyFormat(); });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { ApplyFormat(); });
    connect(SpinEdit2, &QSpinBox::valueChanged, this, [this] { ApplyFormat(); });
}

void TFormatDlg::ApplyFormat() {
    const bool expo = CheckBox1->isChecked();
    // In exponential notation the before-point row, label and box, is hidden, but its value is
    // still passed on.
    Label1->setVisible(!expo);
    SpinEdit1->setVisible(!expo);
    LabelExample->setText(QString::fromStdString(ApplyNumberFormatChoice(
        expo, SpinEdit1->value(), SpinEdit2->value(), CheckBox2->isChecked())));
}

// Returns whatever the last ApplyFormat produced; before the first show or change the label is
// still empty.
QString TFormatDlg::Example() const {
    return LabelExample->text();
}

void TFormatDlg::showEvent(QShowEvent* event) {
    // Runs before the base show so the example and the row visibility are already right when the
    // dialog first paints.
    ApplyFormat();
    QDialog::showEvent(event);
}

} // namespace kyt
