#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>
#include <qcustomplot.h>

#include <functional>
#include <memory>

namespace kyt {

// A plot frame's chart. Every change only marks it out of date; it is drawn again once for all
// of them, when the event loop next runs, and at most every MinReplotGapMs while it shows. A
// chart that does not show (a hidden page, a parked one) is not drawn at all until it shows or
// something paints it.
//
// A chart of many points takes longer to draw than the window may wait, so it is drawn in
// slices, a few of its parts (grid, each unit's line, axes, legend) at a time over event-loop
// passes, into buffers of its own; the picture on screen changes when the new one is whole.
// The drawing shows the points and ranges of its start: each slice draws from the data and axis
// ranges taken then, whatever came since. Anything else changed (lines, labels, looks, size)
// starts it over. A chart shown for the first time or grabbed is drawn at once, unless its
// picture was made ahead (Prepare).
class TFrameChart final : public QCustomPlot {
public:
    static constexpr int MinReplotGapMs = 100;

    explicit TFrameChart(QWidget* parent);
    ~TFrameChart() override;

    // Something shown on the chart changed: a drawing under way starts over.
    void Invalidate();
    // Only points or axis ranges changed: a drawing under way goes on with those of its start.
    void InvalidatePoints();
    // Out of date: a replot is owed or one is being drawn.
    bool Stale() const { return fStale || fBuild != nullptr; }
    // Set when the frame showed new axes; a layout that changed them is made again.
    bool axesChanged = false;

    // Makes the picture of what the chart holds now, in slices like any drawing, whether it
    // shows or not (a page about to show, or to be taken as a picture). Returns the mark
    // PreparedSince takes.
    quint64 Prepare();
    // Whether the chart holds a whole picture at its size of what it held at `mark` or later.
    bool PreparedSince(quint64 mark) const;
    // The same for the picture it will show laid out at `size` (a page taking it elsewhere): one
    // size besides its own at a time, drawn with the chart laid out there for each slice.
    // TakeAhead, once the chart is laid out there, shows it as its present picture when nothing
    // else changed, or (while a TGrabAsPrepared lives) as the one it keeps until the next.
    quint64 PrepareAt(QSize size);
    bool PreparedAtSince(QSize size, quint64 mark) const;
    // Still at it: a picture for `size` that kept changing under it is given up.
    bool DrawingAheadAt(QSize size) const;
    void TakeAhead();
    // The picture the chart shows, kept over a moment in which it is laid out elsewhere (a page
    // taken as a picture with it on another page): Restore, in the same event-loop pass, gives
    // it back when the chart is laid out as it was with the same points, else draws again.
    struct TKept;
    std::shared_ptr<const TKept> Keep() const;
    void Restore(const TKept& kept);
    // While one lives, a chart painted into a picture of its page (a grab) shows the whole
    // picture it holds at its size, though newer points may have come since it was begun.
    class TGrabAsPrepared {
    public:
        TGrabAsPrepared();
        ~TGrabAsPrepared();
        TGrabAsPrepared(const TGrabAsPrepared&) = delete;
        TGrabAsPrepared& operator=(const TGrabAsPrepared&) = delete;
    };

    // Draws the chart into `painter` at `width` x `height` (a report's place), then lays it out at
    // its own size again: the picture it shows stays when the layout comes back as it was, else
    // it is drawn again, in slices like any change.
    void PaintAt(QCPPainter* painter, int width, int height);
    // PaintAt a few parts at a time (background, grid, each unit's line, axes, legend), so that
    // events may run between the calls: each call draws parts for `budgetMs` at least one, at
    // the painter's origin and clip as the first call had them, the ranges and points of the first
    // call; the chart stays laid out at the place meanwhile and draws nothing of its own. True
    // while parts remain; the call drawing the last lays the chart out as PaintAt does.
    bool PaintPartAt(QCPPainter* painter, int width, int height, qint64 budgetMs);
    // Ends a PaintPartAt drawing before its end (its report was given up).
    void AbandonPaintAt();
    // A PaintPartAt drawing is under way.
    bool PaintingAt() const { return fPrint != nullptr; }

    // The picture the chart shows now, as its paint buffers hold it; draws nothing.
    QImage Shown() const;
    // How long the slices of one event-loop pass draw at most, those of every chart together,
    // before events run again (at least one part a pass).
    static void SetSliceMs(int ms);
    // Parts drawn in the current drawing so far (0 when none is under way).
    int SlicedParts() const;
    // Runs after each slice that leaves the drawing unfinished, before events run again.
    std::function<void()> betweenSlices;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateLayout() override;

private:
    struct TBuild;
    struct TPrint;
    void LayOutForPrint();
    // The legend's entries in columns of `rows` each (0: one column).
    void SetLegendRows(int rows);
    // Puts the legend of a chart `height` high into as few columns as let the chart's layout
    // fit; true when it needed more than one.
    bool FitLegendTo(int height);
    // FitLegendTo the chart's own height, when that or the legend's entries changed since the
    // last fit (new points leave it as it is).
    void FitLegendToOwnSize();
    void EndPrint();

    void Schedule();
    void Flush();
    void Replot();
    void StartBuild(bool foreign);
    void QueueSlice();
    static void RunPass();
    void ContinueBuild(qint64 budgetMs);
    void PresentBuild();
    void AbandonBuild();
    // The kept picture is of the chart laid out as it is now, with the same points.
    bool Matches(const TKept& kept);
    // Shows the kept picture, as a whole picture of what the chart holds (`current`) or as the
    // one it keeps until the next is whole.
    void Adopt(const TKept& kept, bool current);
    // Shows, or draws ahead for Prepare.
    bool Drawable() const;
    // The paint buffers hold a picture of the chart's present size.
    bool PictureFits() const;

    bool fStale = false;
    bool fReplotting = false;
    bool fScheduled = false;
    bool fStarting = false;
    bool fQueued = false;
    // A picture drawn or shown since the chart last showed: until then a paint draws at once.
    bool fPictureShown = false;
    // Every change counts; a picture is of the count when its drawing began.
    quint64 fChanges = 0;
    quint64 fPictureOf = 0;
    quint64 fReplotOf = 0;
    // Prepare asked for a picture of fPrepareFor or later, shown or not.
    bool fPrepare = false;
    quint64 fPrepareFor = 0;
    // The size PrepareAt asked for (empty: none), and the picture drawn there.
    QSize fAheadSize;
    std::shared_ptr<const TKept> fAhead;
    quint64 fAheadOf = 0;
    int fAheadTries = 0;
    // Laid out at another size for a moment: what that changes is not a change of the chart.
    bool fForeignLayout = false;
    QElapsedTimer fLastReplot;
    std::unique_ptr<TBuild> fBuild;
    std::unique_ptr<TPrint> fPrint;
    // What the legend was last fitted to, and the rows it got.
    struct TLegendFit {
        int height = -1;
        bool visible = false;
        QStringList names;
        int rows = 0;
    } fLegendFit;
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
