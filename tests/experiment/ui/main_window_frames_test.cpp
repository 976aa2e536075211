/*
 * Checks the graph frames that Activate builds: each one sits on its named panel with its title
 * and axis labels, the Plots OD frame moves between the Main and Plots pages, the plot combo box
 * trades panels or brings a chart to the main page, and a screenshot is written under the data
 * folder. Each test builds its own TSystemCritical and TFMain. The only state they share is the
 * temporary folder, which initTestCase installs as the data directory before any window exists.
 */
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "views/ui/graph_frame.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <vector>

namespace kyt {

namespace {
std::vector<std::string> NoPorts() {
    return {};
}
} // namespace

class MainWindowFramesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Here the data directory is the folder root, and the screenshot test searches
        // KYT/ScreenShots below it.
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void eightFramesOnTheirPanelsWithTitles() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // Before Activate there are no frames, so GraphFrame returns null.
        QVERIFY(!main.GraphFrame(TMainChart::fMainGraph));
        main.Activate({});
        const QString rate = QString::fromUtf8("\u00b5 (h \u0304 \u00b9)");
        // The escapes must give nine UTF-16 units: µ, space, (, h, space, combining macron, space,
        // ¹ and ). A source-encoding slip would change this count.
        QCOMPARE(rate.size(), 9);
        struct Expected {
            TMainChart chart;
            const char* panel;
            const char* title;
            QString axis;
        };
        const QString od = QString::fromUtf8("OD, \u03bb=850");
        const QString celsius = QString::fromUtf8("T\u00b0C");
        // There is one row per chart, eight in all. Each row names the panel that must be the
        // frame's direct parent, the title, and the y-axis label.
        const Expected expected[] = {
            {TMainChart::fMainGraph, "sMainGraphPan", "OD over time", od},
            {TMainChart::fPlotsOD, "PlotsOD", "OD over time", od},
            {TMainChart::fPlotsG1, "PlotsG1", "Growth rate", rate},
            {TMainChart::fPlotsG2, "PlotsG2", "Temperature", celsius},
            {TMainChart::fSavedOD, "SavedOD", "OD over time", od},
            {TMainChart::fSavedTemp, "SavedTemp", "Temperature", celsius},
            {TMainChart::fSavedPlotsOD, "SavedPlotsOD", "OD over time", od},
            {TMainChart::fSavedPlotsG1, "SavedPlotsG1", "Growth rate", rate},
        };
        for (const Expected& e : expected) {
            TfrGraphFrame* frame = main.GraphFrame(e.chart);
            QVERIFY(frame);
            QCOMPARE(frame->parentWidget()->objectName(), QLatin1String(e.panel));
            QCOMPARE(frame->Title(), QLatin1String(e.title));
            QCOMPARE(frame->Chart()->yAxis->label(), e.axis);
            // Every chart's x axis is in hours.
            QCOMPARE(frame->Chart()->xAxis->label(), QStringLiteral("Hours"));
        }
        // The main page's OD chart shows the Plots page's points.
        QCOMPARE(&main.GraphFrame(TMainChart::fMainGraph)->Core().Store(),
                 &main.Context().Plots.LiveOD);
    }

    // When the Main page is current, the Plots OD frame is reparented into sMainGraphPan. When
    // Plots is current again, it returns to its own panel and the main graph frame stays on
    // sMainGraphPan.
    void plotsOdFollowsThePages() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.Activate({});
        auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        TfrGraphFrame* od = main.GraphFrame(TMainChart::fPlotsOD);
        pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsMain")));
        QCOMPARE(od->parentWidget()->objectName(), QStringLiteral("sMainGraphPan"));
        // The moved frame fills the whole main panel.
        QCOMPARE(od->geometry(), od->parentWidget()->rect());
        pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsPlots")));
        QCOMPARE(od->parentWidget()->objectName(), QStringLiteral("PlotsOD"));
        QCOMPARE(main.GraphFrame(TMainChart::fMainGraph)->parentWidget()->objectName(),
                 QStringLiteral("sMainGraphPan"));
    }

    void plotChoiceTradesPanelsOrBringsAChartToTheMainPage() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        // The window is sized and shown so the panels get laid-out geometries that can be
        // compared.
        main.resize(1200, 800);
        main.show();
        main.Activate({});
        auto* pages = main.findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsPlots")));
        auto* plotsOD = main.findChild<QFrame*>(QStringLiteral("PlotsOD"));
        auto* plotsG1 = main.findChild<QFrame*>(QStringLiteral("PlotsG1"));
        const QRect odPlace = plotsOD->geometry();
        const QRect g1Place = plotsG1->geometry();
        // This opens the combo, expects all three titles in that order, activates the requested
        // index ("OD over time" gives 0), and closes it. The closed box must then hold only one
        // entry, the frame's new title.
        const auto choose = [](TfrGraphFrame* frame, const QString& title) {
            auto* box = frame->findChild<QComboBox*>(QStringLiteral("cbPlots"));
            box->showPopup();
            const QStringList titles = [&] {
                QStringList t;
                for (int i = 0; i < box->count(); ++i)
                    t << box->itemText(i);
                return t;
            }();
            QCOMPARE(titles, (QStringList{"OD over time", "Growth rate", "Temperature"}));
            // The cast is there because indexOf returns a size type while activated takes an int.
            emit box->activated(int(titles.indexOf(title)));
            box->hidePopup();
            QCOMPARE(box->count(), 1);
            QCOMPARE(box->currentText(), frame->Title());
        };
        choose(main.GraphFrame(TMainChart::fPlotsG1), QStringLiteral("OD over time"));
        // Choosing the OD chart on the G1 frame swaps the two panels' places, and PlotsG1's tag
        // property then reads 0.
        QCOMPARE(plotsOD->geometry(), g1Place);
        QCOMPARE(plotsG1->geometry(), odPlace);
        QCOMPARE(plotsG1->property("tag").toInt(), 0);

        pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsMain")));
        // On the main page, choosing Temperature brings the PlotsG2 frame into sMainGraphPan.
        choose(main.GraphFrame(TMainChart::fMainGraph), QStringLiteral("Temperature"));
        QCOMPARE(main.GraphFrame(TMainChart::fPlotsG2)->parentWidget()->objectName(),
                 QStringLiteral("sMainGraphPan"));
        // Back on the Plots page every panel has its chart again.
        pages->setCurrentWidget(main.findChild<QWidget*>(QStringLiteral("tsPlots")));
        // Only direct children count, so a frame nested deeper inside a panel would not satisfy
        // this.
        for (const char* panel : {"PlotsOD", "PlotsG1", "PlotsG2"})
            QVERIFY(main.findChild<QFrame*>(QLatin1String(panel))
                        ->findChild<TfrGraphFrame*>(QString(), Qt::FindDirectChildrenOnly));
    }

    void screenshotGoesUnderTheDataFolder() {
        TSystemCritical critical;
        TFMain main(critical, NoPorts);
        main.Activate({});
        // The click alone must produce the file; no save prompt is set up.
        main.GraphFrame(TMainChart::fPlotsG1)
            ->findChild<QPushButton*>(QStringLiteral("btnScreenShot"))
            ->click();
        // The search is recursive, so a file in any subfolder whose name matches "Screen *.png"
        // counts.
        QDirIterator it(folder.filePath(QStringLiteral("KYT/ScreenShots")), {"Screen *.png"},
                        QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        // The file must decode as an image, not just exist.
        QVERIFY(!QImage(it.next()).isNull());
    }

private:
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::MainWindowFramesTest)
#include "main_window_frames_test.moc"
