#include "views/plot_frames.h"
#include "views/ui/chart_data.h"
#include "views/ui/graph_frame.h"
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

class FixedClock final : public IClock {
public:
    TTimeStamp now() const override {
        // 10 December 2026, 14:05:33.
        return {(14 * 3600 + 5 * 60 + 33) * 1000, 20797 + UnixEpochDayNumber};
    }
};

// A panel named as the main window names it, with a frame of `core` on it.
struct Hosted {
    Hosted(TGraphFrameCore& core, const QString& panelName, const std::filesystem::path& dir) {
        panel.setObjectName(panelName);
        panel.resize(600, 400);
        frame = new TfrGraphFrame(core, &panel, clock, dir);
        frame->setGeometry(panel.rect());
        frame->Initialize();
        panel.show();
    }
    template <class T>
    T* Find(const char* name) const {
        return frame->findChild<T*>(QLatin1String(name));
    }
    FixedClock clock;
    QFrame panel;
    TfrGraphFrame* frame = nullptr;
};

} // namespace

class GraphFrameTest : public QObject {
    Q_OBJECT

private slots:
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
        const double step = labels[1] - labels[0];
        QVERIFY(lines.size() >= labels.size() / 2 && lines.size() <= (labels.size() + 1) / 2);
        for (double line : lines)
            QVERIFY(std::fmod(std::round(line / step), 2) == 0 &&
                    std::any_of(labels.begin(), labels.end(),
                                [&](double label) { return std::abs(label - line) < step / 100; }));
    }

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
        plots.CreateLiveSeries("KYT-1-00000001", "KYT 0001", 0x2040FF);
        plots.fPlotsOD.Addxy(0, 0.5, 0.25);
        plots.fPlotsOD.Addxy(0, 1.0, 0.5);
        QCustomPlot* a = main.frame->Chart();
        QCustomPlot* b = od.frame->Chart();
        // Graph 0 holds the captions; the unit's line is next.
        QCOMPARE(a->graphCount(), 2);
        QCOMPARE(a->graph(1)->data().data(), b->graph(1)->data().data());
        QCOMPARE(a->graph(1)->dataCount(), 2);
        QCOMPARE(a->graph(1)->name(), QStringLiteral("KYT 0001"));
        QCOMPARE(a->graph(1)->pen().color(), QColor(0x20, 0x40, 0xFF));
        QVERIFY(a->graph(1)->visible());
        plots.LiveOD.SetShown(0, false);
        QVERIFY(!b->graph(1)->visible());
        // The axes show what the core decided.
        QCOMPARE(b->yAxis->range().lower, plots.fPlotsOD.LeftAxis().Range.Min);
        QCOMPARE(b->yAxis->range().upper, plots.fPlotsOD.LeftAxis().Range.Max);
        auto ticker = b->yAxis->ticker().dynamicCast<QCPAxisTickerFixed>();
        QVERIFY(ticker);
        QCOMPARE(ticker->tickStep(), plots.fPlotsOD.LeftAxis().Increment);
        // A rebuild and a move keep both charts alike.
        plots.CreateLiveSeries("KYT-1-00000002", "KYT 0002", 0x00FF00);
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
        QTest::qWait(500);
        replots = 0;
        // Points, a new size and Auto at once: one drawing.
        for (int i = 0; i < 20; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.1, 1 + i * 0.01);
        od.panel.resize(640, 420);
        od.frame->setGeometry(od.panel.rect());
        plots.fPlotsOD.AutoClick();
        QTRY_COMPARE(replots, 1);
        QTest::qWait(500);
        QCOMPARE(replots, 1);
        // Hidden: not drawn, however much changes; drawn once when it shows again.
        od.panel.hide();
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

    void pressOnAPointOffersDeleteAndTheHintTellsItsValue() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        struct Deleter : IPointDeleter {
            std::vector<std::pair<int32_t, int32_t>> calls;
            void DeletePoint(int32_t valIndex, int32_t serIndex, const std::string&,
                             uint64_t) override {
                calls.emplace_back(valIndex, serIndex);
            }
        } deleter;
        od.frame->SetPointDeleter(&deleter);
        plots.CreateLiveSeries("A", "KYT A", 0xFF);
        for (double x : {0.5, 1.0, 1.5})
            plots.fPlotsOD.Addxy(0, x, x / 2 + 0.03);
        QCustomPlot* chart = od.frame->Chart();
        chart->replot();
        const QPoint onPoint(int(std::lround(chart->xAxis->coordToPixel(1.5))),
                             int(std::lround(chart->yAxis->coordToPixel(0.78))));
        QTest::mouseMove(chart, onPoint);
        QCOMPARE(QToolTip::text(), QStringLiteral("Value: 0.78\n\rTime: 1.5 hours"));

        QTest::mousePress(chart, Qt::RightButton, {}, onPoint);
        auto* menu = od.Find<QMenu>("PopupMenu2");
        QTRY_VERIFY(menu->isVisible());
        const auto action = [&](const char* name) { return menu->findChild<QAction*>(name); };
        QVERIFY(!action("add")->isEnabled());
        QVERIFY(!action("edit")->isEnabled());
        QVERIFY(action("delete")->isEnabled());
        QVERIFY(!action("R1")->isEnabled());
        menu->close();
        action("delete")->trigger();
        QCOMPARE(deleter.calls, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
        QCOMPARE(chart->graph(1)->dataCount(), 2);

        // Beside the points only "add label".
        QTest::mousePress(chart, Qt::RightButton, {}, onPoint + QPoint(0, 40));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(action("add")->isEnabled());
        QVERIFY(!action("delete")->isEnabled());
        menu->close();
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
        const QString file =
            dir.filePath(QStringLiteral("ScreenShots/10-Dec-2026/Screen 14_05_33.png"));
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!QImage(file).isNull());
        auto* panel = od.Find<QLabel>("PanelScreen");
        QVERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }, 20000));
    }

    void regionDialogShowsEditsAndAppliesTheChart() {
        TPlotFrames plots;
        Hosted od(plots.fPlotsOD, QStringLiteral("PlotsOD"), dir.path().toStdString());
        TFGraphScale dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Region"));
        QCOMPARE(dialog.size(), QSize(281, 197));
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

    // A chart made where it does not show (another page) is not drawn until it shows; then it is
    // drawn once, the picture a direct drawing makes.
    void aChartMadeHiddenIsDrawnFirstWhenItShows() {
        TPlotFrames plots;
        plots.CreateLiveSeries("A", "KYT A", 0xFF);
        for (int i = 0; i < 20; ++i)
            plots.fPlotsOD.Addxy(0, i * 0.1, 1 + i * 0.01);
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
        QTest::qWait(300);
        QCOMPARE(replots, 0);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_COMPARE(replots, 1);
        const QImage shown = chart->grab().toImage();
        chart->replot();
        QCOMPARE(chart->grab().toImage(), shown);
    }

private:
    QTemporaryDir dir;
};

} // namespace kyt

QTEST_MAIN(kyt::GraphFrameTest)
#include "graph_frame_test.moc"
