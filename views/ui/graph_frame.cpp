/*
 * Shows one chart frame: a QCustomPlot chart of the series held by a TGraphFrameCore, a row of
 * controls under it, a popup menu for caption labels, a screenshot notice that slides up from the
 * chart's bottom, and a plot chooser that moves frames between panels. State stays in the core:
 * the frame follows the store through TChartData and DataChanged, and registers with the core as a
 * listener. The constructor ends with RebuildGraphs and AxesChanged, which show the core's series
 * and axes on the chart. A drag on the chart goes the other way, through ChartRangeChanged to the
 * core's Panned.
 */
#include "views/ui/graph_frame.h"

#include "platform/ui/paste_guard.h"
#include "views/ui/chart_data.h"
#include "views/ui/graph_frame_chart.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <qcustomplot.h>

#include <cmath>
#include <stdexcept>

namespace kyt {

namespace {

// One dialog shared by every frame; SetRegionDialog and UnsetRegionDialog change it, and
// ScaleClick opens it only when one is set.
IRegionDialog* sRegionDialog = nullptr;

// A point or label is hit when the cursor is within 4 px of it on both axes, which is a 9 by 9 px
// square around it.
constexpr int HitRadiusPx = 4;
// PanelRisePx is both the notice's height and how far it rises above the chart's bottom. The fall
// goes on while the notice's top is within PanelFallPx of that bottom.
constexpr int PanelRisePx = 41;
constexpr int PanelFallPx = 50;

// The length is passed explicitly, so the whole byte string is converted, embedded zero bytes
// included.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Takes 0xRRGGBB and ignores the top byte; for example 0xEAEAEA gives the grey (234, 234, 234).
QColor Rgb(uint32_t color) {
    return QColor(int(color >> 16 & 0xFF), int(color >> 8 & 0xFF), int(color & 0xFF));
}

// The plot choice: its list is filled when it drops down.
class TPlotsBox final : public QComboBox {
public:
    // Called before the list opens, so the handler can refill the list first.
    std::function<void()> beforePopup;
    std::function<void()> afterPopup;
    using QComboBox::QComboBox;

    void showPopup() override {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
    // The base class closes the list first; afterPopup then sees the index as it stands after any
    // choice.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (afterPopup)
            afterPopup();
    }
};

// Makes a push button parented to `parent` and gives it an object name.
QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The frame lying on a panel, if any.
TfrGraphFrame* FrameOn(const QWidget* panel) {
    // Only direct children count, so a frame lying deeper inside the panel is not found. A null
    // panel gives null.
    return panel ? panel->findChild<TfrGraphFrame*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

} // namespace

// fHost and fOwner both start as the given host. MoveTo changes only fHost, so fOwner keeps the
// panel the frame was made on, and PlotsPopup uses it. Every widget, timer and menu made here is a
// child of this frame.
TfrGraphFrame::TfrGraphFrame(TGraphFrameCore& core, QWidget* host, const IClock& clock,
                             std::filesystem::path applDir)
    : QWidget(host), fCore(core), fClock(clock), fApplDir(std::move(applDir)), fHost(host),
      fOwner(host) {
    setObjectName(QStringLiteral("frGraphFrame"));
    setMinimumHeight(FrameMinHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Chart1 = new TFrameChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setBackground(Qt::white);
    // Curves are drawn without antialiasing during a drag, so redraws are quicker.
    Chart1->setNoAntialiasingOnDrag(true);
    // Only dragging is left to QCustomPlot; the wheel goes to the core through the mouseWheel
    // handler below.
    Chart1->setInteractions(QCP::iRangeDrag);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    Chart1->setSelectionRectMode(QCP::srmNone);
    // The new row 0 goes above the axis rect, so the axis rect moves to (1, 0) and the title takes
    // (0, 0). SetChartTitle finds the title again at (0, 0).
    Chart1->plotLayout()->insertRow(0);
    QFont titleFont(QStringLiteral("Lucida Sans Unicode"));
    titleFont.setPixelSize(16);
    auto* title = new QCPTextElement(Chart1, FromUtf8(fCore.Title()), titleFont);
    title->setObjectName(QStringLiteral("Title"));
    title->setMargins(QMargins(0, 0, 0, 0));
    Chart1->plotLayout()->addElement(0, 0, title);
    Chart1->xAxis->setNumberFormat(QStringLiteral("f"));
    Chart1->xAxis->setNumberPrecision(1);
    Chart1->xAxis->setPadding(5);
    Chart1->legend->setVisible(true);
    Chart1->legend->setBrush(Qt::NoBrush);
    Chart1->legend->setBorderPen(Qt::NoPen);
    // The legend stands beside the chart, at its top, so it never hides the curves.
    Chart1->axisRect()->insetLayout()->take(Chart1->legend);
    // The side grid sits right of the axis rect. The legend's row gets almost no stretch and the
    // empty element below takes the rest, so the legend stays at the top. The column's 0.001
    // stretch keeps it as narrow as the legend.
    auto* side = new QCPLayoutGrid;
    Chart1->plotLayout()->addElement(1, 1, side);
    side->addElement(0, 0, Chart1->legend);
    side->addElement(1, 0, new QCPLayoutElement(Chart1));
    side->setRowStretchFactor(0, 0.001);
    Chart1->plotLayout()->setColumnStretchFactor(1, 0.001);
    // Tracking sends mouseMove without a pressed button, which the hover hints need. The filter
    // hides tooltips on Enter and Leave.
    Chart1->setMouseTracking(true);
    Chart1->installEventFilter(this);
    // ssNone keeps the tick step exactly as ShowAxis sets it from the axis state, with no
    // rescaling by the ticker.
    for (QCPAxis* axis : {Chart1->xAxis, Chart1->yAxis}) {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        axis->setTicker(ticker);
    }
    // The time axis draws a grid line at every second label only: the bare top axis, kept on
    // the same range with twice the label step, carries those lines.
    Chart1->xAxis->grid()->setVisible(false);
    {
        // AxesChanged gives this ticker twice the bottom axis's step. With an increment of 0.5,
        // labels stand every 0.5 and grid lines every 1.0.
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        Chart1->xAxis2->setTicker(ticker);
        // Shown (its grid goes with it) but with no line, ticks or labels of its own.
        Chart1->xAxis2->setVisible(true);
        Chart1->xAxis2->setBasePen(Qt::NoPen);
        Chart1->xAxis2->setTicks(false);
        Chart1->xAxis2->setTickLabels(false);
        Chart1->xAxis2->setPadding(0);
        Chart1->xAxis2->grid()->setVisible(true);
        Chart1->xAxis2->grid()->setPen(Chart1->xAxis->grid()->pen());
        Chart1->xAxis2->grid()->setZeroLinePen(Chart1->xAxis->grid()->zeroLinePen());
    }
    // Keeps the top axis on the bottom axis's range during drags, so its grid lines stay under the
    // labels.
    connect(Chart1->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), Chart1->xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(Chart1->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TfrGraphFrame::ChartRangeChanged);
    // The end offsets are pixels: a new axis length shows the frame's time range again. The
    // axes' own rect, not QCustomPlot::axisRect(), which walks the layout (the legend has an item
    // per unit) and ran for every new point.
    connect(Chart1, &QCustomPlot::afterLayout, this, [this] {
        // fOffsetPixels is the width at the last full AxesChanged, so the axes are redone only
        // when the width has changed.
        if (Chart1->xAxis->axisRect()->width() != fOffsetPixels)
            AxesChanged();
    });
    connect(Chart1->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TfrGraphFrame::ChartRangeChanged);
    // One wheel notch usually gives an angle delta of 120; the core decides the zoom. Accepting
    // the event keeps it from going on to the parent.
    connect(Chart1, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* event) {
        fCore.WheelZoom(event->angleDelta().y());
        event->accept();
    });
    connect(Chart1, &QCustomPlot::mousePress, this, &TfrGraphFrame::MousePress);
    connect(Chart1, &QCustomPlot::mouseMove, this, &TfrGraphFrame::MouseMove);
    // Drops any cursor set on the chart when the button goes up.
    connect(Chart1, &QCustomPlot::mouseRelease, this, [this] { Chart1->unsetCursor(); });
    // After every layout the core gets the axis rect's height and width, the label font's height,
    // and the width of a sample "000.0" label.
    connect(Chart1, &QCustomPlot::afterLayout, this, [this] {
        const QRect r = Chart1->xAxis->axisRect()->rect();
        const QFontMetrics labels(Chart1->xAxis->tickLabelFont());
        fCore.SetAxisPixels(r.height(), labels.height(), r.width(),
                            labels.horizontalAdvance(QStringLiteral("000.0")));
    });

    btnAutoScale = Button(QStringLiteral("btnAutoScale"), tr("Auto"), this);
    connect(btnAutoScale, &QPushButton::clicked, this, [this] { fCore.AutoClick(); });
    bScale = Button(QStringLiteral("bScale"), tr("Scale"), this);
    connect(bScale, &QPushButton::clicked, this, &TfrGraphFrame::ScaleClick);
    btnScreenShot = Button(QStringLiteral("btnScreenShot"), tr("Screenshot"), this);
    connect(btnScreenShot, &QPushButton::clicked, this, &TfrGraphFrame::ScreenShotClick);
    // PlotsPopup fills the list as it opens. When it closes with no current item, the frame's own
    // title comes back. The blocker keeps that from emitting index signals.
    auto* plots = new TPlotsBox(this);
    plots->beforePopup = [this] { PlotsPopup(); };
    plots->afterPopup = [this] {
        if (cbPlots->currentIndex() < 0) {
            const QSignalBlocker blocker(cbPlots);
            cbPlots->clear();
            cbPlots->addItem(Title());
            cbPlots->setCurrentIndex(0);
        }
    };
    cbPlots = plots;
    cbPlots->setObjectName(QStringLiteral("cbPlots"));
    // Past six items the list scrolls; PlotsPopup widens the list by the scroll bar's width then.
    cbPlots->setMaxVisibleItems(6);
    connect(cbPlots, qOverload<int>(&QComboBox::activated), this, &TfrGraphFrame::PlotsChosen);
    chbLogarithmicScale = new QCheckBox(tr("Log."), this);
    chbLogarithmicScale->setObjectName(QStringLiteral("chbLogarithmicScale"));
    connect(chbLogarithmicScale, &QCheckBox::toggled, this, &TfrGraphFrame::LogChanged);
    edtLog = new QSpinBox(this);
    edtLog->setObjectName(QStringLiteral("edtLog"));
    // The log base goes from 2 up; both the checkbox and this box call LogChanged with the two
    // values together.
    edtLog->setRange(2, 999999);
    edtLog->setValue(10);
    connect(edtLog, qOverload<int>(&QSpinBox::valueChanged), this, &TfrGraphFrame::LogChanged);
    lblSmooth = new QLabel(tr("Smooth:"), this);
    lblSmooth->setObjectName(QStringLiteral("lblSmooth"));
    edtSmooth = new QSpinBox(this);
    edtSmooth->setObjectName(QStringLiteral("edtSmooth"));
    edtSmooth->setRange(0, 99);
    edtSmooth->setValue(0);
    btnDeFluctuate = Button(QStringLiteral("btnDeFluctuate"), tr("De-fluctuate"), this);
    btnRestore = Button(QStringLiteral("btnRestore"), tr("Restore"), this);
    // The event filter clears the clipboard when either box is right-clicked.
    for (QSpinBox* editor : {edtLog, edtSmooth}) {
        GuardPaste(editor);
        editor->installEventFilter(this);
    }
    // They stay hidden until Initialize picks what to show; PlaceControls leaves out any widget
    // hidden in this frame.
    for (QWidget* w : {static_cast<QWidget*>(chbLogarithmicScale), static_cast<QWidget*>(edtLog),
                       static_cast<QWidget*>(lblSmooth), static_cast<QWidget*>(edtSmooth),
                       static_cast<QWidget*>(btnDeFluctuate), static_cast<QWidget*>(btnRestore)})
        w->setVisible(false);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Every action starts disabled; MousePress enables each from the core's menu state.
    const auto item = [this](const QString& name, const QString& text) {
        QAction* a = PopupMenu2->addAction(text);
        a->setObjectName(name);
        a->setEnabled(false);
        return a;
    };
    add = item(QStringLiteral("add"), tr("add label"));
    edit = item(QStringLiteral("edit"), tr("edit label"));
    del = item(QStringLiteral("delete"), tr("delete"));
    R1 = item(QStringLiteral("R1"), tr("approximate"));
    connect(add, &QAction::triggered, this, &TfrGraphFrame::AddLabelClick);
    connect(edit, &QAction::triggered, this, &TfrGraphFrame::EditLabelClick);
    connect(del, &QAction::triggered, this, &TfrGraphFrame::DeleteClick);

    // The notice starts hidden; ScreenShotClick shows it below the chart and the timers slide it
    // up and back down.
    PanelScreen = new QLabel(tr("Screenshot saved"), this);
    PanelScreen->setObjectName(QStringLiteral("PanelScreen"));
    PanelScreen->setAlignment(Qt::AlignCenter);
    QFont calibri(QStringLiteral("Calibri"));
    calibri.setPixelSize(16);
    PanelScreen->setFont(calibri);
    PanelScreen->setAutoFillBackground(true);
    QPalette grey = PanelScreen->palette();
    grey.setColor(QPalette::Window, Rgb(0xEAEAEA));
    PanelScreen->setPalette(grey);
    PanelScreen->setVisible(false);
    // Each timer is a child of the frame, so it is deleted with it.
    const auto timer = [this](const QString& name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        return t;
    };
    // One pixel every 15 ms: the 41 px rise takes about 0.6 s. The notice then holds for 500 ms
    // and falls back.
    TimerAnimateUp = timer(QStringLiteral("TimerAnimateUp"), 15);
    TimerAnimateDown = timer(QStringLiteral("TimerAnimateDown"), 15);
    TimerHold = timer(QStringLiteral("TimerHold"), 500);
    TimerHold->setSingleShot(true);
    // A running fall stops the rise. Otherwise the notice climbs 1 px per tick until its top
    // reaches chart height minus 41, and then the hold starts.
    connect(TimerAnimateUp, &QTimer::timeout, this, [this] {
        if (TimerAnimateDown->isActive()) {
            TimerAnimateUp->stop();
            return;
        }
        const int chartHeight = Chart1->height();
        if (PanelScreen->y() > chartHeight - PanelRisePx) {
            PanelScreen->move(PanelScreen->x(), PanelScreen->y() - 1);
            return;
        }
        TimerAnimateUp->stop();
        TimerHold->start();
    });
    // The end of the hold starts the fall.
    connect(TimerHold, &QTimer::timeout, TimerAnimateDown, qOverload<>(&QTimer::start));
    // With a chart 300 px high the notice falls from 259 to 301, 1 px per tick. Once its top
    // leaves (250, 300] it is hidden and the timer stops. LayOut keeps its y while it is visible.
    connect(TimerAnimateDown, &QTimer::timeout, this, [this] {
        const int chartHeight = Chart1->height();
        const int top = PanelScreen->y();
        if (chartHeight - PanelFallPx < top && top <= chartHeight) {
            PanelScreen->move(PanelScreen->x(), top + 1);
            return;
        }
        PanelScreen->setVisible(false);
        TimerAnimateDown->stop();
    });

    // The captions graph is made before any other, so it stays graph 0 and series sn is graph sn +
    // 1, as ApplyLook expects. It draws only circle markers and stays out of the legend.
    fCaptions = new QCPGraph(Chart1->xAxis, Chart1->yAxis);
    fCaptions->setName(QStringLiteral("Captions"));
    fCaptions->removeFromLegend();
    fCaptions->setLineStyle(QCPGraph::lsNone);
    fCaptions->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Rgb(LabelPointColor), 2), Qt::white, 5));

    // fFollowing holds the subscription that sends each store change to DataChanged.
    fData = TChartData::Of(fCore.Store());
    fFollowing = fData->Follow([this](const TStoreChange& change) { DataChanged(change); });
    fCore.AddListener(this);
    // Through the filter the frame follows its host's size.
    if (host)
        host->installEventFilter(this);
    // Makes the chart match the core's series and axes before the first showing.
    RebuildGraphs();
    AxesChanged();
}

// Both callbacks are stopped before QWidget's destructor deletes the chart and the other children.
TfrGraphFrame::~TfrGraphFrame() {
    fCore.RemoveListener(this);
    fFollowing.reset();
}

// The last dialog set is used by every frame.
void TfrGraphFrame::SetRegionDialog(IRegionDialog* dialog) {
    sRegionDialog = dialog;
}

// Only the dialog now set is cleared, so a late unset by an older dialog leaves a newer one in
// place.
void TfrGraphFrame::UnsetRegionDialog(IRegionDialog* dialog) {
    if (sRegionDialog == dialog)
        sRegionDialog = nullptr;
}

QString TfrGraphFrame::Title() const {
    return FromUtf8(fCore.Title());
}

// An empty left-axis title leaves both axis titles as they were; otherwise the bottom axis keeps
// its own title.
void TfrGraphFrame::SetChartTitle(const QString& title, const QString& leftAxisTitle) {
    fCore.SetTitle(title.toStdString());
    if (auto* element = qobject_cast<QCPTextElement*>(Chart1->plotLayout()->element(0, 0)))
        element->setText(title);
    if (!leftAxisTitle.isEmpty())
        fCore.SetAxisTitles(leftAxisTitle.toStdString(), fCore.BottomAxis().Title);
}

// The chooser shows only this frame's title again. Which controls show depends on the frame
// height, the button height and the host name, through InitializeLayout.
void TfrGraphFrame::Initialize() {
    fInitialized = true;
    fCore.Initialize();
    cbPlots->clear();
    cbPlots->addItem(Title());
    cbPlots->setCurrentIndex(0);
    const TFrameLayout layout =
        InitializeLayout(height(), btnAutoScale->sizeHint().height(), fCore.HostName());
    chbLogarithmicScale->setVisible(layout.LogShown);
    edtLog->setVisible(layout.LogShown);
    for (QWidget* w : {static_cast<QWidget*>(lblSmooth), static_cast<QWidget*>(edtSmooth),
                       static_cast<QWidget*>(btnDeFluctuate), static_cast<QWidget*>(btnRestore)})
        w->setVisible(layout.SmoothShown);
    cbPlots->setVisible(layout.PlotsShown);
    LayOut();
}

// The resize filter moves from the old host to the new one, and the frame fills the new host. Qt
// hides a widget when its parent changes, hence show(); raise() puts it above the host's other
// children. fOwner stays as it was.
void TfrGraphFrame::MoveTo(QWidget* host) {
    if (fHost)
        fHost->removeEventFilter(this);
    fHost = host;
    setParent(host);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    show();
    raise();
}

bool TfrGraphFrame::eventFilter(QObject* watched, QEvent* event) {
    // Only a host that is still the parent moves the frame; after MoveTo to a null host, nothing
    // follows the old one.
    if (watched == fHost && event->type() == QEvent::Resize && parentWidget() == fHost) {
        setGeometry(fHost->rect());
    } else if (watched == Chart1) {
        // Entering or leaving the chart hides any hover hint still shown.
        if (event->type() == QEvent::Enter) {
            QToolTip::hideText();
        } else if (event->type() == QEvent::Leave) {
            QToolTip::hideText();
        }
    } else if ((watched == edtLog || watched == edtSmooth) &&
               event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // Nothing can be pasted into them from their context menu either.
        if (!QGuiApplication::clipboard()->text().isEmpty())
            QGuiApplication::clipboard()->clear();
    }
    // The base call lets every event go on; nothing is eaten here.
    return QWidget::eventFilter(watched, event);
}

void TfrGraphFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// A visible notice keeps its y so a running slide is not reset. A hidden one waits just below the
// chart, 41 px high.
void TfrGraphFrame::LayOut() {
    const int chartHeight = PlaceControls(size(), true);
    Chart1->setGeometry(0, 0, width(), chartHeight);
    PanelScreen->setGeometry(0, PanelScreen->isVisible() ? PanelScreen->y() : chartHeight, width(),
                             PanelRisePx);
}

// Works out the chart's size for a frame of that size without moving any control.
QSize TfrGraphFrame::ChartSizeAt(QSize frame) {
    return {frame.width(), PlaceControls(frame, false)};
}

// Controls go left to right from x = 4 with 4 px gaps, each at its own top from the layout. If
// they do not fit, a first row is lifted by one button height plus 4 into the chart's space and
// the rest stay at their tops. For example, with buttons 24 px high, the lift is 28 and the chart
// loses 28 px of height.
int TfrGraphFrame::PlaceControls(QSize frame, bool apply) {
    const int buttonHeight = btnAutoScale->sizeHint().height();
    const TFrameLayout layout = InitializeLayout(frame.height(), buttonHeight, fCore.HostName());
    int x = 4;
    // A chart too narrow even then lends the controls a second row from its bottom.
    int lift = 0, below = 0;
    bool wrap = false;
    const auto place = [&](QWidget* w, int top, int shift = 0) {
        if (!w->isVisibleTo(this))
            return;
        const QSize hint = w->sizeHint();
        // x > 4 keeps at least one control in a row, so a control wider than the frame is still
        // placed, even if it is cut off.
        if (wrap && x > 4 && x + shift + hint.width() > frame.width()) {
            x = 4;
            below = lift;
        }
        x += shift;
        if (apply)
            w->setGeometry(x, top - lift + below, hint.width(), hint.height());
        x += hint.width() + 4;
    };
    const auto placeRow = [&](int logShift) {
        x = 4;
        below = 0;
        place(btnAutoScale, layout.ButtonTop);
        place(bScale, layout.ButtonTop);
        place(btnScreenShot, layout.ButtonTop);
        place(cbPlots, layout.PlotsTop);
        place(chbLogarithmicScale, layout.PlotsTop, logShift);
        place(edtLog, layout.ButtonTop);
        place(lblSmooth, layout.SmoothTop);
        place(edtSmooth, layout.ButtonTop);
        place(btnDeFluctuate, layout.ButtonTop);
        place(btnRestore, layout.ButtonTop);
    };
    // Each pass starts x again; after a pass x is the width the row needed, plus 4. Later passes
    // overwrite the geometry of earlier ones.
    placeRow(layout.LogShift);
    // A narrow chart gives up the gap before "Log." before it cuts a control off.
    if (x > frame.width() && layout.LogShift > 0)
        placeRow(0);
    // Still too wide without the gap: the controls take two rows.
    if (x > frame.width()) {
        wrap = true;
        lift = buttonHeight + 4;
        placeRow(0);
    }
    // The chart gives up the lifted row's height.
    return layout.ChartHeight - lift;
}

QCustomPlot* TfrGraphFrame::Chart() const {
    return Chart1;
}

void TfrGraphFrame::Replot() {
    Chart1->Invalidate();
}

// Graphs are removed from the last down, so the indices still to visit stay valid. New graphs
// follow the captions graph, so series sn lands at index sn + 1.
void TfrGraphFrame::RebuildGraphs() {
    // Every graph but the captions goes, then one per series of the store, in its order.
    for (int i = Chart1->graphCount() - 1; i >= 0; --i)
        if (Chart1->graph(i) != fCaptions)
            Chart1->removeGraph(i);
    const TSeriesStore& store = fCore.Store();
    for (int32_t sn = 0; sn < store.Count(); ++sn) {
        auto* graph = new TSeriesGraph(Chart1->xAxis, Chart1->yAxis);
        graph->setData(fData->Data(sn));
        graph->setLineStyle(QCPGraph::lsLine);
        ApplyLook(sn);
    }
    // The labels stay on top of the units' lines.
    fCaptions->setLayer(Chart1->layer(QStringLiteral("main")));
    Replot();
}

// An sn past the last graph gets null from graph(), and nothing changes.
void TfrGraphFrame::ApplyLook(int32_t sn) {
    // Graph 0 is the captions; the units' lines follow in store order.
    QCPGraph* graph = Chart1->graph(sn + 1);
    if (!graph)
        return;
    const TPlotSeries& series = fCore.Store().Series(sn);
    const QColor color = Rgb(series.Color);
    // The line is 2 px wide; points are 5 px circles filled white.
    graph->setPen(QPen(color, 2));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color, 2), QBrush(Qt::white), 5));
    graph->setName(FromUtf8(series.Title));
    // A hidden series also leaves the legend.
    graph->setVisible(series.Shown);
    if (series.Shown)
        graph->addToLegend();
    else
        graph->removeFromLegend();
}

// Rebuilt replots inside RebuildGraphs, and new or changed points only mark the points as invalid.
// A change of look needs a full replot; so does any other kind.
void TfrGraphFrame::DataChanged(const TStoreChange& change) {
    switch (change.What) {
    case TStoreChange::Kind::Rebuilt:
        RebuildGraphs();
        return;
    case TStoreChange::Kind::Look:
        ApplyLook(change.Series);
        break;
    case TStoreChange::Kind::Appended:
    case TStoreChange::Kind::Points:
        Chart1->InvalidatePoints();
        return;
    }
    Replot();
}

namespace {

// The time axis leaves 5 px free at both ends of its range, so the first and last points stand
// clear of the axes.
constexpr double TimeAxisOffsetPx = 5;

QCPRange WithEndOffsets(const QCPRange& range, int pixels) {
    if (pixels <= 4 * TimeAxisOffsetPx || !(range.size() > 0))
        return range;
    const double pad = range.size() * TimeAxisOffsetPx / (pixels - 2 * TimeAxisOffsetPx);
    return {range.lower - pad, range.upper + pad};
}

// Reverses WithEndOffsets: pad = shown size × 5 / pixels. For −2.5..102.5 over 210 px: pad = 2.5,
// range 0..100. The guard is the same as there, so a round trip gives the range back.
QCPRange WithoutEndOffsets(const QCPRange& shown, int pixels) {
    if (pixels <= 4 * TimeAxisOffsetPx || !(shown.size() > 0))
        return shown;
    const double pad = shown.size() * TimeAxisOffsetPx / pixels;
    return {shown.lower + pad, shown.upper - pad};
}

// Shows an axis as the frame keeps it: title, scale, label step and range.
void ShowAxis(QCPAxis* axis, const TAxisState& state) {
    axis->setLabel(FromUtf8(state.Title));
    const auto log = axis->ticker().dynamicCast<QCPAxisTickerLog>();
    const bool sameScale = state.Logarithmic ? log && log->logBase() == state.LogBase : !log;
    if (!sameScale) {
        axis->setScaleType(state.Logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
        if (state.Logarithmic) {
            auto ticker = QSharedPointer<QCPAxisTickerLog>::create();
            ticker->setLogBase(state.LogBase);
            axis->setTicker(ticker);
        } else {
            auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
            ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
            axis->setTicker(ticker);
        }
    }
    if (const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>())
        fixed->setTickStep(state.Increment);
    axis->setRange(state.Range.Min, state.Range.Max);
}

// Doubles are compared exactly, so any change in range, step, scale or title makes AxesChanged
// redo the axes.
bool SameAxis(const TAxisState& a, const TAxisState& b) {
    return a.Range.Min == b.Range.Min && a.Range.Max == b.Range.Max && a.Increment == b.Increment &&
           a.Logarithmic == b.Logarithmic && a.LogBase == b.LogBase && a.Title == b.Title;
}

} // namespace

// fShownAxes holds the states last shown, and fOffsetPixels the width they were shown at.
// fApplying makes ChartRangeChanged ignore the range changes made here, so they do not go back to
// the core as a pan. End offsets are added only on a linear time axis. The top axis copies the
// bottom's scale type and range, with twice its step.
void TfrGraphFrame::AxesChanged() {
    const TAxisState& bottom = fCore.BottomAxis();
    // Most new points leave both axes as they were: the chart only owes the drawing then. Every
    // change of the axes on the chart itself (a drag) comes back through here with the new state.
    if (fShownAxes && fOffsetPixels == Chart1->xAxis->axisRect()->width() &&
        SameAxis(fShownAxes->first, bottom) && SameAxis(fShownAxes->second, fCore.LeftAxis())) {
        Chart1->InvalidatePoints();
        return;
    }
    fShownAxes.emplace(bottom, fCore.LeftAxis());
    fApplying = true;
    ShowAxis(Chart1->xAxis, bottom);
    fOffsetPixels = Chart1->xAxis->axisRect()->width();
    if (Chart1->xAxis->scaleType() == QCPAxis::stLinear)
        Chart1->xAxis->setRange(WithEndOffsets(Chart1->xAxis->range(), fOffsetPixels));
    Chart1->xAxis->setNumberPrecision(LabelDecimals(bottom.Increment));
    if (const auto fixed = Chart1->xAxis2->ticker().dynamicCast<QCPAxisTickerFixed>())
        fixed->setTickStep(2 * bottom.Increment);
    Chart1->xAxis2->setScaleType(Chart1->xAxis->scaleType());
    Chart1->xAxis2->setRange(Chart1->xAxis->range());
    ShowAxis(Chart1->yAxis, fCore.LeftAxis());
    fApplying = false;
    Chart1->axesChanged = true;
    // A drawing under way keeps the ranges of its start; its titles and scales it checks.
    Chart1->InvalidatePoints();
}

// Runs on either axis's range change, so one drag can report once per axis. The x range loses its
// end offsets, so the core gets data coordinates; y goes as it is.
void TfrGraphFrame::ChartRangeChanged() {
    if (fApplying)
        return;
    const QCPRange x =
        WithoutEndOffsets(Chart1->xAxis->range(), Chart1->xAxis->axisRect()->width());
    const QCPRange y = Chart1->yAxis->range();
    fCore.Panned({x.lower, x.upper}, {y.lower, y.upper});
}

// All items are removed and a text box is made again for each label. Each box is anchored by its
// bottom centre at its point, with 6 px below the text, so it stands above the circle drawn by the
// captions graph. The points are passed as unsorted, so QCustomPlot sorts them.
void TfrGraphFrame::LabelsChanged() {
    Chart1->clearItems();
    QVector<QCPGraphData> points;
    for (const TCaptionLabel& label : fCore.Labels()) {
        points.append(QCPGraphData(label.At.X, label.At.Y));
        auto* text = new QCPItemText(Chart1);
        text->position->setCoords(label.At.X, label.At.Y);
        text->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        text->setPadding(QMargins(2, 2, 2, 6));
        text->setText(FromUtf8(label.Text));
        text->setColor(Rgb(LabelTextColor));
        text->setPen(QPen(Rgb(LabelTextColor)));
        text->setBrush(Qt::white);
    }
    fCaptions->data()->set(points, false);
    Replot();
}

// Labels come first: every label is checked and the last one near wins. Otherwise each shown
// series is searched, and a later series with a hit overwrites an earlier one; within a series the
// first near point counts. Sorted series are searched only between the x values 4 px either side
// of the cursor. min and max allow for a reversed axis.
TLabelPoint TfrGraphFrame::HitAt(const QPointF& pixel) const {
    TLabelPoint at;
    at.X = Chart1->xAxis->pixelToCoord(pixel.x());
    at.Y = Chart1->yAxis->pixelToCoord(pixel.y());
    const auto near = [&](double x, double y) {
        return std::abs(Chart1->xAxis->coordToPixel(x) - pixel.x()) <= HitRadiusPx &&
               std::abs(Chart1->yAxis->coordToPixel(y) - pixel.y()) <= HitRadiusPx;
    };
    const std::vector<TCaptionLabel>& labels = fCore.Labels();
    for (size_t i = 0; i < labels.size(); ++i) {
        if (near(labels[i].At.X, labels[i].At.Y)) {
            at.Kind = THitKind::Label;
            at.serIndex = int32_t(i);
            at.valIndex = 0;
        }
    }
    if (at.Kind == THitKind::Label)
        return at;
    const double x0 = Chart1->xAxis->pixelToCoord(pixel.x() - HitRadiusPx);
    const double x1 = Chart1->xAxis->pixelToCoord(pixel.x() + HitRadiusPx);
    const TSeriesStore& store = fCore.Store();
    for (int32_t sn = 0; sn < store.Count(); ++sn) {
        const TPlotSeries& series = store.Series(sn);
        if (!series.Shown)
            continue;
        const auto& points = series.Points;
        // Points arrive in time order; a search narrows them to those near the cursor.
        const bool sorted = series.XSorted;
        const auto first =
            sorted ? std::lower_bound(points.begin(), points.end(), std::min(x0, x1),
                                      [](const TPlotPoint& p, double x) { return p.X < x; })
                   : points.begin();
        for (auto p = first; p != points.end(); ++p) {
            if (sorted && p->X > std::max(x0, x1))
                break;
            if (near(p->X, p->Y)) {
                at.Kind = THitKind::UnitPoint;
                at.serIndex = sn;
                at.valIndex = int32_t(p - points.begin());
                break;
            }
        }
    }
    return at;
}

// Any press goes to the core with its hit; the core's menu state enables the actions, and only a
// right press opens the menu.
void TfrGraphFrame::MousePress(QMouseEvent* event) {
    TLabelPoint at;
    try {
        at = HitAt(event->position());
    } catch (const std::exception&) {
        // A failure here leaves the menu as it was.
        return;
    }
    const bool right = event->button() == Qt::RightButton;
    const TMenuState menu = fCore.Press(right, at);
    add->setEnabled(menu.add);
    edit->setEnabled(menu.edit);
    del->setEnabled(menu.del);
    R1->setEnabled(menu.approximate);
    if (right)
        PopupMenu2->popup(event->globalPosition().toPoint());
}

// HitAt gives indices that are valid for the current labels and store, so they index without
// further checks. The hint stays for at most 1000 ms.
void TfrGraphFrame::MouseMove(QMouseEvent* event) {
    const TLabelPoint at = HitAt(event->position());
    QString hint;
    if (at.Kind == THitKind::Label) {
        const TCaptionLabel& label = fCore.Labels()[size_t(at.serIndex)];
        hint = FromUtf8(HoverText(label.Text, label.At.X));
    } else if (at.Kind == THitKind::UnitPoint) {
        const TPlotPoint& p = fCore.Store().Series(at.serIndex).Points[size_t(at.valIndex)];
        hint = FromUtf8(HoverText(ValueMarkText(p.Y), p.X));
    }
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), hint, Chart1, {}, 1000);
}

// The label goes at the core's xyLabelPoint; cancelling the dialog adds nothing.
void TfrGraphFrame::AddLabelClick() {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, tr("Enter caption"), tr("Caption"), QLineEdit::Normal, {}, &ok);
    if (!ok)
        return;
    fCore.AddLabel({fCore.xyLabelPoint.X, fCore.xyLabelPoint.Y}, text.toStdString());
}

// The index is checked again because the label list can change between the press and this click.
void TfrGraphFrame::EditLabelClick() {
    const int32_t index = fCore.xyLabelPoint.serIndex;
    if (fCore.xyLabelPoint.Kind != THitKind::Label || index < 0 ||
        index >= int32_t(fCore.Labels().size()))
        return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, tr("Enter new caption"), tr("Caption"), QLineEdit::Normal,
                              FromUtf8(fCore.Labels()[size_t(index)].Text), &ok);
    if (ok)
        fCore.SetLabelText(index, text.toStdString());
}

void TfrGraphFrame::DeleteClick() {
    fCore.DeleteAtPress(fDeleter);
}

// Both the checkbox and the base box land here; an exception from the core is caught, so the
// control and the axis can differ.
void TfrGraphFrame::LogChanged() {
    try {
        fCore.SetLogarithmic(chbLogarithmicScale->isChecked(), edtLog->value());
    } catch (const std::exception&) {
        // The axis keeps what it had.
    }
}

// Without a dialog set, the button does nothing.
void TfrGraphFrame::ScaleClick() {
    if (sRegionDialog)
        sRegionDialog->Open(*this);
}

// The blocker resets the box to 0 without emitting valueChanged to any connection.
void TfrGraphFrame::ClearSmoothPoints() {
    fCore.originalPointArray.clear();
    const QSignalBlocker blocker(edtSmooth);
    edtSmooth->setValue(0);
}

// The background pixmap is made again only when the chart's size or the parent's window colour has
// changed since the last time.
void TfrGraphFrame::UpdateChartBackImage() {
    if (!fCore.CanUpdate() || !Chart1 || !parentWidget())
        return;
    // Only when updates are allowed: the chart takes what its parent paints behind it.
    const QColor color = parentWidget()->palette().color(QPalette::Window);
    if (fBackSize == Chart1->size() && fBackColor == color)
        return;
    fBackSize = Chart1->size();
    fBackColor = color;
    QPixmap background(fBackSize);
    background.fill(color);
    Chart1->setBackground(background);
    Chart1->update();
}

// ScreenshotPath gives the file's path from the application folder and the clock's time. Missing
// folders are made first. The chart is replotted before the grab so the picture is current, and
// the picture also goes to the clipboard. QSaveFile writes to a temporary file that commit
// renames, so a failed write never leaves a partial PNG at the path. Each failure throws with the
// path and the reason.
std::filesystem::path TfrGraphFrame::TakeScreenshot() {
    const std::filesystem::path path = ScreenshotPath(fApplDir, fClock.now());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw std::runtime_error("Cannot create \"" + path.parent_path().string() +
                                 "\": " + error.message());
    Chart1->replot();
    const QPixmap picture = Chart1->toPixmap();
    QGuiApplication::clipboard()->setPixmap(picture);
    QSaveFile file(QString::fromStdU16String(path.u16string()));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        throw std::runtime_error("Cannot write \"" + path.string() +
                                 "\": " + file.errorString().toStdString());
    return path;
}

// While a slide is running the notice is not restarted, but the screenshot is still taken.
void TfrGraphFrame::ScreenShotClick() {
    TakeScreenshot();
    if (TimerAnimateUp->isActive() || TimerAnimateDown->isActive())
        return;
    // The slide starts with the notice's top at the chart's bottom.
    PanelScreen->setGeometry(0, Chart1->height(), width(), PanelRisePx);
    PanelScreen->setVisible(true);
    PanelScreen->raise();
    TimerAnimateUp->start();
}

// Lists the frames whose owner is a panel of the Plots page, in the panels' child order, including
// frames now shown on the main page. The list widens to the widest title plus 10 px. With no
// current index, afterPopup restores the own title if the user chooses nothing.
void TfrGraphFrame::PlotsPopup() {
    // The charts of the Plots page's panels, in panel order.
    const QSignalBlocker blocker(cbPlots);
    cbPlots->clear();
    auto* box = window()->findChild<QScrollArea*>(QStringLiteral("SBPlots"));
    if (!box || !box->widget())
        return;
    int width = cbPlots->width();
    const QFontMetrics metrics(cbPlots->font());
    const QList<TfrGraphFrame*> frames = window()->findChildren<TfrGraphFrame*>();
    for (QObject* child : box->widget()->children()) {
        auto* panel = qobject_cast<QWidget*>(child);
        if (!panel)
            continue;
        // The frames made on the page's panels, wherever they lie now.
        for (TfrGraphFrame* frame : frames) {
            if (frame->Owner() != panel)
                continue;
            cbPlots->addItem(frame->Title());
            const int textWidth = metrics.horizontalAdvance(frame->Title());
            if (textWidth > width)
                width = textWidth + 10;
        }
    }
    if (cbPlots->count() > cbPlots->maxVisibleItems())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    cbPlots->view()->setMinimumWidth(width);
    cbPlots->setCurrentIndex(-1);
}

// Frames are matched by title, so with two equal titles the first panel's frame is taken. Every
// path ends with the chooser showing this frame's own title again.
void TfrGraphFrame::PlotsChosen(int index) {
    const QString chosen = cbPlots->itemText(index);
    const auto ownTitle = [this] {
        const QSignalBlocker blocker(cbPlots);
        cbPlots->clear();
        cbPlots->addItem(Title());
        cbPlots->setCurrentIndex(0);
    };
    auto* box = window()->findChild<QScrollArea*>(QStringLiteral("SBPlots"));
    QWidget* host = parentWidget();
    if (!box || !box->widget() || !host) {
        ownTitle();
        return;
    }
    QList<QWidget*> panels;
    for (QObject* child : box->widget()->children())
        if (auto* panel = qobject_cast<QWidget*>(child))
            panels.append(panel);
    // Only the host's tag property and geometry are swapped; each frame stays on its panel.
    if (host->objectName() != QLatin1String("sMainGraphPan")) {
        // Two panels of the Plots page trade places.
        for (QWidget* panel : panels) {
            TfrGraphFrame* frame = FrameOn(panel);
            if (!frame || frame->Title() != chosen || panel == host)
                continue;
            const QRect mine = host->geometry();
            const QVariant tag = host->property("tag");
            host->setGeometry(panel->geometry());
            host->setProperty("tag", panel->property("tag"));
            panel->setGeometry(mine);
            panel->setProperty("tag", tag);
            panel->update();
            break;
        }
        ownTitle();
        return;
    }
    // On the main page: the frame borrowed earlier goes home, the chosen one comes.
    const QList<TfrGraphFrame*> onMain =
        host->findChildren<TfrGraphFrame*>(QString(), Qt::FindDirectChildrenOnly);
    // A second frame on the main page is one borrowed earlier; it moves to the first panel with no
    // frame. The chosen frame is then looked for on the panels, so choosing that same title brings
    // it back.
    if (onMain.size() > 1) {
        for (QWidget* panel : panels) {
            if (!FrameOn(panel)) {
                onMain[1]->MoveTo(panel);
                break;
            }
        }
    }
    for (QWidget* panel : panels) {
        TfrGraphFrame* frame = FrameOn(panel);
        if (frame && frame->Title() == chosen) {
            frame->MoveTo(host);
            break;
        }
    }
    ownTitle();
}

} // namespace kyt
