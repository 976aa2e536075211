/*
 * Builds the "Best Fit" dialog and connects its widgets to TFormCurveLogic. Operator actions are
 * forwarded as logic calls, and the logic answers through the IFormCurveView methods, which refill
 * the lists, the volume box and the chart. Signal blockers in those methods stop a refill from
 * being reported back to the logic as an operator choice. The chart's axes follow each new chart
 * until Scale fixes them; AutoScale makes them follow again.
 */
#include "calibration/ui/form_curve.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace kyt {

namespace {

// Turns view text into the QStringList that the formula, parameter and correlation lists are
// filled from, keeping the order.
QStringList ToQt(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines)
        list << QString::fromStdString(line);
    return list;
}

// Each spin box holds one axis limit, with two decimals and a step of 1. The wide range lets any
// limit be typed. The values passed in match the chart's starting ranges, 0..3 on x and 0..10 on
// y.
QDoubleSpinBox* AxisEdit(const char* name, double value, QWidget* parent) {
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(2);
    edit->setSingleStep(1);
    edit->setRange(-1e9, 1e9);
    edit->setValue(value);
    return edit;
}

// Copies chart coordinates into the QVector type that QCustomPlot's setData takes.
QVector<double> ToQt(const std::vector<double>& values) {
    return QVector<double>(values.begin(), values.end());
}

} // namespace

// poster_ is declared before logic_ in the class, so it is already built when it is handed to the
// logic here.
TFormCurve::TFormCurve(QWidget* parent) : QDialog(parent), logic_(*this, poster_) {
    setObjectName("FormCurve");
    setWindowTitle("Best Fit");
    setModal(true);
    resize(1000, 640);

    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumSize(520, 420);
    // ShowChart writes to these two graphs by index: graph 0 holds the standards as separate
    // circles with no joining line, and graph 1 holds the fitted curve.
    Chart1->addGraph(); // the standards
    Chart1->graph(0)->setLineStyle(QCPGraph::lsNone);
    Chart1->graph(0)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 7));
    Chart1->graph(0)->setName("Standards");
    Chart1->addGraph(); // the selected fit
    Chart1->graph(1)->setPen(QPen(QColor(200, 0, 0), 2));
    Chart1->xAxis->setLabel("Unit OD");
    Chart1->yAxis->setLabel("OD");
    Chart1->xAxis->setRange(0, 3);
    Chart1->yAxis->setRange(0, 10);
    Chart1->legend->setVisible(true);

    ListBoxFormula = new QListWidget(this);
    ListBoxFormula->setObjectName("ListBoxFormula");
    // The list starts disabled. Its row handler ignores changes while it is disabled, so clicks
    // reach the logic only after SetFormulaListEnabled(true).
    ListBoxFormula->setEnabled(false);
    ListBoxParameters = new QListWidget(this);
    ListBoxParameters->setObjectName("ListBoxParameters");
    ListBoxCorellation = new QListWidget(this);
    ListBoxCorellation->setObjectName("ListBoxCorellation");

    cbML = new QComboBox(this);
    cbML->setObjectName("cbML");
    auto* rgFitModel = new QGroupBox("Fit model:", this);
    rgFitModel->setObjectName("rgFitModel");
    rbAuto = new QRadioButton("Auto", rgFitModel);
    rbManual = new QRadioButton("Manual", rgFitModel);
    // Auto is checked before the toggled handlers are connected, so this starting state sends no
    // ModeChanged to the logic.
    rbAuto->setChecked(true);
    auto* modeLayout = new QVBoxLayout(rgFitModel);
    modeLayout->addWidget(rbAuto);
    modeLayout->addWidget(rbManual);

    const auto button = [this](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
    };
    button(btnAdd, "btnAdd", "Select Calibration");
    button(btnSave, "btnSave", "Save Calibrations and Close Window");
    button(btnClearList, "btnClearList", "Discard all calibrations");
    button(btnAutocalibration, "btnAutocalibration", "Autocalibration, Save and\nClose Window");
    button(btnBestFit, "btnBestFit", "Best Fit");
    btnBestFit->setVisible(false);
    button(btnScale, "btnScale", "Scale");
    button(btnAutoScale, "btnAutoScale", "Auto Scale");
    editxmin = AxisEdit("editxmin", 0, this);
    editxmax = AxisEdit("editxmax", 3, this);
    editymin = AxisEdit("editymin", 0, this);
    editymax = AxisEdit("editymax", 10, this);

    auto* scaleLayout = new QGridLayout;
    scaleLayout->addWidget(new QLabel("x min", this), 0, 0);
    scaleLayout->addWidget(editxmin, 0, 1);
    scaleLayout->addWidget(new QLabel("x max", this), 0, 2);
    scaleLayout->addWidget(editxmax, 0, 3);
    scaleLayout->addWidget(new QLabel("y min", this), 1, 0);
    scaleLayout->addWidget(editymin, 1, 1);
    scaleLayout->addWidget(new QLabel("y max", this), 1, 2);
    scaleLayout->addWidget(editymax, 1, 3);
    scaleLayout->addWidget(btnScale, 0, 4);
    scaleLayout->addWidget(btnAutoScale, 1, 4);

    auto* left = new QVBoxLayout;
    left->addWidget(Chart1, 1);
    left->addLayout(scaleLayout);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Select volumes list:", this));
    right->addWidget(cbML);
    right->addWidget(rgFitModel);
    right->addWidget(ListBoxFormula, 2);
    right->addWidget(ListBoxParameters, 1);
    right->addWidget(ListBoxCorellation, 1);
    right->addWidget(btnAdd);
    right->addWidget(btnClearList);
    right->addWidget(btnSave);
    right->addWidget(btnAutocalibration);
    right->addWidget(btnBestFit);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // A row of -1 comes from an emptied list and is dropped, as are rows changed while the list is
    // disabled.
    connect(ListBoxFormula, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && ListBoxFormula->isEnabled())
            logic_.FormulaClicked(std::size_t(row));
    });
    // Switching modes toggles both buttons; only the one turning on calls ModeChanged, so each
    // switch reaches the logic once.
    connect(rbAuto, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            logic_.ModeChanged(TFormCurveLogic::TMode::Auto);
    });
    connect(rbManual, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            logic_.ModeChanged(TFormCurveLogic::TMode::Manual);
    });
    // activated fires only for the operator's choice and not for setCurrentIndex, so ShowVolumes
    // does not echo back as a VolumeChanged call.
    connect(cbML, &QComboBox::activated, this,
            [this](int index) { logic_.VolumeChanged(std::size_t(index)); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { logic_.SelectCalibrationClicked(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { logic_.SaveClicked(); });
    connect(btnClearList, &QPushButton::clicked, this, [this] { logic_.DiscardClicked(); });
    connect(btnAutocalibration, &QPushButton::clicked, this,
            [this] { logic_.AutocalibrationClicked(); });
    connect(btnBestFit, &QPushButton::clicked, this, [this] { logic_.BestFitClicked(); });
    connect(btnScale, &QPushButton::clicked, this, [this] { Scale(); });
    connect(btnAutoScale, &QPushButton::clicked, this, [this] { AutoScale(); });
}

TFormCurve::~TFormCurve() = default;

void TFormCurve::ShowFormulaNames(const std::vector<std::string>& names) {
    // Without the blocker, clear and addItems would fire currentRowChanged and send a formula
    // choice the operator never made.
    const QSignalBlocker block(ListBoxFormula);
    ListBoxFormula->clear();
    ListBoxFormula->addItems(ToQt(names));
}

void TFormCurve::SelectFormula(std::size_t index) {
    const QSignalBlocker block(ListBoxFormula);
    ListBoxFormula->setCurrentRow(int(index));
}

void TFormCurve::SetFormulaListEnabled(bool enabled) {
    ListBoxFormula->setEnabled(enabled);
}

void TFormCurve::ShowParameters(const std::vector<std::string>& lines) {
    ListBoxParameters->clear();
    ListBoxParameters->addItems(ToQt(lines));
}

void TFormCurve::ShowCorrelations(const std::vector<std::string>& lines) {
    ListBoxCorellation->clear();
    ListBoxCorellation->addItems(ToQt(lines));
}

void TFormCurve::ShowChart(const TCurveChart& chart) {
    // The true argument tells QCustomPlot that the keys are already sorted, so it stores them as
    // given.
    Chart1->graph(0)->setData(ToQt(chart.pointX), ToQt(chart.pointY), true);
    Chart1->graph(1)->setData(ToQt(chart.curveX), ToQt(chart.curveY), true);
    Chart1->graph(1)->setName(QString::fromStdString(chart.fitName));
    // After Scale has set autoAxes_ to false, a new chart keeps the operator's range. For example,
    // x stays at 0..3 even when a point lies at 5.
    if (autoAxes_)
        Chart1->rescaleAxes();
    Chart1->replot();
}

void TFormCurve::ShowVolumes(const std::vector<int>& volumes, std::size_t current) {
    const QSignalBlocker block(cbML);
    cbML->clear();
    for (int ml : volumes)
        cbML->addItem(QString::number(ml));
    // Set under the blocker, so choosing the volume here does not count as the operator's pick.
    cbML->setCurrentIndex(int(current));
}

void TFormCurve::SetBusy(bool busy) {
    // The formula list and the scale controls stay usable while busy; only these controls are
    // disabled.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnAdd, btnSave, btnClearList, btnAutocalibration, cbML})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFormCurve::ShowMessage(const std::string& text) {
    // Opened without a nested event loop: a battery result arriving meanwhile is handled as usual.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    box->setObjectName("MessageBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once. WA_DeleteOnClose frees the box when it is dismissed, so repeated
    // messages do not pile up under the dialog.
    box->open();
}

void TFormCurve::CloseWindow() {
    accept();
}

// accept from CloseWindow and any reject both pass through done, so the logic hears every one of
// these closings before the dialog hides.
void TFormCurve::done(int result) {
    logic_.Closing();
    QDialog::done(result);
}

// Takes the four spin box values as the new ranges. The chart then stays at them through later
// ShowChart calls until AutoScale.
void TFormCurve::Scale() {
    autoAxes_ = false;
    Chart1->xAxis->setRange(editxmin->value(), editxmax->value());
    Chart1->yAxis->setRange(editymin->value(), editymax->value());
    Chart1->replot();
}

// Fits the axes to the current data at once and lets later charts rescale them again.
void TFormCurve::AutoScale() {
    autoAxes_ = true;
    Chart1->rescaleAxes();
    Chart1->replot();
}

} // namespace kyt
