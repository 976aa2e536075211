// The whole program against two simulated units: the baseline window lists the units their
// setup frames found, Measure takes a unit's next OD as its baseline, and Set Baseline shifts its
// live curve down by it. Screenshots of the Plots page and the baseline window go to
// "screenshots" under the working directory.
#include "app/window_creation.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/ui/baseline_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"
#include "tests/app/simulated_rack_program.h"
#include "tools/unitsim/simulated_rack.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace kyt {

using namespace std::chrono_literals;

class BaselineEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<unitsim::SimulatedRack> rack;
    TSystemCritical critical;
    AppWindows windows;

    TDLQPort* Port(size_t unit) {
        return windows.FMain->Context().PortList.FindID(unitsim::RackUnitID(unit));
    }
    std::vector<double> ODPoints(size_t unit) {
        std::vector<double> y;
        const TSeriesStore& od = windows.FMain->Context().Plots.LiveOD;
        if (TDLQPort* port = Port(unit); port && od.Has(port->CurveID()))
            for (const TPlotPoint& point : od.Series(port->CurveID()).Points)
                y.push_back(point.Y);
        return y;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        const std::string error = test::PrepareProgramFolder(folder, 2);
        QVERIFY2(error.empty(), error.c_str());
        unitsim::RackConfig config;
        config.units = 2;
        config.statusInterval = 300ms;
        config.timeScale = 1200; // a reading every half second
        rack = test::StartRack(config);

        windows = CreateWindows(critical);
        windows.FMain->resize(1400, 800);
        windows.FMain->show();
        windows.FMain->Activate({});
    }

    void cleanupTestCase() {
        delete windows.FMain;
        rack->Stop();
    }

    void measureThenSetBaselineShiftsTheCurve() {
        TFBaseline* window = windows.FBaseline;
        QVERIFY(window);
        QCOMPARE(windows.FMain->Logic().Parser().Hooks().baseline,
                 static_cast<IBaselineMeasurement*>(&window->Logic()));
        // The setup frames list their units.
        QTRY_COMPARE_WITH_TIMEOUT(windows.FMain->Setup().Frames().Strip().Count(), 2, 30000);
        auto* SG = window->findChild<QTableWidget*>(QStringLiteral("SG"));
        QCOMPARE(SG->rowCount(), 2);
        QVERIFY(!window->isVisible());
        windows.FMain->findChild<QToolButton*>(QStringLiteral("tbBaseline"))->click();
        QVERIFY(window->isVisible());
        QVERIFY(
            (window->geometry().center() - windows.FMain->geometry().center()).manhattanLength() <=
            2);

        // The rack runs until the first unit has a few points.
        windows.FMain->findChild<QToolButton*>(QStringLiteral("tbRun"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(ODPoints(1).size() >= 4, 60000);

        int row = 0;
        while (SG->item(row, TFBaseline::colID)->text().toStdString() != unitsim::RackUnitID(1))
            ++row;
        SG->cellWidget(row, TFBaseline::colSelect)->findChild<QCheckBox*>()->setChecked(true);
        // The unit takes part in the running experiment: measuring it stops its part of the run,
        // which the window asks first, naming the unit; Yes.
        QString question;
        auto* answer = new QTimer(window);
        connect(answer, &QTimer::timeout, window, [&question, window, answer] {
            auto* box = window->findChild<QMessageBox*>(QStringLiteral("MessageBox"));
            if (!box || !box->isVisible())
                return;
            question = box->text();
            answer->stop();
            box->button(QMessageBox::Yes)->click();
        });
        answer->start(50);
        window->findChild<QPushButton*>(QStringLiteral("btnMeasure"))->click();
        delete answer;
        QVERIFY2(question.contains(QString::fromStdString(unitsim::RackUnitID(1))),
                 qPrintable(question));
        QVERIFY(window->Logic().Pending(unitsim::RackUnitID(1)));
        // The unit's next reading is its baseline, not a point.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Logic().Pending(unitsim::RackUnitID(1)), 30000);
        const QString cell = SG->item(row, TFBaseline::colBaseline)->text();
        const double baseline = cell.toDouble();
        QVERIFY2(baseline > 0.02, qPrintable(cell));

        const std::vector<double> before = ODPoints(1);
        window->findChild<QPushButton*>(QStringLiteral("btnSetBaseline"))->click();
        auto* box = window->findChild<QMessageBox*>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Baseline for all devices is set."));
        const std::vector<double> after = ODPoints(1);
        QVERIFY(after.size() >= before.size());
        for (size_t i = 0; i < before.size(); ++i)
            QVERIFY(qAbs(after[i] - (before[i] - baseline)) < 1e-5);
        QCOMPARE(SG->item(row, TFBaseline::colSelect)->background().color(), TFBaseline::SetColor);
        box->close();

        auto* pages = windows.FMain->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        pages->setCurrentWidget(windows.FMain->findChild<QWidget*>(QStringLiteral("tsPlots")));
        test::SaveScreenshot(windows.FMain, QStringLiteral("baseline-set-plots.png"));
        test::SaveScreenshot(window, QStringLiteral("baseline-window.png"));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::BaselineEndToEndTest)
#include "baseline_e2e_test.moc"
