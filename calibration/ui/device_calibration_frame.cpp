/*
 * Builds one unit's fixed-size column of labels, two combo boxes and four buttons, and implements
 * IDeviceCalibrationView over them. Clicks and user changes of the volume go to the
 * TDeviceCalibrationLogic held in logic_. The logic sends text, selections, enabled state and
 * dialogs back through the Show, Select, SetIdle and Confirm methods. The filling_ flag is shared
 * between the volume slot and ShowVolumes/SelectVolume, so that changes made in code do not come
 * back into the logic as user changes. Every widget and message box is parented to the frame and
 * goes away with it.
 */
#include "calibration/ui/device_calibration_frame.h"

#include "link/dlq_port.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Gives the label an object name so findChild can find it; being parented, it is freed with the
// frame.
QLabel* Label(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Changes only the text colour, through this one label's style sheet.
void Grey(QLabel* label) {
    label->setStyleSheet(QStringLiteral("color: grey"));
}

} // namespace

TfrmDeviceCalibration::TfrmDeviceCalibration(TDeviceCalibrationLogic& logic, const TDLQPort* port,
                                             std::function<void()> curve, QWidget* parent)
    : QFrame(parent), logic_(logic) {
    // The same ID text builds the object name, the file-name label and the ID label.
    const QString id = QString::fromStdString(logic.ID());
    // For example, an ID of "A12" gives the object name "FrameA12".
    setObjectName(QStringLiteral("Frame") + id);
    // This size is provisional. The end of the constructor sets the final fixed size, which is
    // never smaller than 158 x 400.
    setFixedSize(158, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    // The port may be null. The name and port labels then stay empty, and the version label reads
    // just "KYT ver.".
    QLabel* lblName = Label(QStringLiteral("lblName"),
                            port ? QString::fromStdString(port->NickName()) : QString(), this);
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    // Shows the ID with ".stdb" appended, e.g. "A12.stdb".
    QLabel* lblFileName = Label(QStringLiteral("lblFileName"), id + QStringLiteral(".stdb"), this);
    QFont underlined = lblFileName->font();
    underlined.setUnderline(true);
    lblFileName->setFont(underlined);
    QLabel* lblVersion =
        Label(QStringLiteral("lblVersion"),
              QStringLiteral("KYT ver.") +
                  (port ? QString::fromStdString(port->ProgramVersionDevice()) : QString()),
              this);
    QLabel* lblSerialNumber =
        Label(QStringLiteral("lblSerialNumber"), QStringLiteral("S./n.:"), this);
    QLabel* lblID = Label(QStringLiteral("lblID"), id, this);
    QLabel* lblComPort = Label(QStringLiteral("lblComPort"),
                               port ? QString::fromStdString(port->PortName()) : QString(), this);
    for (QLabel* l : {lblVersion, lblSerialNumber, lblID, lblComPort})
        Grey(l);
    // The label is created empty. ShowCalibrated(false) gives it red "not calibrated" text until
    // ShowCalibrated(true) is called.
    lblCalibrated = Label(QStringLiteral("lblCalibrated"), {}, this);
    ShowCalibrated(false);

    cbVolume = new QComboBox(this);
    cbVolume->setObjectName(QStringLiteral("cbVolume"));
    cbStandardNumber = new QComboBox(this);
    cbStandardNumber->setObjectName(QStringLiteral("cbStandardNumber"));
    lblMin = Label(QStringLiteral("lblMin"), QStringLiteral("Min:"), this);
    lblMax = Label(QStringLiteral("lblMax"), QStringLiteral("Max:"), this);
    // Min and Max are shown grey and struck through; ShowLabel changes only their text, not this
    // look.
    for (QLabel* l : {lblMin, lblMax}) {
        Grey(l);
        QFont struck = l->font();
        struck.setStrikeOut(true);
        l->setFont(struck);
    }
    lblAverage = Label(QStringLiteral("lblAverage"), QStringLiteral("Average:"), this);
    lblMeasureCount = Label(QStringLiteral("lblMeasureCount"), QStringLiteral("0/0"), this);
    lblHertz = Label(QStringLiteral("lblHertz"), QStringLiteral("0 Hz"), this);
    // The reading is 30 px bold, and the width calculation at the end uses this font's metrics.
    QFont big = lblHertz->font();
    big.setBold(true);
    big.setPixelSize(30);
    lblHertz->setFont(big);

    btnMeasure = new QPushButton(QStringLiteral("Measure"), this);
    btnMeasure->setObjectName(QStringLiteral("btnMeasure"));
    auto* btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    auto* gogo = new QPushButton(QStringLiteral("Curve"), this);
    gogo->setObjectName(QStringLiteral("gogo"));
    auto* btnShow = new QPushButton(QStringLiteral("Show Hz"), this);
    btnShow->setObjectName(QStringLiteral("btnShow"));

    // The order of this list is the top-to-bottom order of the column. The caption labels created
    // inline are owned by the frame and are never reached again.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblName,
                                         lblFileName,
                                         lblVersion,
                                         lblSerialNumber,
                                         lblID,
                                         lblComPort,
                                         lblCalibrated,
                                         new QLabel(QStringLiteral("Volume, ml"), this),
                                         cbVolume,
                                         new QLabel(QStringLiteral("Standard #"), this),
                                         cbStandardNumber,
                                         lblMin,
                                         lblMax,
                                         lblAverage,
                                         new QLabel(QStringLiteral("Progress:"), this),
                                         lblMeasureCount,
                                         new QLabel(QStringLiteral("Last acquired value:"), this),
                                         lblHertz,
                                         btnMeasure,
                                         btnStop,
                                         gogo,
                                         btnShow})
        layout->addWidget(w);
    // When the frame is taller than its controls need, the stretch keeps the controls packed at
    // the top.
    layout->addStretch();

    // Only user changes reach the logic. ShowVolumes and SelectVolume set filling_ while they
    // change the list, so the signals that clear, addItem and setCurrentIndex emit are dropped.
    connect(cbVolume, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            logic_.VolumeChanged();
    });
    connect(btnMeasure, &QPushButton::clicked, this, [this] { logic_.MeasureClicked(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { logic_.StopClicked(); });
    // The owner supplies this callback and it is connected as given; the frame does nothing else
    // on Curve.
    connect(gogo, &QPushButton::clicked, this, std::move(curve));
    // Asks the logic for the text at click time and shows it in a box that does not block.
    connect(btnShow, &QPushButton::clicked, this, [this] { ShowMessage(logic_.HertzText()); });

    // Its usual 158 x 400, or what its controls and the largest reading need at this font.
    ensurePolished();
    // The layout's minimum includes its 4 px margins and 2 px spacing.
    const QSize least = layout->totalMinimumSize();
    // The width the widest expected reading needs at the 30 px bold font: its advance, plus the
    // left and right margins (4 + 4), plus 4 spare. If the advance is 150, this gives 162.
    const int reading = lblHertz->fontMetrics().horizontalAdvance(QStringLiteral("50000 Hz")) +
                        layout->contentsMargins().left() + layout->contentsMargins().right() + 4;
    // Each dimension takes the largest of its floor and the measured need. In the 162 example the
    // width becomes 162 and the height stays 400. CreateUnitFrame sizes its panel from this.
    setFixedSize(std::max({158, least.width(), reading}), std::max(400, least.height()));
}

// Without filling_, clear() (index to -1) and the first addItem (index to 0) would each call
// VolumeChanged.
void TfrmDeviceCalibration::ShowVolumes(const std::vector<std::string>& volumes) {
    filling_ = true;
    cbVolume->clear();
    for (const std::string& v : volumes)
        cbVolume->addItem(QString::fromStdString(v));
    filling_ = false;
}

// No guard is used here, because no slot is connected to cbStandardNumber's index changes.
void TfrmDeviceCalibration::ShowStandards(const std::vector<std::string>& ods) {
    cbStandardNumber->clear();
    for (const std::string& od : ods)
        cbStandardNumber->addItem(QString::fromStdString(od));
}

// currentIndex() is -1 when the list is empty or nothing is chosen. That is clamped to 0, so an
// empty list reads the same as the first item.
std::size_t TfrmDeviceCalibration::VolumeIndex() const {
    return std::size_t(std::max(cbVolume->currentIndex(), 0));
}

std::size_t TfrmDeviceCalibration::StandardIndex() const {
    return std::size_t(std::max(cbStandardNumber->currentIndex(), 0));
}

// Selecting in code does not reach the logic, because filling_ is set around the change.
void TfrmDeviceCalibration::SelectVolume(std::size_t index) {
    filling_ = true;
    cbVolume->setCurrentIndex(int(index));
    filling_ = false;
}

void TfrmDeviceCalibration::SelectStandard(std::size_t index) {
    cbStandardNumber->setCurrentIndex(int(index));
}

// Locks the two choices and Measure while not idle. Stop, Curve and Show Hz stay enabled.
void TfrmDeviceCalibration::SetIdle(bool idle) {
    cbVolume->setEnabled(idle);
    cbStandardNumber->setEnabled(idle);
    btnMeasure->setEnabled(idle);
}

// Green text for calibrated, red for not calibrated. The colour is set through this label's own
// style sheet.
void TfrmDeviceCalibration::ShowCalibrated(bool calibrated) {
    lblCalibrated->setText(calibrated ? QStringLiteral("calibrated")
                                      : QStringLiteral("not calibrated"));
    lblCalibrated->setStyleSheet(calibrated ? QStringLiteral("color: rgb(0, 128, 0)")
                                            : QStringLiteral("color: rgb(255, 0, 0)"));
}

// Maps each enumerator to its label. Progress goes to the "0/0" count label, Hertz to the large
// reading.
void TfrmDeviceCalibration::ShowLabel(TLabel label, const std::string& text) {
    QLabel* target = nullptr;
    switch (label) {
    case TLabel::Min:
        target = lblMin;
        break;
    case TLabel::Max:
        target = lblMax;
        break;
    case TLabel::Average:
        target = lblAverage;
        break;
    case TLabel::Progress:
        target = lblMeasureCount;
        break;
    case TLabel::Hertz:
        target = lblHertz;
        break;
    }
    target->setText(QString::fromStdString(text));
}

// The box takes its title from the top-level window. WA_DeleteOnClose frees it once it is closed,
// and being parented to the frame it also goes if the frame is freed first.
void TfrmDeviceCalibration::ShowMessage(const std::string& text) {
    // Opened without a nested event loop: packets and timers go on meanwhile.
    auto* box = new QMessageBox(QMessageBox::Information, window()->windowTitle(),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool TfrmDeviceCalibration::Confirm(const std::string& question) {
    // The unit can go while the question waits: its frame, and the box with it, are then freed,
    // so nothing of the frame is touched after the answer.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, window()->windowTitle(),
                        QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("MessageBox"));
    // exec() runs a nested event loop, during which the frame and this box can be destroyed.
    const int answer = box->exec();
    // QPointer becomes null if the box was destroyed during exec(). The answer then counts as No,
    // and nothing of the frame is read.
    if (!box)
        return false;
    // The box has no WA_DeleteOnClose, so it is deleted here; otherwise every question would leave
    // a hidden child box behind.
    delete box;
    return answer == QMessageBox::Yes;
}

} // namespace kyt
