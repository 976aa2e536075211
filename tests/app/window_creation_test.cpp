/*
 * Checks how the program's windows are made: the fixed order WindowCreationOrder lists, the
 * parents and titles CreateWindows gives, and how CreateWindowsForStart puts off the windows
 * outside the main window's first picture until it is shown, or until input or a found unit
 * reaches them. Each test builds its own TSystemCritical and AppWindows and hands FMain to a
 * unique_ptr, so the main window and every window parented to it go when the test ends. The
 * private helpers compare the windows made at a start with those of an all-at-once build, as
 * sorted strings of class, object name and title.
 */
#include "app/window_creation.h"
#include "calibration/ui/algorithm_dialog.h"
#include "calibration/ui/aspect_dialog.h"
#include "calibration/ui/curve_fit_window.h"
#include "calibration/ui/editor_window.h"
#include "calibration/ui/form_calibration_test.h"
#include "calibration/ui/form_curve.h"
#include "calibration/ui/format_dialog.h"
#include "calibration/ui/graph_options_dialog.h"
#include "calibration/ui/help_dialog.h"
#include "calibration/ui/param_dialog.h"
#include "calibration/ui/reg_func_dialog.h"
#include "calibration/ui/select_dialog.h"
#include "experiment/dm.h"
#include "experiment/system_critical.h"
#include "experiment/ui/baseline_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"
#include "link/ui/firmware_warning.h"
#include "link/ui/tracer_window.h"
#include "tools/unitsim/simulated_unit.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/f3d_window.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_scale_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kyt {

class WindowCreationTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so the two variables keep pointing into `folder` for every
    // window built below.
    void initTestCase() {
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void windowsAreCreatedInTheirFixedOrder() {
        std::vector<std::string> names;
        // Only the class names are read, so this test holds the order by itself: 25 names from
        // TFMain to TFBaseline.
        for (const WindowSlot& slot : WindowCreationOrder())
            names.emplace_back(slot.className);
        const std::vector<std::string> expected = {"TFMain",
                                                   "TFTracer",
                                                   "Tdm",
                                                   "TFPresets",
                                                   "TFProgress",
                                                   "TFGraphScale",
                                                   "TF3d",
                                                   "TOnlineExcel",
                                                   "TFormCalibrationTest",
                                                   "TFormCalibrationResults",
                                                   "TFormMainCurveLogic",
                                                   "TAlgorithmDlg",
                                                   "TAspectDlg",
                                                   "TFormatDlg",
                                                   "TGraphOptDlg",
                                                   "THelpDlg",
                                                   "TParamDlg",
                                                   "TRegFuncDlg",
                                                   "TSelectDlg",
                                                   "TFormCurve",
                                                   "TFormCalibrationError",
                                                   "TFormEditor",
                                                   "TFWarning",
                                                   "TFLoadingProgress",
                                                   "TFBaseline"};
        // An exact match: an added, dropped or moved window fails here.
        QCOMPARE(names, expected);
    }

    void mainWindowComesFirstAndOwnsTheOthers() {
        TSystemCritical critical;
        // The raw FMain goes straight into a unique_ptr because a failing QVERIFY returns from the
        // slot; the pointer still deletes the main window and, through Qt's parent ownership,
        // every window parented to it.
        AppWindows windows = CreateWindows(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        QVERIFY(main);
        QVERIFY(critical.IsCritical());
        QCOMPARE(windows.FProgress->parent(), main.get());
        QCOMPARE(windows.FLoadingProgress->parent(), main.get());
        QCOMPARE(windows.FTracer->parent(), main.get());
        QCOMPARE(windows.FTracer->windowTitle(), QStringLiteral("Tracer"));
        // dm is not a window of its own: the pointer must be the main window's context member
        // itself.
        QCOMPARE(windows.dm, &main->Context().dm);
        // The frame parser brings up the firmware warning.
        QVERIFY(windows.FWarning);
        QCOMPARE(windows.FWarning->parent(), main.get());
        // Compared as the interface pointer, so the parser's hook has to be this very warning
        // window.
        QCOMPARE(main->Logic().Parser().Hooks().firmwareWarning,
                 static_cast<IFirmwareWarning*>(windows.FWarning));
        QVERIFY(windows.FormCurve);
        QCOMPARE(windows.FormCurve->parent(), main.get());
        QCOMPARE(windows.FormCurve->windowTitle(), QStringLiteral("Best Fit"));

        // The curve-fit window and its eight dialogs exist, owned by the main window, and
        // nothing shows them.
        TFormMainCurveLogic* curveFit = windows.FormMainCurveLogic;
        QVERIFY(curveFit);
        QCOMPARE(curveFit->windowTitle(), QStringLiteral("Curve fit"));
        const TCurveFitDialogs& d = curveFit->Dialogs();
        const std::vector<QWidget*> curveWindows = {curveFit,    d.AlgorithmDlg, d.AspectDlg,
                                                    d.FormatDlg, d.GraphOptDlg,  d.HelpDlg,
                                                    d.ParamDlg,  d.RegFuncDlg,   d.SelectDlg};
        // Each one is parented to the main window and not visible, so creation never shows it.
        for (QWidget* window : curveWindows) {
            QVERIFY(window);
            QCOMPARE(window->parent(), main.get());
            QVERIFY(!window->isVisible());
        }
    }

    // At the program's start the windows not in the main window's first picture follow it;
    // then the same windows exist as when all are made at once, each once.
    void theStartMakesTheWindowsNotInTheFirstPictureAfterIt() {
        // Built and torn down before this test's own windows exist, so the two sets of children
        // cannot mix.
        const std::vector<std::string> expected = AllAtOnce();
        TSystemCritical critical;
        AppWindows windows = CreateWindowsForStart(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        // What the program itself reaches before that picture is there at once.
        QVERIFY(windows.FProgress && windows.FWarning && windows.FLoadingProgress);
        QCOMPARE(main->Logic().Parser().Hooks().firmwareWarning,
                 static_cast<IFirmwareWarning*>(windows.FWarning));
        // These seven are put off: their pointers stay null, and the next check finds none of them
        // made as a child either.
        QVERIFY(!windows.FormCalibrationTest && !windows.F3d && !windows.FormEditor &&
                !windows.FormCurve && !windows.FormMainCurveLogic && !windows.FTracer &&
                !windows.FBaseline);
        QVERIFY(!main->findChild<TFormMainCurveLogic*>() &&
                !main->findChild<TFormCalibrationTest*>() && !main->findChild<TF3d*>());
        // A first start's presets file is written after the first picture too.
        const std::filesystem::path presets = main->Logic().ApplDir() / "Presets.xml";
        // Removed first, so its later existence shows that the write came after show() and not
        // during Activate.
        std::filesystem::remove(presets);
        main->Activate({});
        // The short wait runs queued events, so work that Activate posted would already have made
        // the put-off windows.
        QTest::qWait(200);
        QVERIFY(!main->findChild<TFormMainCurveLogic*>() &&
                !main->findChild<TFormCalibrationTest*>() && !main->F3d());
        QVERIFY(!std::filesystem::exists(presets));
        // The first picture is the Setup page: the plot and log frames come after it.
        QVERIFY(!main->GraphFrame(TMainChart::fMainGraph) && !main->findChild<TfEventList*>());
        main->show();
        // Polls with the event loop running until showing the window has made the curve-fit
        // window.
        QTRY_VERIFY(main->findChild<TFormMainCurveLogic*>());
        // The sorted list must equal the all-at-once build: a window made twice or not at all
        // changes it.
        QCOMPARE(MadeWindows(*main), expected);
        QVERIFY(FramesMadeOnce(*main));
        // The presets file now exists, written after the first picture.
        QVERIFY(std::filesystem::exists(presets));
        const TCurveFitDialogs& d = main->findChild<TFormMainCurveLogic*>()->Dialogs();
        for (QWidget* dialog :
             std::vector<QWidget*>{d.AlgorithmDlg, d.AspectDlg, d.FormatDlg, d.GraphOptDlg,
                                   d.HelpDlg, d.ParamDlg, d.RegFuncDlg, d.SelectDlg}) {
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
        }
        // The 3D view is made by the same put-off step.
        QVERIFY(main->F3d());
    }

    // A start window closed before its first picture goes without what waited for it.
    void aStartWindowGoneBeforeItsFirstPictureLeavesItsWaitingWork() {
        TSystemCritical critical;
        AppWindows windows = CreateWindowsForStart(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        // Activated but never shown, so the put-off work is still waiting when the window closes.
        main->Activate({});
        QVERIFY(!main->GraphFrame(TMainChart::fMainGraph) && !main->F3d());
        QVERIFY(main->close());
        // The main window is deleted before processEvents, so any queued start work runs with it
        // gone; an editor made then would have no parent, would outlive it and would be counted.
        main.reset();
        QCoreApplication::processEvents();
        QCOMPARE(TopLevelEditors(), 0);
    }

    // The operator's input may come before the first picture is up: a click or a key finds the
    // windows made first, and they are not made again when the picture comes.
    void inputBeforeTheFirstPictureFindsTheWindowsItReaches() {
        const std::vector<std::string> expected = AllAtOnce();
        // Five separate inputs, each on a fresh start; after any of them the same windows as the
        // all-at-once build must exist.
        const std::function<void(TFMain&)> inputs[] = {
            [](TFMain& main) {
                // Clicking tbCalibration must make and show the calibration window; it is closed
                // so the later checks see it only as made.
                QTest::mouseClick(main.findChild<QToolButton*>(QStringLiteral("tbCalibration")),
                                  Qt::LeftButton);
                auto* calibration = main.findChild<TFormCalibrationTest*>();
                QVERIFY(calibration && calibration->isVisible());
                calibration->close();
            },
            [](TFMain& main) {
                // A key typed into sedExp reaches the calibration window and the 3D view, so both
                // must exist right after it.
                QTest::keyClick(main.findChild<QLineEdit*>(QStringLiteral("sedExp")), Qt::Key_A);
                QVERIFY(main.findChild<TFormCalibrationTest*>() && main.F3d());
            },
            [](TFMain& main) {
                // Ctrl+T must make and show the tracer.
                QTest::keyClick(&main, Qt::Key_T, Qt::ControlModifier);
                auto* tracer = main.findChild<TFTracer*>();
                QVERIFY(tracer && tracer->isVisible());
                tracer->close();
            },
            [](TFMain& main) {
                QTest::mouseClick(main.findChild<QToolButton*>(QStringLiteral("tbBaseline")),
                                  Qt::LeftButton);
                auto* baseline = main.findChild<TFBaseline*>();
                QVERIFY(baseline && baseline->isVisible());
                baseline->close();
            },
            [](TFMain& main) {
                // The Main page shows its chart and the Logger page its grid.
                QTabBar* pages =
                    main.findChild<QTabWidget*>(QStringLiteral("sPageControl"))->tabBar();
                // Each page is chosen by a click at the centre of its tab, as an operator would,
                // and the chosen page's frame must exist and be visible.
                QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
                QCOMPARE(pages->currentIndex(), 0);
                TfrGraphFrame* chart = main.GraphFrame(TMainChart::fMainGraph);
                QVERIFY(chart && chart->isVisible());
                QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(3).center());
                QCOMPARE(pages->currentIndex(), 3);
                auto* log =
                    main.findChild<QWidget*>(QStringLiteral("spEvents"))->findChild<TfEventList*>();
                QVERIFY(log && log->isVisible());
            },
        };
        for (const auto& input : inputs) {
            TSystemCritical critical;
            AppWindows windows = CreateWindowsForStart(critical);
            std::unique_ptr<TFMain> main(windows.FMain);
            // Shown before Activate, but the inputs run before any exposure wait, so they meet the
            // put-off creation still pending.
            main->show();
            main->Activate({});
            // Nothing the input needs is made yet, so the input itself has to make it.
            QVERIFY(!main->findChild<TFormCalibrationTest*>());
            input(*main);
            // The picture arrives and processEvents runs the put-off creation; it must find what
            // the input made and not make it again.
            QVERIFY(QTest::qWaitForWindowExposed(main.get()));
            QCoreApplication::processEvents();
            QCOMPARE(MadeWindows(*main), expected);
            // Exactly one parentless editor at this point, checked on each pass.
            QCOMPARE(TopLevelEditors(), 1);
            QVERIFY(FramesMadeOnce(*main));
        }
    }

    // A unit found before the first picture (here a window never shown) is listed in the
    // calibration and baseline windows, which the find made.
    void aUnitFoundBeforeTheFirstPictureIsInTheCalibrationWindow() {
        unitsim::UnitConfig config;
        unitsim::SimulatedUnit unit(config);
        // A simulated unit on its own port; KYT_SERIAL_PORTS points the program at it and is unset
        // at the end of the test.
        unit.Start();
        qputenv("KYT_SERIAL_PORTS", QByteArray::fromStdString(unit.PortPath()));
        {
            TSystemCritical critical;
            AppWindows windows = CreateWindowsForStart(critical);
            std::unique_ptr<TFMain> main(windows.FMain);
            // Activated and never shown, so the unit is found while the first picture is still
            // pending.
            main->Activate({});
            // Waits up to 10 s for the setup frames to hold the unit's device ID.
            QTRY_VERIFY_WITH_TIMEOUT(main->Setup().Frames().FrameOfID(config.deviceID), 10000);
            auto* calibration = main->findChild<TFormCalibrationTest*>();
            QVERIFY(calibration);
            // The find made the calibration window, which already has a frame for the unit, and it
            // made only one.
            QVERIFY(calibration->Logic().Frame(config.deviceID));
            QCOMPARE(main->findChildren<TFormCalibrationTest*>().size(), 1);
            // The baseline window lists it too.
            auto* baseline = main->findChild<TFBaseline*>();
            QVERIFY(baseline);
            // One unit, so one baseline row.
            QCOMPARE(baseline->Logic().Rows().size(), size_t(1));
            QVERIFY(FramesMadeOnce(*main));
            // The unit's rows reach the event log's grid, which was there before the first.
            TEventListLogic& log = main->Context().Events;
            // Row 1 turns into a data row once the unit's readings reach the log.
            QTRY_VERIFY_WITH_TIMEOUT(log.IsDataRow(1), 10000);
            auto* grid = main->findChild<QWidget*>(QStringLiteral("spEvents"))
                             ->findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
            // The grid's model shows one row fewer than the log counts (a log of 5 rows gives a
            // grid of 4); QTRY_COMPARE waits for the model to catch up.
            QTRY_COMPARE(size_t(grid->model()->rowCount()), log.RowCount() - 1);
        }
        qunsetenv("KYT_SERIAL_PORTS");
    }

    void scaleButtonsOpenTheRegionDialogAtTheirPanel() {
        TSystemCritical critical;
        AppWindows windows = CreateWindows(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        QVERIFY(windows.FGraphScale);
        QCOMPARE(windows.FGraphScale->parent(), main.get());
        main->Activate({});
        TfrGraphFrame* frame = main->GraphFrame(TMainChart::fPlotsG2);
        QString shownTitle;
        // The title is read and Cancel pressed from a zero-delay timer set before the click; it
        // can only run while click() is still inside the dialog's event loop, so after click()
        // returns the dialog is closed again and shownTitle is filled.
        QTimer::singleShot(0, windows.FGraphScale, [&] {
            shownTitle = windows.FGraphScale->findChild<QLabel*>("slTitle")->text();
            windows.FGraphScale->findChild<QPushButton*>("bCancel")->click();
        });
        frame->findChild<QPushButton*>("bScale")->click();
        // The fPlotsG2 panel's title, and the dialog bound to the core of the frame that was
        // clicked, not to another plot.
        QCOMPARE(shownTitle, QStringLiteral("Temperature"));
        QCOMPARE(windows.FGraphScale->Logic().GraphFrame(), &frame->Core());
    }

private:
    // Direct children that are windows, each as class, object name and title, sorted so creation
    // order does not matter; two equal windows stay two entries, so a duplicate shows.
    static std::vector<std::string> MadeWindows(const TFMain& main) {
        std::vector<std::string> made;
        for (QWidget* child : main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isWindow())
                made.push_back(std::string(child->metaObject()->className()) + ' ' +
                               child->objectName().toStdString() + ' ' +
                               child->windowTitle().toStdString());
        std::sort(made.begin(), made.end());
        return made;
    }
    // The main window's windows when all are made at once.
    static std::vector<std::string> AllAtOnce() {
        TSystemCritical critical;
        AppWindows all = CreateWindows(critical);
        std::unique_ptr<TFMain> main(all.FMain);
        return MadeWindows(*main);
    }
    // The eight plot frames and the two event logs, each once, bound to their logs.
    static bool FramesMadeOnce(TFMain& main) {
        // Searches the whole tree below main: eight plot frames and two event lists, each list
        // with a log and the two logs different, so two lists bound to one log fail.
        const QList<TfEventList*> logs = main.findChildren<TfEventList*>();
        return main.findChildren<TfrGraphFrame*>().size() == 8 && logs.size() == 2 &&
               logs[0]->Log() && logs[1]->Log() && logs[0]->Log() != logs[1]->Log();
    }
    // The calibration editor has no parent.
    static int TopLevelEditors() {
        // Counts over every top-level widget in the application, not just the main window's
        // children.
        int editors = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            editors += qobject_cast<TFormEditor*>(window) != nullptr;
        return editors;
    }

    // One temporary folder for all the tests, removed when the test object goes.
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::WindowCreationTest)
#include "window_creation_test.moc"
