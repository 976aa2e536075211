// The Logger page of the running program against four simulated units (tools/unitsim): the live
// log fills as the units report, each row in its kind's colour; a kind box and a unit's tick
// filter it through a rebuild from the live table; the tool bar's exports write the shown log.
// The page's pictures and the exported files are kept under the build tree.
#include "experiment/online_files.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "tests/app/unitsim_process.h"
#include "views/ui/event_list_frame.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace kyt {

class LoggerDemoTest : public QObject {
    Q_OBJECT

private:
    static std::set<std::string> Kinds(const TEventListLogic& log) {
        std::set<std::string> kinds;
        for (size_t row = 1; row < log.RowCount(); ++row)
            kinds.insert(log.Cell(row, EventLogColumn::Event));
        return kinds;
    }

private slots:
    void loggerFillsLiveAndFilters() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
        const QString out = QStringLiteral(KYT_SCREENSHOT_DIR);
        QDir().mkpath(out);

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
            const auto found = [&] {
                int units = 0;
                TDLQPort& list = context.PortList;
                for (TDLQPort* p = list.Next(); p != &list; p = p->Next())
                    if (p->DevType() == TDevType::dtKYT && p->CurveID() >= 0) {
                        p->SetCoefficients({{20, 1, 50000, 0, 1}});
                        ++units;
                    }
                return units == 4;
            };
            QVERIFY(QTest::qWaitFor(found, 30000));
            // The ports got their calibration rows by hand, not through the setup frames'
            // calibration choice: the run starts past Run's calibration gate.
            main.Logic().Control().RunAllDevices();
            TEventListLogic& log = context.Events;
            QVERIFY(QTest::qWaitFor([&] { return log.Units().size() == 4 && log.RowCount() > 60; },
                                    90000));
            QVERIFY(Kinds(log).count("data"));

            auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl"));
            QWidget* tables = main.findChild<QWidget*>(QStringLiteral("tsTables"));
            pages->setCurrentWidget(tables);
            auto* frame = tables->findChild<TfEventList*>();
            auto* grid = frame->findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
            grid->scrollToTop(); // the units' first rows: connections and status changes
            QTest::qWait(300);
            QVERIFY(tables->grab().save(out + QStringLiteral("/logger-live-4-units.png"), "PNG"));
            // Rows of each kind in their colour.
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QModelIndex at = grid->model()->index(row, 0);
                const QString kind = grid->model()->index(row, 12).data().toString();
                const QColor colour = at.data(Qt::BackgroundRole).value<QColor>();
                if (kind == QLatin1String("status"))
                    QCOMPARE(colour, QColor(119, 255, 119));
                if (kind == QLatin1String("data"))
                    QCOMPARE(colour, QColor(Qt::white));
            }

            // Filters: data rows off, then the first unit off; both rebuild from the live table.
            frame->findChild<QCheckBox*>(QStringLiteral("cbData"))->click();
            QVERIFY(!Kinds(log).count("data"));
            auto* list = frame->findChild<QTreeWidget*>(QStringLiteral("slvCheckB"));
            const std::string hidden = list->topLevelItem(0)->text(1).toStdString();
            list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
            for (size_t row = 1; row < log.RowCount(); ++row)
                QVERIFY(log.Cell(row, EventLogColumn::DeviceID) != hidden);
            grid->scrollToTop();
            QTest::qWait(300);
            QVERIFY(tables->grab().save(out + QStringLiteral("/logger-filtered.png"), "PNG"));
            frame->findChild<QPushButton*>(QStringLiteral("bShowAll"))->click();
            QVERIFY(Kinds(log).count("data"));

            // The tool bar's exports write the shown (live) log.
            QString answer;
            TExportPrompts prompts;
            prompts.SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&,
                                       bool) { return answer; };
            prompts.Ask = [](QWidget*, const QString&) { return false; };
            prompts.ShowError = [](QWidget*, const QString& message) {
                QFAIL(qPrintable(message));
            };
            prompts.Open = [](const QString&) {};
            frame->SetPrompts(prompts);
            for (const char* name : {"/logger.xlsx", "/logger.xls", "/logger.csv"}) {
                answer = out + QLatin1String(name);
                QFile::remove(answer);
                main.findChild<QToolButton*>(
                        QLatin1String(answer.endsWith(".csv") ? "tbCSV" : "tbXLS"))
                    ->click();
                // The workbook is written on the worker: it appears, whole, a little later.
                QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(answer), qPrintable(answer), 60000);
            }

            // The progress window of a workbook export, held open while the worker is busy
            // with a write before it, at two window sizes.
            auto* worker = dynamic_cast<IExportWorker*>(&main.OnlineWriters());
            QVERIFY(worker);
            for (const QSize size : {QSize(1024, 700), QSize(1600, 1000)}) {
                main.move(0, 0);
                main.resize(size);
                std::atomic<bool> go{false};
                bool held = false;
                worker->Run(
                    [&go](std::string*) {
                        while (!go)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        return true;
                    },
                    [&held](bool, const std::string&) { held = true; });
                answer = out + QStringLiteral("/logger-progress.xlsx");
                main.findChild<QToolButton*>(QStringLiteral("tbXLS"))->click();
                auto* progress = main.findChild<QWidget*>(QStringLiteral("ExportProgress"));
                QVERIFY(progress);
                QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 30000);
                QTest::qWait(300);
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
                    0, 0, 0, size.width(), size.height());
                QVERIFY(shot.save(out + QStringLiteral("/export-progress-%1x%2.png")
                                            .arg(size.width())
                                            .arg(size.height()),
                                  "PNG"));
                go = true;
                QTRY_VERIFY_WITH_TIMEOUT(held, 60000);
                QTRY_VERIFY_WITH_TIMEOUT(
                    !main.findChild<QWidget*>(QStringLiteral("ExportProgress")), 60000);
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(answer), 60000);
            }
            qInfo("Logger pictures and exports: %s", qPrintable(out));
        }
        unitsim.terminate();
        QVERIFY(unitsim.waitForFinished(10000));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::LoggerDemoTest)
#include "logger_demo_test.moc"
