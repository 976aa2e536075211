#include "views/ui/graph_frame_chart.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kyt {

namespace {

constexpr int LayoutRounds = 3;

} // namespace

TFrameChart::TFrameChart(QWidget* parent) : QCustomPlot(parent) {
    // QCustomPlot queues a whole replot when made, shown or not: most charts are made on pages
    // that do not show yet. Out of date instead, the chart is drawn when it shows or is painted.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;
    fStale = true;
    // Lines on screen segment by segment: the raster engine has a fast path for a wide line, but
    // strokes a polyline as one outline, which a noisy curve crosses on every pixel column (a
    // chart of 24 noisy growth-rate curves took seconds). The segments meet with the pen's square
    // caps, which shows as its join would; exports keep the polyline.
    setPlottingHint(QCP::phFastPolylines);
    // Any replot, ours or a direct one, brings the chart up to date.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        fStale = false;
        fReplotting = true;
    });
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        fReplotting = false;
        fLastReplot.start();
    });
}

void TFrameChart::Invalidate() {
    fStale = true;
    Schedule();
}

void TFrameChart::Schedule() {
    if (fScheduled || !fStale || !isVisible())
        return;
    fScheduled = true;
    const qint64 since = fLastReplot.isValid() ? fLastReplot.elapsed() : MinReplotGapMs;
    QTimer::singleShot(int(std::max<qint64>(0, MinReplotGapMs - since)), this, [this] {
        fScheduled = false;
        Flush();
    });
}

void TFrameChart::Flush() {
    if (fStale && isVisible())
        Replot();
}

void TFrameChart::Replot() {
    replot(rpQueuedRefresh);
}

void TFrameChart::updateLayout() {
    // The frame picks its label steps (and, scaling itself, its ranges) by the length its axes
    // got once laid out, but a layout makes its ticks before that: a layout whose size changed
    // the axes is made again, so that every drawing, on screen or into a report at another size,
    // carries the ticks of its own size. A few passes: the new labels' width moves the axes again
    // at most by a little.
    for (int pass = 0; pass < LayoutRounds; ++pass) {
        axesChanged = false;
        QCustomPlot::updateLayout();
        if (!axesChanged)
            break;
    }
    // What the layout changed is drawn by the replot it belongs to.
    if (fReplotting)
        fStale = false;
}

void TFrameChart::resizeEvent(QResizeEvent*) {
    // Drawn once for the new size with whatever else changed, not at once and then again.
    setViewport(rect());
    Invalidate();
}

void TFrameChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    Schedule();
}

void TFrameChart::paintEvent(QPaintEvent* event) {
    // Painted before the owed replot ran (shown, grabbed): never the out-of-date picture.
    if (fStale)
        Replot();
    QCustomPlot::paintEvent(event);
}

void TSeriesGraph::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(Qt::NoPen);
    painter->setBrush(pen().color());
    painter->drawRect(rect.adjusted(-1, -1, 0, 0));
}

void TSeriesGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                   const QCPScatterStyle& style) const {
    applyScattersAntialiasingHint(painter);
    style.applyTo(painter, mPen);
    // Drawn clipped to the axis rectangle: a circle centred farther out cannot show.
    const double margin = style.size();
    const QRectF area = QRectF(clipRect()).adjusted(-margin, -margin, margin, margin);
    for (const QPointF& p : SpacedScatters(scatters, style.size(), area))
        style.drawShape(painter, p.x(), p.y());
}

QVector<QPointF> SpacedScatters(const QVector<QPointF>& points, double spacing,
                                const QRectF& area) {
    if (!(spacing > 0) || area.isEmpty())
        return points;
    // Cells half the spacing wide hold one kept centre at most; a kept centre nearer than the
    // spacing lies within two cells either way.
    const double cell = spacing / 2;
    const auto columns = qsizetype(area.width() / cell) + 1;
    const auto rows = qsizetype(area.height() / cell) + 1;
    std::vector<int32_t> kept(size_t(columns * rows), -1); // index into points, -1: none
    const double nearest = spacing * spacing;
    QVector<QPointF> drawn;
    qsizetype last = -1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF& p = points[i];
        // NaN fails the test too.
        if (!area.contains(p))
            continue;
        const qsizetype cx = std::min(columns - 1, qsizetype((p.x() - area.left()) / cell));
        const qsizetype cy = std::min(rows - 1, qsizetype((p.y() - area.top()) / cell));
        bool covered = kept[size_t(cy * columns + cx)] >= 0;
        for (qsizetype y = std::max<qsizetype>(0, cy - 2);
             !covered && y <= std::min(rows - 1, cy + 2); ++y)
            for (qsizetype x = std::max<qsizetype>(0, cx - 2);
                 !covered && x <= std::min(columns - 1, cx + 2); ++x) {
                const int32_t k = kept[size_t(y * columns + x)];
                if (k < 0)
                    continue;
                const double dx = points[k].x() - p.x();
                const double dy = points[k].y() - p.y();
                covered = dx * dx + dy * dy < nearest;
            }
        last = i;
        if (covered)
            continue;
        kept[size_t(cy * columns + cx)] = int32_t(i);
        drawn.append(p);
    }
    if (last >= 0 && (drawn.isEmpty() || drawn.constLast() != points[last]))
        drawn.append(points[last]);
    return drawn;
}

} // namespace kyt
