/*
 * Prepares charts on tab pages that do not show. LayOutAsShown gives such a page the shown page's
 * geometry and delivers its pending resize events and layouts, and ChartsOn collects its frames'
 * charts. TChartsAhead records, for each chart asked to draw ahead, the mark returned by the
 * asking. It then reports, or waits by polling, until each has a picture from that mark on.
 */
#include "experiment/ui/page_ahead.h"

#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLayout>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>

namespace kyt {

namespace {

// A widget that does not show hears of a new size only when it shows; Qt tells it before it
// draws a hidden widget into a picture, parents first, so that each places its children in turn.
// The same here.
void TellSizes(QWidget& widget) {
    // The pending flag is cleared before sending, so a widget is told of its size once.
    if (widget.testAttribute(Qt::WA_PendingResizeEvent)) {
        widget.setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(widget.size(), QSize());
        QCoreApplication::sendEvent(&widget, &resized);
    }
    if (QLayout* layout = widget.layout())
        layout->activate();
    // Separate windows and hidden children are skipped, as they are not laid out with the page.
    for (QObject* child : widget.children())
        if (child->isWidgetType())
            if (auto* w = static_cast<QWidget*>(child); !w->isWindow() && !w->isHidden())
                TellSizes(*w);
}

} // namespace

void LayOutAsShown(QTabWidget& pages, QWidget& page) {
    QWidget* shown = pages.currentWidget();
    if (!shown || shown == &page || pages.indexOf(&page) < 0)
        return;
    // Polished first, so style-dependent sizes are settled before the layouts run.
    page.ensurePolished();
    page.setGeometry(shown->geometry());
    TellSizes(page);
}

std::vector<TFrameChart*> ChartsOn(const QWidget& widget) {
    std::vector<TFrameChart*> charts;
    for (TfrGraphFrame* frame : widget.findChildren<TfrGraphFrame*>())
        if (auto* chart = dynamic_cast<TFrameChart*>(frame->Chart()))
            charts.push_back(chart);
    return charts;
}

void TChartsAhead::Prepare(TFrameChart* chart) {
    fCharts.push_back({chart, chart->Prepare(), QSize()});
}

void TChartsAhead::PrepareAt(TFrameChart* chart, QSize size) {
    fCharts.push_back({chart, chart->PrepareAt(size), size});
}

bool TChartsAhead::Ready() const {
    for (const TAsked& asked : fCharts) {
        // A chart deleted since its asking drops to null through QPointer and is skipped.
        if (!asked.chart)
            continue;
        // A sized request is ready when the picture at that size is ready, or the chart no longer
        // draws ahead at it. An own-size request needs a picture since its mark.
        const bool ready = asked.size.isValid()
                               ? asked.chart->PreparedAtSince(asked.size, asked.mark) ||
                                     !asked.chart->DrawingAheadAt(asked.size)
                               : asked.chart->PreparedSince(asked.mark);
        if (!ready)
            return false;
    }
    return true;
}

void TChartsAhead::Wait(const std::function<bool()>& giveUp) const {
    if (Ready())
        return;
    QEventLoop waiting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &waiting, [&] {
        if (Ready() || giveUp())
            waiting.quit();
    });
    // Polled every 5 ms while the local loop handles other events, so the charts can draw
    // meanwhile.
    poll.start(5);
    waiting.exec();
}

} // namespace kyt
