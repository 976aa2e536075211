// The whole program against three simulated units: setup frames, the Main page's unit panel,
// commands reaching the units, real ODs, a swap, an edited preset and the profiling windows.
// Screenshots of the Setup and Main pages go to "screenshots" under the working directory.
#include "app/window_creation.h"
#include "experiment/dm.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/ui/dev_frame.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/presets_window.h"
#include "experiment/ui/profiling_window.h"
#include "experiment/ui/setup_shell.h"
#include "tests/app/simulated_rack_program.h"
#include "tools/unitsim/simulated_rack.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace kyt {

using namespace std::chrono_literals;
using unitsim::HostCommand;

// The test slots share one rack and one main window and depend on each other's state, in order.
// Unit 1 is left running by the Run slot and stopped by the OD slot. The swap changes which unit
// comes first for the profiling slot, and the screenshots at the end show the swapped order.
class SetupEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<unitsim::SimulatedRack> rack;
    TSystemCritical critical;
    AppWindows windows;

    TSetupFrames& Frames() { return windows.FMain->Setup().Frames(); }
    // The frame is typed as TfrDevFrame so that a slot can reach its logic directly, as in
    // Logic().seVelocityChange.
    TfrDevFrame* FrameWidget(size_t unit) {
        return windows.FMain->findChild<TfrDevFrame*>(
            QStringLiteral("Frm") + QString::fromStdString(unitsim::RackUnitID(unit)));
    }
    void Click(QWidget* frame, const char* button) {
        // Only QPushButton children are matched by name; other button types are not found.
        auto* b = frame->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY(b);
        b->click();
    }
    void Screenshot(const char* page, const QString& file) {
        // The named page is made current before the grab, because the screenshot shows only the
        // visible page.
        auto* pages = windows.FMain->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        pages->setCurrentWidget(windows.FMain->findChild<QWidget*>(QLatin1String(page)));
        test::SaveScreenshot(windows.FMain, file);
    }
    static bool Has(const unitsim::SimulatedUnit& unit, HostCommand command, size_t from) {
        // Waits up to 15 s for a frame of that command received at index from or later. Callers
        // take from from ReceivedCount just before their click, so frames sent earlier never
        // count.
        return unit.WaitForFrame(command, 15s, from).has_value();
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        const std::string error = test::PrepareProgramFolder(folder, 3);
        QVERIFY2(error.empty(), error.c_str());
        unitsim::RackConfig config;
        config.units = 3;
        config.statusInterval = 300ms;
        // Simulated time runs 600 times faster than real time, which lets the OD curve move within
        // the waits below.
        config.timeScale = 600; // a ten-minute interval every second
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

    void threeFramesWithArrowsAndThreeRows() {
        // Each unit needs both a setup frame "Frm<id>" and a Main-page panel "pan<id>". With three
        // frames there are two swap arrows between them.
        QTRY_COMPARE_WITH_TIMEOUT(Frames().Strip().Count(), 3, 30000);
        for (size_t n = 1; n <= 3; ++n) {
            QVERIFY(FrameWidget(n));
            QVERIFY(windows.FMain->findChild<QWidget*>(
                QStringLiteral("pan") + QString::fromStdString(unitsim::RackUnitID(n))));
        }
        QVERIFY(windows.FMain->findChild<QWidget*>(QStringLiteral("imgArrowSwap1")));
        QVERIFY(windows.FMain->findChild<QWidget*>(QStringLiteral("imgArrowSwap2")));
        QVERIFY(windows.FMain->findChild<QWidget*>(QStringLiteral("imgMainSwap1")));
        // Every frame found its calibration.
        QCOMPARE(Frames().FrameWithoutCalibration(), nullptr);
        // The screenshots are taken only once every frame has found its calibration.
        Screenshot("tsDevices", QStringLiteral("setup-three-units.png"));
        Screenshot("tsMain", QStringLiteral("main-three-units.png"));
    }

    void setRunStopAndCloneReachTheUnits() {
        unitsim::SimulatedUnit& first = (*rack)[0];
        size_t from = first.ReceivedCount();
        // Write must send both the velocity and the name.
        Click(FrameWidget(1), "bWrite");
        QVERIFY(Has(first, HostCommand::Velocity, from));
        QVERIFY(Has(first, HostCommand::SetName, from));

        // from is taken again before each click, so Run is judged only by frames that came after
        // Write.
        from = first.ReceivedCount();
        Click(FrameWidget(1), "bRun");
        QVERIFY(Has(first, HostCommand::RunStop, from));
        QTRY_VERIFY_WITH_TIMEOUT(first.State().running, 15000);

        // Clone to All from the second frame: every unit gets its speed.
        FrameWidget(2)->Logic().seVelocityChange(1500);
        std::vector<size_t> before;
        for (size_t i = 0; i < 3; ++i)
            before.push_back((*rack)[i].ReceivedCount());
        Click(FrameWidget(2), "bWriteAll");
        for (size_t i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT((*rack)[i].State().settings.velocity, 1500, 15000);
    }

    void odsAreReal() {
        // The running unit's data rows carry the curve's OD through the calibration.
        TDataTable& table = windows.FMain->Context().dm.DevData();
        const auto realOD = [&] {
            for (size_t row = 0; row < table.RecordCount(); ++row) {
                const float od = table.AsFloat(row, DevDataField::od);
                // The window (0.01, 3.0) rejects zero and implausibly large ODs, so only values
                // passed through the calibration count. Unit 1 is still running from the previous
                // slot.
                if (table.AsString(row, DevDataField::ID) == unitsim::RackUnitID(1) && od > 0.01f &&
                    od < 3.0f)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(realOD(), 30000);

        unitsim::SimulatedUnit& first = (*rack)[0];
        const size_t from = first.ReceivedCount();
        Click(FrameWidget(1), "bStop");
        QVERIFY(Has(first, HostCommand::RunStop, from));
        QTRY_VERIFY_WITH_TIMEOUT(!first.State().running, 15000);
    }

    void aSwapMovesFramesRowsAndCurvesTogether() {
        // The units identified themselves in any order: the first two places are swapped.
        const std::string a = Frames().Strip().frameArrayLeft()[0].substr(3);
        const std::string b = Frames().Strip().frameArrayLeft()[1].substr(3);
        TPlotFrames& plots = windows.FMain->Context().Plots;
        QCOMPARE(plots.LiveOD.Series(0).Identifier, a);
        QCOMPARE(Frames().Panel().Rows()[0].ID, a);
        // Swap 1 exchanges places 1 and 2. canSwap becomes true again once the move has finished.
        Frames().imgArrowSwapClick(1);
        QTRY_VERIFY_WITH_TIMEOUT(Frames().Strip().canSwap(), 15000);
        QCOMPARE(Frames().Strip().frameArrayLeft()[0], "Frm" + b);
        // After the swap, b's frame is at x 0 and a's at x 360, one frame width along. The panel
        // rows, series 0 and 1 of every live store, and the discovery's curve order must all
        // follow the same swap.
        QCOMPARE(windows.FMain->findChild<QWidget*>(QString::fromStdString("Frm" + b))->x(), 0);
        QCOMPARE(windows.FMain->findChild<QWidget*>(QString::fromStdString("Frm" + a))->x(), 360);
        QCOMPARE(Frames().Panel().Rows()[0].ID, b);
        for (const TSeriesStore* store : plots.LiveStores) {
            QCOMPARE(store->Series(0).Identifier, b);
            QCOMPARE(store->Series(1).Identifier, a);
        }
        QCOMPARE(windows.FMain->Logic().Discovery().Curves()[0], b);
    }

    void aProgramTypedInAProfilingWindowIsSavedLoadedAndClonedToAll() {
        // Opened by the first frame's Edit.
        const std::string first = Frames().Strip().frameArrayLeft()[0].substr(3);
        QWidget* frame = windows.FMain->findChild<QWidget*>(QString::fromStdString("Frm" + first));
        Click(frame, "btnEditProfiling");
        TFProfiling* window = FindProfilingWindow(first);
        QVERIFY(window);
        // The window is parented to the main window, so it lives until the main window is deleted
        // in cleanupTestCase.
        QCOMPARE(window->parentWidget(), windows.FMain); // kept until the main window goes
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Set temperature 37 °C; Hold for 2 hrs, Go to step 1, Repeat 3; If OD >= 1.5, True 1.
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        const auto cell = [grid](int row, int col) {
            // row and col are 1-based, matching the program's numbering, and are turned into the
            // 0-based model index. The click lands on the cell's centre.
            const QRect place = grid->visualRect(grid->model()->index(row - 1, col - 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, place.center());
        };
        const auto choose = [window](const char* list, int index) {
            // Emitting activated with the index behaves as a user's pick from the list would.
            emit window->findChild<QComboBox*>(QLatin1String(list))->activated(index);
        };
        const auto type = [window](const char* editor, const char* text) {
            auto* widget = window->findChild<QWidget*>(QLatin1String(editor));
            // Editable combo boxes are cleared first, so the typed text replaces any earlier
            // entry, and Return commits it.
            if (auto* box = qobject_cast<QComboBox*>(widget))
                box->clearEditText();
            QTest::keyClicks(widget, QString::fromLatin1(text));
            QTest::keyClick(widget, Qt::Key_Return);
        };
        cell(1, 1), choose("ComboBox1", 1);
        cell(2, 1), choose("ComboBox1", 2);
        cell(2, 2), type("ComboBox2", "2");
        // Index 2 of ComboBox3 on row 2 gives the unit "hrs", as checked below. Typing "1" at row
        // 3, column 6 gives the True cell "1".
        cell(2, 3), choose("ComboBox3", 2);
        cell(2, 4), type("ComboBox5", "1");
        cell(2, 5), type("ComboBox5", "3");
        cell(3, 1), choose("ComboBox1", 5);
        cell(3, 3), type("ComboBox3", "1.5");
        cell(3, 6), type("ComboBox5", "1");
        TProfilingLogic& logic = window->FProfilingFrame1()->Logic();
        const TProfilingProgram typed = logic.Program();
        QCOMPARE(typed.Cell(TProfilingProgram::Unit, 2), std::string("hrs"));
        QCOMPARE(typed.Cell(TProfilingProgram::True, 3), std::string("1"));

        // Saved, blanked (after Yes) and loaded back.
        window->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Demo"));
        Click(window, "btnSave");
        // The Yes click is queued before New is clicked, because New's modal question blocks click
        // until it is answered, and the queued call runs inside that dialog's event loop.
        QTimer::singleShot(0, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        Click(window, "btnNew");
        // The program must be blanked back to a default TProfilingProgram.
        QCOMPARE(logic.Program(), TProfilingProgram());
        auto* list = window->findChild<QComboBox*>(QStringLiteral("cbProfilingTemplate"));
        list->showPopup(); // refilled as it drops down
        list->hidePopup();
        // "Demo" is findable only because the popup above refilled the list after the save.
        list->setCurrentIndex(list->findText(QStringLiteral("Demo")));
        Click(window, "btnLoad");
        QCOMPARE(logic.Program(), typed);
        test::SaveScreenshot(window, QStringLiteral("profiling-loaded.png"));

        // Clone to All: the other units' windows open with a copy.
        Click(frame, "bWriteAll");
        for (size_t i = 1; i < 3; ++i) {
            TFProfiling* other =
                FindProfilingWindow(Frames().Strip().frameArrayLeft()[i].substr(3));
            QVERIFY(other);
            QVERIFY(other->isVisible());
            QCOMPARE(other->FProfilingFrame1()->Logic().Program(), typed);
            QCOMPARE(other->FProfilingFrame1()->Logic().currentStep, 1);
            if (i == 2)
                test::SaveScreenshot(other, QStringLiteral("profiling-cloned.png"));
        }
    }

    void anEditedPresetIsAppliedByTheFrames() {
        // The static cast relies on FPresets being a TFPresets.
        auto* presets = static_cast<TFPresets*>(windows.FPresets);
        presets->ShowCentred(windows.FMain);
        TPresetsLogic& logic = presets->Logic();
        QVERIFY(logic.First());
        logic.Edit();
        // Cell 1 of the first preset is set to 30. The frames' temperature boxes show that value
        // after the save.
        QVERIFY(logic.SetCell(1, "30"));
        QVERIFY(logic.btnSaveClick());
        presets->hide();
        // Every frame shows its first preset, "default", chosen at Init: re-applied, not sent.
        for (size_t n = 1; n <= 3; ++n)
            QCOMPARE(FrameWidget(n)->findChild<QDoubleSpinBox*>(QStringLiteral("dseTemp"))->value(),
                     30.0);
        // These screenshots show the frames in their swapped order.
        Screenshot("tsDevices", QStringLiteral("setup-after-swap.png"));
        Screenshot("tsMain", QStringLiteral("main-after-swap.png"));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::SetupEndToEndTest)
#include "setup_e2e_test.moc"
