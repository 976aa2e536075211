// The main window's PDF report (tool bar "PDF") and the timed online export's files (tool bar
// "Online", the indicator while it runs).

#include "experiment/online_files.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "views/report_data.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/graph_frame.h"
#include "views/ui/report_sources.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace kyt {

namespace {

// A missing frame gives a null chart, which is passed on in its picture slot.
QCustomPlot* ChartOf(TfrGraphFrame* frame) {
    return frame ? frame->Chart() : nullptr;
}

} // namespace

void TFMain::CreateReports() {
    KytContext& context = Context();
    // Built only when a report is asked for, from the values at that moment.
    fEvents->SetReport(
        [this, &context]() -> std::optional<TReportJob> {
            TLiveReportInput in;
            in.ExperimentName = context.CurrentExperiment.experiment;
            in.Operator = sedStaff->text().toStdString();
            in.Caption = windowTitle().toStdString();
            in.Start = fLogic.FirstDataTimeStampReal();
            in.Now = context.Clock.now();
            in.LogEmpty = !context.Events.IsDataRow(1);
            in.LogUnits = context.Events.Units().size();
            // PortList acts as the ring's head: following Next from it until it comes back visits
            // each port once, and a null Next also stops the walk.
            for (TDLQPort* p = context.PortList.Next(); p && p != &context.PortList; p = p->Next())
                in.Ports.push_back(ReportUnitOf(*p));
            // The live OD, growth-rate and temperature charts fill the first three picture slots;
            // the other three stay empty.
            TReportJob job{LiveReport(in),
                           {ChartOf(GraphFrame(TMainChart::fPlotsOD)),
                            ChartOf(GraphFrame(TMainChart::fPlotsG1)),
                            ChartOf(GraphFrame(TMainChart::fPlotsG2)),
                            {},
                            {},
                            {}}};
            // Without fReport3D the 3D hooks stay unset.
            if (fReport3D) {
                job.Pictures.PrepareThreeD = [this] { fReport3D->PrepareLivePicture(); };
                job.Pictures.MakeThreeD = [this] { return fReport3D->LivePicture(); };
            }
            return job;
        },
        [this] { return sedExp->text().toStdString(); });
    fSavedEvents->SetReport(
        [this, &context]() -> std::optional<TReportJob> {
            // ShownDocument finishes a fill underway first. With no document shown, no report is
            // made.
            const TXMLRec* doc = fReportDocuments ? fReportDocuments->ShownDocument() : nullptr;
            if (!doc)
                return std::nullopt;
            TDocumentReportInput in;
            in.SavedExp = sedSavedExp->text().toStdString();
            in.SavedStaff = sedSavedStaff->text().toStdString();
            // "00:00" when there is no 3D source to read the duration from.
            in.DurationTime = fReport3D ? fReport3D->DurationTime() : std::string("00:00");
            in.Caption = windowTitle().toStdString();
            in.LogUnits = context.SavedEvents.Units().size();
            in.Now = context.Clock.now();
            // DocumentReport may give nothing for the document; then there is no job.
            std::optional<TReportData> data = DocumentReport(*doc, in);
            if (!data)
                return std::nullopt;
            TReportJob job{std::move(*data),
                           {ChartOf(GraphFrame(TMainChart::fSavedOD)),
                            ChartOf(GraphFrame(TMainChart::fSavedPlotsG1)),
                            ChartOf(GraphFrame(TMainChart::fSavedTemp)),
                            {},
                            {},
                            {}}};
            // The saved report sets only the picture, with no PrepareThreeD step.
            if (fReport3D)
                job.Pictures.MakeThreeD = [this] { return fReport3D->DocumentPicture(); };
            return job;
        },
        [this] { return sedSavedExp->text().toStdString(); });

    if (auto* tbPDF = findChild<QToolButton*>(QStringLiteral("tbPDF")))
        connect(tbPDF, &QToolButton::clicked, this, [this] {
            // Clicks the shown log frame's own report button, so the tool bar and the frame run
            // the same report.
            if (TfEventList* shown = ShownEventList())
                if (auto* bReport = shown->findChild<QPushButton*>(QStringLiteral("bReport")))
                    bReport->click();
        });
    if (auto* tbOnline = findChild<QToolButton*>(QStringLiteral("tbOnline")))
        connect(tbOnline, &QToolButton::clicked, this, [] {
            // Shows every top-level window named OnlineExcel; when none exists, the click does
            // nothing.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("OnlineExcel")) {
                    window->show();
                    window->raise();
                    window->activateWindow();
                }
        });
    fOnlineBlink = new QTimer(this);
    // Toggled every 500 ms, so the indicator blinks once a second.
    fOnlineBlink->setInterval(500);
    connect(fOnlineBlink, &QTimer::timeout, this, [this] {
        if (auto* img = findChild<QLabel*>(QStringLiteral("imgOnline")))
            img->setEnabled(!img->isEnabled());
    });
}

IOnlineWriters& TFMain::OnlineWriters() {
    // Made on first use and shared with the event-log frames. PDF requests go to the live event
    // log and fail with a message while it does not exist.
    if (!fOnlineWriters)
        fOnlineWriters = std::make_shared<TOnlineFiles>(
            Context(), [this](const std::filesystem::path& path, TOnlineFiles::TPdfDone done) {
                if (fEvents)
                    fEvents->CreatePdf(path, std::move(done));
                else
                    done(false, "There is no event log to report.");
            });
    return *fOnlineWriters;
}

void TFMain::ShowOnlineIndicator(bool running) {
    // Re-enabled so a stopped blink never leaves the label greyed out.
    imgOnlineAction->setVisible(running);
    if (auto* img = findChild<QLabel*>(QStringLiteral("imgOnline")))
        img->setEnabled(true);
    // fOnlineBlink exists only once CreateReports has run.
    if (!fOnlineBlink)
        return;
    if (running)
        fOnlineBlink->start();
    else
        fOnlineBlink->stop();
}

} // namespace kyt
