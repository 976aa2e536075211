/*
 * Builds a unit's advanced-measurement options window by hand with fixed pixel geometry, loads its
 * editors from the unit's TAdvancedMeasurement settings and writes every edit straight back
 * through signal connections. The window registers itself as the unit's view so the unit can show
 * its step text, and unregisters when destroyed. ShowAdvancedMeasureWindow looks for a top-level
 * window carrying the unit's object name and reuses it, making a new one only when none is found,
 * then refreshes its device labels and brings it to the front.
 */
#include "experiment/ui/advanced_measure_window.h"

#include "experiment/ui/unit_run_parties.h"
#include "link/dlq_port.h"
#include "platform/ui/paste_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace kyt {

namespace {

// The length is passed explicitly, so the whole string is converted even if it holds a zero byte.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Names the widget only when a name is given, sets its absolute geometry and returns the same
// pointer with its own type, so callers can keep it as a typed member.
template <typename W>
W* Place(W* widget, const char* name, QRect place) {
    if (name)
        widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(place);
    return widget;
}

// An unnamed caption label, owned by its parent like every widget made here.
QLabel* Text(const char* text, QWidget* parent, QRect place) {
    return Place(new QLabel(QString::fromUtf8(text), parent), nullptr, place);
}

} // namespace

// fUnit is a reference taken from fParties; fParties is declared before fUnit, so it is already
// initialised when the initialiser of fUnit uses it.
TFAdvancedMeasureSettings::TFAdvancedMeasureSettings(std::shared_ptr<TUnitRunParties> parties,
                                                     const std::string& ID, QWidget* owner)
    : QWidget(owner, Qt::Window), fParties(std::move(parties)), fUnit(fParties->advanced.Of(ID)) {
    // This object name is what ShowAdvancedMeasureWindow searches for to reuse the window.
    setObjectName(NameOf(ID));
    setWindowTitle(QStringLiteral("Advanced meas. options for ") + Q(ID));
    setFixedSize(421, 287);

    auto* device =
        Place(new QGroupBox(QStringLiteral("Device"), this), "GroupBox1", {8, 8, 405, 52});
    Text("ID:", device, {8, 22, 30, 20});
    lblID = Place(new QLabel(device), "lblID", {40, 22, 160, 20});
    Text("Name:", device, {208, 22, 50, 20});
    lblName = Place(new QLabel(device), "lblName", {260, 22, 140, 20});

    auto* settings =
        Place(new QGroupBox(QStringLiteral("Settings"), this), "GroupBox2", {8, 64, 405, 150});
    Text("Measurement count", settings, {8, 22, 230, 22});
    edtMeasurementCount = Place(new QSpinBox(settings), "edtMeasurementCount", {244, 22, 70, 24});
    edtMeasurementCount->setRange(3, 10);
    lblCurrentMeasureStep = Place(new QLabel(QStringLiteral("0/0"), settings),
                                  "lblCurrentMeasureStep", {322, 22, 76, 22});
    Text("Interval between measurements, s", settings, {8, 54, 230, 22});
    edtInterval = Place(new QSpinBox(settings), "edtInterval", {244, 54, 70, 24});
    edtInterval->setRange(5, 60);
    edtInterval->setSingleStep(5);
    Text("Rev. spin longitude,s", settings, {8, 86, 230, 22});
    edtRS = Place(new QSpinBox(settings), "edtRS", {244, 86, 70, 24});
    edtRS->setRange(0, 60);
    Text("OD more than", settings, {8, 118, 230, 22});
    edtValue = Place(new QDoubleSpinBox(settings), "edtValue", {244, 118, 70, 24});
    edtValue->setDecimals(2);
    edtValue->setRange(-1000, 1000);
    edtValue->setSingleStep(1.0);

    auto* controls =
        Place(new QGroupBox(QStringLiteral("Controls"), this), "GroupBox3", {8, 218, 405, 62});
    cbEnable = Place(new QCheckBox(QStringLiteral("Enable advanced measure"), controls), "cbEnable",
                     {8, 26, 200, 22});
    auto* Button1 =
        Place(new QPushButton(QStringLiteral("Close"), controls), "Button1", {318, 22, 80, 28});
    auto* btnSet =
        Place(new QPushButton(QStringLiteral("Set"), controls), "btnSet", {210, 22, 50, 28});
    auto* btnStop =
        Place(new QPushButton(QStringLiteral("Stop"), controls), "btnStop", {264, 22, 50, 28});
    auto* Button3 = Place(new QPushButton(QStringLiteral("start and measure"), controls), "Button3",
                          {210, 22, 104, 28});
    // These three buttons are made and wired but hidden, which leaves Close and the checkbox as
    // the only visible controls; Button3 shares btnSet's place.
    for (QWidget* hidden : {btnSet, btnStop, Button3})
        hidden->setVisible(false);

    const TAdvancedSettings& now = fUnit.Settings;
    // The values are loaded before the connections below exist, so loading writes nothing back; a
    // stored value outside an editor's range is shown clamped by the spin box but stays unchanged
    // in the settings until the operator edits it.
    edtMeasurementCount->setValue(now.MeasurementCount);
    edtInterval->setValue(now.Interval);
    edtRS->setValue(now.RS);
    edtValue->setValue(double(now.Value));
    cbEnable->setChecked(fUnit.enabled());
    for (QAbstractSpinBox* editor : std::initializer_list<QAbstractSpinBox*>{
             edtMeasurementCount, edtInterval, edtRS, edtValue})
        GuardPaste(editor);

    // Each editor writes into fUnit.Settings on every change, with no separate apply step.
    connect(edtMeasurementCount, &QSpinBox::valueChanged, this,
            [this](int v) { fUnit.Settings.MeasurementCount = v; });
    connect(edtInterval, &QSpinBox::valueChanged, this,
            [this](int v) { fUnit.Settings.Interval = v; });
    connect(edtRS, &QSpinBox::valueChanged, this, [this](int v) { fUnit.Settings.RS = v; });
    connect(edtValue, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { fUnit.Settings.Value = v; });
    // Unticking stops a running series; ticking lets the next point at the threshold start one.
    connect(cbEnable, &QCheckBox::toggled, this, [this](bool on) { fUnit.SetEnabled(on); });
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
    // Blocking the checkbox's signals keeps its toggled handler from also calling SetEnabled; the
    // handler then disables the unit exactly once itself.
    connect(btnStop, &QPushButton::clicked, this, [this] {
        const QSignalBlocker quiet(cbEnable);
        cbEnable->setChecked(false);
        fUnit.SetEnabled(false);
    });
    // The box is ticked only when the call succeeds; ticking an unticked box emits toggled, which
    // then enables the unit.
    connect(btnSet, &QPushButton::clicked, this, [this] {
        if (fUnit.CreateAdvancedMeasureSettingsThread())
            cbEnable->setChecked(true);
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        // Both commands are queued for the unit's ID in this order on the shared sender, not sent
        // to a port directly.
        fParties->sender.Queue(fUnit.ID(), [](TDLQPort& p) { p.RunDevice(); });
        fParties->sender.Queue(fUnit.ID(), [](TDLQPort& p) { p.SetRunStop(0x41); });
    });
    // Registered last, after lblCurrentMeasureStep exists, because ShowStep writes to that label.
    fUnit.SetView(this);
}

TFAdvancedMeasureSettings::~TFAdvancedMeasureSettings() {
    // Unregistering keeps the unit from calling ShowStep on a destroyed window.
    fUnit.SetView(nullptr);
}

QString TFAdvancedMeasureSettings::NameOf(const std::string& ID) {
    return QStringLiteral("FrmAdvancedMeasureOptions") + Q(ID);
}

void TFAdvancedMeasureSettings::ShowDevice(const std::string& ID, const std::string& name) {
    lblID->setText(Q(ID));
    lblName->setText(Q(name));
}

void TFAdvancedMeasureSettings::ShowStep(const std::string& text) {
    lblCurrentMeasureStep->setText(Q(text));
}

TFAdvancedMeasureSettings& ShowAdvancedMeasureWindow(QWidget* owner,
                                                     std::shared_ptr<TUnitRunParties> parties,
                                                     const std::string& ID,
                                                     const std::string& name) {
    TFAdvancedMeasureSettings* window = nullptr;
    const QString objectName = TFAdvancedMeasureSettings::NameOf(ID);
    // Every top-level widget is checked and the last one with a matching name wins; qobject_cast
    // yields null for a widget of another type, so a new window is then made.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == objectName)
            window = qobject_cast<TFAdvancedMeasureSettings*>(top);
    if (!window)
        window = new TFAdvancedMeasureSettings(std::move(parties), ID, owner);
    window->ShowDevice(ID, name);
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

} // namespace kyt
