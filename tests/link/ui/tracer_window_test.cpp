#include "link/device_types.h"
#include "link/trace_log.h"
#include "link/ui/tracer_window.h"
#include "tests/support/manual_clock.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

namespace kyt {

class TracerWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    test::ManualClock clock;
    TExperiment experiment{"Run 1", "", TPortState::posIdle};

    std::unique_ptr<TTraceLog> MakeLog() {
        return std::make_unique<TTraceLog>(clock, dir.path().toStdString(), experiment);
    }

private slots:
    void isTheTracerWindow() {
        auto log = MakeLog();
        TFTracer tracer(*log, clock);
        QCOMPARE(tracer.windowTitle(), QString("Tracer"));
        QCOMPARE(tracer.objectName(), QString("FTracer"));
        QVERIFY(tracer.isWindow());
        QCOMPARE(tracer.findChild<QPlainTextEdit*>("disp"), tracer.disp());
        QVERIFY(tracer.disp()->toPlainText().isEmpty());
    }

    void showsEveryLineAndFollowsTheEnd() {
        auto log = MakeLog();
        log->Add("before the window", clock.now());
        TFTracer tracer(*log, clock);
        tracer.show();
        for (int i = 0; i < 200; ++i)
            log->Add("line " + std::to_string(i), clock.now());
        // New lines come in batches while the window shows.
        QTRY_COMPARE(tracer.disp()->toPlainText().split('\n').size(), 201);
        const QStringList lines = tracer.disp()->toPlainText().split('\n');
        QCOMPARE(lines.front(), QString("before the window"));
        QCOMPARE(lines.back(), QString("line 199"));
        QScrollBar* bar = tracer.disp()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void costsNothingWhileHiddenAndShowsTheWholeTraceWhenShown() {
        auto log = MakeLog();
        TFTracer tracer(*log, clock);
        tracer.resize(200, 200);
        const std::string wide(300, 'w');
        for (int i = 0; i < 50; ++i)
            log->Add(wide + " line " + std::to_string(i), clock.now());
        QVERIFY(tracer.disp()->toPlainText().isEmpty());
        tracer.show();
        QStringList lines = tracer.disp()->toPlainText().split('\n');
        QCOMPARE(lines.size(), 50);
        QCOMPARE(lines.back(), QString::fromStdString(wide + " line 49"));
        // Every line shows from its start.
        QCOMPARE(tracer.disp()->horizontalScrollBar()->value(),
                 tracer.disp()->horizontalScrollBar()->minimum());

        tracer.hide();
        log->Add("while hidden", clock.now());
        tracer.AppendPending();
        QVERIFY(tracer.disp()->toPlainText().isEmpty());
        tracer.show();
        lines = tracer.disp()->toPlainText().split('\n');
        QCOMPARE(lines.size(), 51);
        QCOMPARE(lines.back(), QString("while hidden"));
    }

    // Lines wider than the window show from their start, where the time is.
    void longLinesShowFromTheirStart() {
        auto log = MakeLog();
        const std::string wide = "12.12.26 18:00:00 /dev/ttyKYT1 [57] " + std::string(300, 'T');
        for (int i = 0; i < 50; ++i)
            log->Add(wide, clock.now());
        TFTracer tracer(*log, clock);
        tracer.resize(300, 200);
        tracer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tracer));
        QScrollBar* across = tracer.disp()->horizontalScrollBar();
        QVERIFY(across->maximum() > 0);
        QCOMPARE(across->value(), 0);
        log->Add(wide, clock.now());
        tracer.AppendPending();
        QCOMPARE(across->value(), 0);
        QScrollBar* down = tracer.disp()->verticalScrollBar();
        QCOMPARE(down->value(), down->maximum());
    }

    void packetBytesStayOnOneLine() {
        const std::string line = std::string("COM5 [6] G1\r\n", 13) + std::string("\0\xE9", 2);
        QCOMPARE(TFTracer::DisplayText(line),
                 QString::fromUtf8("COM5 [6] G1\u240D\u240A\u2400\u00E9"));
    }

    void startsEmptyAgainWhenTheTraceRolls() {
        auto log = MakeLog();
        TFTracer tracer(*log, clock);
        tracer.show();
        for (size_t i = 0; i < TTraceLog::RollLines - 1; ++i)
            log->Add("x", clock.now());
        tracer.AppendPending();
        QVERIFY(!tracer.disp()->toPlainText().isEmpty());
        log->Add("x", clock.now());
        QVERIFY(tracer.disp()->toPlainText().isEmpty());
        log->Add("after the roll", clock.now());
        tracer.AppendPending();
        QCOMPARE(tracer.disp()->toPlainText(), QString("after the roll"));
    }

    void traceGoesOnWhenTheWindowIsGone() {
        auto log = MakeLog();
        { TFTracer tracer(*log, clock); }
        log->Add("still traced", clock.now());
        QCOMPARE(log->Lines().size(), size_t(1));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::TracerWindowTest)
#include "tracer_window_test.moc"
