// The main window's plot frames: made at the one-time activation, moved with the pages, and
// told when a unit leaves.
#include "experiment/ui/main_window.h"
#include "experiment/ui/page_ahead.h"
#include "experiment/ui/setup_shell.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"

#include <QFrame>
#include <QScrollArea>
#include <QTabWidget>

namespace kyt {

namespace {

// Direct children only, in child order; `which` picks among them and gives null when there are
// fewer frames than that.
TfrGraphFrame* FrameOn(const QWidget* panel, int which = 0) {
    const QList<TfrGraphFrame*> frames =
        panel->findChildren<TfrGraphFrame*>(QString(), Qt::FindDirectChildrenOnly);
    return which < frames.size() ? frames[which] : nullptr;
}

} // namespace

void TFMain::CreateFrames() {
    // While the window waits for its first picture, the frames are built only after that paint.
    if (fWaitForFirstPicture && !fPainted) {
        AfterFirstPaint([this] { MakeFrames(); });
        return;
    }
    MakeFrames();
}

void TFMain::MakeFrames() {
    // The event-log frames go on spEvents and spSavedEvents, the plot frames on their panels.
    CreateEventLogFrames();
    TPlotFrames& plots = Context().Plots;
    const QString rate = QStringLiteral("\u00b5 (h \u0304 \u00b9)");
    const QString temperature = QStringLiteral("T\u00b0C");
    struct Made {
        TMainChart chart;
        TGraphFrameCore& core;
        const char* panel;
        QString title;
        QString axis;
    };
    // Each entry pairs a chart slot with its core in TPlotFrames and the object name of its panel.
    // An empty title keeps the frame's own.
    const Made made[] = {
        {TMainChart::fMainGraph, plots.fMainGraph, "sMainGraphPan", {}, {}},
        {TMainChart::fPlotsOD, plots.fPlotsOD, "PlotsOD", {}, {}},
        {TMainChart::fPlotsG1, plots.fPlotsG1, "PlotsG1", QStringLiteral("Growth rate"), rate},
        {TMainChart::fPlotsG2, plots.fPlotsG2, "PlotsG2", QStringLiteral("Temperature"),
         temperature},
        {TMainChart::fSavedOD, plots.fSavedOD, "SavedOD", {}, {}},
        {TMainChart::fSavedTemp, plots.fSavedTemp, "SavedTemp", QStringLiteral("Temperature"),
         temperature},
        {TMainChart::fSavedPlotsOD,
         plots.fSavedPlotsOD,
         "SavedPlotsOD",
         QStringLiteral("OD over time"),
         {}},
        {TMainChart::fSavedPlotsG1, plots.fSavedPlotsG1, "SavedPlotsG1",
         QStringLiteral("Growth rate"), rate},
    };
    for (const Made& m : made) {
        auto* host = findChild<QWidget*>(QLatin1String(m.panel));
        auto* frame = new TfrGraphFrame(m.core, host, fClock, fLogic.ApplDir());
        // The named panel must exist, since the frame takes its rectangle at once.
        frame->setGeometry(host->rect());
        if (!m.title.isEmpty())
            frame->SetChartTitle(m.title, m.axis);
        frame->Initialize();
        frame->show();
        // Indexed by the TMainChart value, which GraphFrame reads back.
        fGraphFrames[size_t(m.chart)] = frame;
    }
    // Only the live main and OD charts delete points, routed to DeletePoint. Only the saved OD
    // charts edit curves.
    for (TMainChart live : {TMainChart::fMainGraph, TMainChart::fPlotsOD})
        GraphFrame(live)->SetPointDeleter(this);
    for (TMainChart saved : {TMainChart::fSavedOD, TMainChart::fSavedPlotsOD})
        GraphFrame(saved)->SetCurveEditing(&Context().Editing);
}

void TFMain::RefreshChart(TMainChart chart) {
    if (TfrGraphFrame* frame = GraphFrame(chart))
        frame->UpdateChartBackImage();
}

void TFMain::MoveFramesForPage(TMainPage page) {
    TfrGraphFrame* plotsOD = GraphFrame(TMainChart::fPlotsOD);
    if (!plotsOD)
        return;
    // On the main page the Plots page's OD frame lies on sMainGraphPan, beside the main graph.
    if (page == TMainPage::tsMain) {
        plotsOD->MoveTo(sMainGraphPan);
        return;
    }
    if (page != TMainPage::tsPlots)
        return;
    QWidget* box = SBPlots->widget();
    // On the Plots page, a direct panel without a frame takes back the second frame on
    // sMainGraphPan; the first there is the main graph, which was made first.
    for (QFrame* panel : box->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        if (FrameOn(panel))
            continue;
        if (TfrGraphFrame* borrowed = FrameOn(sMainGraphPan, 1))
            borrowed->MoveTo(panel);
    }
    // Then the panel tagged 0 is scrolled into view.
    for (QFrame* panel : box->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (panel->property("tag").toInt() == 0)
            SBPlots->ensureWidgetVisible(panel);
}

void TFMain::PrepareLentChart(TChartsAhead& ahead) {
    // The Plots page's OD frame lies on the main page while that shows: the page pictures take
    // it there and on its own panel (the one of the Plots page without a frame).
    TfrGraphFrame* lent = GraphFrame(TMainChart::fPlotsOD);
    // Only a TFrameChart can draw ahead; otherwise nothing is asked.
    auto* chart = lent ? dynamic_cast<TFrameChart*>(lent->Chart()) : nullptr;
    if (!chart)
        return;
    QWidget* home = lent->parentWidget();
    // While the frame is lent out, its home is the Plots panel left without a frame.
    if (home == sMainGraphPan)
        for (QFrame* panel : SBPlots->widget()->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
            if (!FrameOn(panel)) {
                home = panel;
                break;
            }
    // One of the two is its own size; the other is drawn ahead there.
    for (const QSize frame : {sMainGraphPan->size(), home->size()})
        if (const QSize size = lent->ChartSizeAt(frame); size != chart->size()) {
            ahead.PrepareAt(chart, size);
            return;
        }
}

void TFMain::PrepareHiddenPages() {
    for (int i = 0; i < sPageControl->count(); ++i) {
        QWidget* page = sPageControl->widget(i);
        const std::vector<TFrameChart*> charts = ChartsOn(*page);
        // The shown page draws anyway, and a page without charts needs no layout.
        if (page == sPageControl->currentWidget() || charts.empty())
            continue;
        // Laid out first, so each chart prepares at the size it will show at.
        LayOutAsShown(*sPageControl, *page);
        for (TFrameChart* chart : charts)
            chart->Prepare();
    }
}

void TFMain::UnitLeft(const TDLQPort& port, int32_t curve) {
    // The leaving unit's live series goes to the end before the setup frames hear of the unit.
    Context().Plots.MoveLiveSeriesToEnd(curve);
    fSetup->Frames().UnitLeft(port);
}

// The string argument is not used; the point is found by its indices and key.
void TFMain::DeletePoint(int32_t valIndex, int32_t serIndex, const std::string&, uint64_t key) {
    fLogic.DeletePoint(valIndex, serIndex, key);
}

} // namespace kyt
