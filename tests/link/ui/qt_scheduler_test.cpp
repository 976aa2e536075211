#include "link/ui/qt_scheduler.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace kyt {

class QtSchedulerTest : public QObject {
    Q_OBJECT

private slots:
    void timersFireOnceInTheirOrderAndCancelledOnesNever() {
        QtScheduler scheduler;
        std::vector<int> fired;
        QElapsedTimer clock;
        clock.start();
        qint64 late = 0;
        scheduler.after(120, [&] {
            fired.push_back(2);
            late = clock.elapsed();
        });
        scheduler.after(0, [&] { fired.push_back(1); });
        const auto never = scheduler.after(60, [&] { fired.push_back(-1); });
        scheduler.cancel(never);
        scheduler.cancel(never); // spent: nothing happens
        QVERIFY(QTest::qWaitFor([&] { return fired.size() == 2; }, 10000));
        QTest::qWait(200);
        QCOMPARE(fired, (std::vector<int>{1, 2}));
        QVERIFY(late >= 120);
    }

    void pendingTimersNeverFireAfterTheSchedulerIsGone() {
        bool fired = false;
        {
            QtScheduler scheduler;
            scheduler.after(10, [&] { fired = true; });
        }
        QTest::qWait(100);
        QVERIFY(!fired);
    }
};

} // namespace kyt

QTEST_MAIN(kyt::QtSchedulerTest)
#include "qt_scheduler_test.moc"
