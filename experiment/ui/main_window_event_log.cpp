// The main window's event-log frames and the tool bar's exports of the shown one.

#include "experiment/online_files.h"
#include "experiment/ui/main_window.h"
#include "views/ui/event_list_frame.h"
#include "views/workbook_curves.h"

#include <QFrame>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kyt {

namespace {

TfEventList* FrameOn(QWidget* window, const QString& panelName) {
    auto* panel = window->findChild<QFrame*>(panelName);
    if (!panel)
        return nullptr;
    auto* layout = panel->layout() ? panel->layout() : new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfEventList(panel);
    layout->addWidget(frame);
    return frame;
}

} // namespace

void TFMain::CreateEventLogFrames() {
    KytContext& context = Context();
    fEvents = FrameOn(this, QStringLiteral("spEvents"));
    fSavedEvents = FrameOn(this, QStringLiteral("spSavedEvents"));
    if (!fEvents || !fSavedEvents)
        return;
    // Made after the first picture, a frame finds what was logged meanwhile.
    fEvents->Attach(context.Events);
    fSavedEvents->Attach(context.SavedEvents);

    TPlotFrames& plots = context.Plots;
    fEvents->SetCurves(
        [&plots] { return WorkbookCurvesOf(plots.fPlotsOD, plots.fPlotsG1, plots.fPlotsG2); });
    fSavedEvents->SetCurves([&plots] {
        return WorkbookCurvesOf(plots.fSavedPlotsOD, plots.fSavedPlotsG1, plots.fSavedTemp);
    });
    fEvents->SetDefaultNames([&context] { return context.CurrentExperiment.experiment; },
                             [this] { return sedExp->text().toStdString(); });
    const auto savedName = [this] { return sedSavedExp->text().toStdString(); };
    fSavedEvents->SetDefaultNames(savedName, savedName);

    if (auto* tbXLS = findChild<QToolButton*>(QStringLiteral("tbXLS")))
        connect(tbXLS, &QToolButton::clicked, this, [this] {
            if (TfEventList* shown = ShownEventList())
                shown->CreateExcel();
        });
    if (auto* tbCSV = findChild<QToolButton*>(QStringLiteral("tbCSV")))
        connect(tbCSV, &QToolButton::clicked, this, [this] {
            if (TfEventList* shown = ShownEventList())
                shown->CreateCSV({});
        });
    CreateReports();
    // The workbook export writes on the online export's worker, from a copy of the log and plots.
    OnlineWriters();
    fEvents->SetWorker(fOnlineWriters.get());
    fSavedEvents->SetWorker(fOnlineWriters.get());
}

TfEventList* TFMain::ShownEventList() const {
    // The first document tab is the live experiment; any other a reopened document.
    return DocPageControl->currentIndex() <= 0 ? fEvents : fSavedEvents;
}

} // namespace kyt
