/*
 * Connects the setup frames' logic to the Setup page's widgets. Through ISetupFramesView,
 * TSetupFrames creates, moves and frees device frames and swap arrows as children of the scroll
 * box, which are found again by object name. Every placement refits the box's minimum size so the
 * scroll area can reach the last child. Start must come after CreateLivePanel and AttachSetupPage,
 * because it uses the live panel's logic and the box. Start also installs this shell as the
 * parser's frame-editor hook, which the destructor removes.
 */
#include "experiment/ui/setup_shell.h"

#include "experiment/main_logic.h"
#include "experiment/setup_strip.h"
#include "experiment/ui/dev_frame.h"
#include "experiment/ui/dev_main_frame.h"
#include "experiment/ui/setup_pictures.h"
#include "experiment/ui/unit_windows.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace kyt {

namespace {

const QString ArrowPrefix = QStringLiteral("imgArrowSwap");

QString PictureOf(TArrowPicture picture) {
    switch (picture) {
    case TArrowPicture::swap_over:
        return QStringLiteral("swap_over.png");
    case TArrowPicture::swap_down:
        return QStringLiteral("swap_down.png");
    default:
        return QStringLiteral("swap.png");
    }
}

} // namespace

// The chart lists hold pointers into the context's plots, so the main logic's context must outlive
// this shell.
TSetupShell::TSetupShell(TMainLogic& logic, QObject* parent)
    : QObject(parent), fLogic(logic),
      fLiveCharts({&logic.Context().Plots.LiveOD, &logic.Context().Plots.LiveGrowthRate,
                   &logic.Context().Plots.LiveTemperature}),
      fSavedCharts({&logic.Context().Plots.SavedODStore, &logic.Context().Plots.SavedTempStore,
                    &logic.Context().Plots.SavedPlotsODStore,
                    &logic.Context().Plots.SavedPlotsG1Store}),
      fCalibrations(logic.ApplDir()) {}

TSetupShell::~TSetupShell() {
    // Unhooking happens before fFrames is destroyed, so neither the main logic nor the parser
    // keeps pointing at freed frames or at this shell. The parser is touched only when Start has
    // run.
    fLogic.SetSetupFrames(nullptr);
    if (fFrames) {
        TParserHooks hooks = fLogic.Parser().Hooks();
        hooks.setupFrames = nullptr;
        fLogic.Parser().SetHooks(hooks);
    }
}

TfDevMainFrame* TSetupShell::CreateLivePanel(QWidget* parent) {
    fLivePanel = new TfDevMainFrame(QStringLiteral("fDevMainFrame1"), fLiveCharts,
                                    fLogic.Context().PortList, &fLogic.Discovery(), parent);
    return fLivePanel;
}

TfDevMainFrame* TSetupShell::CreateSavedPanel(QWidget* parent) {
    // Only the live panel gets the discovery; the saved panel is given nullptr.
    fSavedPanel = new TfDevMainFrame(QStringLiteral("fDevMainFrameSaved"), fSavedCharts,
                                     fLogic.Context().PortList, nullptr, parent);
    return fSavedPanel;
}

void TSetupShell::AttachSetupPage(QScrollArea* SBDevices, QWidget* tspandev, QLabel* lblKYT,
                                  QLabel* lblKYTCount) {
    fScroll = SBDevices;
    fBox = SBDevices->widget();
    fDevicePanel = tspandev;
    fKYT = lblKYT;
    fKYTCount = lblKYTCount;
    PlaceDevicePanel(0);
}

void TSetupShell::SetSwapTimer(QTimer* timerSwap) {
    fTimerSwap = timerSwap;
}

void TSetupShell::Start() {
    ISetupFramesView& page = *this;
    // The frames are built here because they need the live panel's logic and this view as their
    // page.
    fFrames = std::make_unique<TSetupFrames>(fLogic.Context(), fLogic.Control(), fLogic.Discovery(),
                                             page, fLivePanel->Logic(), fCalibrations);
    fParties.liveCurves = &fLiveCharts;
    fUnitWindows = std::make_unique<TUnitWindows>(fBox, fLogic, *fFrames);
    fParties.unitWindows = fUnitWindows.get();
    // SetCalibrationUnits and SetBaselineUnits pass the parties again when called after Start, so
    // they may come before or after it.
    fFrames->SetParties(fParties);
    fLogic.SetSetupFrames(fFrames.get());
    TParserHooks hooks = fLogic.Parser().Hooks();
    hooks.setupFrames = static_cast<ISetupFrameEditors*>(this);
    fLogic.Parser().SetHooks(hooks);
}

void TSetupShell::SetCalibrationUnits(ICalibrationUnits* units) {
    fParties.calibrationTest = units;
    if (fFrames)
        fFrames->SetParties(fParties);
}

void TSetupShell::SetBaselineUnits(IBaselineUnits* units) {
    fParties.baseline = units;
    if (fFrames)
        fFrames->SetParties(fParties);
}

QWidget* TSetupShell::Child(const QString& name) const {
    // Only direct children of the box count, so widgets inside a frame are never matched by name.
    return fBox ? fBox->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

IDevFrameView& TSetupShell::CreateFrame(TDevFrameLogic& logic, int32_t left, const std::string&) {
    auto* frame = new TfrDevFrame(logic, fEditPresets, fBox);
    // Every frame sits at the same top; only its left edge differs.
    frame->move(left, SetupStrip::FrameTop);
    frame->show();
    FitBox();
    return *frame;
}

void TSetupShell::FreeFrame(const std::string& name) {
    if (QWidget* frame = Child(QString::fromStdString(name))) {
        // The port must not point at a freed widget; the frames drop the link when the port is
        // still there, and a port that went away no longer refers to anything.
        delete frame;
    }
}

void TSetupShell::MoveFrame(const std::string& name, int32_t left) {
    if (QWidget* frame = Child(QString::fromStdString(name)))
        frame->move(left, SetupStrip::FrameTop);
}

void TSetupShell::CreateArrow(int32_t n, int32_t left) {
    auto* arrow = new QLabel(fBox);
    arrow->setObjectName(ArrowPrefix + QString::number(n));
    // The arrow's number is kept in the tag property, which the event filter reads back to tell
    // the strip which arrow was hit.
    arrow->setProperty("tag", n);
    arrow->setPixmap(SetupPicture(PictureOf(TArrowPicture::swap)));
    arrow->setGeometry(left, SetupStrip::ArrowTop, 41, SetupStrip::ArrowHeight);
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->installEventFilter(this);
    arrow->show();
    arrow->raise();
}

void TSetupShell::FreeArrow(int32_t n) {
    delete Child(ArrowPrefix + QString::number(n));
}

void TSetupShell::ShowArrowPicture(int32_t n, TArrowPicture picture) {
    if (auto* arrow = qobject_cast<QLabel*>(Child(ArrowPrefix + QString::number(n))))
        arrow->setPixmap(SetupPicture(PictureOf(picture)));
}

bool TSetupShell::eventFilter(QObject* watched, QEvent* event) {
    // Events from widgets other than the arrows, and any arriving before Start, go to the default
    // handler.
    if (!watched->objectName().startsWith(ArrowPrefix) || !fFrames)
        return QObject::eventFilter(watched, event);
    const int32_t n = watched->property("tag").toInt();
    switch (event->type()) {
    case QEvent::Enter:
        fFrames->Strip().imgArrowSwapMouseEnter(n);
        break;
    case QEvent::Leave:
        fFrames->Strip().imgArrowSwapMouseLeave(n);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            fFrames->imgArrowSwapClick(n);
            // A left press is consumed here. Enter, Leave and presses of other buttons still pass
            // on.
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TSetupShell::PlaceDevicePanel(int32_t left) {
    if (!fDevicePanel)
        return;
    fDevicePanel->setGeometry(left, SetupStrip::FrameTop, SetupStrip::FrameWidth,
                              SetupStrip::FrameHeight);
    FitBox();
}

void TSetupShell::FitBox() {
    if (!fBox)
        return;
    int right = 0;
    int bottom = 0;
    for (QWidget* child : fBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        // Each visible child adds its right and bottom edges plus a 10 px margin. A frame at left
        // 300 with width 200 has right() 499, so the box needs at least 509 px.
        right = std::max(right, child->geometry().right() + 10);
        bottom = std::max(bottom, child->geometry().bottom() + 10);
    }
    fBox->setMinimumSize(right, bottom);
}

void TSetupShell::ShowFrameCount(int32_t count) {
    if (!fKYT || !fKYTCount)
        return;
    // Both labels hide when the count is zero or less, though the text is still set.
    fKYT->setVisible(count > 0);
    fKYTCount->setVisible(count > 0);
    fKYTCount->setText(QString::number(count));
}

void TSetupShell::ScrollFullyLeft() {
    // The scroll bar is reset only when visible; without one the box already fits.
    if (fScroll && fScroll->horizontalScrollBar()->isVisible())
        fScroll->horizontalScrollBar()->setValue(0);
}

void TSetupShell::StartSwapTimer() {
    if (fTimerSwap)
        fTimerSwap->start();
}

void TSetupShell::StopSwapTimer() {
    if (fTimerSwap)
        fTimerSwap->stop();
}

const std::string& TSetupShell::params(const TfrDevFrame& frame) {
    return frame.Logic().params();
}

void TSetupShell::SetSetpoints(TfrDevFrame& frame, const TSetpointTexts& texts) {
    frame.Logic().SetSetpoints(texts);
}

} // namespace kyt
