#pragma once

#include <QElapsedTimer>
#include <QVector>
#include <qcustomplot.h>

namespace kyt {

// A plot frame's chart. Every change only marks it out of date; it is drawn again once for all
// of them, when the event loop next runs, and at most every MinReplotGapMs while it shows. A
// chart that does not show (a hidden page, a parked one) is not drawn at all until it shows or
// something paints it.
class TFrameChart final : public QCustomPlot {
public:
    static constexpr int MinReplotGapMs = 100;

    explicit TFrameChart(QWidget* parent);

    // Something shown on the chart changed.
    void Invalidate();
    // Out of date: a replot is owed.
    bool Stale() const { return fStale; }
    // Set when the frame showed new axes; a layout that changed them is made again.
    bool axesChanged = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateLayout() override;

private:
    void Schedule();
    void Flush();
    void Replot();

    bool fStale = false;
    bool fReplotting = false;
    bool fScheduled = false;
    QElapsedTimer fLastReplot;
};

// A unit's line with its circles. Its legend symbol is a solid swatch of its colour. Circles
// closer to one drawn before them than their own size are left out: they could only be seen as
// the edge of a band of circles, which the ones drawn make as well.
class TSeriesGraph final : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;
};

// The circles drawn of `points` (pixel centres in drawing order) within `area`: the first, then
// each one whose centre is at least `spacing` from every one kept before it, and the last in any
// case (the newest reading always shows). Centres outside `area` are never drawn.
QVector<QPointF> SpacedScatters(const QVector<QPointF>& points, double spacing, const QRectF& area);

} // namespace kyt
