/*
 * Exercises TfrGraphFrame hosted on a named QFrame, with the Hosted helper building each frame
 * around a fixed clock. It checks the frame's controls, its QCustomPlot chart and TFrameChart's
 * drawing against the TGraphFrameCore objects of a TPlotFrames. Data goes in through the core's
 * Addxy and the live stores, and the tests read back graphs, axes, replot counts and pixel images.
 * The tests that set TFrameChart's slice length to 0 make a drawing run over many slices and use
 * betweenSlices to change things mid-drawing; each sets the length back to 20 at its end. Every
 * frame is given the one temporary directory the test object owns.
 */
#include "views/plot_frames.h"
#include "views/ui/chart_data.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"
#include "views/ui/graph_scale_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kyt {

namespace {

// Gives the same time on every call, so the screenshot test can predict the folder and file name
// the frame writes.
class FixedClock final : public IClock {
public:
    TTimeStamp now() const override {
        // 10 December 2026, 14:05:33.
        return {(14 * 3600 + 5 * 60 + 33) * 1000, 20797 + UnixEpochDayNumber};
    }
};

// A panel named as the main window names it, with a frame of `core` on it.
struct Hosted {
    // The panel's object name is the host name that decides which controls the frame shows (see
    // hostDecidesWhichControlsShow). The frame is a child of the panel, so it is deleted with the
    // panel, and the panel is shown so that isVisible checks see it on screen.
    Hosted(TGraphFrameCore& core, const QString& panelName, const std::filesystem::path& dir) {
        panel.setObjectName(panelName);
        panel.resize(600, 400);
        frame = new TfrGraphFrame(core, &panel, clock, dir);
        frame->setGeometry(panel.rect());
        frame->Initialize();
        panel.show();
    }
    // findChild searches the frame's children recursively by type and object name; a missing or
    // differently typed control gives nullptr.
    template <class T>
    T* Find(const char* name) const {
        return frame->findChild<T*>(QLatin1String(name));
    }
    // Declared before panel, so it is destroyed after the panel and the frame the panel owns, both
    // of which are built with this clock.
    FixedClock clock;
    QFrame panel;
    TfrGraphFrame* frame = nullptr;
};

} // namespace

// Each slot builds its own TPlotFrames and hosts, so no chart state passes from one test to the
// next; only dir is shared.
class GraphFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Checks controls by object name: their captions, the log base spin box's default of 10 and
    // its range of 2 to 999999, the smoothing limit of 99, the popup menu's four entries in order,
    // and a single plot choice on the live OD host.
    void controlsByNameAndCaption() {
        TPlotFrames plots;
        Hosted live(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        struct Button {
            const char* name;
            const char* caption;
        };
        for (const Button& b :
             {Button{"btnAutoScale", "Auto"}, Button{"bScale", "Scale"},
              Button{"btnScreenShot", "Screenshot"}, Button{"btnDeFluctuate", "De-fluctuate"},
              Button{"btnRestore", "Restore"}}) {
            auto* button = live.Find<QPushButton>(b.name);
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), QLatin1String(b.caption));
        }
        QCOMPARE(live.Find<QCheckBox>("chbLogarithmicScale")->text(), QStringLiteral("Log."));
        QCOMPARE(live.Find<QLabel>("lblSmooth")->text(), QStringLiteral("Smooth:"));
        QCOMPARE(live.Find<QLabel>("PanelScreen")->text(), QStringLiteral("Screenshot saved"));
        auto* edtLog = live.Find<QSpinBox>("edtLog");
        QCOMPARE(edtLog->value(), 10);
        QCOMPARE(edtLog->minimum(), 2);
        QCOMPARE(edtLog->maximum(), 999999);
        auto* edtSmooth = live.Find<QSpinBox>("edtSmooth");
        QCOMPARE(edtSmooth->maximum(), 99);
        auto* menu = live.Find<QMenu>("PopupMenu2");
        QStringList items;
        for (QAction* a : menu->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"add label", "edit label", "delete", "approximate"}));
        auto* cbPlots = live.Find<QComboBox>("cbPlots");
        QCOMPARE(cbPlots->count(), 1);
        QCOMPARE(cbPlots->currentText(), QStringLiteral("OD over time"));
    }

    // The time axis's grid lines stand at every second label.
    void gridLineAtEverySecondTimeLabel() {
        TPlotFrames plots;
        Hosted live(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        // The bottom axis draws labels without grid lines; xAxis2 carries the grid with its own
        // ticks, the same range and no labels.
        QCustomPlot* chart = live.frame->Chart();
        chart->replot();
        QVERIFY(!chart->xAxis->grid()->visible());
        QVERIFY(chart->xAxis2->grid()->realVisibility());
        QVERIFY(!chart->xAxis2->tickLabels());
        QCOMPARE(chart->xAxis2->range(), chart->xAxis->range());
        const QVector<double> labels = chart->xAxis->tickVector();
        const QVector<double> lines = chart->xAxis2->tickVector();
        QVERIFY(labels.size() >= 4);
        QVERIFY(!lines.isEmpty());
        // With labels 0, 2, 4 and 6 the step is 2. Lines at 0 and 4 give line / step = 0 and 2,
        // both even, and each matches a label within step / 100. Their count of 2 lies between 4 /
        // 2 and (4 + 1) / 2.
        const double step = labels[1] - labels[0];
        QVERIFY(lines.size() >= labels.size() / 2 && lines.size() <= (labels.size() + 1) / 2);
        for (double line : lines)
            QVERIFY(std::fmod(std::round(line / step), 2) == 0 &&
                    std::any_of(labels.begin(), labels.end(),
                                [&](double label) { return std::abs(label - line) < step / 100; }));
    }

    // Builds the same kind of frame on each host name in turn; the table says whether the log,
    // smoothing and plot choice controls show, and Auto shows on every host.
    void hostDecidesWhichControlsShow() {
        TPlotFrames plots;
        const std::filesystem::path d = dir.path().toStdString();
        struct Case {
            TGraphFrameCore& core;
            const char* host;
            bool log, smooth, plotChoice;
        };
        const Case cases[] = {
            {plots.fPlotsOD, "PlotsOD", true, false, true},
            {plots.fMainGraph, "sMainGraphPan", true, false, true},
            {plots.fPlotsG1, "PlotsG1", false, false, true},
            {plots.fSavedOD, "SavedOD", true, true, false},
            {plots.fSavedTemp, "SavedTemp", false, false, false},
        };
        for (const Case& c : cases) {
            Hosted h(c.core, QLatin1String(c.host), d);
            QCOMPARE(h.Find<QCheckBox>("chbLogarithmicScale")->isVisible(), c.log);
            QCOMPARE(h.Find<QSpinBox>("edtLog")->isVisible(), c.log);
            for (const char* name : {"btnDeFluctuate", "btnRestore"})
                QCOMPARE(h.Find<QPushButton>(name)->isVisible(), c.smooth);
            QCOMPARE(h.Find<QSpinBox>("edtSmooth")->isVisible(), c.smooth);
            QCOMPARE(h.Find<QLabel>("lblSmooth")->isVisible(), c.smooth);
            QCOMPARE(h.Find<QComboBox>("cbPlots")->isVisible(), c.plotChoice);
            QVERIFY(h.Find<QPushButton>("btnAutoScale")->isVisible());
        }
    }

    void clearSmoothPointsResetsTheEditorQuietly() {
        TPlotFrames plots;
        Hosted saved(plots.fSavedOD, QStringLiteral("SavedOD"), dir.path().toStdString());
        auto* edtSmooth = saved.Find<QSpinBox>("edtSmooth");
        edtSmooth->setValue(3);
        plots.fSavedOD.originalPointArray = {{1.0f, 2.0f}};
        // The spy counts valueChanged emissions, so a count of 0 with the value back at 0 shows
        // the reset did not go through the spin box's signal.
        QSignalSpy changed(edtSmooth, &QSpinBox::valueChanged);
        saved.frame->ClearSmoothPoints();
        QCOMPARE(edtSmooth->value(), 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(plots.fSavedOD.originalPointArray.empty());
    }

    void chartsOfOneStoreShareTheirPointsAndFollowIt() {
        TPlotFrames plots;
        const std::filesystem::path d = dir.path().toStdString();
        Hosted main(plots.fMainGraph, QStringLiteral("sMainGraphPan"), d);
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), d);
        // One live series gets two points through the OD core, and both hosted charts draw it as
        // graph 1.
        plots.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0x2040FF);
        plots.fPlotsOD.Addxy(0, 0.5, 0.25);
        plots.fPlotsOD.Addxy(0, 1.0, 0.5);
        QCustomPlot* a = main.frame->Chart();
        QCustomPlot* b = od.frame->Chart();
        // Graph 0 holds the captions; the unit's line is next.
        QCOMPARE(a->graphCount(), 2);
        // Equal data pointers mean both charts draw from one container, so a point added once is
        // in both.
        QCOMPARE(a->graph(1)->data().data(), b->graph(1)->data().data());
        QCOMPARE(a->graph(1)->dataCount(), 2);
        QCOMPARE(a->graph(1)->name(), QStringLiteral("KYT 0001"));
        QCOMPARE(a->graph(1)->pen().color(), QColor(0x20, 0x40, 0xFF));
        QVERIFY(a->graph(1)->visible());
        // Hiding the series in the LiveOD store hides it in the OD chart as well.
        plots.LiveOD.SetShown(0, false);
        QVERIFY(!b->graph(1)->visible());
        // The axes show what the core decided.
        QCOMPARE(b->yAxis->range().lower, plots.fPlotsOD.LeftAxis().Range.Min);
        QCOMPARE(b->yAxis->range().upper, plots.fPlotsOD.LeftAxis().Range.Max);
        // The value axis uses a fixed-step ticker whose step is the core's left axis Increment.
        auto ticker = b->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
        QVERIFY(ticker);
        QCOMPARE(ticker->tickStep(), plots.fPlotsOD.LeftAxis().Increment);
        // A rebuild and a move keep both charts alike.
        plots.CreateLiveSeries("KYT-1-00000002", "KYT 0002", 0x00FF00);
        // After a second series is made and series 0 is moved to the end, series 0 is graph 2 in
        // both charts, still with its two points and still shared.
        plots.MoveLiveSeriesToEnd(0);
        QCOMPARE(a->graph(2)->name(), QStringLiteral("KYT 0001"));
        QCOMPARE(b->graph(2)->dataCount(), 2);
        QCOMPARE(a->graph(2)->data().data(), b->graph(2)->data().data());
    }

    void aChartIsDrawnOnceForManyChangesAndNotWhileHidden() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        plots.CreateLiveSeries("A", "KYT A", 0xFF);
        QCustomPlot* chart = od.frame->Chart();
        int replots = 0;
        connect(chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        // Lets the drawings of startup finish before counting starts.
        QTest::qWait(500);
        replots = 0;
        // Points, a new size and Auto at once: one drawing.
        for (int i = 0; i < 20; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.1, 1 + i * 0.01);
        od.panel.resize(640, 420);
        od.frame->setGeometry(od.panel.rect());
        plots.fPlotsOD.AutoClick();
        // Twenty points, a resize and Auto together lead to exactly one afterReplot; the
        // half-second wait then shows that no second drawing follows.
        QTRY_COMPARE(replots, 1);
        QTest::qWait(500);
        QCOMPARE(replots, 1);
        // Hidden: not drawn, however much changes; drawn once when it shows again.
        od.panel.hide();
        // While the panel is hidden, twenty more points cause no drawing; showing the panel again
        // gives exactly one.
        replots = 0;
        for (int i = 20; i < 40; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.1, 1 + i * 0.01);
        QTest::qWait(500);
        QCOMPARE(replots, 0);
        od.panel.show();
        QTRY_COMPARE(replots, 1);
        QTest::qWait(500);
        QCOMPARE(replots, 1);
    }

    // A chart drawn in slices, one part a pass, shows the picture a direct replot draws of the
    // points and ranges of its start, whatever comes between its slices; a change of anything
    // else starts it over. Every picture shown is compared pixel for pixel.
    void aDrawingInSlicesIsTheDirectPictureOfItsStart() {
        // Slices of 0 ms make each drawing take many passes, so the case's change can run after
        // the fifth one; 20 is set back at the end.
        TFrameChart::SetSliceMs(0);
        struct Case {
            const char* name;
            // Done between two slices of a drawing; true: the drawing goes on with its start.
            std::function<bool(TPlotFrames&, Hosted&, int)> change;
        };
        // Only the two point changes return true; a new size, a colour, a label, a new unit, a
        // report painted into another image and the log scale all return false.
        const Case cases[] = {
            {"points and new ranges",
             [](TPlotFrames& plots, Hosted&, int round) {
                 // The points of round 0 start at x 60 and those of round 1 at 61, past the last
                 // initial x of 2999 * 0.02 = 59.98. Their y reaches 3.59, above the initial
                 // data's 2.7 at most, so both axes' ranges grow.
                 for (int u = 0; u < 3; ++u)
                     for (int i = 0; i < 50; ++i)
                         plots.fPlotsOD.Addxy(u, 60 + round + i * 0.02, 2.5 + u * 0.3 + i * 0.01);
                 return true;
             }},
            {"a point deleted",
             [](TPlotFrames& plots, Hosted&, int) {
                 plots.LiveOD.DeletePoint(1, 10);
                 return true;
             }},
            {"a new size",
             [](TPlotFrames&, Hosted& hosted, int round) {
                 hosted.panel.resize(640 + 40 * round, 400);
                 hosted.frame->setGeometry(hosted.panel.rect());
                 return false;
             }},
            {"a unit's colour",
             [](TPlotFrames& plots, Hosted&, int round) {
                 plots.fPlotsOD.SetSeriesColor(0, 0x00A000u + uint32_t(round));
                 return false;
             }},
            {"a label",
             [](TPlotFrames& plots, Hosted&, int round) {
                 plots.fPlotsOD.AddLabel({10.0 + round, 1.5}, "feed");
                 return false;
             }},
            {"a new unit",
             [](TPlotFrames& plots, Hosted&, int round) {
                 const int32_t sn =
                     plots.CreateLiveSeries("N" + std::to_string(round), "new", 0x808000);
                 plots.fPlotsOD.Addxy(sn, 1, 1);
                 return false;
             }},
            {"a report drawn meanwhile",
             [](TPlotFrames&, Hosted& hosted, int round) {
                 // Paints the chart into an offscreen image of another size, as a report does,
                 // between two slices of the on-screen drawing.
                 QImage page(300 + 100 * round, 200, QImage::Format_ARGB32_Premultiplied);
                 page.fill(Qt::white);
                 QCPPainter painter(&page);
                 static_cast<TFrameChart*>(hosted.frame->Chart())
                     ->PaintAt(&painter, page.width(), page.height());
                 return false;
             }},
            {"a logarithmic scale",
             [](TPlotFrames& plots, Hosted&, int round) {
                 plots.fPlotsOD.SetLogarithmic(round % 2 == 0, 10);
                 return false;
             }},
        };
        for (const Case& c : cases) {
            TPlotFrames plots;
            Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
            for (int u = 0; u < 3; ++u)
                plots.CreateLiveSeries("U" + std::to_string(u), "KYT " + std::to_string(u),
                                       0x3050F0u + 0x402000u * uint32_t(u));
            // A linear congruential step gives the same noise on every run; its top 8 bits divided
            // by 2560 add between 0 and 255 / 2560, under 0.1, to each value.
            uint32_t noise = 7;
            for (int i = 0; i < 3000; ++i)
                for (int u = 0; u < 3; ++u) {
                    noise = noise * 1664525u + 1013904223u;
                    plots.fPlotsOD.Addxy(u, i * 0.02,
                                         1 + u * 0.3 + std::sin(i * 0.01) + (noise >> 24) / 2560.0);
                }
            plots.fPlotsOD.AddLabel({20, 1.2}, "start");
            auto* chart = static_cast<TFrameChart*>(od.frame->Chart());
            // Waits until the drawing of the initial data is done, so each case starts from a
            // current chart.
            QTRY_VERIFY(!chart->Stale());
            std::vector<QImage> shown;
            // Records every picture that a finished drawing leaves shown.
            connect(chart, &QCustomPlot::afterReplot, this,
                    [&] { shown.push_back(chart->Shown()); });
            for (int round = 0; round < 2; ++round) {
                // This direct replot draws the data as it is now, which is the start of the sliced
                // drawing that follows.
                chart->replot();
                const QImage start = chart->Shown();
                shown.clear();
                bool goesOn = false;
                int slices = 0;
                // Runs the case's change once, after the fifth slice.
                chart->betweenSlices = [&] {
                    if (++slices == 5)
                        goesOn = c.change(plots, od, round);
                };
                // Invalidate starts a sliced drawing; the wait ends only once the chart no longer
                // reports Stale, through every drawing the change causes.
                chart->Invalidate();
                QTRY_VERIFY_WITH_TIMEOUT(!chart->Stale(), 20000);
                chart->betweenSlices = nullptr;
                QVERIFY2(slices >= 5, c.name);
                QVERIFY2(!shown.empty(), c.name);
                // When the drawing goes on, its first picture is the start's and a later one shows
                // the change; when it starts over, only one picture is left.
                if (goesOn) {
                    QVERIFY2(shown.front() == start, c.name);
                    QVERIFY2(shown.size() >= 2, c.name);
                }
                // Started over: only the picture of the end shows.
                QVERIFY2(goesOn || shown.size() == 1, c.name);
                // The last picture must equal what a direct replot draws of the final data.
                const QImage last = shown.back();
                chart->replot();
                QVERIFY2(chart->Shown() == last, c.name);
            }
            // Drops the lambda, which refers to shown, a local of this iteration.
            disconnect(chart, &QCustomPlot::afterReplot, this, nullptr);
        }
        TFrameChart::SetSliceMs(20);
    }

    void pressOnAPointOffersDeleteAndTheHintTellsItsValue() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        // Records the indices the frame passes and deletes nothing itself.
        struct Deleter : IPointDeleter {
            std::vector<std::pair<int32_t, int32_t>> calls;
            void DeletePoint(int32_t valIndex, int32_t serIndex, const std::string&,
                             uint64_t) override {
                calls.emplace_back(valIndex, serIndex);
            }
        } deleter;
        od.frame->SetPointDeleter(&deleter);
        plots.CreateLiveSeries("A", "KYT A", 0xFF);
        // The points are (0.5, 0.28), (1.0, 0.53) and (1.5, 0.78); the mouse targets the third,
        // index 2 in series 0.
        for (double x : {0.5, 1.0, 1.5})
            plots.fPlotsOD.Addxy(0, x, x / 2 + 0.03);
        QCustomPlot* chart = od.frame->Chart();
        chart->replot();
        const QPoint onPoint(int(std::lround(chart->xAxis->coordToPixel(1.5))),
                             int(std::lround(chart->yAxis->coordToPixel(0.78))));
        QTest::mouseMove(chart, onPoint);
        QCOMPARE(QToolTip::text(), QStringLiteral("Value: 0.78\n\rTime: 1.5 hours"));

        // Over a point only delete is enabled; add, edit and approximate are not.
        QTest::mousePress(chart, Qt::RightButton, {}, onPoint);
        auto* menu = od.Find<QMenu>("PopupMenu2");
        QTRY_VERIFY(menu->isVisible());
        const auto action = [&](const char* name) { return menu->findChild<QAction*>(name); };
        QVERIFY(!action("add")->isEnabled());
        QVERIFY(!action("edit")->isEnabled());
        QVERIFY(action("delete")->isEnabled());
        QVERIFY(!action("R1")->isEnabled());
        menu->close();
        // Triggered after the menu closes, delete reports value index 2 of series 0. The chart's
        // graph loses the point even though this deleter only records the call.
        action("delete")->trigger();
        QCOMPARE(deleter.calls, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
        QCOMPARE(chart->graph(1)->dataCount(), 2);

        // Beside the points only "add label".
        QTest::mousePress(chart, Qt::RightButton, {}, onPoint + QPoint(0, 40));
        // Forty pixels below the point nothing is hit, so add is enabled and delete is not.
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(action("add")->isEnabled());
        QVERIFY(!action("delete")->isEnabled());
        menu->close();
    }

    // After every change the chart shows the axes the frame decided: a point that moves neither
    // axis is still drawn, and Auto after a drag brings back the axes shown before the drag.
    void chartShowsTheAxesAfterEveryChange() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        TGraphFrameCore& core = plots.fPlotsOD;
        auto* chart = dynamic_cast<TFrameChart*>(od.frame->Chart());
        QVERIFY(chart);
        // True when the value axis is exactly the core's left range and the time axis covers the
        // bottom range, centred on it within a relative 1e-9. The time axis covers rather than
        // equals the range because the chart keeps pixels free at both ends. xAxis2 must match it,
        // and both titles must be the core's.
        const auto shown = [&] {
            const TAxisState& left = core.LeftAxis();
            const TAxisState& bottom = core.BottomAxis();
            const QCPRange x = chart->xAxis->range();
            const double middle = (bottom.Range.Min + bottom.Range.Max) / 2;
            return chart->yAxis->range().lower == left.Range.Min &&
                   chart->yAxis->range().upper == left.Range.Max && x.lower <= bottom.Range.Min &&
                   x.upper >= bottom.Range.Max &&
                   std::abs(x.center() - middle) <= 1e-9 * std::max(1.0, std::abs(middle)) &&
                   chart->xAxis2->range() == x &&
                   chart->xAxis->label() == QString::fromStdString(bottom.Title) &&
                   chart->yAxis->label() == QString::fromStdString(left.Title);
        };
        plots.CreateLiveSeries("A", "A", 0xFF);
        plots.CreateLiveSeries("B", "B", 0xFF00);
        for (const auto& [x, y] : {std::pair{1.0, 1.0}, {2.0, 2.0}, {3.0, 2.5}}) {
            core.Addxy(0, x, y);
            QVERIFY(shown());
        }
        const TAxisState left = core.LeftAxis(), bottom = core.BottomAxis();
        QTRY_VERIFY(!chart->Stale());
        // A point inside the current ranges leaves both axes as they were, yet the chart turns
        // stale and redraws, so series 1 shows its one point.
        core.Addxy(1, 2, 1.5);
        QCOMPARE(core.LeftAxis().Range.Max, left.Range.Max);
        QCOMPARE(core.BottomAxis().Range.Max, bottom.Range.Max);
        QVERIFY(chart->Stale());
        QTRY_VERIFY(!chart->Stale());
        QCOMPARE(chart->graph(2)->dataCount(), 1);

        // Setting the time axis directly stands for a drag. The core then either stops auto zoom
        // or makes the bottom axis manual, and shown() proves its range follows the chart.
        chart->xAxis->setRange(QCPRange(10, 20));
        QVERIFY(!core.AllowToAutoZoom() || !core.BottomAxis().Automatic);
        QVERIFY(shown());
        // Auto brings the bottom axis back to its range from before the drag.
        od.Find<QPushButton>("btnAutoScale")->click();
        QCOMPARE(core.BottomAxis().Range.Max, bottom.Range.Max);
        QVERIFY(shown());
        core.SetAxisTitles("Left", "Bottom");
        QVERIFY(shown());
    }

    void wheelZoomsAndStopsAutoScale() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        plots.CreateLiveSeries("A", "A", 0xFF);
        plots.fPlotsOD.Addxy(0, 1, 1);
        plots.fPlotsOD.Addxy(0, 2, 2);
        QCustomPlot* chart = od.frame->Chart();
        const QCPRange before = chart->xAxis->range();
        const QPointF at = chart->axisRect()->rect().center();
        // A wheel delta of -120, one notch toward the user, over the plot's centre widens the time
        // range on both sides and turns auto zoom off until Auto is clicked.
        QWheelEvent wheel(at, chart->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QVERIFY(!plots.fPlotsOD.AllowToAutoZoom());
        QVERIFY(chart->xAxis->range().lower < before.lower);
        QVERIFY(chart->xAxis->range().upper > before.upper);
        od.Find<QPushButton>("btnAutoScale")->click();
        QVERIFY(plots.fPlotsOD.AllowToAutoZoom());
    }

    void logCheckBoxMakesTheValueAxisLogarithmic() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        plots.CreateLiveSeries("A", "A", 0xFF);
        plots.fPlotsOD.Addxy(0, 1, 1.7);
        // With a single point of 1.7, the log axis starts at 0.01; the log base spin box then sets
        // the ticker's base.
        od.Find<QCheckBox>("chbLogarithmicScale")->setChecked(true);
        QCustomPlot* chart = od.frame->Chart();
        QCOMPARE(chart->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(chart->yAxis->range().lower, 0.01);
        od.Find<QSpinBox>("edtLog")->setValue(2);
        QCOMPARE(chart->yAxis->ticker().dynamicCast<QCPAxisTickerLog>()->logBase(), 2.0);
        od.Find<QCheckBox>("chbLogarithmicScale")->setChecked(false);
        QCOMPARE(chart->yAxis->scaleType(), QCPAxis::stLinear);
    }

    void screenshotWritesThePngAndSlidesThePanel() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        od.Find<QPushButton>("btnScreenShot")->click();
        // The fixed clock gives this folder and file name under ScreenShots in the temporary
        // directory.
        const QString file =
            dir.filePath(QStringLiteral("ScreenShots/10-Dec-2026/Screen 14_05_33.png"));
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!QImage(file).isNull());
        auto* panel = od.Find<QLabel>("PanelScreen");
        QVERIFY(panel->isVisible());
        // The notice panel shows right after the click and hides by itself within 20 seconds.
        QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }, 20000));
    }

    void regionDialogShowsEditsAndAppliesTheChart() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        TFGraphScale dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Region"));
        QCOMPARE(dialog.size(), QSize(281, 197));
        // Without a frame the dialog says no chart is defined and disables View.
        dialog.ShowFrame(nullptr);
        QCOMPARE(dialog.findChild<QLabel*>("slTitle")->text(),
                 QStringLiteral("Chart is not defined"));
        QVERIFY(!dialog.findChild<QPushButton*>("bView")->isEnabled());

        dialog.ShowFrame(od.frame);
        QCOMPARE(dialog.findChild<QLabel*>("sLabel1")->text(), QStringLiteral("Min  Hours:"));
        QCOMPARE(dialog.findChild<QLabel*>("sLabel2")->text(), QStringLiteral("Max Hours:"));
        QCOMPARE(dialog.findChild<QLineEdit*>("sedXmax")->text(), QStringLiteral("21.00"));
        auto* xmax = dialog.findChild<QLineEdit*>("sedXmax");
        xmax->setText(QStringLiteral("10"));
        // After a valid 10, the text 1,5 is coloured red, and View then applies 10.
        xmax->setText(QStringLiteral("1,5"));
        QCOMPARE(xmax->palette().color(QPalette::Text), QColor(Qt::red));
        dialog.findChild<QPushButton*>("bView")->click();
        QCOMPARE(plots.fPlotsOD.BottomAxis().Range.Max, 10.0);
        // The chart shows that range with 5 px free at both ends.
        od.frame->Chart()->replot();
        const QCPAxis* time = od.frame->Chart()->xAxis;
        QCOMPARE(time->coordToPixel(10.0),
                 double(time->axisRect()->left() + time->axisRect()->width() - 5));
        QCOMPARE(time->coordToPixel(plots.fPlotsOD.BottomAxis().Range.Min),
                 double(time->axisRect()->left() + 5));
        QVERIFY(!plots.fPlotsOD.AllowToAutoZoom());
        // The close button keeps what View applied.
        dialog.show();
        dialog.close();
        QCOMPARE(plots.fPlotsOD.BottomAxis().Range.Max, 10.0);
        QVERIFY(!plots.fPlotsOD.BottomAxis().Automatic);
        // Escape is Cancel: the axes as they were when shown.
        dialog.ShowFrame(od.frame);
        xmax->setText(QStringLiteral("5"));
        dialog.findChild<QPushButton*>("bView")->click();
        QTest::keyClick(xmax, Qt::Key_Escape);
        QCOMPARE(plots.fPlotsOD.BottomAxis().Range.Max, 10.0);
    }

    // A legend of more units than the chart's height holds stands in columns, every entry whole
    // and in order, the title whole above; one that fits keeps its single column and picture.
    void aLegendOfManyUnitsStaysWholeOnScreen() {
        TPlotFrames plots;
        Hosted hosted(plots.fPlotsG1, QStringLiteral("PlotsG1"), dir.path().toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&hosted.panel));
        auto* chart = static_cast<TFrameChart*>(hosted.frame->Chart());
        // Each unit added gets 20 rising points on the G1 core.
        const auto addUnits = [&](int from, int to) {
            for (int unit = from; unit < to; ++unit) {
                plots.CreateLiveSeries(QStringLiteral("KYT-1-%1").arg(unit).toStdString(),
                                       QStringLiteral("Unit %1").arg(unit).toStdString(),
                                       uint32_t(0x0A0A0A * (unit % 20)));
                for (int i = 0; i < 20; ++i)
                    plots.fPlotsG1.Addxy(unit, i * 0.1, 0.01 * unit + 0.001 * i);
            }
        };
        // Waits for the new frame size and delivers posted events, so the layout is settled before
        // the replot.
        const auto resize = [&](int width, int height) {
            hosted.panel.resize(width, height);
            hosted.frame->setGeometry(hosted.panel.rect());
            QTRY_COMPARE(hosted.frame->size(), QSize(width, height));
            QCoreApplication::sendPostedEvents();
        };
        // The legend entries' outer rectangles, in item order.
        const auto entries = [&] {
            std::vector<QRect> rects;
            for (int i = 0; i < chart->legend->itemCount(); ++i)
                rects.push_back(chart->legend->item(i)->outerRect());
            return rects;
        };
        const auto title = [&] { return hosted.frame->findChild<QCPTextElement*>("Title"); };

        addUnits(0, 4);
        resize(600, 260);
        chart->replot();
        QCOMPARE(chart->legend->columnCount(), 1);
        const QImage fourUnits = chart->grab().toImage();

        // Units added, the chart resized: the legend follows its height each time.
        for (const QSize size : {QSize(600, 260), QSize(520, 320)}) {
            // The first pass adds units 4 to 23 at the old size; the second finds 24 entries and
            // only resizes.
            if (chart->legend->itemCount() == 4)
                addUnits(4, 24);
            resize(size.width(), size.height());
            chart->replot();
            const std::vector<QRect> rects = entries();
            QCOMPARE(rects.size(), size_t(24));
            QVERIFY(chart->legend->columnCount() > 1);
            for (size_t i = 0; i < rects.size(); ++i) {
                QVERIFY2(chart->rect().contains(rects[i]), qPrintable(QString::number(i)));
                for (size_t j = i + 1; j < rects.size(); ++j)
                    QVERIFY2(!rects[i].intersects(rects[j]),
                             qPrintable(QStringLiteral("%1 covers %2").arg(i).arg(j)));
                if (i > 0) {
                    const QRect& a = rects[i - 1];
                    const QRect& b = rects[i];
                    // Entries run down a column, and the next column starts to the right at the
                    // first entry's top.
                    QVERIFY((b.left() == a.left() && b.top() >= a.bottom()) ||
                            (b.left() > a.right() && b.top() == rects[0].top()));
                }
            }
            QVERIFY(title());
            QVERIFY(chart->rect().contains(title()->outerRect()));
            // The title gets at least the height it asks for, so it is never cut.
            QVERIFY(title()->outerRect().height() >=
                    static_cast<QCPLayoutElement*>(title())->minimumOuterSizeHint().height());
        }

        // Room enough: one column again, drawn as a chart that never had columns.
        resize(900, 1000);
        // At 900 by 1000 one column fits; a trip through 600 by 260 and back must give the same
        // picture.
        chart->replot();
        QCOMPARE(chart->legend->columnCount(), 1);
        const QImage tall = chart->grab().toImage();
        resize(600, 260);
        chart->replot();
        resize(900, 1000);
        chart->replot();
        QCOMPARE(chart->grab().toImage(), tall);

        // A legend that fits keeps its picture.
        TPlotFrames few;
        // A second host with only the first 4 units must draw exactly what the first chart drew
        // when it had 4.
        Hosted small(few.fPlotsG1, QStringLiteral("PlotsG1"), dir.path().toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&small.panel));
        for (int unit = 0; unit < 4; ++unit) {
            few.CreateLiveSeries(QStringLiteral("KYT-1-%1").arg(unit).toStdString(),
                                 QStringLiteral("Unit %1").arg(unit).toStdString(),
                                 uint32_t(0x0A0A0A * (unit % 20)));
            for (int i = 0; i < 20; ++i)
                few.fPlotsG1.Addxy(unit, i * 0.1, 0.01 * unit + 0.001 * i);
        }
        small.panel.resize(600, 260);
        small.frame->setGeometry(small.panel.rect());
        QTRY_COMPARE(small.frame->size(), QSize(600, 260));
        QCoreApplication::sendPostedEvents();
        small.frame->Chart()->replot();
        QCOMPARE(small.frame->Chart()->grab().toImage(), fourUnits);
    }

    // A chart made where it does not show (another page) is not drawn until it shows; then it is
    // drawn once, the picture a direct drawing makes.
    void aChartMadeHiddenIsDrawnFirstWhenItShows() {
        TPlotFrames plots;
        plots.CreateLiveSeries("A", "KYT A", 0xFF);
        for (int i = 0; i < 20; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.1, 1 + i * 0.01);
        // Built by hand rather than through Hosted, so the panel stays hidden until it is shown
        // below.
        QFrame panel;
        panel.setObjectName(QStringLiteral("PlotsOD"));
        panel.resize(600, 400);
        FixedClock clock;
        auto* frame = new TfrGraphFrame(plots.fPlotsOD, &panel, clock, dir.path().toStdString());
        frame->setGeometry(panel.rect());
        frame->Initialize();
        QCustomPlot* chart = frame->Chart();
        int replots = 0;
        connect(chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        // Hidden for 300 ms with points present, the chart draws nothing.
        QTest::qWait(300);
        QCOMPARE(replots, 0);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Once shown it draws once, and that picture equals a direct replot.
        QTRY_COMPARE(replots, 1);
        const QImage shown = chart->grab().toImage();
        chart->replot();
        QCOMPARE(chart->grab().toImage(), shown);
    }

    // A chart asked to draw ahead does so in slices while it does not show, with the points of
    // the drawing's start. Shown, it shows that picture without drawing again; a page picture
    // taken as drawn ahead takes it though newer points came, taken otherwise it draws them.
    // Kept over a move elsewhere and back, it shows the picture it showed. Every picture is the
    // one a direct drawing makes.
    void aChartDrawnAheadWhileHiddenIsTheDirectPictureAndShowsWithoutDrawing() {
        TFrameChart::SetSliceMs(0);
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        auto* chart = static_cast<TFrameChart*>(od.frame->Chart());
        for (int u = 0; u < 3; ++u)
            plots.CreateLiveSeries("U" + std::to_string(u), "KYT " + std::to_string(u),
                                   0x3050F0u + 0x402000u * uint32_t(u));
        const auto add = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                for (int u = 0; u < 3; ++u)
                    plots.fPlotsOD.Addxy(u, i * 0.02, 1 + u * 0.3 + std::sin(i * 0.01));
        };
        add(0, 2000);
        QTRY_VERIFY(!chart->Stale());
        // While hidden, the chart receives 500 more points before it is asked to draw ahead.
        od.panel.hide();
        add(2000, 2500);
        int replots = 0, slices = 0;
        connect(chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        // Points that come between its slices wait for the next drawing.
        chart->betweenSlices = [&] {
            if (++slices == 3)
                add(2500, 2600);
        };
        // PreparedSince(mark) is false right after the request and turns true when the drawing
        // ahead is done.
        const quint64 mark = chart->Prepare();
        QVERIFY(!chart->PreparedSince(mark));
        QTRY_VERIFY_WITH_TIMEOUT(chart->PreparedSince(mark), 20000);
        chart->betweenSlices = nullptr;
        QVERIFY(slices >= 3);
        // Exactly one drawing was done while hidden, and the chart is still Stale because of the
        // points added at the third slice.
        QCOMPARE(replots, 1);
        QVERIFY(chart->Stale());
        QVERIFY(!chart->isVisible());
        const QImage ahead = chart->Shown();
        {
            // The direct picture of the points of its start.
            TPlotFrames direct;
            // A fresh chart given only the first 2500 points and replotted directly must match the
            // picture drawn ahead.
            Hosted again(direct.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
            for (int u = 0; u < 3; ++u)
                direct.CreateLiveSeries("U" + std::to_string(u), "KYT " + std::to_string(u),
                                        0x3050F0u + 0x402000u * uint32_t(u));
            for (int i = 0; i < 2500; ++i)
                for (int u = 0; u < 3; ++u)
                    direct.fPlotsOD.Addxy(u, i * 0.02, 1 + u * 0.3 + std::sin(i * 0.01));
            again.frame->Chart()->replot();
            QCOMPARE(static_cast<TFrameChart*>(again.frame->Chart())->Shown(), ahead);
        }
        // Taken as drawn ahead: that picture, nothing drawn; taken otherwise: drawn at once.
        QImage taken;
        {
            // While this guard lives, grab takes the picture drawn ahead without a replot.
            const TFrameChart::TGrabAsPrepared asPrepared;
            taken = chart->grab().toImage();
        }
        QCOMPARE(replots, 1);
        QCOMPARE(chart->Shown(), ahead);
        // Without the guard, grab draws the newest points at once, so the picture differs and the
        // count rises to 2.
        QVERIFY(chart->grab().toImage() != taken);
        QCOMPARE(replots, 2);
        const QImage now = chart->Shown();

        // Shown, it draws nothing: its picture is whole and of what it holds.
        od.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&od.panel));
        // Asks to prepare and waits until the chart is both prepared and current; showing it must
        // not add a drawing.
        QTRY_VERIFY(chart->PreparedSince(chart->Prepare()) && !chart->Stale());
        QCOMPARE(replots, 2);
        QCOMPARE(chart->Shown(), now);

        // Laid out elsewhere for a moment, then back: the picture it showed, not drawn again.
        const auto kept = chart->Keep();
        QVERIFY(kept);
        od.panel.resize(700, 500);
        od.frame->setGeometry(od.panel.rect());
        chart->replot();
        QCOMPARE(replots, 3);
        od.panel.resize(600, 400);
        od.frame->setGeometry(od.panel.rect());
        chart->Restore(*kept);
        QVERIFY(!chart->Stale());
        QCOMPARE(chart->Shown(), now);
        chart->replot();
        QCOMPARE(chart->Shown(), now);
        // Back with other points: drawn again.
        const auto before = chart->Keep();
        add(2600, 2610);
        chart->Restore(*before);
        QVERIFY(chart->Stale());
        QTRY_VERIFY(!chart->Stale());
        QVERIFY(chart->Shown() != now);
        TFrameChart::SetSliceMs(20);
    }

    // A chart shown at one size draws ahead, in slices, the picture of another size it is about
    // to take: its own picture stays as it was meanwhile, and laid out there the chart shows the
    // one drawn ahead without drawing, the picture a direct drawing makes.
    void aPictureDrawnAheadForAnotherSizeIsTheDirectOneThere() {
        TFrameChart::SetSliceMs(0);
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&od.panel));
        auto* chart = static_cast<TFrameChart*>(od.frame->Chart());
        for (int u = 0; u < 3; ++u)
            plots.CreateLiveSeries("U" + std::to_string(u), "KYT " + std::to_string(u),
                                   0x3050F0u + 0x402000u * uint32_t(u));
        for (int i = 0; i < 2000; ++i)
            for (int u = 0; u < 3; ++u)
                plots.fPlotsOD.Addxy(u, i * 0.02, 1 + u * 0.3 + std::sin(i * 0.01));
        QTRY_VERIFY(!chart->Stale());
        const QImage own = chart->Shown();
        int replots = 0, slices = 0;
        connect(chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        chart->betweenSlices = [&] { ++slices; };
        // ChartSizeAt gives the size the chart would have in a frame of 760 by 330, which differs
        // from its current size.
        const QSize there = od.frame->ChartSizeAt(QSize(760, 330));
        QVERIFY(there != chart->size());
        const quint64 mark = chart->PrepareAt(there);
        // The drawing ahead takes at least three slices yet causes no afterReplot, and the shown
        // picture stays the chart's own.
        QTRY_VERIFY_WITH_TIMEOUT(chart->PreparedAtSince(there, mark), 20000);
        chart->betweenSlices = nullptr;
        QVERIFY(slices >= 3);
        QCOMPARE(replots, 0);
        QVERIFY(!chart->Stale());
        QCOMPARE(chart->Shown(), own);
        // Laid out there and back for each slice, it is as it was.
        chart->replot();
        QCOMPARE(chart->Shown(), own);
        replots = 0;

        // Laid out at 760 by 330, TakeAhead shows the prepared picture without a replot, and a
        // direct replot matches it.
        od.panel.resize(760, 330);
        od.frame->setGeometry(od.panel.rect());
        QCOMPARE(chart->size(), there);
        chart->TakeAhead();
        QVERIFY(!chart->Stale());
        QCOMPARE(replots, 0);
        const QImage ahead = chart->Shown();
        chart->replot();
        QCOMPARE(chart->Shown(), ahead);
        TFrameChart::SetSliceMs(20);
    }

    // A chart draws nothing of its own while a report draws it in parts: a picture asked for
    // meanwhile (Save's) waits for the report's end, and is then drawn.
    void aPictureAskedForDuringAReportIsDrawnWhenTheReportEnds() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&od.panel));
        auto* chart = static_cast<TFrameChart*>(od.frame->Chart());
        plots.CreateLiveSeries("U0", "KYT 0", 0x3050F0u);
        for (int i = 0; i < 200; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.02, 1 + std::sin(i * 0.01));
        QTRY_VERIFY(!chart->Stale());
        QImage page(600, 300, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QCPPainter painter(&page);
        // PaintPartAt draws one part of the chart onto the page and returns true while the report
        // still has parts left.
        QVERIFY(chart->PaintPartAt(&painter, 600, 300, 0));
        const QSize there = od.frame->ChartSizeAt(QSize(760, 330));
        const quint64 mark = chart->PrepareAt(there);
        QTest::qWait(50);
        // The drawing ahead requested during the report has made no progress 50 ms later.
        QVERIFY(!chart->PreparedAtSince(there, mark));
        // Paints the rest of the report; only after that does the drawing ahead complete.
        while (chart->PaintPartAt(&painter, 600, 300, 0)) {
        }
        QTRY_VERIFY_WITH_TIMEOUT(chart->PreparedAtSince(there, mark), 20000);
    }

    // Readings whose appends were held (as a drain of packets holds them) leave the chart the
    // data and the picture of the same readings told one by one: times out of order and equal
    // times included.
    void heldAppendsShowWhatAppendsOneByOneShow() {
        // Fills two series either one append at a time or under a TSeriesAppendHold on the live
        // stores; the hold is released when it goes out of scope at the lambda's end.
        const auto fill = [](TPlotFrames& plots, bool held) {
            plots.CreateLiveSeries("A", "KYT A", 0xFF);
            plots.CreateLiveSeries("B", "KYT B", 0xFF00);
            plots.fPlotsOD.Addxy(0, 0.0, 1.0);
            std::unique_ptr<TSeriesAppendHold> hold;
            if (held)
                hold = std::make_unique<TSeriesAppendHold>(plots.LiveStores);
            for (int i = 1; i < 30; ++i) {
                // Odd i goes to series 1 and even i to series 0, with y = 1 + i * 0.01 * (i % 3);
                // i = 7 gives 1.07 for series 1.
                plots.fPlotsOD.Addxy(i % 2, i * 0.1, 1 + i * 0.01 * (i % 3));
                // At i = 7, series 0, whose last x is 0.6 from i = 6, gets two points at x 0.35
                // with values 0.5 and then 2.5.
                if (i % 7 == 0) {
                    plots.fPlotsOD.Addxy(0, i * 0.05, 0.5); // earlier than the last
                    plots.fPlotsOD.Addxy(0, i * 0.05, 2.5); // at the same time
                }
            }
        };
        TPlotFrames byOne, held;
        Hosted a(byOne.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        Hosted b(held.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        fill(byOne, false);
        fill(held, true);
        // Both series must hold the same keys and values in the same order, including the pair
        // with equal keys, and both cores must have the same axis ranges.
        for (int sn = 0; sn < 2; ++sn) {
            const auto& want = *TChartData::Of(byOne.LiveOD)->Data(sn);
            const auto& got = *TChartData::Of(held.LiveOD)->Data(sn);
            QCOMPARE(got.size(), want.size());
            for (int i = 0; i < want.size(); ++i) {
                QCOMPARE(got.at(i)->key, want.at(i)->key);
                QCOMPARE(got.at(i)->value, want.at(i)->value);
            }
        }
        QCOMPARE(held.fPlotsOD.LeftAxis().Range, byOne.fPlotsOD.LeftAxis().Range);
        QCOMPARE(held.fPlotsOD.BottomAxis().Range, byOne.fPlotsOD.BottomAxis().Range);
        // Equal data and ranges must also give pixel-equal pictures.
        a.frame->Chart()->replot();
        b.frame->Chart()->replot();
        QCOMPARE(b.frame->Chart()->grab().toImage(), a.frame->Chart()->grab().toImage());
    }

private:
    // One temporary directory serves every test of the object and is removed when the object is
    // destroyed; each frame is given its path.
    QTemporaryDir dir;
};

} // namespace kyt

QTEST_MAIN(kyt::GraphFrameTest)
#include "graph_frame_test.moc"
