/*
 * Qt Test suite that builds the main window `TFMain` and checks its widgets, timers, menus,
 * saving, device list and closing. Each slot constructs a `TSystemCritical` and a `TFMain`,
 * passing a callable that returns the serial port paths the window may open. It then finds child
 * widgets by object name, drives them through QTest, Qt accessibility or direct calls, and
 * compares what they show. `initTestCase` points the window's data and desktop-association folders
 * into a temporary directory that every slot shares. The slots that change `PATH`, `XDG_DATA_HOME`
 * or the chart slice length set them back at their end. Most checks of the setup page, experiment
 * name and saving need `Activate` to have been called first.
 */
#include "experiment/datapacket_reader.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/progress_window.h"
#include "experiment/ui/setup_shell.h"
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "platform/ui/paste_guard.h"
#include "tests/support/pseudo_terminal.h"
#include "tools/unitsim/simulated_unit.h"
#include "views/plot_frames.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kyt {

namespace {
// No test opens a serial port of the machine it runs on.
std::vector<std::string> NoPorts() {
    // Passed as the port source, so the window's port scan has no candidate paths, the device list
    // stays empty and the device count label reads 0.
    return {};
}
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Searches all descendants of the window, not only direct children. On a miss it logs the
    // class and object name, so a later failing check shows which lookup came back empty.
    template <class T>
    static T* Find(const QWidget& main, const char* name) {
        T* found = main.findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    // The documents folder is handed to the window through `KYT_DATA_DIR`, and the data folder
    // through `XDG_DATA_HOME`.
    QString Documents() const { return folder.filePath(QStringLiteral("documents")); }
    QString DataHome() const { return folder.filePath(QStringLiteral("share")); }
    // The window's own folder, where the tests expect `Presets.xml`, `TempData.xml` and the
    // `Calibrations` tree to appear.
    QString ApplDir() const { return Documents() + QStringLiteral("/KYT/"); }

    // The message box the window opened last, once it shows.
    static QMessageBox* ShownBox(const QWidget& main) {
        // Polls for up to 2000 ms. Each pass walks every message box child and keeps the last
        // visible one in `findChildren` order. The result is `nullptr` if none became visible in
        // time, which is why the wait's own result can be ignored.
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QMessageBox* b : main.findChildren<QMessageBox*>())
                    if (b->isVisible())
                        box = b;
                return box != nullptr;
            },
            2000);
        return box;
    }

private slots:
    // Runs once before any slot, so every window built later reads these variables when it starts.
    void initTestCase() {
        // The window's files and the document association go to this test's folder.
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", Documents().toUtf8());
        qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    }

    // The intervals are in milliseconds: 10000 is 10 s, 900000 is 15 min and 30000 is 30 s. Only
    // the temp-save and watchdog timers run straight after construction; the others wait for later
    // events such as activation.
    void captionAndTimers() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        QCOMPARE(main.windowTitle(), QStringLiteral("K Y T control program, version 2.7.4.5"));
        struct Expected {
            const char* name;
            int interval;
            bool running;
        };
        for (const Expected& e :
             {Expected{"ptmr", 10000, false}, Expected{"TimerSaveTMP", 900000, true},
              Expected{"TimerWatchDog", 30000, true}, Expected{"TimerLoadingProgress", 100, false},
              Expected{"timerSwap", 1, false}}) {
            auto* timer = Find<QTimer>(main, e.name);
            QVERIFY(timer);
            QCOMPARE(timer->interval(), e.interval);
            QCOMPARE(timer->isActive(), e.running);
        }
    }

    // The window is shown so that toolbar buttons report real visibility and sizes, which the size
    // comparison needs.
    void toolBarButtonsInOrderWithTheirHints() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.show();
        auto* bar = Find<QToolBar>(main, "sToolBar1");
        QVERIFY(bar);
        struct Expected {
            const char* name;
            QString hint;
        };
        // Kept byte for byte, including the trailing space and the "\n\r" pair, because the
        // tooltip is compared exactly.
        const QString online =
            QStringLiteral("This option is made specifically to enable remote monitoring of the "
                           "course of the experiment in real time. \n\rThe option was created "
                           "using a third-party free application Google Drive. ");
        const std::vector<Expected> expected = {
            {"tbLoad", QStringLiteral("Load experiment button.")},
            {"tbSave", QStringLiteral("Save experiment button.")},
            {nullptr, {}},
            {"tbRun",
             QStringLiteral("Start experiment button. This button starts all connected devices.")},
            {"tbSuspend", QStringLiteral("Pause experiment button. This button pauses the "
                                         "experiment on all connected devices.")},
            {"tbStop", QStringLiteral("Stop experiment button. This button stops the experiment "
                                      "on all connected devices.")},
            {nullptr, {}},
            {"tbScreenshotFolder", {}},
            {nullptr, {}},
            {"tbPDF", QStringLiteral("Button Report provides a report to Adobe PDF file. The file "
                                     "is saved in the root directory. ")},
            {"tbXLS", QStringLiteral("Button \u201CXLS\u201D exports data to Microsoft Excel "
                                     "file. ")},
            {"tbCSV", {}},
            {"tbOnline", online},
            {"tbCalibration", {}},
            {"tbBaseline", {}},
        };
        // What shows on the bar, left to right (a separator as nullptr).
        std::vector<QAction*> shown;
        // Hidden actions are skipped, so the table lists the bar's order as the operator sees it.
        for (QAction* action : bar->actions())
            if (action->isVisible())
                shown.push_back(action);
        // Extra visible actions after the listed ones are allowed; only the first
        // `expected.size()` positions are checked.
        QVERIFY(shown.size() >= expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QAction* action = shown[i];
            // A `nullptr` name marks a position that must hold a separator. The index is printed
            // on failure.
            if (!expected[i].name) {
                QVERIFY2(action->isSeparator(), qPrintable(QString::number(i)));
                continue;
            }
            // The bar creates one tool button per action; the button carries the object name,
            // tooltip and sizes checked below.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            QVERIFY(button);
            QCOMPARE(button->objectName(), QLatin1String(expected[i].name));
            QCOMPARE(button->toolTip(), expected[i].hint);
            // 48 x 36, or as large as the style draws a button with its picture.
            QCOMPARE(button->size(), QSize(48, 36).expandedTo(button->sizeHint()));
            QCOMPARE(button->iconSize(), QSize(41, 30));
            QVERIFY(!button->icon().isNull());
        }
        // The New button exists but is both hidden and disabled. The online picture stays hidden
        // while the logo shows.
        auto* tbNew = Find<QToolButton>(main, "tbNew");
        QVERIFY(tbNew && !tbNew->isVisible() && !tbNew->isEnabled());
        auto* imgOnline = Find<QLabel>(main, "imgOnline");
        QVERIFY(imgOnline && !imgOnline->isVisible());
        QVERIFY(Find<QLabel>(main, "imgLogo")->isVisible());
    }

    // No `show()` is needed here, since action and menu-action visibility are flags rather than
    // on-screen state.
    void menus() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        struct Expected {
            const char* name;
            QString text;
            bool visible;
        };
        for (const Expected& e : {Expected{"New1", QStringLiteral("New"), false},
                                  Expected{"Open1", QStringLiteral("Open"), true},
                                  Expected{"S1", QStringLiteral("Save"), true},
                                  Expected{"Exit1", QStringLiteral("Exit"), true},
                                  Expected{"Presets1", QStringLiteral("Presets"), true},
                                  Expected{"Settings1", QStringLiteral("Settings"), false},
                                  Expected{"Manual1", QStringLiteral("Manual"), true}}) {
            // Looked up as actions, not widgets: menu entries are `QAction` objects.
            auto* action = main.findChild<QAction*>(QLatin1String(e.name));
            QVERIFY2(action, e.name);
            QCOMPARE(action->text(), e.text);
            QCOMPARE(action->isVisible(), e.visible);
        }
        for (const auto& [name, visible] :
             {std::pair{"File1", true}, std::pair{"Edit1", true}, std::pair{"View1", false},
              std::pair{"Tools1", false}, std::pair{"Help1", true}}) {
            // A menu's own visibility is its `menuAction()`'s, because the `QMenu` widget itself
            // is hidden until it pops up.
            auto* menu = Find<QMenu>(main, name);
            QVERIFY(menu);
            QCOMPARE(menu->menuAction()->isVisible(), visible);
        }
    }

    void pagesPanelsAndEdits() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // Collects tab captions and page object names as one pair, so a single `QCOMPARE` checks
        // both in order.
        const auto tabs = [](QTabWidget* pages) {
            QStringList texts, names;
            for (int i = 0; i < pages->count(); ++i) {
                texts << pages->tabText(i);
                names << pages->widget(i)->objectName();
            }
            return std::pair{texts, names};
        };
        auto* sPageControl = Find<QTabWidget>(main, "sPageControl");
        QCOMPARE(tabs(sPageControl),
                 (std::pair{QStringList{"Main", "Plots", "Setup", "Logger", "3D graph"},
                            QStringList{"tsMain", "tsPlots", "tsDevices", "tsTables", "ts3D"}}));
        // The hidden page control holds the saved-document pages: the live set minus Setup, with
        // the same order and captions.
        auto* InvisiblePage = Find<QTabWidget>(main, "InvisiblePage");
        QVERIFY(InvisiblePage->isHidden());
        QCOMPARE(tabs(InvisiblePage), (std::pair{QStringList{"Main", "Plots", "Logger", "3D graph"},
                                                 QStringList{"tsSavedMain", "tsSavedPlots",
                                                             "tsSavedTables", "tsSaved3D"}}));
        // One document tab, and no close button on its right side.
        auto* DocPageControl = Find<QTabBar>(main, "DocPageControl");
        QCOMPARE(DocPageControl->count(), 1);
        QVERIFY(!DocPageControl->tabButton(0, QTabBar::RightSide));

        // Where the frames and the unit panel lists come.
        for (const char* panel :
             {"sMainGraphPan", "Bevel2", "fDevMainFrame1", "PlotsOD", "PlotsG1", "PlotsG2",
              "spEvents", "SavedOD", "spExp", "fDevMainFrameSaved", "SavedPlotsOD", "SavedPlotsG1",
              "SavedTemp", "spSavedEvents", "tspandev"})
            QVERIFY2(main.findChild<QWidget*>(QLatin1String(panel)), panel);
        // `PlotsG2` carries a dynamic `tag` property of 2.
        QCOMPARE(Find<QFrame>(main, "PlotsG2")->property("tag").toInt(), 2);

        // Length limits of 128 for experiment names and 64 for staff, on both the live and the
        // saved pages. All four start empty before activation.
        for (const auto& [name, length] :
             {std::pair{"sedExp", 128}, std::pair{"sedStaff", 64}, std::pair{"sedSavedExp", 128},
              std::pair{"sedSavedStaff", 64}}) {
            auto* edit = Find<QLineEdit>(main, name);
            QVERIFY(edit);
            QCOMPARE(edit->maxLength(), length);
            QCOMPARE(edit->text(), QString());
        }

        // With no ports the list has its two columns but no rows.
        auto* acDevList = Find<QTreeWidget>(main, "acDevList");
        QCOMPARE(acDevList->headerItem()->text(0), QStringLiteral("Port"));
        QCOMPARE(acDevList->headerItem()->text(1), QStringLiteral("Type"));
        QCOMPARE(acDevList->topLevelItemCount(), 0);
        for (const auto& [name, text] :
             {std::pair{"bselall", "Select all"}, std::pair{"bdselall", "Clear all"},
              std::pair{"bAttach", "Connect"}})
            QCOMPARE(Find<QAbstractButton>(main, name)->text(), QLatin1String(text));
        QVERIFY(Find<QLabel>(main, "lblKYT")->isHidden());
        QCOMPARE(Find<QLabel>(main, "lblDeviceCount")->text(), QStringLiteral("0"));
    }

    void plotsPanelsShareThePageInHalves() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // Clears any maximized or full-screen state so the 1000 x 700 size takes effect. The
        // layout below is checked against a known viewport.
        main.setWindowState(Qt::WindowNoState);
        main.resize(1000, 700);
        main.show();
        // Index 1 is Plots, following the tab order checked in `pagesPanelsAndEdits`. Waiting for
        // exposure lets the layout run before geometries are read.
        Find<QTabWidget>(main, "sPageControl")->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* box = Find<QWidget>(main, "SBPlots");
        // `SBPlots` is taken to be a scroll area; the three panels are laid out against its
        // viewport, not the whole widget.
        const QSize area = static_cast<QAbstractScrollArea*>(box)->viewport()->size();
        const QRect od = Find<QWidget>(main, "PlotsOD")->geometry();
        const QRect g1 = Find<QWidget>(main, "PlotsG1")->geometry();
        const QRect g2 = Find<QWidget>(main, "PlotsG2")->geometry();
        // Each panel gets half the viewport by integer division. For a 981 x 601 viewport each
        // panel is 490 x 300; OD sits at (0,0), G1 at (490,0) and G2 at (0,300), and the last
        // column and row stay unused.
        QCOMPARE(od, QRect(0, 0, area.width() / 2, area.height() / 2));
        QCOMPARE(g1, QRect(area.width() / 2, 0, area.width() / 2, area.height() / 2));
        QCOMPARE(g2, QRect(0, area.height() / 2, area.width() / 2, area.height() / 2));
    }

    void activationShowsSetupNamesTheExperimentAndRegistersDocuments() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // Activation with an empty argument list; a new experiment is started rather than a
        // document opened.
        main.Activate({});
        QCOMPARE(Find<QTabWidget>(main, "sPageControl")->currentWidget()->objectName(),
                 QStringLiteral("tsDevices"));
        const QString name = Find<QLineEdit>(main, "sedExp")->text();
        // The default name is "New Experiment" followed by a date of the form dd-dd-dddd and a
        // time of the form dd:dd. The same text must appear in the document tab and in the
        // context's current experiment.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^New Experiment \d\d-\d\d-\d{4} \d\d:\d\d$)"))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        QCOMPARE(Find<QTabBar>(main, "DocPageControl")->tabText(0), name);
        QCOMPARE(QString::fromStdString(main.Context().CurrentExperiment.experiment), name);
        // Presets land in the window's folder, and the association files land under the
        // `XDG_DATA_HOME` set in `initTestCase`.
        QVERIFY(QFile::exists(ApplDir() + QStringLiteral("Presets.xml")));
        QVERIFY(QFile::exists(DataHome() + QStringLiteral("/mime/packages/kyt-kyd.xml")));
        QVERIFY(QFile::exists(DataHome() + QStringLiteral("/applications/kyt.desktop")));

        // The pages flagged at activation are redrawn once the window is idle and shows them.
        main.show();
        Find<QTabWidget>(main, "sPageControl")->setCurrentIndex(0);
        // `QTRY_VERIFY` polls until the Main page's redraw flag clears. The Plots flag stays set
        // because that page is never shown here.
        QTRY_VERIFY(!main.Logic().Redraw(TRedrawFlag::fMainRedraw));
        QVERIFY(main.Logic().Redraw(TRedrawFlag::fPlotsRedraw));
    }

    // Work the first picture does not show waits until it is on the screen, then runs in order.
    // A window activated on its way to the screen writes the document association after that
    // picture and has the desktop's caches rebuilt; a hidden one writes it at once.
    void workAfterTheFirstPictureWaitsForIt() {
        // Fake cache tools: each shell script writes its first argument into "<script path>.ran"
        // (`$0` is the script's own path). Prepending their folder to `PATH` makes the window run
        // these instead of the real ones.
        QTemporaryDir tools;
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            QFile script(tools.filePath(QLatin1String(tool)));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho \"$1\" > \"$0.ran\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", tools.path().toUtf8() + ':' + path);
        const QString mimeRan = tools.filePath(QStringLiteral("update-mime-database.ran"));
        const QString desktopRan = tools.filePath(QStringLiteral("update-desktop-database.ran"));
        // Records which `AfterFirstPaint` callbacks ran, and in what order.
        std::vector<int> order;
        {
            // A fresh data folder: the association is written and the caches are due.
            qputenv("XDG_DATA_HOME", tools.filePath(QStringLiteral("share")).toUtf8());
            const QString mimeFile =
                tools.filePath(QStringLiteral("share/mime/packages/kyt-kyd.xml"));
            TSystemCritical critical;
            TFMain main(critical, NoPorts);
            // Callback 1 is registered before `show` and callback 2 after `Activate`. Neither runs
            // synchronously, and the association file is still missing until the first picture.
            main.AfterFirstPaint([&] { order.push_back(1); });
            main.show();
            main.Activate({});
            main.AfterFirstPaint([&] { order.push_back(2); });
            QVERIFY(order.empty());
            QVERIFY(!QFile::exists(mimeFile));
            // Both callbacks run in the order they were registered. The association is written by
            // then, and the mime tool is run with the `share/mime` folder as its argument.
            QTRY_COMPARE(order, (std::vector<int>{1, 2}));
            QVERIFY(QFile::exists(mimeFile));
            QVERIFY(
                QFile::exists(tools.filePath(QStringLiteral("share/applications/kyt.desktop"))));
            QTRY_VERIFY(QFile::exists(mimeRan) && QFile::exists(desktopRan));
            QFile ran(mimeRan);
            QVERIFY(ran.open(QIODevice::ReadOnly));
            QCOMPARE(ran.readAll().trimmed(),
                     tools.filePath(QStringLiteral("share/mime")).toUtf8());
            // Once it is on the screen, work runs at the next pass of the event loop.
            main.AfterFirstPaint([&] { order.push_back(3); });
            // Registered after the first picture, the callback has not run by the time
            // `AfterFirstPaint` returns; it runs on a later event loop pass.
            QCOMPARE(order.size(), size_t(2));
            QTRY_COMPARE(order.size(), size_t(3));
        }
        {
            // Hidden: the files at once, the caches not before a picture.
            QFile::remove(mimeRan);
            qputenv("XDG_DATA_HOME", tools.filePath(QStringLiteral("hidden")).toUtf8());
            TSystemCritical critical;
            // Held in a `unique_ptr` so the window can be destroyed before it is ever shown.
            auto unseen = std::make_unique<TFMain>(critical, NoPorts);
            unseen->Activate({});
            unseen->AfterFirstPaint([&] { order.push_back(4); });
            QVERIFY(
                QFile::exists(tools.filePath(QStringLiteral("hidden/mime/packages/kyt-kyd.xml"))));
            // 300 ms gives any queued work time to run. The mime tool must still not have run for
            // a window that never painted.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(mimeRan));
            // A window that goes before its first picture leaves its work undone.
            unseen.reset();
            QTest::qWait(100);
            // Callback 4 never ran; `order` still holds only 1, 2 and 3.
            QCOMPARE(order.size(), size_t(3));
        }
        // Restores the environment for the slots that follow.
        qputenv("PATH", path);
        qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    }

    void nameEditsFeedTheExperimentAndRefuseFileNameCharacters() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.Activate({});
        auto* sedExp = Find<QLineEdit>(main, "sedExp");
        sedExp->clear();
        // Typed key by key, so the edit's filter sees each character. "Run: 7/a?" loses the colon,
        // slash and question mark and keeps the spaces, giving "Run 7a".
        QTest::keyClicks(sedExp, QStringLiteral("Run: 7/a?"));
        QCOMPARE(sedExp->text(), QStringLiteral("Run 7a"));
        // Each accepted change flows at once into the context's experiment name and the document
        // tab.
        QCOMPARE(main.Context().CurrentExperiment.experiment, std::string("Run 7a"));
        QCOMPARE(Find<QTabBar>(main, "DocPageControl")->tabText(0), QStringLiteral("Run 7a"));
        auto* sedStaff = Find<QLineEdit>(main, "sedStaff");
        // The angle brackets are refused as typed, leaving "Ann B" as the staff name.
        QTest::keyClicks(sedStaff, QStringLiteral("Ann <B>"));
        QCOMPARE(main.Context().CurrentExperiment.staff, std::string("Ann B"));
    }

    void pasteGuardRefusesThePasteKeys() {
        // A guarded editor pastes nothing, and the clipboard's text is gone.
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        // Each combination gets a fresh editor, so one case's clipboard or text cannot affect the
        // next.
        for (const Case& c :
             {Case{Qt::Key_V, Qt::ControlModifier}, Case{Qt::Key_Insert, Qt::ShiftModifier},
              Case{Qt::Key_Menu, Qt::NoModifier},
              Case{Qt::Key_Menu, Qt::ControlModifier | Qt::ShiftModifier}}) {
            QLineEdit editor;
            GuardPaste(&editor);
            editor.show();
            // The clipboard is filled before each key. The guard must leave the editor empty and
            // the clipboard empty too.
            QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
            QTest::keyClick(&editor, c.key, c.modifiers);
            QCOMPARE(editor.text(), QString());
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
            // Other keys still type.
            QTest::keyClicks(&editor, QStringLiteral("3v"));
            QCOMPARE(editor.text(), QStringLiteral("3v"));
        }
        int key = Qt::Key_V;
        // V without Ctrl and Insert with Ctrl are not among the guarded combinations, so the key
        // must come back unchanged.
        DisablePaste(key, Qt::NoModifier);
        QCOMPARE(key, int(Qt::Key_V));
        key = Qt::Key_Insert;
        DisablePaste(key, Qt::ControlModifier);
        QCOMPARE(key, int(Qt::Key_Insert));
    }

    void mouseWheelDoesNothingOverAProfilingWindow() {
        TSystemCritical critical;
        // The main window exists only for the duration of the loop; the wheel goes to a spin box
        // in a separate top-level window.
        TFMain main(critical, NoPorts);
        for (const auto& [windowName, changes] :
             {std::pair{"FrmProfilingKYT20240001AB7", false}, std::pair{"SomeWindow", true}}) {
            QWidget window;
            window.setObjectName(QLatin1String(windowName));
            auto* spin = new QSpinBox(&window);
            spin->setValue(5);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            // A vertical angle delta of 120 is one wheel notch in Qt's eighths of a degree, enough
            // to step the spin box from 5.
            QWheelEvent wheel(QPointF(5, 5), spin->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(spin, &wheel);
            QCOMPARE(spin->value() != 5, changes);
        }
    }

    void ctrlTShowsTheTraceWindow() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // A child top-level window registered as the tracer; it stays hidden until the shortcut.
        QWidget tracer(&main, Qt::Window);
        main.SetTracer(&tracer);
        main.show();
        QVERIFY(!tracer.isVisible());
        // Ctrl+T is pressed while the staff edit has focus. It shows the tracer and types no "t"
        // into the edit.
        QTest::keyClick(Find<QLineEdit>(main, "sedStaff"), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(tracer.isVisible());
        QCOMPARE(Find<QLineEdit>(main, "sedStaff")->text(), QString());
    }

    void saveWritesTheDocumentAndPicturesOfBothPages() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.setWindowState(Qt::WindowNoState);
        main.resize(1000, 700);
        main.show();
        main.Activate({});
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* pages = Find<QTabWidget>(main, "sPageControl");
        // Activation left the Setup page, index 2, current.
        QCOMPARE(pages->currentIndex(), 2);

        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("out"))));
        // The document name contains an extra dot. The pictures come out as "runMain.png" and
        // "runPlots.png", so their base name is cut at the first dot.
        const QString document = folder.filePath(QStringLiteral("out/run.1.kyd"));
        QVERIFY(main.SaveTo(document));
        // Saving visits other pages to take pictures, then returns to the page that was current.
        QCOMPARE(pages->currentIndex(), 2); // back where the operator was
        size_t rows = 0;
        // The callback counts each row and returns `true`, through the comma operator, so reading
        // goes on to the end.
        QVERIFY(ReadDatapacket(document.toStdString(), [&](auto) { return ++rows, true; }));
        QCOMPARE(rows, size_t(2)); // the start's header and the save's

        QImage mainPicture(folder.filePath(QStringLiteral("out/runMain.png")));
        QImage plotsPicture(folder.filePath(QStringLiteral("out/runPlots.png")));
        // The Main picture covers only the `sMainGraphPan` panel, while the Plots picture covers
        // the whole `tsPlots` page.
        QCOMPARE(mainPicture.size(), Find<QWidget>(main, "sMainGraphPan")->size());
        QCOMPARE(plotsPicture.size(), Find<QWidget>(main, "tsPlots")->size());
        // The pictures are the pages as drawn.
        for (const auto& [page, shown, picture] :
             {std::tuple{"tsMain", "sMainGraphPan", mainPicture},
              std::tuple{"tsPlots", "tsPlots", plotsPicture}}) {
            pages->setCurrentWidget(Find<QWidget>(main, page));
            // Both sides are converted to RGB32, so a difference only in alpha or pixel format
            // does not fail the comparison.
            QCOMPARE(
                picture.convertToFormat(QImage::Format_RGB32),
                Find<QWidget>(main, shown)->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }

    // Save draws the charts of its pictures ahead, in slices, while the window answers: a second
    // save and the close are refused meanwhile. The pictures are the pages as a direct drawing
    // shows them, each file is written once, and the page left shows what it showed.
    void saveDrawsItsPicturesAheadAndTakesThemAsTheyAre() {
        // The slice length is set to 0 for this slot and back to 20 at its end.
        TFrameChart::SetSliceMs(0);
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.setWindowState(Qt::WindowNoState);
        main.resize(1000, 700);
        main.show();
        main.Activate({});
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* pages = Find<QTabWidget>(main, "sPageControl");
        pages->setCurrentWidget(Find<QWidget>(main, "tsMain"));
        TPlotFrames& plots = main.Context().Plots;
        // Three live series per chart; the third argument steps by 0x402000, giving 0x3050F0,
        // 0x7070F0 and 0xB090F0. Then 1500 points per series, with x from 0 to 29.98 in steps of
        // 0.02.
        for (int u = 0; u < 3; ++u)
            plots.CreateLiveSeries("U" + std::to_string(u), "KYT " + std::to_string(u),
                                   0x3050F0u + 0x402000u * uint32_t(u));
        for (int i = 0; i < 1500; ++i)
            for (int u = 0; u < 3; ++u) {
                plots.fPlotsOD.Addxy(u, i * 0.02, 1 + u * 0.3 + std::sin(i * 0.01));
                plots.fPlotsG1.Addxy(u, i * 0.02, 0.1 * u + std::cos(i * 0.01));
                plots.fPlotsG2.Addxy(u, i * 0.02, 37 + u * 0.1 + std::sin(i * 0.03));
            }
        // Takes the first graph frame under a panel and its chart, cast to `TFrameChart` for the
        // slice hook and staleness.
        const auto chartOf = [&](const char* panel) {
            auto* frame = Find<QWidget>(main, panel)->findChild<TfrGraphFrame*>();
            return static_cast<TFrameChart*>(frame->Chart());
        };
        // The OD chart comes from the window's graph-frame lookup and sits two levels below
        // `sMainGraphPan`, on the Main page.
        auto* od = static_cast<TFrameChart*>(main.GraphFrame(TMainChart::fPlotsOD)->Chart());
        QCOMPARE(od->parentWidget()->parentWidget(), Find<QWidget>(main, "sMainGraphPan"));
        TFrameChart* growth = chartOf("PlotsG1");
        // The OD chart on the visible Main page gets drawn and stops being stale, while the growth
        // chart on the hidden Plots page stays stale. The save must draw it.
        QTRY_VERIFY(!od->Stale());
        QVERIFY(growth->Stale());
        const QImage shownBefore = od->Shown();

        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("ahead"))));
        const QString document = folder.filePath(QStringLiteral("ahead/run.kyd"));
        int slices = 0;
        bool secondRefused = false;
        // Runs between drawing slices of the growth chart, so the event loop turns during the
        // save. On the second slice it tries a second save and a close, and both must be refused.
        growth->betweenSlices = [&] {
            if (++slices != 2)
                return;
            secondRefused = !main.SaveTo(folder.filePath(QStringLiteral("ahead/second.kyd")));
            main.close();
        };
        // The OD chart, lent to the Plots page, is drawn there ahead, not at once.
        int odDrawn = 0;
        // Counts OD replots during the save; the expected zero shows the save does not call
        // `replot` on it.
        connect(od, &QCustomPlot::afterReplot, this, [&] { ++odDrawn; });
        QVERIFY(main.SaveTo(document));
        disconnect(od, &QCustomPlot::afterReplot, this, nullptr);
        QCOMPARE(odDrawn, 0);
        growth->betweenSlices = nullptr;
        QVERIFY(slices >= 2);
        QVERIFY(secondRefused);
        QVERIFY(main.isVisible());
        // `QDir::Hidden` is included so that any leftover temporary file would appear. Only the
        // document and its two pictures may be present, and no "second.kyd".
        QCOMPARE(QDir(folder.filePath(QStringLiteral("ahead")))
                     .entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"run.kyd", "runMain.png", "runPlots.png"}));
        QCOMPARE(pages->currentWidget(), Find<QWidget>(main, "tsMain"));
        QVERIFY(!od->Stale());
        // The OD chart is back on the Main page, up to date and showing the same image it had
        // before the save.
        QCOMPARE(od->Shown(), shownBefore);

        const QImage mainPicture(folder.filePath(QStringLiteral("ahead/runMain.png")));
        const QImage plotsPicture(folder.filePath(QStringLiteral("ahead/runPlots.png")));
        for (const auto& [page, shown, picture] :
             {std::tuple{"tsMain", "sMainGraphPan", mainPicture},
              std::tuple{"tsPlots", "tsPlots", plotsPicture}}) {
            pages->setCurrentWidget(Find<QWidget>(main, page));
            QWidget* drawn = Find<QWidget>(main, shown);
            // Every chart on the page is replotted directly before grabbing, so the saved pictures
            // must match a fresh drawing.
            for (TfrGraphFrame* frame : drawn->findChildren<TfrGraphFrame*>())
                frame->Chart()->replot();
            QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
                     drawn->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }

        // Readings that move the axes while the pictures are drawn ahead: the save ends with
        // whole pictures of the pages, each written once.
        pages->setCurrentWidget(Find<QWidget>(main, "tsMain"));
        // A point at x = 40 widens the G1 axes before the next save starts.
        for (int u = 0; u < 3; ++u)
            plots.fPlotsG1.Addxy(u, 40, 0.5);
        QTRY_VERIFY(!od->Stale());
        int readings = 0;
        // Adds a reading between OD drawing slices at x = 40 + readings * 0.5, giving 40.5, 41.0
        // and so on, to both OD and G1, so axes keep moving mid-save.
        od->betweenSlices = [&] {
            ++readings;
            for (int u = 0; u < 3; ++u) {
                plots.fPlotsOD.Addxy(u, 40 + readings * 0.5, 2 + u * 0.3);
                plots.fPlotsG1.Addxy(u, 40 + readings * 0.5, 0.5);
            }
        };
        const QString later = folder.filePath(QStringLiteral("ahead/later.kyd"));
        QVERIFY(main.SaveTo(later));
        od->betweenSlices = nullptr;
        QVERIFY(readings > 0);
        QCOMPARE(QDir(folder.filePath(QStringLiteral("ahead")))
                     .entryList({QStringLiteral("later*")}, QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"later.kyd", "laterMain.png", "laterPlots.png"}));
        // Even with moving data, the Plots picture keeps the page's size and each "later" file
        // appears once.
        QCOMPARE(QImage(folder.filePath(QStringLiteral("ahead/laterPlots.png"))).size(),
                 Find<QWidget>(main, "tsPlots")->size());
        TFrameChart::SetSliceMs(20);
    }

    void saveFailureIsShownWithItsReason() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.show();
        main.Activate({});
        // The "missing" folder is never created, so writing fails. The message must name the full
        // document path.
        const QString document = folder.filePath(QStringLiteral("missing/run.kyd"));
        QVERIFY(!main.SaveTo(document));
        QMessageBox* box = ShownBox(main);
        QVERIFY(box);
        QVERIFY2(box->text().contains(document), qPrintable(box->text()));
        box->close();
    }

    void aLongSaveShowsProgressAndRefusesASecondSaveOrClose() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        TFProgress progress(&main);
        main.SetProgressWindow(&progress);
        main.show();
        main.Activate({});
        // 100,000 rows with Time 0 to 99999 make the save long enough for the progress window to
        // appear.
        TDevDataRecord row;
        row.ID = "KYT00000000001";
        row.NickName = "Unit 1";
        row.od = 0.5f;
        for (int i = 0; i < 100'000; ++i) {
            row.Time = i;
            QVERIFY(main.Context().Store.AppendDBRecord(row));
        }
        const QString document = folder.filePath(QStringLiteral("long.kyd"));
        const QString other = folder.filePath(QStringLiteral("other.kyd"));
        bool shown = false, secondSaveRefused = false, closeRefused = false;
        QTimer meanwhile;
        meanwhile.setInterval(5);
        // Polls every 5 ms on the window's thread. The `shown` flag makes the second save and the
        // close be tried once, only while progress is visible and working.
        connect(&meanwhile, &QTimer::timeout, &main, [&] {
            if (shown || !progress.isVisible() || !progress.Working())
                return;
            shown = true;
            secondSaveRefused = !main.SaveTo(other);
            closeRefused = !main.close();
        });
        meanwhile.start();
        // Timers fire during this call, so the save keeps the event loop running while it works.
        QVERIFY(main.SaveTo(document));
        meanwhile.stop();
        QVERIFY(shown);
        QVERIFY(secondSaveRefused);
        QVERIFY(closeRefused);
        QVERIFY(main.isVisible());
        QVERIFY(!progress.isVisible());
        QVERIFY(!QFile::exists(other));
        size_t rows = 0;
        QVERIFY(ReadDatapacket(document.toStdString(), [&](auto) { return ++rows, true; }));
        // 100,000 stored rows plus the two headers give 100,002.
        QCOMPARE(rows, size_t(100'002)); // with the start's header and the save's
    }

    void missingManualSaysFileNotFound() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.show();
        // No manual file exists in the test folders, so triggering the Manual action produces the
        // warning.
        main.findChild<QAction*>(QStringLiteral("Manual1"))->trigger();
        QMessageBox* box = ShownBox(main);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("File not found!"));
        QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        box->close();
    }

    // A calibration window made after ports came (the program's start makes it after the first
    // picture) is told of them when it comes, once; without a change it is told nothing.
    void aCalibrationWindowMadeLaterHearsOfThePortsThatCameBefore() {
        // One port that answers nothing. `told` counts calls of the second callback across both
        // windows.
        test::PseudoTerminal silent;
        int told = 0;
        {
            TSystemCritical critical;
            TFMain main(critical, [&] { return std::vector{silent.path()}; });
            main.Activate({});
            main.SetCalibrationWindow([] {}, [&] { ++told; });
            // The port found at activation is reported once when the calibration window is set.
            // Setting it again with no change in ports reports nothing.
            QCOMPARE(told, 1);
            main.SetCalibrationWindow([] {}, [&] { ++told; });
            QCOMPARE(told, 1);
        }
        {
            TSystemCritical critical;
            TFMain main(critical, NoPorts);
            main.Activate({});
            // With no ports there is nothing to report, and the count stays at 1.
            main.SetCalibrationWindow([] {}, [&] { ++told; });
            QCOMPARE(told, 1);
        }
    }

    void deviceListTicksAndRunButtons() {
        using namespace std::chrono_literals;
        unitsim::UnitConfig config;
        // Status packets every 200 ms, so identification comes well inside the 3000 ms wait below.
        config.statusInterval = 200ms;
        unitsim::SimulatedUnit unit(config);
        unit.Start();
        test::PseudoTerminal silent; // no unit answers on it
        const QString unitPort = QString::fromStdString(unit.PortPath());
        const QString silentPort = QString::fromStdString(silent.path());

        TSystemCritical critical;
        // The port source lists the unit first, and the list rows follow that order.
        TFMain main(critical, [&] { return std::vector{unit.PortPath(), silent.path()}; });
        auto* progress = new TFProgress(&main);
        main.SetProgressWindow(progress);
        main.show();
        auto* acDevList = Find<QTreeWidget>(main, "acDevList");
        // The list is disabled before activation and enabled only once a unit has been identified.
        QVERIFY(!acDevList->isEnabled());
        main.Activate({});

        QCOMPARE(acDevList->topLevelItemCount(), 2);
        QTreeWidgetItem* unitEntry = acDevList->topLevelItem(0);
        QTreeWidgetItem* silentEntry = acDevList->topLevelItem(1);
        QCOMPARE(unitEntry->text(0), unitPort);
        QCOMPARE(silentEntry->text(0), silentPort);
        // A port whose unit never answered is typed "Unknown" and stays unticked.
        QCOMPARE(silentEntry->text(1), QStringLiteral("Unknown"));
        QCOMPARE(silentEntry->checkState(0), Qt::Unchecked);
        QCOMPARE(Find<QLabel>(main, "lblDeviceCount")->text(), QStringLiteral("2"));
        QVERIFY(progress->isVisible());
        // The 10 s timer, inactive after construction, is running once ports exist.
        QVERIFY(Find<QTimer>(main, "ptmr")->isActive());

        // The unit's first status packet identifies it.
        QTRY_COMPARE_WITH_TIMEOUT(unitEntry->text(1), QStringLiteral("Vornalix"), 3000);
        QCOMPARE(unitEntry->checkState(0), Qt::Checked);
        QVERIFY(acDevList->isEnabled());
        TDLQPort* port = main.Context().PortList.FindPort(unit.PortPath());
        QCOMPARE(port->PortState(), TPortState::posReady);

        // Unticking leaves the unit out; a port without a unit cannot be ticked.
        unitEntry->setCheckState(0, Qt::Unchecked);
        QCOMPARE(port->PortState(), TPortState::posIdle);
        silentEntry->setCheckState(0, Qt::Checked);
        QCOMPARE(silentEntry->checkState(0), Qt::Unchecked);
        // Select-all ticks only identified units, and clear-all unticks them.
        Find<QPushButton>(main, "bselall")->click();
        QCOMPARE(unitEntry->checkState(0), Qt::Checked);
        QCOMPARE(port->PortState(), TPortState::posReady);
        Find<QPushButton>(main, "bdselall")->click();
        QCOMPARE(unitEntry->checkState(0), Qt::Unchecked);
        QCOMPARE(port->PortState(), TPortState::posIdle);
        Find<QPushButton>(main, "bselall")->click();

        // Run needs a calibration on every setup frame.
        const std::string calibration = (ApplDir() + "Calibrations/Demo/").toStdString();
        std::filesystem::create_directories(calibration);
        std::ofstream(calibration + config.deviceID + ".stdb", std::ios::binary)
            << "1\r\n@10\r\n20000\r\nStd#,0,1\r\n\"Std OD\",0,1\r\n\"Unit OD\",0,0.5\r\n"
               "Linear Gauss y = a + b.x\r\na=0,b=2\r\n";
        TDevFrameLogic* frame = main.Setup().Frames().FrameOfID(config.deviceID);
        QVERIFY(frame);
        // The drop-down is opened first so its list is filled; then index 0 is chosen. Afterwards
        // no setup frame lacks a calibration, which Run needs.
        frame->cbCalibrationDropDown();
        frame->cbCalibrationSelect(0);
        QVERIFY(!main.Setup().Frames().FrameWithoutCalibration());

        // Run, Pause and Stop show which is down; the units' run bits decide it afterwards.
        auto* tbRun = Find<QToolButton>(main, "tbRun");
        auto* tbSuspend = Find<QToolButton>(main, "tbSuspend");
        auto* tbStop = Find<QToolButton>(main, "tbStop");
        const auto down = [&] {
            return std::vector{tbRun->isChecked(), tbSuspend->isChecked(), tbStop->isChecked()};
        };
        tbRun->click();
        QCOMPARE(down(), (std::vector{true, false, false}));
        QCOMPARE(port->PortState(), TPortState::posDelStart);
        // Clicking Run sets the port to `posDelStart` and sends the run frame, which the simulated
        // unit must receive within 2 s.
        QVERIFY(unit.WaitForFrame([](const auto& f) { return f.bytes == RunDeviceFrame(); }, 2s));
        tbSuspend->click();
        QCOMPARE(down(), (std::vector{false, true, false}));
        tbSuspend->click(); // clicking a button that is down keeps it down
        QCOMPARE(down(), (std::vector{false, true, false}));
        tbStop->click();
        QCOMPARE(down(), (std::vector{false, false, true}));
        // The keyboard and assistive tools (which can only toggle a checkable button) command
        // the same as a click.
        QAccessibleInterface* runAccess = QAccessible::queryAccessibleInterface(tbRun);
        QVERIFY(runAccess && runAccess->actionInterface());
        QVERIFY(runAccess->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        runAccess->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(down(), (std::vector{true, false, false}));
        QCOMPARE(port->PortState(), TPortState::posDelStart);
        tbStop->setFocus();
        // Space on the focused Stop button stops, as a click does, setting `posDelStop`.
        QTest::keyClick(tbStop, Qt::Key_Space);
        QCOMPARE(down(), (std::vector{false, false, true}));
        QCOMPARE(port->PortState(), TPortState::posDelStop);

        TDLQPort* line = main.Context().PortList.FindPort(silent.path());
        // Status 1 marks a port as running. `StartStopButtons` recomputes the buttons from all
        // ports: with one of two running none is down, with both running Run is down, and with
        // none running Stop is down.
        port->SetStatus(1);
        main.Logic().Control().StartStopButtons();
        QCOMPARE(down(), (std::vector{false, false, false})); // one of two runs
        line->SetStatus(1);
        main.Logic().Control().StartStopButtons();
        QCOMPARE(down(), (std::vector{true, false, false}));
        port->SetStatus(0);
        line->SetStatus(0);
        main.Logic().Control().StartStopButtons();
        QCOMPARE(down(), (std::vector{false, false, true}));
    }

    void closeIsRefusedWhileAUnitRuns() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.show();
        main.Activate({});
        // The list takes ownership of a bare port and returns a pointer to it; with status 1 it
        // counts as a running unit.
        TDLQPort* unit = main.Context().PortList.Give(std::make_unique<TDLQPort>());
        unit->SetStatus(1);
        QString shown;
        // Fires inside the modal loop that `close` opens. It records the message and accepts the
        // box so `close` can return.
        QTimer::singleShot(0, &main, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                shown = box->text();
                box->accept();
            }
        });
        QVERIFY(!main.close());
        QCOMPARE(shown, QStringLiteral("The experiment still is active. Stop it and try again"));
        QVERIFY(main.isVisible());

        unit->SetStatus(0);
        // With the unit stopped the close goes through and leaves no temp-data file in the
        // window's folder.
        QVERIFY(main.close());
        QVERIFY(!QFile::exists(ApplDir() + QStringLiteral("TempData.xml")));
    }

private:
    // Created with the test object and removed with it. Slots run in declaration order and share
    // it, so files written by earlier slots stay for later ones.
    QTemporaryDir folder;
};

} // namespace kyt

// Builds the application object and runs every private slot. The moc include is needed because the
// `Q_OBJECT` class is declared in this `.cpp` file.
QTEST_MAIN(kyt::MainWindowTest)
#include "main_window_test.moc"
