// Every caption, label, header, button and list text of the program shows whole at the
// platform's default font, and no control is squeezed below its own minimum size: the main
// window at its start size (1024 x 700) and on a large screen (1600 x 1000), each page and every
// window the program makes, with four simulated units running so that frames and rows exist.
// Pictures of each page and window at both sizes go to "screenshots/text-fit" under the build
// tree.
#include "app/window_creation.h"
#include "calibration/ui/calibration_results_window.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/profiling_window.h"
#include "experiment/ui/setup_shell.h"
#include "tests/app/simulated_rack_program.h"
#include "tests/app/text_fit.h"
#include "tools/unitsim/simulated_rack.h"
#include "views/ui/f3d_window.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_scale_dialog.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace kyt {

using namespace std::chrono_literals;

class TextFitTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<unitsim::SimulatedRack> rack;
    TSystemCritical critical;
    AppWindows windows;
    QString out = QStringLiteral(KYT_SCREENSHOT_DIR "/text-fit");

    static void Settle() {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The window as it is, then with each other tab of its page controls shown.
    void WalkTabs(test::TextFitCheck& check, QWidget* window, const QString& name,
                  const QString& shot) {
        check.Walk(window, name);
        Save(window, shot);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window) || tabs->objectName() == QLatin1String("sPageControl"))
                continue;
            const int shown = tabs->currentIndex();
            for (int tab = 0; tab < tabs->count(); ++tab) {
                if (tab == shown)
                    continue;
                tabs->setCurrentIndex(tab);
                Settle();
                const QString page = tabs->tabText(tab).remove(QLatin1Char('&'));
                check.Walk(window, name + QLatin1Char('/') + page);
                Save(window, shot + QLatin1Char('-') +
                                 QString(page).replace(QLatin1Char(' '), QLatin1Char('_')));
            }
            tabs->setCurrentIndex(shown);
        }
    }
    void Save(QWidget* widget, const QString& name) {
        Settle();
        QVERIFY2(widget->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")),
                 qPrintable(name));
    }
    // The program's other windows: everything top-level but the main window, its 3D view (shown
    // with its page), menus, hints and drop-down lists.
    QList<QWidget*> OtherWindows() const {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (w == windows.FMain || w == windows.F3d || type == Qt::Popup ||
                type == Qt::ToolTip || type == Qt::Desktop || qobject_cast<QMenu*>(w) ||
                w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            found << w;
        }
        std::sort(found.begin(), found.end(),
                  [](QWidget* a, QWidget* b) { return a->objectName() < b->objectName(); });
        return found;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        QVERIFY(QDir().mkpath(out));
        const std::string error = test::PrepareProgramFolder(folder, 4);
        QVERIFY2(error.empty(), error.c_str());
        unitsim::RackConfig config;
        config.units = 4;
        config.statusInterval = 300ms;
        config.timeScale = 600;
        rack = test::StartRack(config);

        windows = CreateWindows(critical);
        windows.FMain->resize(1024, 700);
        windows.FMain->show();
        windows.FMain->Activate({});
        TSetupFrames& frames = windows.FMain->Setup().Frames();
        QTRY_COMPARE_WITH_TIMEOUT(frames.Strip().Count(), 4, 60000);
        QCOMPARE(frames.FrameWithoutCalibration(), nullptr);
        windows.FMain->Logic().Control().RunAllDevices();
        // Rows of every kind, growth rates included.
        TEventListLogic& log = windows.FMain->Context().Events;
        QTRY_VERIFY_WITH_TIMEOUT(log.RowCount() > 80, 120000);

        // A unit's profiling window, as its frame's Edit opens it.
        const std::string first = frames.Strip().frameArrayLeft()[0].substr(3);
        QWidget* frame = windows.FMain->findChild<QWidget*>(QString::fromStdString("Frm" + first));
        QVERIFY(frame);
        frame->findChild<QPushButton*>(QStringLiteral("btnEditProfiling"))->click();
        QVERIFY(FindProfilingWindow(first));
        FindProfilingWindow(first)->hide();

        // The region dialog as a live OD chart's Scale fills it, and a unit's calibration in the
        // results window.
        auto* chart = windows.FMain->findChild<QWidget*>(QStringLiteral("PlotsOD"))
                          ->findChild<TfrGraphFrame*>();
        QVERIFY(chart);
        windows.FGraphScale->ShowFrame(chart);
        QVERIFY(windows.FormCalibrationResults->Init(
            QDir(folder.filePath(QStringLiteral("documents/KYT/Calibrations/Sim")))
                .filePath(QString::fromStdString(unitsim::RackUnitID(1) + ".stdb"))));

        // The live experiment saved and reopened in a document tab of its own.
        const QString saved = folder.filePath(QStringLiteral("saved.kyd"));
        QVERIFY(windows.FMain->SaveTo(saved));
        windows.FMain->OnDocumentHandedOver(saved);
        auto* documents = windows.FMain->findChild<QTabBar*>(QStringLiteral("DocPageControl"));
        QVERIFY(documents);
        QTRY_COMPARE_WITH_TIMEOUT(documents->count(), 2, 60000);
    }

    void cleanupTestCase() {
        delete windows.FMain;
        if (rack)
            rack->Stop();
    }

    void everyTextFits_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void everyTextFits() {
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        test::TextFitCheck check;
        TFMain* main = windows.FMain;
        main->resize(size);
        Settle();
        QCOMPARE(main->size(), size);

        // The live experiment's pages, then the reopened document's.
        auto* documents = main->findChild<QTabBar*>(QStringLiteral("DocPageControl"));
        auto* pages = main->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        for (int document = 0; document < documents->count(); ++document) {
            documents->setCurrentIndex(document);
            Settle();
            const QString where =
                document == 0 ? QStringLiteral("FMain") : QStringLiteral("FMain-document");
            for (int page = 0; page < pages->count(); ++page) {
                if (!pages->isTabVisible(page))
                    continue;
                pages->setCurrentIndex(page);
                Settle();
                const QString name = pages->widget(page)->objectName();
                WalkTabs(check, main, where + QLatin1Char('/') + name,
                         tag + QLatin1Char('-') + where + QLatin1Char('-') + name);
                if (windows.F3d && windows.F3d->isVisible()) {
                    check.Walk(windows.F3d, where + QStringLiteral("/F3d"));
                    Save(windows.F3d, tag + QLatin1Char('-') + where + QStringLiteral("-F3d"));
                }
            }
            pages->setCurrentIndex(0);
        }
        documents->setCurrentIndex(0);
        Settle();

        for (QWidget* window : OtherWindows()) {
            const bool shown = window->isVisible();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            Settle();
            WalkTabs(check, window, window->objectName(),
                     tag + QLatin1Char('-') + window->objectName());
            if (!shown)
                window->hide();
        }

        QStringList offenders = check.Offenders();
        offenders.removeDuplicates();
        for (const QString& offender : offenders)
            qWarning("%s", qPrintable(offender));
        qInfo("pictures: %s", qPrintable(out));
        QVERIFY2(offenders.isEmpty(),
                 qPrintable(QString::number(offenders.size()) +
                            QStringLiteral(" texts or controls do not fit (listed above)")));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::TextFitTest)
#include "text_fit_test.moc"
