/*
 * Tests the main window's power handling and document queue, then the two progress windows. Power
 * inhibition is checked through a recording inhibitor across the main window's lifetime. Progress
 * timers are driven by calling the tick handler directly instead of waiting on the real interval.
 * All tests share one temporary folder, which initTestCase points the data environment variables
 * at before any window is built.
 */
#include "experiment/system_critical.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/progress_window.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace kyt {

namespace {
// No test opens a serial port of the machine it runs on.
std::vector<std::string> NoPorts() {
    return {};
}
} // namespace

namespace {
// Keeps every keep-awake request in order, so a test can compare the exact sequence.
struct RecordingInhibitor final : IPowerInhibitor {
    std::vector<bool> calls;
    void setKeepAwake(bool keepAwake) override { calls.push_back(keepAwake); }
};
} // namespace

class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The main window's files go to a folder of this test, never to the user's.
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    // The inner scope ends the main window's life. Construction must request keep-awake (true) and
    // destruction must release it (false).
    void mainWindowKeepsTheMachineAwakeWhileItExists() {
        RecordingInhibitor inhibitor;
        TSystemCritical critical(&inhibitor);
        {
            TFMain main(critical, NoPorts);
            QCOMPARE(main.windowTitle(), QStringLiteral("K Y T control program, version 2.7.4.5"));
            QVERIFY(critical.IsCritical());
        }
        QVERIFY(!critical.IsCritical());
        QCOMPARE(inhibitor.calls, (std::vector<bool>{true, false}));
    }

    // Only the first Activate counts. Handed-over paths are queued once each, in first-arrival
    // order, so the second a.kyd is dropped.
    void mainWindowQueuesEachHandedOverDocumentOnce() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.Activate(QStringLiteral("/data/a.kyd"));
        main.Activate(QStringLiteral("/data/ignored.kyd")); // activation runs once
        main.OnDocumentHandedOver(QStringLiteral("/data/b.kyd"));
        main.OnDocumentHandedOver(QStringLiteral("/data/a.kyd"));
        QCOMPARE(main.PendingDocuments(),
                 (QStringList{QStringLiteral("/data/a.kyd"), QStringLiteral("/data/b.kyd")}));
    }

    void completionRateFillsInThirteenTicksThenCloses() {
        TFProgress progress;
        QCOMPARE(progress.windowTitle(), QStringLiteral("Completion rate"));
        progress.show();
        QVERIFY(progress.Timer()->isActive());
        QCOMPARE(progress.Timer()->interval(), 1000);
        QCOMPARE(progress.Bar()->value(), 0);
        // Round(100 * n / 13), ties to even: 1 -> 8, 6 -> 46, 13 -> 100.
        const std::vector<int> expected = {8, 15, 23, 31, 38, 46, 54, 62, 69, 77, 85, 92, 100};
        for (int tick = 0; tick < 13; ++tick) {
            // The handler is called directly instead of waiting 1000 ms per tick.
            progress.tmrTimer();
            QCOMPARE(progress.Bar()->value(), expected[size_t(tick)]);
            QVERIFY(progress.isVisible());
        }
        // A fourteenth tick, past 100, hides the window and stops the timer.
        progress.tmrTimer();
        QVERIFY(!progress.isVisible());
        QVERIFY(!progress.Timer()->isActive());
        // Showing it again starts over.
        progress.show();
        QCOMPARE(progress.CurrValue(), 0);
        QCOMPARE(progress.Bar()->value(), 0);
    }

    void loadingProgressCountsToItsSize() {
        TFLoadingProgress loading;
        QCOMPARE(loading.windowTitle(), QStringLiteral("Loading progress"));
        // The window reports finished only once the position reaches the size of 3. Setting the
        // position back to 1 clears that state.
        loading.SetSize(3);
        loading.Init();
        QVERIFY(loading.isVisible());
        QVERIFY(!loading.IsFinish());
        loading.IncPosition();
        loading.IncPosition();
        QVERIFY(!loading.IsFinish());
        loading.IncPosition();
        QVERIFY(loading.IsFinish());
        loading.SetPosition(1);
        QVERIFY(!loading.IsFinish());
        loading.Init();
        QCOMPARE(loading.Bar()->value(), 0);
    }

private:
    // Lives as long as the test object, so the paths in the environment stay valid for every test.
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::WindowsTest)
#include "windows_test.moc"
