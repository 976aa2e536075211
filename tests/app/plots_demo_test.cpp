// The Plots page of the running program against four simulated units (tools/unitsim): the live
// OD, growth-rate and temperature curves grow per unit with the units' names and colours in the
// legends. Each unit's port is given the simulator's linear calibration row for its 20 ml, and
// its live series, as its setup frame will once it exists. The page's picture is kept under the
// build tree.
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "tests/app/unitsim_process.h"
#include "views/ui/graph_frame.h"

#include <QDir>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <map>
#include <set>

namespace kyt {

class PlotsDemoTest : public QObject {
    Q_OBJECT

private slots:
    void plotsPageGrowsPerUnit() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());

        QProcess unitsim;
        const std::vector<std::string> ports =
            test::StartFourSimulatedUnits(unitsim, folder.filePath(QStringLiteral("units")));
        QVERIFY(!ports.empty());

        {
            TSystemCritical critical;
            TFMain main(critical, [ports] { return ports; });
            main.resize(1400, 900);
            main.show();
            main.Activate({});
            KytContext& context = main.Context();
            const uint32_t colors[] = {0xE03030, 0x2060E0, 0x20A040, 0xC08000};
            std::set<std::string> ready;
            std::map<QString, QColor> colorOf; // units identify in any order
            bool curvesMatch = true;
            const auto setUp = [&]() -> bool {
                TDLQPort& list = context.PortList;
                for (TDLQPort* p = list.Next(); p != &list; p = p->Next()) {
                    if (p->DevType() != TDevType::dtKYT || p->CurveID() < 0 ||
                        ready.count(p->IDDevice()))
                        continue;
                    p->SetCoefficients({{20, 1, 50000, 0, 1}});
                    const std::string& id = p->IDDevice();
                    const std::string name = "KYT " + id.substr(10, 4);
                    const uint32_t color = colors[ready.size() % 4];
                    const int32_t curve = context.Plots.CreateLiveSeries(id, name, color);
                    colorOf[QString::fromStdString(name)] = QColor::fromRgb(QRgb(color));
                    curvesMatch = curvesMatch && curve == p->CurveID();
                    ready.insert(id);
                }
                return ready.size() == 4;
            };
            QVERIFY(QTest::qWaitFor(setUp, 30000));
            QVERIFY(curvesMatch);
            // The ports got their calibration rows by hand, not through the setup frames'
            // calibration choice: the run starts past Run's calibration gate.
            main.Logic().Control().RunAllDevices();
            const auto grown = [&] {
                for (TSeriesStore* store : context.Plots.LiveStores) {
                    if (store->Count() != 4)
                        return false;
                    for (const TPlotSeries& series : store->All())
                        if (series.Points.size() < 30)
                            return false;
                }
                return true;
            };
            QVERIFY(QTest::qWaitFor(grown, 90000));

            auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl"));
            QWidget* plotsPage = main.findChild<QWidget*>(QStringLiteral("tsPlots"));
            pages->setCurrentWidget(plotsPage);
            QTest::qWait(500);
            for (TMainChart chart :
                 {TMainChart::fPlotsOD, TMainChart::fPlotsG1, TMainChart::fPlotsG2}) {
                QCustomPlot* plot = main.GraphFrame(chart)->Chart();
                QCOMPARE(plot->legend->itemCount(), 4);
                std::set<QString> names;
                for (int g = 1; g <= 4; ++g) {
                    const QString name = plot->graph(g)->name();
                    names.insert(name);
                    QVERIFY2(colorOf.count(name), qPrintable(name));
                    QCOMPARE(plot->graph(g)->pen().color(), colorOf[name]);
                    QVERIFY(plot->graph(g)->dataCount() >= 30);
                }
                QCOMPARE(names.size(), size_t(4));
            }
            // OD grows: the simulator's logistic curve read back through the calibration row.
            const TPlotSeries& od = context.Plots.LiveOD.Series(0);
            QVERIFY(od.Points.back().Y > od.Points.front().Y);

            QDir().mkpath(QStringLiteral(KYT_SCREENSHOT_DIR));
            const QString file = QStringLiteral(KYT_SCREENSHOT_DIR "/plots-page-4-units.png");
            QVERIFY(plotsPage->grab().save(file, "PNG"));
            main.GraphFrame(TMainChart::fPlotsOD)
                ->Chart()
                ->savePng(QStringLiteral(KYT_SCREENSHOT_DIR "/plots-od-4-units.png"));
            qInfo("Plots page picture: %s", qPrintable(file));
        }
        unitsim.terminate();
        QVERIFY(unitsim.waitForFinished(10000));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::PlotsDemoTest)
#include "plots_demo_test.moc"
