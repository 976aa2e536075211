/*
 * Builds the modal "Calibration" dialog and passes its button clicks and list drop-downs to
 * fLogic, which answers through ShowCalibrations, ShowMessage and CloseDialog. Execute empties the
 * combo, centres the dialog on the primary screen and runs it modally. The list is filled only
 * when the operator opens it, through the combo's showPopup hook. The arrow animation runs while
 * the dialog is shown and pauses whenever the dialog stops being the active window.
 */
#include "calibration/ui/calibration_error_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kyt {

namespace {

// Refills its list each time it opens, so a calibration saved meanwhile is offered.
class TDropDownCombo final : public QComboBox {
public:
    // The callback runs on every drop-down, not once at construction.
    TDropDownCombo(std::function<void()> dropDown, QWidget* parent)
        : QComboBox(parent), fDropDown(std::move(dropDown)) {}
    void showPopup() override {
        // Refilling before the base popup opens means the popup lists the refreshed items.
        fDropDown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> fDropDown;
};

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without system buttons, so the
// dialog is closed through its own buttons.
TFormCalibrationError::TFormCalibrationError(ICalibrationFrames& frames,
                                             std::filesystem::path calibrationsFolder,
                                             const QPixmap& still, const QString& arrowAnimation,
                                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fLogic(*this, frames, std::move(calibrationsFolder)) {
    setObjectName("FormCalibrationError");
    setWindowTitle("Calibration");
    setModal(true);

    auto* layout = new QGridLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(still);
    // Image1 spans the first three rows of column 0, beside both labels and the combo.
    layout->addWidget(Image1, 0, 0, 3, 1);
    layout->addWidget(new QLabel("The calibration is not chosen for 1 or multiple devices", this),
                      0, 1, 1, 2);
    layout->addWidget(new QLabel("Please choose available calibration from the list:", this), 1, 1,
                      1, 2);
    // The lambda reaches fLogic, which is built in the initialiser list before this body runs.
    cbCalibration = new TDropDownCombo([this] { fLogic.cbCalibrationDropDown(); }, this);
    cbCalibration->setObjectName("cbCalibration");
    cbCalibration->setEditable(false);
    cbCalibration->setMinimumWidth(200);
    layout->addWidget(cbCalibration, 2, 1);
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    layout->addWidget(Image2, 2, 2);
    // CacheAll keeps the decoded frames, so each loop of the arrow replays from memory.
    GIFImageArrow = new QMovie(arrowAnimation, {}, this);
    GIFImageArrow->setCacheMode(QMovie::CacheAll);
    Image2->setMovie(GIFImageArrow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSet = new QPushButton("Set and Run", this);
    btnSet->setObjectName("btnSet");
    btnSet->setDefault(true);
    btnClose = new QPushButton("Cancel", this);
    btnClose->setObjectName("btnClose");
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClose);
    // The button row spans all three columns below the grid.
    layout->addLayout(buttons, 3, 0, 1, 3);

    // currentIndex is -1 while nothing has been picked, which is how both Execute and
    // ShowCalibrations leave the combo.
    connect(btnSet, &QPushButton::clicked, this,
            [this] { fLogic.btnSetClick(cbCalibration->currentIndex()); });
    connect(btnClose, &QPushButton::clicked, this, [this] { fLogic.btnCloseClick(); });
}

void TFormCalibrationError::Execute() {
    // Each showing starts from an empty choice: the list is filled when it drops down.
    cbCalibration->clear();
    // adjustSize comes first so that rect() has the final size when the dialog is centred on the
    // screen's available area.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
}

void TFormCalibrationError::ShowCalibrations(const std::vector<std::string>& names) {
    cbCalibration->clear();
    for (const std::string& name : names)
        cbCalibration->addItem(QString::fromStdString(name));
    // Leaving no item selected after a refill makes the operator pick a calibration explicitly.
    cbCalibration->setCurrentIndex(-1);
}

void TFormCalibrationError::ShowMessage(const std::string& text) {
    QMessageBox::information(this, windowTitle(), QString::fromStdString(text));
}

void TFormCalibrationError::CloseDialog() {
    // accept ends the exec() that Execute started, with an Accepted result.
    accept();
}

void TFormCalibrationError::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The animation starts only after the base class has shown the dialog.
    GIFImageArrow->start();
}

void TFormCalibrationError::hideEvent(QHideEvent* event) {
    // The animation is stopped before the base class hides the dialog.
    GIFImageArrow->stop();
    QDialog::hideEvent(event);
}

void TFormCalibrationError::changeEvent(QEvent* event) {
    // The arrow plays while the dialog is the active window.
    if (event->type() == QEvent::ActivationChange) {
        // It resumes only from Paused, so an activation change cannot restart a movie that
        // hideEvent stopped.
        if (!isActiveWindow())
            GIFImageArrow->setPaused(true);
        else if (GIFImageArrow->state() == QMovie::Paused)
            GIFImageArrow->setPaused(false);
    }
    QDialog::changeEvent(event);
}

} // namespace kyt
