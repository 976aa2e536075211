#include "views/ui/graph_frame_chart.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kyt {

namespace {

constexpr int LayoutRounds = 3;
constexpr int AheadTries = 3;

int sSliceMs = 20;
int sGrabsAsPrepared = 0;

// The charts whose drawings wait for a slice, in turn; one pass serves them all.
std::vector<QPointer<TFrameChart>>& Waiting() {
    static std::vector<QPointer<TFrameChart>> waiting;
    return waiting;
}
bool sPassQueued = false;

// A chart's part drawn as QCustomPlot draws each visible part of a layer into its buffer; the
// members it calls are only QCustomPlot's to call.
struct LayerableAccess final : QCPLayerable {
    static void Draw(QCPLayerable* part, QCPPainter* painter) {
        painter->save();
        painter->setClipRect((part->*&LayerableAccess::clipRect)().translated(0, -1));
        (part->*&LayerableAccess::applyDefaultAntialiasingHint)(painter);
        (part->*&LayerableAccess::draw)(painter);
        painter->restore();
    }
};

} // namespace

namespace {

// What a layout decides: where every element lies, and each axis's range and ticks.
struct TLayoutPrint {
    std::vector<QRect> rects;
    std::vector<QCPRange> ranges;
    std::vector<QVector<double>> ticks;
    std::vector<QVector<QString>> labels;
    bool operator==(const TLayoutPrint&) const = default;
};

TLayoutPrint LayoutPrint(const QCustomPlot& chart) {
    TLayoutPrint print;
    print.rects.push_back(chart.plotLayout()->outerRect());
    for (const QCPLayoutElement* element : chart.plotLayout()->elements(true))
        if (element)
            print.rects.push_back(element->outerRect());
    for (QCPAxisRect* rect : chart.axisRects()) {
        print.rects.push_back(rect->rect());
        for (QCPAxis* axis : rect->axes()) {
            print.ranges.push_back(axis->range());
            print.ticks.push_back(axis->tickVector());
            print.labels.push_back(axis->tickVectorLabels());
        }
    }
    return print;
}

} // namespace

// A drawing in slices: the parts in drawing order, each with the buffer its layer draws into,
// and what the parts read that may change before it is whole.
struct TFrameChart::TBuild {
    struct Part {
        QCPLayerable* part;
        int buffer;
    };
    struct Axis {
        QCPAxis* axis;
        QCPRange range;
        QCPAxis::ScaleType scale;
        QString label;
    };
    struct Graph {
        QCPGraph* graph;
        QSharedPointer<QCPGraphDataContainer> data;
    };
    QSize size;
    double ratio = 1;
    std::vector<std::pair<QCPLayer*, QList<QCPLayerable*>>> layers;
    std::vector<Part> parts;
    std::vector<Axis> axes;
    std::vector<Graph> graphs;
    std::vector<std::unique_ptr<QCPPaintBufferPixmap>> buffers;
    size_t next = 0;
    bool restart = false;
    // The chart's count of changes when the drawing began.
    quint64 of = 0;
    // Drawn at another size than the chart's own (PrepareAt), laid out as `print` there.
    bool foreign = false;
    TLayoutPrint print;
};

struct TFrameChart::TKept {
    QSize size;
    TLayoutPrint layout;
    std::vector<std::pair<const QCPGraph*, int>> graphs;
    std::vector<std::unique_ptr<QCPPaintBufferPixmap>> buffers;
    bool stale = false;
    bool shown = false;
};

// A drawing into a report's place in parts: the place, the parts in drawing order, and the
// ranges and points of its start.
struct TFrameChart::TPrint {
    // What a layout at the place read of an axis besides its range.
    struct Ticks {
        QCPAxis* axis;
        QSharedPointer<QCPAxisTicker> ticker;
        double step = 0; // a fixed ticker's
        int precision = 0;
    };
    QRect place;
    std::vector<Ticks> ticks;
    QRect own;
    bool wasStale = false;
    TLayoutPrint before;
    TLayoutPrint laidOut;
    std::vector<QCPLayerable*> parts;
    std::vector<TBuild::Axis> axes;
    std::vector<TBuild::Graph> graphs;
    size_t next = 0;
};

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
    // Any replot, ours or a direct one, brings the chart up to date; a direct one makes a drawing
    // in slices needless.
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        // A report drawing in parts meanwhile lays the chart out at its place again later.
        if (fPrint) {
            setViewport(fPrint->own);
            SetLegendRows(0);
        }
        if (!fStarting)
            fBuild.reset();
        fStale = false;
        fReplotting = true;
        fReplotOf = fChanges;
    });
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        fReplotting = false;
        fLastReplot.start();
        fPictureOf = fReplotOf;
        if (isVisible())
            fPictureShown = true;
        if (fPrepare && fPictureOf >= fPrepareFor)
            fPrepare = false;
    });
}

TFrameChart::~TFrameChart() = default;

void TFrameChart::SetSliceMs(int ms) {
    sSliceMs = std::max(0, ms);
}

int TFrameChart::SlicedParts() const {
    return fBuild ? int(fBuild->next) : 0;
}

void TFrameChart::Invalidate() {
    if (fForeignLayout)
        return;
    if (fBuild)
        fBuild->restart = true;
    InvalidatePoints();
}

void TFrameChart::InvalidatePoints() {
    // Laid out at another size for a moment, and back: nothing it shows changed.
    if (fForeignLayout)
        return;
    ++fChanges;
    fStale = true;
    Schedule();
}

quint64 TFrameChart::Prepare() {
    if (!PreparedSince(fChanges)) {
        fPrepare = true;
        fPrepareFor = fChanges;
        Schedule();
    }
    return fChanges;
}

bool TFrameChart::PreparedSince(quint64 mark) const {
    return PictureFits() && (!Stale() || fPictureOf >= mark);
}

quint64 TFrameChart::PrepareAt(QSize size) {
    if (size == viewport().size())
        return Prepare();
    if (!PreparedAtSince(size, fChanges)) {
        fAheadSize = size;
        fAheadTries = 0;
        fAhead.reset();
        Schedule();
    }
    return fChanges;
}

bool TFrameChart::PreparedAtSince(QSize size, quint64 mark) const {
    if (size == viewport().size())
        return PreparedSince(mark);
    return fAhead && fAhead->size == size && fAheadOf >= mark;
}

void TFrameChart::TakeAhead() {
    if (!fAhead || fAhead->size != viewport().size())
        return;
    // Points that came since it was begun leave it a whole picture of its start, which a page
    // picture taken as drawn ahead takes; the chart draws them next.
    if (Matches(*fAhead))
        Adopt(*fAhead, true);
    else if (sGrabsAsPrepared > 0)
        Adopt(*fAhead, false);
    fAhead.reset();
}

bool TFrameChart::DrawingAheadAt(QSize size) const {
    return fAheadSize == size;
}

TFrameChart::TGrabAsPrepared::TGrabAsPrepared() {
    ++sGrabsAsPrepared;
}

TFrameChart::TGrabAsPrepared::~TGrabAsPrepared() {
    --sGrabsAsPrepared;
}

bool TFrameChart::Drawable() const {
    return isVisible() || fPrepare;
}

bool TFrameChart::PictureFits() const {
    return !mPaintBuffers.isEmpty() && mPaintBuffers.first()->size() == viewport().size() &&
           mPaintBuffers.first()->devicePixelRatio() == bufferDevicePixelRatio();
}

void TFrameChart::Schedule() {
    if (fScheduled || fBuild || fPrint || !((fStale && Drawable()) || !fAheadSize.isEmpty()))
        return;
    fScheduled = true;
    const qint64 since = fLastReplot.isValid() ? fLastReplot.elapsed() : MinReplotGapMs;
    QTimer::singleShot(int(std::max<qint64>(0, MinReplotGapMs - since)), this, [this] {
        fScheduled = false;
        Flush();
    });
}

void TFrameChart::Flush() {
    if (fBuild || fPrint)
        return;
    // A picture for another size is wanted now (a page picture waits for it); the chart's own
    // drawing comes next, with whatever came meanwhile.
    if (!fAheadSize.isEmpty())
        StartBuild(true);
    else if (fStale && Drawable())
        StartBuild(false);
}

void TFrameChart::Replot() {
    replot(rpQueuedRefresh);
}

void TFrameChart::StartBuild(bool foreign) {
    if (openGl()) {
        fAheadSize = {};
        if (!foreign)
            Replot();
        return;
    }
    auto build = std::make_unique<TBuild>();
    build->of = fChanges;
    build->foreign = foreign;
    const QRect own = viewport();
    if (foreign) {
        fForeignLayout = true;
        setViewport(QRect(QPoint(), fAheadSize));
        updateLayout();
        build->print = LayoutPrint(*this);
    } else {
        fStarting = true;
        emit beforeReplot();
        fStarting = false;
        updateLayout();
        fReplotting = false;
    }
    build->size = viewport().size();
    build->ratio = bufferDevicePixelRatio();
    // The buffers as QCustomPlot gives them to the layers: one for a run of logical layers, one
    // of its own for a buffered layer.
    int buffer = 0;
    for (int i = 0; i < layerCount(); ++i) {
        QCPLayer* l = layer(i);
        if (l->mode() == QCPLayer::lmBuffered)
            ++buffer;
        build->layers.emplace_back(l, l->children());
        for (QCPLayerable* part : l->children())
            build->parts.push_back({part, buffer});
        if (l->mode() == QCPLayer::lmBuffered && i + 1 < layerCount() &&
            layer(i + 1)->mode() == QCPLayer::lmLogical)
            ++buffer;
    }
    for (int b = 0; b <= buffer; ++b) {
        build->buffers.push_back(std::make_unique<QCPPaintBufferPixmap>(build->size, build->ratio));
        build->buffers.back()->clear(Qt::transparent);
    }
    for (QCPAxisRect* rect : axisRects())
        for (QCPAxis* axis : rect->axes())
            build->axes.push_back({axis, axis->range(), axis->scaleType(), axis->label()});
    // The points as they are now: the copies share them until the chart's own take more.
    for (int i = 0; i < graphCount(); ++i)
        build->graphs.push_back(
            {graph(i), QSharedPointer<QCPGraphDataContainer>::create(*graph(i)->data())});
    if (foreign) {
        setViewport(own);
        updateLayout();
        fForeignLayout = false;
    }
    fBuild = std::move(build);
    QueueSlice();
}

void TFrameChart::QueueSlice() {
    if (!fQueued) {
        fQueued = true;
        Waiting().push_back(this);
    }
    if (!sPassQueued) {
        sPassQueued = true;
        QTimer::singleShot(0, &TFrameChart::RunPass);
    }
}

void TFrameChart::RunPass() {
    sPassQueued = false;
    std::vector<QPointer<TFrameChart>> waiting;
    waiting.swap(Waiting());
    QElapsedTimer clock;
    clock.start();
    size_t served = 0;
    for (; served < waiting.size(); ++served) {
        const qint64 left = sSliceMs - clock.elapsed();
        if (served > 0 && left <= 0)
            break;
        if (TFrameChart* chart = waiting[served]) {
            chart->fQueued = false;
            if (chart->fBuild)
                chart->ContinueBuild(left);
        }
    }
    // Those not served come first in the next pass.
    Waiting().insert(Waiting().begin(), waiting.begin() + qsizetype(served), waiting.end());
    if (!Waiting().empty() && !sPassQueued) {
        sPassQueued = true;
        QTimer::singleShot(0, &TFrameChart::RunPass);
    }
}

void TFrameChart::ContinueBuild(qint64 budgetMs) {
    TBuild& b = *fBuild;
    if (!Drawable() && !b.foreign) {
        AbandonBuild();
        return;
    }
    const QRect own = viewport();
    const auto layOutOwn = [&] {
        if (!b.foreign)
            return;
        setViewport(own);
        updateLayout();
        fForeignLayout = false;
    };
    bool same =
        !b.restart && bufferDevicePixelRatio() == b.ratio && int(b.layers.size()) == layerCount();
    if (b.foreign) {
        // Laid out there again for the slice; anything changed since the start shows there.
        fForeignLayout = true;
        setViewport(QRect(QPoint(), b.size));
        updateLayout();
        same = same && LayoutPrint(*this) == b.print;
    } else {
        same = same && viewport().size() == b.size;
    }
    for (size_t i = 0; same && i < b.layers.size(); ++i)
        same = layer(int(i)) == b.layers[i].first &&
               b.layers[i].first->children() == b.layers[i].second;
    for (const TBuild::Axis& a : b.axes)
        same = same && a.axis->scaleType() == a.scale && a.axis->label() == a.label;
    if (!same) {
        layOutOwn();
        AbandonBuild();
        return;
    }
    // The slice draws the ranges and points of the drawing's start; the chart gets its own back
    // before anything else runs. Nobody hears of the ranges set here.
    std::vector<QCPRange> ranges;
    std::vector<bool> blocked;
    for (const TBuild::Axis& a : b.axes) {
        ranges.push_back(a.axis->range());
        blocked.push_back(a.axis->blockSignals(true));
        a.axis->setRange(a.range);
    }
    std::vector<QSharedPointer<QCPGraphDataContainer>> data;
    for (const TBuild::Graph& g : b.graphs) {
        data.push_back(g.graph->data());
        g.graph->setData(g.data);
    }
    QElapsedTimer clock;
    clock.start();
    int current = -1;
    QCPPainter* painter = nullptr;
    const auto done = [&] {
        if (!painter)
            return;
        delete painter;
        painter = nullptr;
        b.buffers[size_t(current)]->donePainting();
    };
    while (b.next < b.parts.size()) {
        const TBuild::Part& part = b.parts[b.next++];
        if (part.part->realVisibility()) {
            if (part.buffer != current) {
                done();
                current = part.buffer;
                painter = b.buffers[size_t(current)]->startPainting();
            }
            LayerableAccess::Draw(part.part, painter);
        }
        if (clock.elapsed() >= budgetMs)
            break;
    }
    done();
    for (size_t i = 0; i < b.graphs.size(); ++i)
        b.graphs[i].graph->setData(data[i]);
    for (size_t i = 0; i < b.axes.size(); ++i) {
        b.axes[i].axis->setRange(ranges[i]);
        b.axes[i].axis->blockSignals(blocked[i]);
    }
    layOutOwn();
    if (b.next == b.parts.size()) {
        PresentBuild();
        return;
    }
    if (betweenSlices)
        betweenSlices();
    QueueSlice();
}

void TFrameChart::PresentBuild() {
    std::unique_ptr<TBuild> build = std::move(fBuild);
    if (build->foreign) {
        auto ahead = std::make_shared<TKept>();
        ahead->size = build->size;
        ahead->layout = build->print;
        for (const TBuild::Graph& g : build->graphs)
            ahead->graphs.emplace_back(g.graph, g.data->size());
        ahead->buffers = std::move(build->buffers);
        fAhead = std::move(ahead);
        fAheadOf = build->of;
        fAheadSize = {};
        Schedule();
        return;
    }
    setupPaintBuffers();
    if (size_t(mPaintBuffers.size()) != build->buffers.size()) {
        // The layers were given other buffers meanwhile: drawn again at once.
        Replot();
        return;
    }
    for (size_t i = 0; i < build->buffers.size(); ++i) {
        QCPAbstractPaintBuffer& shown = *mPaintBuffers[qsizetype(i)];
        QCPPainter* painter = shown.startPainting();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        build->buffers[i]->draw(painter);
        delete painter;
        shown.donePainting();
        shown.setInvalidated(false);
    }
    update();
    fReplotOf = build->of;
    emit afterReplot();
    Schedule();
}

void TFrameChart::AbandonBuild() {
    // A picture for another size that does not hold still (points that move its axes) begins
    // again a few times, then is drawn when it is needed.
    if (fBuild && fBuild->foreign) {
        if (++fAheadTries >= AheadTries)
            fAheadSize = {};
    } else {
        fStale = true;
    }
    fBuild.reset();
    Schedule();
}

std::shared_ptr<const TFrameChart::TKept> TFrameChart::Keep() const {
    if (!PictureFits())
        return nullptr;
    auto kept = std::make_shared<TKept>();
    kept->size = viewport().size();
    kept->layout = LayoutPrint(*this);
    for (int i = 0; i < graphCount(); ++i)
        kept->graphs.emplace_back(graph(i), graph(i)->dataCount());
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers) {
        auto copy =
            std::make_unique<QCPPaintBufferPixmap>(viewport().size(), bufferDevicePixelRatio());
        copy->clear(Qt::transparent);
        QCPPainter* painter = copy->startPainting();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        buffer->draw(painter);
        delete painter;
        copy->donePainting();
        kept->buffers.push_back(std::move(copy));
    }
    kept->stale = Stale();
    kept->shown = fPictureShown;
    return kept;
}

void TFrameChart::Restore(const TKept& kept) {
    if (PictureFits() && !Stale())
        return;
    if (Matches(kept))
        Adopt(kept, !kept.stale);
    else
        Invalidate();
}

bool TFrameChart::Matches(const TKept& kept) {
    // The layout at its own size, as the next drawing makes it.
    fReplotting = true;
    updateLayout();
    fReplotting = false;
    bool same = LayoutPrint(*this) == kept.layout && graphCount() == int(kept.graphs.size());
    for (int i = 0; same && i < graphCount(); ++i)
        same = kept.graphs[size_t(i)] ==
               std::pair<const QCPGraph*, int>(graph(i), graph(i)->dataCount());
    return same;
}

void TFrameChart::Adopt(const TKept& kept, bool current) {
    setupPaintBuffers();
    if (size_t(mPaintBuffers.size()) != kept.buffers.size()) {
        Invalidate();
        return;
    }
    for (size_t i = 0; i < kept.buffers.size(); ++i) {
        QCPAbstractPaintBuffer& shown = *mPaintBuffers[qsizetype(i)];
        QCPPainter* painter = shown.startPainting();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        kept.buffers[i]->draw(painter);
        delete painter;
        shown.donePainting();
        shown.setInvalidated(false);
    }
    fBuild.reset();
    fPictureShown = kept.shown;
    if (current) {
        fStale = false;
        fPictureOf = fChanges;
    } else {
        fStale = true;
        Schedule();
    }
    update();
}

void TFrameChart::PaintAt(QCPPainter* painter, int width, int height) {
    const bool wasStale = Stale();
    const TLayoutPrint before = LayoutPrint(*this);
    toPainter(painter, width, height);
    // The layout at its own size, as the next drawing makes it.
    fReplotting = true;
    updateLayout();
    fReplotting = false;
    if (!wasStale && LayoutPrint(*this) == before)
        fStale = false;
    else
        Invalidate();
}

void TFrameChart::SetLegendRows(int rows) {
    if (!legend || legend->wrap() == rows)
        return;
    legend->setWrap(rows);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
}

bool TFrameChart::FitLegendTo(int height) {
    // Only a legend in the chart's layout takes room of its own; one inset over the axes fits.
    if (!legend || legend->fillOrder() != QCPLayoutGrid::foRowsFirst)
        return false;
    const int items = legend->itemCount();
    int rows = 0;
    int needed = plotLayout()->minimumOuterSizeHint().height();
    for (int columns = 2; columns <= items && needed > height; ++columns) {
        const int fewer = (items + columns - 1) / columns;
        if (fewer == rows)
            continue;
        SetLegendRows(fewer);
        const int now = plotLayout()->minimumOuterSizeHint().height();
        // Something else than the legend is too tall: its columns would not help.
        if (now >= needed) {
            SetLegendRows(rows);
            break;
        }
        rows = fewer;
        needed = now;
    }
    return rows != 0;
}

void TFrameChart::FitLegendToOwnSize() {
    // At a report's place the print lays the legend out itself.
    if (!legend || (fPrint && viewport() != fPrint->own))
        return;
    QStringList names;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
            names.push_back(item->plottable()->name());
        else
            names.push_back({});
    const int height = viewport().height();
    const bool visible = legend->realVisibility();
    // A report's columns taken back leave other rows than this fit gave.
    if (height == fLegendFit.height && visible == fLegendFit.visible &&
        legend->wrap() == fLegendFit.rows && names == fLegendFit.names)
        return;
    SetLegendRows(0);
    if (visible)
        FitLegendTo(height);
    fLegendFit = {height, visible, std::move(names), legend->wrap()};
}

void TFrameChart::LayOutForPrint() {
    TPrint& p = *fPrint;
    setViewport(p.place);
    // A legend of many units is taller than a report's chart: its entries stand in columns, in
    // their order down each, so that none is cut or covers another.
    SetLegendRows(0);
    FitLegendTo(p.place.height());
    if (p.axes.empty()) {
        // The first layout at the place, as PaintAt makes it; what it read is kept. Its axes'
        // labels may take another height than the chart's own did.
        updateLayout();
        if (plotLayout()->minimumOuterSizeHint().height() > p.place.height()) {
            SetLegendRows(0);
            if (FitLegendTo(p.place.height()))
                updateLayout();
        }
        for (QCPAxisRect* rect : axisRects())
            for (QCPAxis* axis : rect->axes()) {
                p.axes.push_back({axis, axis->range(), axis->scaleType(), axis->label()});
                const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>();
                p.ticks.push_back(
                    {axis, axis->ticker(), fixed ? fixed->tickStep() : 0, axis->numberPrecision()});
            }
        p.laidOut = LayoutPrint(*this);
        return;
    }
    // Laid out for another drawing meanwhile (a grab, a resize): at the place again from what
    // the first layout read, the frame not hearing of it.
    std::vector<TPrint::Ticks> own;
    std::vector<QCPRange> ranges;
    const bool blocked = blockSignals(true);
    for (const TPrint::Ticks& t : p.ticks) {
        const auto fixed = t.axis->ticker().dynamicCast<QCPAxisTickerFixed>();
        own.push_back(
            {t.axis, t.axis->ticker(), fixed ? fixed->tickStep() : 0, t.axis->numberPrecision()});
        t.axis->setTicker(t.ticker);
        if (const auto kept = t.ticker.dynamicCast<QCPAxisTickerFixed>())
            kept->setTickStep(t.step);
        t.axis->setNumberPrecision(t.precision);
    }
    for (const TBuild::Axis& a : p.axes) {
        ranges.push_back(a.axis->range());
        const bool axisBlocked = a.axis->blockSignals(true);
        a.axis->setRange(a.range);
        a.axis->blockSignals(axisBlocked);
    }
    std::vector<QSharedPointer<QCPGraphDataContainer>> data;
    for (const TBuild::Graph& g : p.graphs) {
        data.push_back(g.graph->data());
        g.graph->setData(g.data);
    }
    QCustomPlot::updateLayout();
    for (size_t i = 0; i < p.graphs.size(); ++i)
        p.graphs[i].graph->setData(data[i]);
    for (size_t i = 0; i < p.axes.size(); ++i) {
        const bool axisBlocked = p.axes[i].axis->blockSignals(true);
        p.axes[i].axis->setRange(ranges[i]);
        p.axes[i].axis->blockSignals(axisBlocked);
    }
    for (const TPrint::Ticks& t : own) {
        t.axis->setTicker(t.ticker);
        if (const auto fixed = t.ticker.dynamicCast<QCPAxisTickerFixed>())
            fixed->setTickStep(t.step);
        t.axis->setNumberPrecision(t.precision);
    }
    blockSignals(blocked);
}

bool TFrameChart::PaintPartAt(QCPPainter* painter, int width, int height, qint64 budgetMs) {
    if (!fPrint) {
        fPrint = std::make_unique<TPrint>();
        fPrint->place = QRect(0, 0, width, height);
        fPrint->own = viewport();
        fPrint->wasStale = Stale();
        fPrint->before = LayoutPrint(*this);
        // As toPainter draws: the background, then each visible part of each layer.
        LayOutForPrint();
        painter->setMode(QCPPainter::pmNoCaching);
        if (mBackgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(viewport(), mBackgroundBrush);
        drawBackground(painter);
        for (int i = 0; i < layerCount(); ++i)
            for (QCPLayerable* part : layer(i)->children())
                fPrint->parts.push_back(part);
        for (int i = 0; i < graphCount(); ++i)
            fPrint->graphs.push_back(
                {graph(i), QSharedPointer<QCPGraphDataContainer>::create(*graph(i)->data())});
    } else if (viewport() != fPrint->place || LayoutPrint(*this) != fPrint->laidOut) {
        // Laid out for another drawing meanwhile (a grab, a resize): at the place again.
        LayOutForPrint();
    }
    TPrint& p = *fPrint;
    std::vector<QCPRange> ranges;
    std::vector<bool> blocked;
    for (const TBuild::Axis& a : p.axes) {
        ranges.push_back(a.axis->range());
        blocked.push_back(a.axis->blockSignals(true));
        a.axis->setRange(a.range);
    }
    std::vector<QSharedPointer<QCPGraphDataContainer>> data;
    for (const TBuild::Graph& g : p.graphs) {
        data.push_back(g.graph->data());
        g.graph->setData(g.data);
    }
    // Parts that left the chart meanwhile (a unit's line removed) are not drawn.
    std::vector<QCPLayerable*> present;
    for (int i = 0; i < layerCount(); ++i)
        for (QCPLayerable* part : layer(i)->children())
            present.push_back(part);
    QElapsedTimer clock;
    clock.start();
    while (p.next < p.parts.size()) {
        QCPLayerable* part = p.parts[p.next++];
        if (std::find(present.begin(), present.end(), part) != present.end() &&
            part->realVisibility())
            LayerableAccess::Draw(part, painter);
        if (clock.elapsed() >= budgetMs)
            break;
    }
    for (size_t i = 0; i < p.graphs.size(); ++i)
        p.graphs[i].graph->setData(data[i]);
    for (size_t i = 0; i < p.axes.size(); ++i) {
        p.axes[i].axis->setRange(ranges[i]);
        p.axes[i].axis->blockSignals(blocked[i]);
    }
    if (p.next < p.parts.size())
        return true;
    EndPrint();
    return false;
}

void TFrameChart::AbandonPaintAt() {
    if (fPrint)
        EndPrint();
}

void TFrameChart::EndPrint() {
    const std::unique_ptr<TPrint> print = std::move(fPrint);
    setViewport(print->own);
    SetLegendRows(0);
    // The layout at its own size, as the next drawing makes it.
    fReplotting = true;
    updateLayout();
    fReplotting = false;
    if (!print->wasStale && LayoutPrint(*this) == print->before)
        fStale = false;
    else
        Invalidate();
    // A picture asked for meanwhile waited for the report.
    Schedule();
}

QImage TFrameChart::Shown() const {
    const double ratio = bufferDevicePixelRatio();
    QImage image(viewport().size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QCPPainter painter(&image);
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers)
        buffer->draw(&painter);
    return image;
}

void TFrameChart::updateLayout() {
    // The frame picks its label steps (and, scaling itself, its ranges) by the length its axes
    // got once laid out, but a layout makes its ticks before that: a layout whose size changed
    // the axes is made again, so that every drawing, on screen or into a report at another size,
    // carries the ticks of its own size. A few passes: the new labels' width moves the axes again
    // at most by a little.
    // A legend of many units is taller than a small chart: its entries stand in columns, in their
    // order down each, so that none is cut or covers another, nor pushes the title out.
    FitLegendToOwnSize();
    for (int pass = 0; pass < LayoutRounds; ++pass) {
        axesChanged = false;
        QCustomPlot::updateLayout();
        if (!axesChanged)
            break;
    }
    if (fForeignLayout)
        return;
    // What the layout changed is drawn by the replot it belongs to.
    if (fReplotting)
        fStale = false;
    // Laid out for another drawing (a report, a picture at another size): the slices to come
    // would not match those drawn.
    if (fBuild && !fStarting)
        fBuild->restart = true;
}

void TFrameChart::resizeEvent(QResizeEvent*) {
    // The size it has (a page laid out ahead, then shown) keeps the picture.
    if (viewport() == rect())
        return;
    // Drawn once for the new size with whatever else changed, not at once and then again.
    setViewport(rect());
    if (fPrint)
        fPrint->own = rect();
    Invalidate();
}

void TFrameChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    Schedule();
}

void TFrameChart::hideEvent(QHideEvent* event) {
    QCustomPlot::hideEvent(event);
    fPictureShown = false;
    if (fBuild && !fPrepare && !fBuild->foreign) {
        fBuild.reset();
        fStale = true;
    }
}

void TFrameChart::paintEvent(QPaintEvent* event) {
    // Out of date and painted when first shown or grabbed: drawn at once, never the old picture.
    // Shown before, it keeps its picture until the next one is whole; a grab that asks for the
    // pictures made ahead takes the one it holds. A widget on screen paints into its window's
    // image; a grab into a pixmap.
    const QPaintDevice* target = redirected(nullptr);
    const bool grabbed = target && target->devType() != QInternal::Image;
    const bool asPrepared = grabbed && sGrabsAsPrepared > 0 && PictureFits();
    if ((fStale || fBuild) && (!fPictureShown || grabbed) && !asPrepared)
        Replot();
    if (!grabbed && PictureFits())
        fPictureShown = true;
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
