/*
 * Joins the per-unit windows to the main logic. The constructor builds the shared parties, fills
 * in their frame callbacks, makes the advanced measurements the parser's hook and routes the
 * profiling feed to each unit's profiling window; the destructor removes the hook and the feed.
 * The open and clone calls pass the shared parties to the windows they show.
 */
#include "experiment/ui/unit_windows.h"

#include "experiment/main_logic.h"
#include "experiment/setup_frames.h"
#include "experiment/ui/advanced_measure_window.h"
#include "experiment/ui/profiling_window.h"
#include "experiment/ui/unit_run_parties.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace kyt {

namespace {

// The setup frame's picture of a running program, drawn when no picture was given.
QPixmap WorkingPicture() {
    // On a 24x24 transparent canvas, a green disc fills 2..22 and a white triangle points right
    // from x 9 to 18, centred on y 12.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 150, 60));
    painter.drawEllipse(2, 2, 20, 20);
    painter.setBrush(Qt::white);
    const QPointF play[] = {{9, 6}, {18, 12}, {9, 18}};
    painter.drawPolygon(play, 3);
    return picture;
}

} // namespace

void TUnitWindows::changeKYTnames3D(const std::string& ID, const std::string& name) {
    fMain.Context().F3d.changeKYTnames3D(ID, name);
}

TUnitWindows::TUnitWindows(QWidget* inside, TMainLogic& main, TSetupFrames& frames)
    : fInside(inside), fMain(main), fParties(std::make_shared<TUnitRunParties>(main)) {
    fParties->showWorking = [inside](const std::string& ID, bool working) {
        // The unit's frame is a direct child of inside named Frm plus the ID, e.g. FrmA1 for ID
        // A1; with no such frame or label the call does nothing.
        QWidget* frame = inside->findChild<QWidget*>(
            QStringLiteral("Frm") + QString::fromStdString(ID), Qt::FindDirectChildrenOnly);
        auto* picture =
            frame ? frame->findChild<QLabel*>(QStringLiteral("imgProfilingWorking")) : nullptr;
        if (!picture)
            return;
        // The picture is drawn only when the label has none, so a pixmap set elsewhere is kept.
        if (picture->pixmap().isNull())
            picture->setPixmap(WorkingPicture());
        picture->setToolTip(QStringLiteral("Profiling program runs"));
        picture->setVisible(working);
    };
    // Units without a setup frame are ignored.
    fParties->animateAlarm = [&frames](const std::string& ID) {
        if (TDevFrameLogic* frame = frames.FrameOfID(ID))
            frame->AnimateAlarm();
    };
    // The hooks are copied, changed and set back whole, so the other hooks stay as they were.
    TParserHooks hooks = main.Parser().Hooks();
    hooks.advancedMeasurement = &fParties->advanced;
    main.Parser().SetHooks(hooks);
    main.SetProfilingFeed([](TDLQPort& port, bool newOD) {
        if (TFProfiling* window = FindProfilingWindow(port.IDDevice()))
            if (TProfilingInterpreter* interpreter = window->FProfilingFrame1()->Interpreter())
                interpreter->OnGetNewData(port, newOD);
    });
}

// The parser's hook points into fParties; clearing it keeps the parser from reaching the advanced
// measurements once this object drops its share.
TUnitWindows::~TUnitWindows() {
    TParserHooks hooks = fMain.Parser().Hooks();
    hooks.advancedMeasurement = nullptr;
    fMain.Parser().SetHooks(hooks);
    fMain.SetProfilingFeed({});
}

bool TUnitWindows::OpenProfiling(const std::string& ID, const std::string& name) {
    ShowProfilingWindow(fInside->window(), fMain, ID, name, fParties);
    return true;
}

void TUnitWindows::OpenAdvancedMeasurement(TDLQPort& port) {
    ShowAdvancedMeasureWindow(fInside->window(), fParties, port.IDDevice(), port.NickName());
}

void TUnitWindows::CloneProfiling(const std::string& sourceID, const std::string& targetID,
                                  const std::string& targetName,
                                  const std::function<bool()>& targetMayOpen) {
    // Nothing is cloned when the source unit has no profiling window, or when targetMayOpen is
    // given and refuses.
    if (!FindProfilingWindow(sourceID) || (targetMayOpen && !targetMayOpen()))
        return;
    kyt::CloneProfiling(fInside->window(), fMain, sourceID, targetID, targetName, fParties);
}

void TUnitWindows::StopSound(const std::string& ID) {
    if (TFProfiling* window = FindProfilingWindow(ID))
        if (TProfilingInterpreter* interpreter = window->FProfilingFrame1()->Interpreter())
            interpreter->StopSound();
}

} // namespace kyt
