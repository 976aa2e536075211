// What scripts/demo does, in one process: unitsim writes its units' calibrations into the
// program's data folder and starts four units; the program's windows find them, each setup frame
// chooses its unit's calibration, and Run starts the rack at once: four curves of real, rising
// ODs. The Main page's picture is kept under the build tree.
#include "app/window_creation.h"
#include "calibration/ui/calibration_error_dialog.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"

#include <QDir>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace kyt {

class DemoRunTest : public QObject {
    Q_OBJECT

private slots:
    void runStartsAtOnceWithRisingCurves() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
        const QString calibrations = folder.filePath(QStringLiteral("KYT/Calibrations/Demo"));

        QProcess unitsim;
        unitsim.start(QStringLiteral(KYT_UNITSIM),
                      {"--units", "4", "--dir", folder.filePath(QStringLiteral("units")),
                       "--calibrations", calibrations, "--period-ms", "200", "--speed", "1200"});
        QVERIFY(unitsim.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return unitsim.canReadLine(); }, 30000));
        const QString line = QString::fromUtf8(unitsim.readLine()).trimmed();
        QVERIFY2(line.startsWith(QLatin1String("KYT_SERIAL_PORTS=")), qPrintable(line));
        qputenv("KYT_SERIAL_PORTS", line.mid(17).toUtf8());
        QCOMPARE(QDir(calibrations).entryList({QStringLiteral("*.stdb")}).size(), 4);

        {
            TSystemCritical critical;
            AppWindows windows = CreateWindows(critical);
            std::unique_ptr<TFMain> main(windows.FMain);
            main->resize(1024, 700);
            main->show();
            main->Activate({});
            TSetupFrames& frames = main->Setup().Frames();
            QTRY_COMPARE_WITH_TIMEOUT(frames.Strip().Count(), 4, 60000);
            QCOMPARE(frames.FrameWithoutCalibration(), nullptr);

            auto* run = main->findChild<QToolButton*>(QStringLiteral("tbRun"));
            run->click();
            // No calibration to ask for: the rack runs.
            QVERIFY(run->isChecked());
            QVERIFY(!windows.FormCalibrationError->isVisible());
            KytContext& context = main->Context();
            const auto rising = [&] {
                const TSeriesStore& od = context.Plots.LiveOD;
                if (od.Count() != 4)
                    return false;
                for (const TPlotSeries& series : od.All())
                    if (series.Points.size() < 20 ||
                        !(series.Points.back().Y > series.Points.front().Y + 0.1))
                        return false;
                return true;
            };
            QVERIFY(QTest::qWaitFor(rising, 120000));
            for (const TPlotSeries& series : context.Plots.LiveOD.All()) {
                // The simulator's curve starts at OD 0.05: real ODs, not frequencies.
                QVERIFY(series.Points.front().Y > 0 && series.Points.front().Y < 1);
                QVERIFY(series.Points.back().Y < 2.5);
            }

            main->findChild<QTabWidget*>(QStringLiteral("sPageControl"))->setCurrentIndex(0);
            QTest::qWait(500); // the charts draw at most every 100 ms
            const QString out = QStringLiteral(KYT_SCREENSHOT_DIR);
            QDir().mkpath(out);
            QVERIFY(main->grab().save(out + QStringLiteral("/demo-run-4-units.png")));
            main->findChild<QToolButton*>(QStringLiteral("tbStop"))->click();
        }
        unitsim.terminate();
        QVERIFY(unitsim.waitForFinished(10000));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::DemoRunTest)
#include "demo_run_test.moc"
