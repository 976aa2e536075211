// The whole program against two simulated units: a profiling program runs on both, started and
// stopped by the rack's Run and Stop, and an advanced series gives one point, the mean.
#include "app/window_creation.h"
#include "experiment/dm.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/ui/advanced_measure_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/profiling_window.h"
#include "experiment/ui/setup_shell.h"
#include "tests/app/simulated_rack_program.h"
#include "tools/unitsim/simulated_rack.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <memory>

namespace kyt {

using namespace std::chrono_literals;
using unitsim::HostCommand;

// Drives the real main window against a simulated rack of two units. QtTest runs the private slots
// in declaration order on one object, so the advanced-series slot runs before the program slot,
// and both use the rack, folder and windows built once in initTestCase.
class ProfilingEndToEndTest : public QObject {
    Q_OBJECT

private:
    // Units are numbered 1 to Units when naming them through RackUnitID and the setup frames, but
    // the rack is indexed 0 to Units-1. So unit n is (*rack)[n - 1] throughout.
    static constexpr size_t Units = 2;
    QTemporaryDir folder;
    std::unique_ptr<unitsim::SimulatedRack> rack;
    TSystemCritical critical;
    AppWindows windows;

    TSetupFrames& Frames() { return windows.FMain->Setup().Frames(); }
    // A unit's setup frame is found by its object name, "Frm" followed by the unit's ID. The
    // result is null until the program has made that frame.
    QWidget* FrameWidget(size_t unit) {
        return windows.FMain->findChild<QWidget*>(
            QStringLiteral("Frm") + QString::fromStdString(unitsim::RackUnitID(unit)));
    }
    void Click(QWidget* window, const char* button) {
        auto* b = window->findChild<QAbstractButton*>(QLatin1String(button));
        QVERIFY(b);
        b->click();
    }
    // OD rows of the unit in the live data table.
    size_t ODRows(size_t unit) {
        // Counts only the rows of this unit whose event is peData. The advanced-series slot
        // compares this count before and after a series to see how many points the series added.
        TDataTable& table = windows.FMain->Context().dm.DevData();
        size_t rows = 0;
        for (size_t row = 0; row < table.RecordCount(); ++row)
            if (table.AsString(row, DevDataField::ID) == unitsim::RackUnitID(unit) &&
                table.AsInteger(row, DevDataField::event) == int32_t(TPortEvent::peData))
                ++rows;
        return rows;
    }

private slots:
    // The program folder is prepared for the same unit count as the rack before either starts. The
    // window is then activated, and the slot waits up to 30 s for one setup frame per unit.
    void initTestCase() {
        QVERIFY(folder.isValid());
        const std::string error = test::PrepareProgramFolder(folder, Units);
        QVERIFY2(error.empty(), error.c_str());
        unitsim::RackConfig config;
        config.units = Units;
        config.statusInterval = 300ms;
        config.timeScale = 600;
        rack = test::StartRack(config);

        windows = CreateWindows(critical);
        windows.FMain->resize(1400, 800);
        windows.FMain->show();
        windows.FMain->Activate({});
        QTRY_COMPARE_WITH_TIMEOUT(Frames().Strip().Count(), int(Units), 30000);
        // A null result means every frame found its calibration. The Run buttons used by the slots
        // below start units only past that calibration gate.
        QCOMPARE(Frames().FrameWithoutCalibration(), nullptr);
    }

    void cleanupTestCase() {
        // The main window is deleted before the rack is stopped, so the program's ports close
        // while the simulated units are still there.
        delete windows.FMain;
        rack->Stop();
    }

    // Unit 1's advanced window is set to interval 5 and value 0 and enabled. The step label then
    // counts the series, going from "1/3" to "0/0" when it ends.
    void anAdvancedSeriesGivesOnePointTheMean() {
        Click(FrameWidget(1), "btnAdvancedMeasureSettings");
        auto* window = windows.FMain->findChild<TFAdvancedMeasureSettings*>(
            TFAdvancedMeasureSettings::NameOf(unitsim::RackUnitID(1)));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->findChild<QSpinBox*>(QStringLiteral("edtInterval"))->setValue(5);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("edtValue"))->setValue(0.0);
        window->findChild<QCheckBox*>(QStringLiteral("cbEnable"))->setChecked(true);
        auto* step = window->findChild<QLabel*>(QStringLiteral("lblCurrentMeasureStep"));

        // Unit 1's frame is the rack's unit at index 0, so Run is checked there.
        Click(FrameWidget(1), "bRun");
        QTRY_VERIFY_WITH_TIMEOUT((*rack)[0].State().running, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(step->text(), QStringLiteral("1/3"), 60000);
        // The row count is taken at step "1/3", inside the series. Exactly one more row by "0/0"
        // shows the series added a single point rather than one per measurement.
        const size_t before = ODRows(1);
        QTRY_COMPARE_WITH_TIMEOUT(step->text(), QStringLiteral("0/0"), 60000);
        QCOMPARE(ODRows(1), before + 1);
        // The advanced series is switched off before Stop, so unit 1 leaves this slot with
        // advanced measuring disabled for the next slot.
        window->findChild<QCheckBox*>(QStringLiteral("cbEnable"))->setChecked(false);
        Click(FrameWidget(1), "bStop");
        QTRY_VERIFY_WITH_TIMEOUT(!(*rack)[0].State().running, 30000);
    }

    void aProgramRunsOnBothUnitsBetweenTheRacksRunAndStop() {
        // Set temperature 30; Hold for 1 sec; Measure OD; If OD >= 0, True 5; (row 5) Set speed;
        // Sound Alarm!
        TProfilingProgram program;
        // Each row's cells start at column TProfilingProgram::Command, and program rows are
        // 1-based, hence r + 1. For example, "If OD" becomes row 4, and its "5" lands in column
        // Command + 5 as the jump to row 5.
        const std::vector<std::vector<std::string>> rows = {
            {"Set temperature", "30"},         {"Hold for", "1", "sec"}, {"Measure OD"},
            {"If OD", ">=", "0", "", "", "5"}, {"Set speed", "1200"},    {"Sound Alarm!"}};
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                program.SetCell(int(c) + TProfilingProgram::Command, int(r) + 1, rows[r][c]);
        std::vector<TFProfiling*> programs;
        std::vector<size_t> from;
        for (size_t n = 1; n <= Units; ++n) {
            Click(FrameWidget(n), "btnEditProfiling");
            TFProfiling* window = FindProfilingWindow(unitsim::RackUnitID(n));
            QVERIFY(window);
            window->FProfilingFrame1()->CloneProfiling(program, 1);
            programs.push_back(window);
            // Each unit's received-frame count is recorded before Run, so the timing checks below
            // look only at frames sent after it.
            from.push_back((*rack)[n - 1].ReceivedCount());
        }

        // The rack's Run starts both interpreters before click returns, which is why Running is
        // asserted at once, without waiting.
        Click(windows.FMain, "tbRun");
        for (size_t n = 1; n <= Units; ++n) {
            TProfilingInterpreter* interpreter = programs[n - 1]->FProfilingFrame1()->Interpreter();
            QVERIFY(interpreter);
            QVERIFY(interpreter->Running());
            unitsim::SimulatedUnit& unit = (*rack)[n - 1];
            // OD is never below 0, so the If always jumps to row 5. A velocity of 1200 at the unit
            // shows that the jump happened and the speed row was sent.
            QTRY_COMPARE_WITH_TIMEOUT(unit.State().settings.velocity, 1200, 60000);
            QVERIFY(FrameWidget(n)
                        ->findChild<QLabel*>(QStringLiteral("imgProfilingWorking"))
                        ->isVisibleTo(FrameWidget(n)));
            // The alarm sounds until its picture on the unit's setup frame is clicked.
            QTRY_VERIFY_WITH_TIMEOUT(interpreter->AlarmSounding(), 60000);
            // After the alarm row, row 6, the step stands one past the last row.
            QCOMPARE(programs[n - 1]->FProfilingFrame1()->Logic().currentStep, 7);
            auto* alarm = FrameWidget(n)->findChild<QLabel*>(QStringLiteral("imgAlarm"));
            QVERIFY(alarm->isVisibleTo(FrameWidget(n)));
            // Clicking the alarm picture silences it and hides it synchronously, so both are
            // checked without waiting.
            QTest::mouseClick(alarm, Qt::LeftButton);
            QVERIFY(!interpreter->AlarmSounding());
            QVERIFY(!alarm->isVisibleTo(FrameWidget(n)));
        }
        for (size_t n = 1; n <= Units; ++n) {
            // What the unit received after Run: the set temperature, then the measurement
            // requests, each frame a gap after the one before.
            const std::vector<unitsim::ReceivedFrame> received = (*rack)[n - 1].Received();
            // The copy starts at the count recorded before Run, so frames left over from the
            // earlier slot are excluded.
            std::vector<unitsim::ReceivedFrame> frames(received.begin() + long(from[n - 1]),
                                                       received.end());
            // Watchdog and SetOD frames are dropped, leaving only the program's commands and its
            // measurement requests, in the order they were received.
            std::erase_if(frames, [](const auto& f) {
                return f.command == HostCommand::Watchdog || f.command == HostCommand::SetOD;
            });
            const auto ms = [&](size_t a, size_t b) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(frames[b].time -
                                                                             frames[a].time)
                    .count();
            };
            const auto runStop = [&](size_t i, uint8_t data) {
                // Byte 2 is read only when the frame carries more than two bytes.
                return frames[i].command == HostCommand::RunStop && frames[i].bytes.size() > 2 &&
                       frames[i].bytes[2] == data;
            };
            // Measure OD: RUN, MEAS1, RUN, MEAS1, each a gap after the one before.
            size_t first = 0;
            // Searches for the first index where four frames in a row match the pattern. For
            // example, with 10 frames and the pattern at 4 to 7, first ends at 4. If there is no
            // match, the loop stops with first + 3 >= size, which the check below reports.
            while (first + 3 < frames.size() &&
                   !(runStop(first, 0x81) && runStop(first + 1, 0xC1) && runStop(first + 2, 0x81) &&
                     runStop(first + 3, 0xC1)))
                ++first;
            QVERIFY2(first + 3 < frames.size(), "no measurement request");
            const long long gaps[] = {ms(first, first + 1), ms(first + 1, first + 2),
                                      ms(first + 2, first + 3)};
            qInfo("unit %zu: RUN, MEAS1, RUN, MEAS1 %lld, %lld, %lld ms apart", n, gaps[0], gaps[1],
                  gaps[2]);
            // The gaps are the sender's 50 ms as the line delivered them: shown, not asserted, as a
            // loaded machine blurs them (the unit tests check them on a manual clock).
            // The hold of 1 s lies between the last set temperature and the request.
            size_t temperature = first;
            // Walks back from the request to the nearest TempWhole frame. If there is none, it
            // stops at index 0, and the comparison fails unless that frame is a TempWhole.
            while (temperature > 0 && frames[temperature].command != HostCommand::TempWhole)
                --temperature;
            QCOMPARE(frames[temperature].command, HostCommand::TempWhole);
            qInfo("unit %zu: hold %lld ms", n, static_cast<long long>(ms(temperature, first)));
            // The lower bound is half the programmed second.
            QVERIFY(ms(temperature, first) >= 500);
        }

        // The rack's Stop must stop each unit, stop its interpreter and hide its working picture.
        Click(windows.FMain, "tbStop");
        for (size_t n = 1; n <= Units; ++n) {
            QTRY_VERIFY_WITH_TIMEOUT(!(*rack)[n - 1].State().running, 30000);
            QVERIFY(!programs[n - 1]->FProfilingFrame1()->Interpreter()->Running());
            QVERIFY(!FrameWidget(n)
                         ->findChild<QLabel*>(QStringLiteral("imgProfilingWorking"))
                         ->isVisibleTo(FrameWidget(n)));
        }
    }
};

} // namespace kyt

QTEST_MAIN(kyt::ProfilingEndToEndTest)
#include "profiling_e2e_test.moc"
