/*
 * Builds the "Algorithms" dialog as two tabs, one for the linear method and one for the nonlinear
 * optimiser with its option groups. The starting values come from a default-constructed
 * TAlgorithmChoice. UpdateGroups shows only the groups that belong to the chosen method and runs
 * again whenever either radio group changes. Choice and SetChoice copy between the controls and a
 * TAlgorithmChoice. OK passes Choice to AcceptAlgorithm before the dialog closes. The MCMC file
 * path lives only in mcmcFile_; the save dialog changes it and SetChoice does not.
 */
#include "calibration/ui/algorithm_dialog.h"

#include "calibration/ui/radio_group.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Each spin box is named "SpinEdit" plus its number. The range is set before the value so that the
// value is clamped to the right range: set first under the default range 0..99, an SVD exponent of
// -12 would become 0 and then -1.
QSpinBox* Spin(QWidget* parent, int number, int min, int max, int value, int step = 1) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QStringLiteral("SpinEdit%1").arg(number));
    spin->setRange(min, max);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

QCheckBox* Check(QWidget* parent, int number, const QString& caption, bool on) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(number));
    box->setChecked(on);
    return box;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

} // namespace

TAlgorithmDlg::TAlgorithmDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AlgorithmDlg"));
    setWindowTitle(QStringLiteral("Algorithms"));
    // Holds the default settings; every control below takes its first value from it.
    const TAlgorithmChoice d;
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));

    auto* linear = new QWidget;
    RadioGroup0 = new TRadioGroup(QString(),
                                  {QStringLiteral("&Gauss-Jordan method"),
                                   QStringLiteral("&Singular value decomposition (SVD)")},
                                  linear);
    RadioGroup0->setObjectName(QStringLiteral("RadioGroup0"));
    RadioGroup0->SetItemIndex(d.LinearMethod);
    GroupBoxSVD = Group(linear, "GroupBoxSVD", QStringLiteral("SVD Options"));
    // The SVD tolerance is entered as a power of ten, from 10^-20 to 10^-1.
    SpinEdit0 = Spin(GroupBoxSVD, 0, -20, -1, d.SVDTolExponent);
    (new QFormLayout(GroupBoxSVD))->addRow(QStringLiteral("Tolerance : 10^"), SpinEdit0);
    auto* linearLayout = new QVBoxLayout(linear);
    linearLayout->addWidget(RadioGroup0);
    linearLayout->addWidget(GroupBoxSVD);
    linearLayout->addStretch();
    TabbedNotebook1->addTab(linear, QStringLiteral("&Linear regression"));

    auto* nonlinear = new QWidget;
    // The index of the chosen item is what AlgorithmGroups and Choice's Optimizer receive, so the
    // order of these six items matters.
    RadioGroup1 = new TRadioGroup(QStringLiteral("Optimization"),
                                  {QStringLiteral("&Marquardt"), QStringLiteral("&Simplex"),
                                   QStringLiteral("&BFGS"), QStringLiteral("Simulated &annealing"),
                                   QStringLiteral("&Genetic algorithm"),
                                   QStringLiteral("Metropolis-&Hastings")},
                                  nonlinear);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    GroupBoxInit = Group(nonlinear, "GroupBoxInit", QStringLiteral("Initial parameters"));
    CheckBox1 = Check(GroupBoxInit, 1, QStringLiteral("&Estimate"), d.Estimate);
    CheckBox2 = Check(GroupBoxInit, 2, QStringLiteral("Sh&ow"), d.Show);
    auto* initLayout = new QVBoxLayout(GroupBoxInit);
    initLayout->addWidget(CheckBox1);
    initLayout->addWidget(CheckBox2);
    GroupBoxOptions = Group(nonlinear, "GroupBoxOptions", QStringLiteral("Options"));
    // The iteration limit steps by 1000 on the arrows, from 0 to 10000.
    SpinEdit1 = Spin(GroupBoxOptions, 1, 0, 10000, d.MaxIter, 1000);
    // The convergence tolerance is also a power of ten, from 10^-10 to 10^-1.
    SpinEdit2 = Spin(GroupBoxOptions, 2, -10, -1, d.TolExponent);
    CheckBox3 = Check(GroupBoxOptions, 3, QStringLiteral("&Log file"), d.LogFile);
    auto* optionsLayout = new QFormLayout(GroupBoxOptions);
    optionsLayout->addRow(QStringLiteral("Max. &iter."), SpinEdit1);
    optionsLayout->addRow(QStringLiteral("&Tolerance 10^"), SpinEdit2);
    optionsLayout->addRow(CheckBox3);
    GroupBoxSA = Group(nonlinear, "GroupBoxSA", QStringLiteral("SA Options"));
    // Simulated annealing settings; the reduction factor is a percentage from 1 to 100.
    SpinEdit3 = Spin(GroupBoxSA, 3, 1, 10, d.SACycles);
    SpinEdit4 = Spin(GroupBoxSA, 4, 1, 100, d.SALoopsAtT);
    SpinEdit5 = Spin(GroupBoxSA, 5, 1, 100, d.SALoopsAdjust);
    SpinEdit6 = Spin(GroupBoxSA, 6, 1, 100, d.SAReduction);
    CheckBox4 = Check(GroupBoxSA, 4, QStringLiteral("&Log file"), d.SALogFile);
    auto* saLayout = new QFormLayout(GroupBoxSA);
    saLayout->addRow(QStringLiteral("Cycles"), SpinEdit3);
    saLayout->addRow(QStringLiteral("Loops at constant T"), SpinEdit4);
    saLayout->addRow(QStringLiteral("Loops before step adjust."), SpinEdit5);
    saLayout->addRow(QStringLiteral("T reduction factor (%)"), SpinEdit6);
    saLayout->addRow(CheckBox4);
    GroupBoxGA = Group(nonlinear, "GroupBoxGA", QStringLiteral("GA Options"));
    // Genetic algorithm settings: a population of 100 to 1000 and 10 to 100 generations; the other
    // three are percentages.
    SpinEdit7 = Spin(GroupBoxGA, 7, 100, 1000, d.GAPopulation);
    SpinEdit8 = Spin(GroupBoxGA, 8, 10, 100, d.GAGenerations);
    SpinEdit9 = Spin(GroupBoxGA, 9, 1, 100, d.GASurvival);
    SpinEdit10 = Spin(GroupBoxGA, 10, 1, 100, d.GAMutation);
    SpinEdit11 = Spin(GroupBoxGA, 11, 1, 100, d.GAHomozygotes);
    // The library keeps no log of the genetic algorithm: the box is shown, but cannot be used.
    CheckBox5 = Check(GroupBoxGA, 5, QStringLiteral("&Log file"), false);
    CheckBox5->setEnabled(false);
    auto* gaLayout = new QFormLayout(GroupBoxGA);
    gaLayout->addRow(QStringLiteral("Population size"), SpinEdit7);
    gaLayout->addRow(QStringLiteral("Max. nb. of generations"), SpinEdit8);
    gaLayout->addRow(QStringLiteral("Survival rate (%)"), SpinEdit9);
    gaLayout->addRow(QStringLiteral("Mutation rate (%)"), SpinEdit10);
    gaLayout->addRow(QStringLiteral("Homozygotes (%)"), SpinEdit11);
    gaLayout->addRow(CheckBox5);
    GroupBoxMCMC = Group(nonlinear, "GroupBoxMCMC", QStringLiteral(" MCMC Options"));
    // The MCMC simulation counts run from 100 to 10000; the cycles run from 1 to 100.
    SpinEdit12 = Spin(GroupBoxMCMC, 12, 1, 100, d.MCMCCycles);
    SpinEdit13 = Spin(GroupBoxMCMC, 13, 100, 10000, d.MCMCMaxSim);
    SpinEdit14 = Spin(GroupBoxMCMC, 14, 100, 10000, d.MCMCSavedSim);
    // The button's caption matches mcmcFile_'s starting value and later shows only the file name
    // of the chosen path.
    Button1 = new QPushButton(QStringLiteral("mcmc.txt"), GroupBoxMCMC);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* mcmcLayout = new QFormLayout(GroupBoxMCMC);
    mcmcLayout->addRow(QStringLiteral("Cycles"), SpinEdit12);
    mcmcLayout->addRow(QStringLiteral("Max. sim."), SpinEdit13);
    mcmcLayout->addRow(QStringLiteral("Saved sim."), SpinEdit14);
    mcmcLayout->addRow(QStringLiteral("Save simulations in file :"), Button1);
    // The save dialog opens at the current path. Cancelling gives an empty name and keeps the old
    // path; otherwise the full path is stored and only its file name is shown on the button.
    connect(Button1, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(mcmcFile_),
                                         QStringLiteral("Text file (*.TXT)"));
        if (file.isEmpty())
            return;
        mcmcFile_ = file.toStdString();
        Button1->setText(QFileInfo(file).fileName());
    });
    // The radio group spans both rows of column 0, with the initial-parameter and option groups
    // stacked in column 1. The SA, GA and MCMC groups each span both rows in a column of their
    // own, and UpdateGroups keeps them hidden unless their method is chosen.
    auto* nonlinearLayout = new QGridLayout(nonlinear);
    nonlinearLayout->addWidget(RadioGroup1, 0, 0, 2, 1);
    nonlinearLayout->addWidget(GroupBoxInit, 0, 1);
    nonlinearLayout->addWidget(GroupBoxOptions, 1, 1);
    nonlinearLayout->addWidget(GroupBoxSA, 0, 2, 2, 1);
    nonlinearLayout->addWidget(GroupBoxGA, 0, 3, 2, 1);
    nonlinearLayout->addWidget(GroupBoxMCMC, 0, 4, 2, 1);
    TabbedNotebook1->addTab(nonlinear, QStringLiteral("&Nonlinear regression"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    // OK goes through the overridden accept, so the settings reach the library before the dialog
    // closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TAlgorithmDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(AlgorithmHelp()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TabbedNotebook1);
    layout->addWidget(buttons);

    // Either radio group changing the shown groups triggers UpdateGroups; the call after these
    // connections sets the first visibility from the defaults.
    connect(RadioGroup0, &TRadioGroup::ItemIndexChanged, this, [this] { UpdateGroups(); });
    connect(RadioGroup1, &TRadioGroup::ItemIndexChanged, this, [this] { UpdateGroups(); });
    UpdateGroups();
}

void TAlgorithmDlg::UpdateGroups() {
    // The SVD options apply only to item 1, the SVD method; the nonlinear groups follow
    // AlgorithmGroups for the optimiser index.
    GroupBoxSVD->setVisible(RadioGroup0->ItemIndex() == 1);
    const TAlgorithmGroups groups = AlgorithmGroups(RadioGroup1->ItemIndex());
    GroupBoxInit->setVisible(groups.InitialAndOptions);
    GroupBoxOptions->setVisible(groups.InitialAndOptions);
    GroupBoxSA->setVisible(groups.SA);
    GroupBoxGA->setVisible(groups.GA);
    GroupBoxMCMC->setVisible(groups.MCMC);
}

// Every value is read live from its control, except the MCMC file, which comes from mcmcFile_; the
// GA log box is not read.
TAlgorithmChoice TAlgorithmDlg::Choice() const {
    TAlgorithmChoice c;
    c.LinearMethod = RadioGroup0->ItemIndex();
    c.SVDTolExponent = SpinEdit0->value();
    c.Optimizer = RadioGroup1->ItemIndex();
    c.Estimate = CheckBox1->isChecked();
    c.Show = CheckBox2->isChecked();
    c.MaxIter = SpinEdit1->value();
    c.TolExponent = SpinEdit2->value();
    c.LogFile = CheckBox3->isChecked();
    c.SACycles = SpinEdit3->value();
    c.SALoopsAtT = SpinEdit4->value();
    c.SALoopsAdjust = SpinEdit5->value();
    c.SAReduction = SpinEdit6->value();
    c.SALogFile = CheckBox4->isChecked();
    c.GAPopulation = SpinEdit7->value();
    c.GAGenerations = SpinEdit8->value();
    c.GASurvival = SpinEdit9->value();
    c.GAMutation = SpinEdit10->value();
    c.GAHomozygotes = SpinEdit11->value();
    c.MCMCCycles = SpinEdit12->value();
    c.MCMCMaxSim = SpinEdit13->value();
    c.MCMCSavedSim = SpinEdit14->value();
    c.MCMCFile = mcmcFile_;
    return c;
}

// Neither mcmcFile_ nor the GA log box is touched. UpdateGroups is called at the end so the shown
// groups match the new indices even if SetItemIndex does not signal a change.
void TAlgorithmDlg::SetChoice(const TAlgorithmChoice& c) {
    RadioGroup0->SetItemIndex(c.LinearMethod);
    SpinEdit0->setValue(c.SVDTolExponent);
    RadioGroup1->SetItemIndex(c.Optimizer);
    CheckBox1->setChecked(c.Estimate);
    CheckBox2->setChecked(c.Show);
    SpinEdit1->setValue(c.MaxIter);
    SpinEdit2->setValue(c.TolExponent);
    CheckBox3->setChecked(c.LogFile);
    SpinEdit3->setValue(c.SACycles);
    SpinEdit4->setValue(c.SALoopsAtT);
    SpinEdit5->setValue(c.SALoopsAdjust);
    SpinEdit6->setValue(c.SAReduction);
    CheckBox4->setChecked(c.SALogFile);
    SpinEdit7->setValue(c.GAPopulation);
    SpinEdit8->setValue(c.GAGenerations);
    SpinEdit9->setValue(c.GASurvival);
    SpinEdit10->setValue(c.GAMutation);
    SpinEdit11->setValue(c.GAHomozygotes);
    SpinEdit12->setValue(c.MCMCCycles);
    SpinEdit13->setValue(c.MCMCMaxSim);
    SpinEdit14->setValue(c.MCMCSavedSim);
    UpdateGroups();
}

void TAlgorithmDlg::SetPage(int page) {
    TabbedNotebook1->setCurrentIndex(page);
}

int TAlgorithmDlg::Page() const {
    return TabbedNotebook1->currentIndex();
}

void TAlgorithmDlg::OKBtnClick() {
    AcceptAlgorithm(Choice());
}

// OKBtnClick runs first; if AcceptAlgorithm throws, QDialog::accept is never reached and the
// dialog stays open.
void TAlgorithmDlg::accept() {
    OKBtnClick();
    QDialog::accept();
}

} // namespace kyt
