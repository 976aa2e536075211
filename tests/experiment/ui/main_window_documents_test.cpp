// Reopening saved documents in the main window: the tab per document, the pages it fills, the
// live controls, closing a tab, a file that cannot be read, documents that arrive during a read,
// and the PDF report of the shown document.

#include "experiment/dm.h"
#include "experiment/system_critical.h"
#include "experiment/ui/dev_main_frame.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/main_window_documents.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_frame_chart.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace kyt {

namespace {

// The date stored in every row of the document.
constexpr int32_t Day = 739000;
constexpr int32_t Ten = 36000000; // 10:00 in ms
// In milliseconds, so points 15 × Minute apart are 15 minutes apart.
constexpr int32_t Minute = 60000;

// A document as Save writes it: a header, two units with three OD points each (15 minutes
// apart), and the save's header naming the experiment and operator.
bool WriteDocument(const QString& path, const std::string& experiment) {
    // Uses the program's own data module, so the file is written the way Save writes it.
    Tdm dm;
    TDataTable& table = dm.DevData();
    table.CreateDataSet();
    TDevDataRecord header;
    // The opening header's "<empty>" experiment is not what the page shows; the closing header
    // below supplies the name.
    header.rtype = HeaderRowType;
    header.Experiment = "<empty>";
    header.Date = Day;
    header.Time = Ten;
    dm.AppendDevDataRecord(header);
    // Rows interleave the units point by point, giving six data rows.
    for (int point = 0; point < 3; ++point)
        for (int unit = 0; unit < 2; ++unit) {
            TDevDataRecord row;
            row.ID = "KYT0" + std::to_string(unit + 1);
            row.Port = "ttyUSB" + std::to_string(unit);
            row.NickName = unit == 0 ? "Alpha" : "Beta";
            row.Color = unit == 0 ? 0xff0000 : 0x00ff00;
            row.rtype = 1;
            row.event = 3; // data
            // Unit 0 gets 0.25, 0.5, 0.75; unit 1 gets 0.75, 1.0, 1.25.
            row.od = 0.25f * float(point + 1) + 0.5f * float(unit);
            row.WaveLen = 600;
            row.Temperature = 37;
            row.Date = Day;
            // Times are 10:00, 10:15 and 10:30. After loading, the third point's X is 0.5, that is
            // 30 minutes in hours.
            row.Time = Ten + point * 15 * Minute;
            dm.AppendDevDataRecord(row);
        }
    // The closing header reuses the first with the experiment, operator and 10:50. The loaded page
    // reads sedSavedExp and sedSavedStaff from it.
    header.Experiment = experiment;
    header.NickName = "R&D group";
    header.Time = Ten + 50 * Minute;
    dm.AppendDevDataRecord(header);
    // SaveToFile takes the path as UTF-16.
    return bool(table.SaveToFile(path.toStdU16String()));
}

} // namespace

class MainWindowDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Points the program's document folder and shared data folder into the temporary folder.
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void init() {
        // Every test gets a fresh main window; the lister returns no names.
        main = std::make_unique<TFMain>(critical, [] { return std::vector<std::string>{}; });
        loading = new TFLoadingProgress(main.get());
        // Starts with no document named.
        main->Activate({});
        // Widgets are found by object name and are null if none has it.
        tabs = main->findChild<QTabBar*>(QStringLiteral("DocPageControl"));
        pages = main->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        timer = main->findChild<QTimer*>(QStringLiteral("TimerLoadingProgress"));
    }

    void cleanup() {
        main.reset();
        // A read must not leave the busy cursor behind, even when it fails.
        QVERIFY(!QApplication::overrideCursor());
    }

    void aSavedDocumentOpensIntoItsTabWithPlotsLogAndUnitPanel() {
        const QString path = Path(QStringLiteral("run.kyd"));
        QVERIFY(WriteDocument(path, "Run 7"));
        // Start on the Plots page so the return to the live tab can be checked against it.
        pages->setCurrentWidget(main->findChild<QWidget*>(QStringLiteral("tsPlots")));
        // The read finishes later, so the checks below poll for up to 60 seconds.
        main->OnDocumentHandedOver(path);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 60000);
        // Tab 0 is the live experiment; the document's tab is named by its path with " (Loaded)".
        QCOMPARE(tabs->tabText(1), path + QStringLiteral(" (Loaded)"));
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsSavedMain"));
        QCOMPARE(pages->count(), 4); // the loaded pages took the live ones' place
        QVERIFY(!loading->isVisible());
        QVERIFY(!timer->isActive());
        QVERIFY(!QApplication::overrideCursor());

        KytContext& context = main->Context();
        const TSeriesStore& od = context.Plots.SavedODStore;
        QCOMPARE(od.Count(), 2);
        QCOMPARE(od.Series(0).Title, std::string("Alpha"));
        QCOMPARE(od.Series(1).Points.size(), size_t(3));
        QCOMPARE(od.Series(1).Points[2].X, 0.5); // 30 minutes
        QCOMPARE(context.Plots.SavedPlotsG1Store.Series(0).Points.size(), size_t(2));
        // The title row plus the six data rows.
        QCOMPARE(context.SavedEvents.RowCount(), size_t(1 + 6));
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Run 7"));
        QCOMPARE(Edit("sedSavedStaff"), QStringLiteral("R&D group"));
        auto* panel = main->findChild<TfDevMainFrame*>(QStringLiteral("fDevMainFrameSaved"));
        QCOMPARE(panel->Logic().Rows().size(), size_t(2));
        // Each unit's ID paired with its curve index, in the order the units first appear.
        QCOMPARE(panel->Logic().CurveIDList,
                 (std::vector<std::pair<std::string, int32_t>>{{"KYT01", 0}, {"KYT02", 1}}));
        // While a document shows, Run and S1 are off and Load stays on.
        QVERIFY(!Button("tbRun")->isEnabled());
        QVERIFY(!main->findChild<QAction*>(QStringLiteral("S1"))->isEnabled());
        QVERIFY(Button("tbLoad")->isEnabled());

        // Back to the live experiment: its pages, on the page left, and its controls return.
        tabs->setCurrentIndex(0);
        // The five live pages come back.
        QCOMPARE(pages->count(), 5);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsPlots"));
        QVERIFY(Button("tbRun")->isEnabled());
        QVERIFY(main->findChild<QAction*>(QStringLiteral("S1"))->isEnabled());
        // The document tab kept its 3D view.
        QVERIFY(main->Context().F3d.Position3DCheck(tabs->tabText(1).toStdString()) > 0);

        // The same file again (by another spelling of its path) adds no tab and leaves the
        // window as it is.
        main->showMinimized();
        QVERIFY(main->isMinimized());
        // "/./" spells the same file differently. It is recognised, so there is no new tab, the
        // stack holds one document and the live tab stays current.
        main->OnDocumentHandedOver(folder.path() + QStringLiteral("/./run.kyd"));
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        QCOMPARE(tabs->count(), 2);
        QVERIFY(main->isMinimized());
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(main->Logic().fXMLDocs.StackCount(), 1);
    }

    void openChoosesADocumentRemembersItAndOpensIt() {
        const QString path = Path(QStringLiteral("chosen.kyd"));
        QVERIFY(WriteDocument(path, "Chosen"));
        // Queued before trigger so it runs from the dialog's own event loop, finds the visible
        // file dialog and accepts the file.
        QTimer::singleShot(0, this, [path] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(window);
                    dialog && dialog->isVisible()) {
                    dialog->selectFile(path);
                    QMetaObject::invokeMethod(dialog, "accept");
                }
        });
        main->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 60000);
        QCOMPARE(tabs->tabText(1), path + QStringLiteral(" (Loaded)"));
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Chosen"));
        // The store remembers the chosen file's path.
        QCOMPARE(QString::fromStdString(main->Context().Store.GetFileDir()), path);
    }

    void nestedPathsOpenSideBySideAndClosingATabFreesItsOwnDocument() {
        // x/run.kyd and y/x/run.kyd share the tail x/run.kyd, and each must still get its own tab.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("x")));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("y/x")));
        const QString outer = Path(QStringLiteral("x/run.kyd"));
        const QString inner = Path(QStringLiteral("y/x/run.kyd"));
        QVERIFY(WriteDocument(outer, "Outer"));
        QVERIFY(WriteDocument(inner, "Inner"));
        main->OnDocumentHandedOver(outer);
        main->OnDocumentHandedOver(inner);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 3, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        // The last document opened is the one shown.
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Inner"));
        // Each tab shows its own document.
        tabs->setCurrentIndex(1);
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Outer"));
        QCOMPARE(pages->count(), 4);

        // Closing the inner document's tab frees it, and only it.
        emit tabs->tabCloseRequested(2);
        QCOMPARE(tabs->count(), 2);
        TXMLRec& docs = main->Logic().fXMLDocs;
        QCOMPARE(docs.StackCount(), 1);
        QVERIFY(docs.FindDoc(outer.toStdString()));
        QVERIFY(!docs.FindDoc(inner.toStdString()));
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Outer"));

        // Closing the shown one goes back to the live experiment; the live tab stays.
        emit tabs->tabCloseRequested(1);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(docs.StackCount(), 0);
        QCOMPARE(pages->count(), 5);
        QVERIFY(Button("tbRun")->isEnabled());
        QCOMPARE(main->Context().Plots.SavedODStore.Count(), 0);
        // The live tab cannot be closed.
        emit tabs->tabCloseRequested(0);
        QCOMPARE(tabs->count(), 1);
    }

    void anEmptyDocumentShowsNothingOfAnotherAndALostOneSaysSo() {
        const QString full = Path(QStringLiteral("full.kyd"));
        const QString empty = Path(QStringLiteral("empty.kyd"));
        QVERIFY(WriteDocument(full, "Full"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A data packet with no rows still opens a tab, but shows nothing of the full document
        // opened before it.
        file.write("<DATAPACKET><ROWDATA></ROWDATA></DATAPACKET>");
        file.close();
        main->OnDocumentHandedOver(full);
        main->OnDocumentHandedOver(empty);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 3, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        QCOMPARE(main->Context().Plots.SavedODStore.Count(), 0);
        QCOMPARE(main->Context().SavedEvents.RowCount(), size_t(2)); // title and empty row
        QCOMPARE(Edit("sedSavedExp"), QString());
        auto* panel = main->findChild<TfDevMainFrame*>(QStringLiteral("fDevMainFrameSaved"));
        QVERIFY(panel->Logic().Rows().empty());

        // A tab whose document is gone from the stack shows nothing of it and says so.
        QVERIFY(main->Logic().fXMLDocs.DeleteDoc(full.toStdString()));
        tabs->setCurrentIndex(1);
        auto* box = main->findChild<QMessageBox*>(QStringLiteral("DocumentError"));
        QVERIFY(box);
        QCOMPARE(box->text(),
                 QStringLiteral("Document ") + full + QStringLiteral(" (Loaded) is not found"));
        QCOMPARE(main->Context().Plots.SavedODStore.Count(), 0);
        emit tabs->tabCloseRequested(1); // and can be closed
        QCOMPARE(tabs->count(), 2);
    }

    void aFileThatCannotBeReadSaysWhyAndLeavesNothingBehind() {
        // bytes left empty means the file is not written at all, as for missing.kyd.
        struct Case {
            const char* file;
            QByteArray bytes;
            const char* message;
        };
        const Case cases[] = {
            {"norows.kyd", "<DATAPACKET><ROWDATA><ROW ID=\"K\"/></ROWDATA></DATAPACKET>",
             "Invalid data file format "},
            {"broken.kyd", "<DATAPACKET><ROWDATA><ROW rtype=\"1\"", "Can not open document "},
            {"number.kyd",
             "<DATAPACKET><ROWDATA><ROW ID=\"K\" rtype=\"1\" Temperature=\"abc\"/>"
             "</ROWDATA></DATAPACKET>",
             "Can not open document "},
            {"missing.kyd", {}, "Can not open document "},
        };
        // The page shown before each failure must still show after it.
        const QWidget* livePage = pages->currentWidget();
        for (const Case& c : cases) {
            const QString path = Path(QLatin1String(c.file));
            if (!c.bytes.isEmpty()) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(c.bytes);
            }
            main->OnDocumentHandedOver(path);
            QTRY_VERIFY_WITH_TIMEOUT(main->findChild<QMessageBox*>(QStringLiteral("DocumentError")),
                                     60000);
            auto* box = main->findChild<QMessageBox*>(QStringLiteral("DocumentError"));
            QVERIFY2(box->text().startsWith(QLatin1String(c.message) + path),
                     qPrintable(box->text()));
            QCOMPARE(tabs->count(), 1);
            QCOMPARE(main->Logic().fXMLDocs.StackCount(), 0);
            QVERIFY(!loading->isVisible());
            QVERIFY(!timer->isActive());
            QVERIFY(!QApplication::overrideCursor());
            QCOMPARE(pages->currentWidget(), livePage);
            // Deleted so the next findChild finds the next case's box, not this one.
            delete box;
        }
        // The message names the attribute and the text that is not a number.
        main->OnDocumentHandedOver(Path(QStringLiteral("number.kyd")));
        QTRY_VERIFY_WITH_TIMEOUT(main->findChild<QMessageBox*>(QStringLiteral("DocumentError")),
                                 60000);
        const QString text = main->findChild<QMessageBox*>(QStringLiteral("DocumentError"))->text();
        QVERIFY2(text.contains(QLatin1String("abc")) && text.contains(QLatin1String("Temperature")),
                 qPrintable(text));
    }

    void aDocumentArrivingDuringAReadWaitsForIt() {
        const QString first = Path(QStringLiteral("first.kyd"));
        const QString second = Path(QStringLiteral("second.kyd"));
        QVERIFY(WriteDocument(first, "First"));
        QVERIFY(WriteDocument(second, "Second"));
        // The loading window shows from within the first read: a second start hands over
        // another document just then.
        int stackWhenHandedOver = -1;
        // Runs when the loading window shows. The -1 guard makes it hand over the second document
        // only once.
        Shown shown([&] {
            if (stackWhenHandedOver < 0) {
                stackWhenHandedOver = main->Logic().fXMLDocs.StackCount();
                main->OnDocumentHandedOver(second);
            }
        });
        loading->installEventFilter(&shown);
        main->OnDocumentHandedOver(first);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 3, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        QCOMPARE(stackWhenHandedOver, 0); // it came while the first was being read
        QCOMPARE(tabs->tabText(1), first + QStringLiteral(" (Loaded)"));
        QCOMPARE(tabs->tabText(2), second + QStringLiteral(" (Loaded)"));
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Second"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void aDocumentFilledInSlicesShowsHowFarAndTheWindowMayCloseMeanwhile() {
        auto* shell = main->findChild<TDocumentTabsShell*>();
        QVERIFY(shell);
        // Two steps per slice, so the fill spans several slices and the tab shows before it ends.
        shell->Logic().SetStepsPerSlice(2);
        // Seen as the tab shows, after the first slice.
        bool filling = false, loadingShown = false;
        // Records the fill state and the loading window at the moment the tab changes.
        const auto connection = connect(tabs, &QTabBar::currentChanged, [&] {
            filling = shell->Logic().Filling();
            loadingShown = loading->isVisible();
        });
        const QString first = Path(QStringLiteral("sliced.kyd"));
        QVERIFY(WriteDocument(first, "Sliced"));
        main->OnDocumentHandedOver(first);
        // Waits until the tab exists and its fill has ended.
        QTRY_VERIFY_WITH_TIMEOUT(tabs->count() == 2 && !shell->Logic().Filling(), 60000);
        QVERIFY(filling);
        QVERIFY(loadingShown);
        QVERIFY(!loading->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        KytContext& context = main->Context();
        QCOMPARE(context.Plots.SavedODStore.Count(), 2);
        QCOMPARE(context.Plots.SavedODStore.Series(1).Points.size(), size_t(3));
        QCOMPARE(context.SavedEvents.RowCount(), size_t(1 + 6));
        QCOMPARE(Edit("sedSavedExp"), QStringLiteral("Sliced"));

        // The program closes while the next document fills: nothing touches what is gone.
        disconnect(connection);
        const QString second = Path(QStringLiteral("closed.kyd"));
        QVERIFY(WriteDocument(second, "Closed"));
        connect(tabs, &QTabBar::currentChanged, this, [&] {
            filling = shell->Logic().Filling();
            // Queued, so the main window is destroyed after this handler returns, in the middle of
            // the fill.
            QTimer::singleShot(0, this, [&] { main.reset(); });
        });
        main->OnDocumentHandedOver(second);
        // Polls until the window is gone; any access to what was freed would crash here.
        QTRY_VERIFY_WITH_TIMEOUT(!main, 60000);
        QVERIFY(filling);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Once a document is whole, the charts of its pages that do not show are drawn ahead at the
    // size they show at: the Plots page then shows without drawing, each chart the picture a
    // direct drawing makes.
    void theLoadedPlotsPageIsDrawnAheadAndShowsWithoutDrawing() {
        // A normal, fixed-size, exposed window gives the charts the real size they show at.
        main->setWindowState(Qt::WindowNoState);
        main->resize(1000, 700);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        auto* shell = main->findChild<TDocumentTabsShell*>();
        const QString path = Path(QStringLiteral("ahead.kyd"));
        QVERIFY(WriteDocument(path, "Ahead"));
        main->OnDocumentHandedOver(path);
        QTRY_VERIFY_WITH_TIMEOUT(tabs->count() == 2 && !shell->Logic().Filling(), 60000);
        QWidget* page = main->findChild<QWidget*>(QStringLiteral("tsSavedPlots"));
        // The saved Plots page is not current, so its charts are drawn while hidden.
        QVERIFY(!page->isVisible());
        std::vector<TFrameChart*> charts;
        for (TfrGraphFrame* frame : page->findChildren<TfrGraphFrame*>())
            charts.push_back(static_cast<TFrameChart*>(frame->Chart()));
        QCOMPARE(charts.size(), size_t(3));
        // Waits until every chart has been drawn ahead.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(charts.begin(), charts.end(), [](TFrameChart* c) { return c->Stale(); }),
            60000);
        int replots = 0, painted = 0;
        for (TFrameChart* chart : charts) {
            // Replots are counted through afterReplot and paints through fPaints.
            connect(chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
            chart->installEventFilter(&fPaints);
        }
        fPaints.painted = [&] { ++painted; };
        pages->setCurrentWidget(page);
        // Showing the page paints each chart at least once with no replot.
        QTRY_VERIFY(painted >= 3);
        QCOMPARE(replots, 0);
        for (TFrameChart* chart : charts) {
            // A direct replot must give the same picture as the one drawn ahead.
            const QImage shown = chart->grab().toImage();
            chart->replot();
            QCOMPARE(chart->grab().toImage(), shown);
        }
        // Cleared so later paints do not call into the ended test's counters.
        fPaints.painted = nullptr;
    }

    void thePdfReportOfAShownDocumentIsThatDocuments() {
        const QString path = Path(QStringLiteral("report.kyd"));
        QVERIFY(WriteDocument(path, "Reported run"));
        main->OnDocumentHandedOver(path);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 60000);
        auto* saved =
            main->findChild<QWidget*>(QStringLiteral("spSavedEvents"))->findChild<TfEventList*>();
        QVERIFY(saved);
        const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
        TExportPrompts prompts;
        // The save prompt returns the PDF's path, Ask answers no, an error fails the test, and
        // Open does nothing so no viewer starts.
        prompts.SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, bool) {
            return pdf;
        };
        prompts.Ask = [](QWidget*, const QString&) { return false; };
        prompts.ShowError = [](QWidget*, const QString& message) { QFAIL(qPrintable(message)); };
        prompts.Open = [](const QString&) {};
        saved->SetPrompts(prompts);
        Button("tbPDF")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pdf), 60000);

        QProcess text;
        // pdftotext with "-layout" writes the PDF's text to standard output, given as "-".
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(120000));
        const QString report = QString::fromUtf8(text.readAllStandardOutput());
        // The report carries the document's experiment, operator and unit nickname, not the live
        // experiment's.
        QVERIFY2(report.contains(QLatin1String("Reported run")), qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("R&D group")), qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("Beta")), qPrintable(report));
    }

    // At the program's start the frames follow the first picture. A document named on the
    // command line may begin to open before that picture (here it never comes): the frames are
    // made first, once, and show it.
    void aDocumentOpenedBeforeTheFirstPictureFillsFramesMadeForIt() {
        const QString path = Path(QStringLiteral("early.kyd"));
        QVERIFY(WriteDocument(path, "Early"));
        // The window is rebuilt so WaitForFirstPicture can be set before Activate names the
        // document.
        main.reset();
        main = std::make_unique<TFMain>(critical, [] { return std::vector<std::string>{}; });
        loading = new TFLoadingProgress(main.get());
        main->WaitForFirstPicture();
        main->Activate(path);
        // Right after Activate, the saved-document frames do not exist yet.
        QVERIFY(!main->GraphFrame(TMainChart::fSavedOD));
        QVERIFY(!main->findChild<TfEventList*>());
        tabs = main->findChild<QTabBar*>(QStringLiteral("DocPageControl"));
        pages = main->findChild<QTabWidget*>(QStringLiteral("sPageControl"));
        timer = main->findChild<QTimer*>(QStringLiteral("TimerLoadingProgress"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
        QCOMPARE(main->findChildren<TfrGraphFrame*>().size(), 8);
        QCOMPARE(main->findChildren<TfEventList*>().size(), 2);
        // Both units' three points are on the chart, after the captions' graph.
        const QCustomPlot* chart = main->GraphFrame(TMainChart::fSavedOD)->Chart();
        // Graph 0 carries the captions; graphs 1 and 2 are the two units.
        QCOMPARE(chart->graphCount(), 3);
        QCOMPARE(chart->graph(1)->name(), QStringLiteral("Alpha"));
        QCOMPARE(chart->graph(1)->data()->size(), 3);
        QCOMPARE(chart->graph(2)->data()->size(), 3);
        auto* savedLog =
            main->findChild<QWidget*>(QStringLiteral("spSavedEvents"))->findChild<TfEventList*>();
        // The saved event list shows the context's saved events.
        QCOMPARE(savedLog->Log(), &main->Context().SavedEvents);
        auto* grid = savedLog->findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
        // The grid shows the six data rows.
        QTRY_COMPARE(grid->model()->rowCount(), 6);
    }

private:
    // Calls `shown` when the watched window is shown.
    class Shown final : public QObject {
    public:
        explicit Shown(std::function<void()> shown) : fShown(std::move(shown)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // Returning false lets the Show event go on to the window.
            if (event->type() == QEvent::Show)
                fShown();
            return false;
        }

    private:
        std::function<void()> fShown;
    };

    // Counts the paints of the widgets it watches.
    struct Paints final : QObject {
        // While null, paints are not counted.
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && painted)
                painted();
            return false;
        }
    } fPaints;

    // Cleaned so the path matches the tab texts and the stack's keys.
    QString Path(const QString& name) const { return QDir::cleanPath(folder.filePath(name)); }
    QString Edit(const char* name) const {
        return main->findChild<QLineEdit*>(QLatin1String(name))->text();
    }
    QToolButton* Button(const char* name) const {
        return main->findChild<QToolButton*>(QLatin1String(name));
    }

    QTemporaryDir folder;
    TSystemCritical critical;
    // Owned through unique_ptr so a test can destroy the window mid-run and poll for !main.
    std::unique_ptr<TFMain> main;
    // Each of these points into the current main window and is looked up again whenever that
    // window is rebuilt.
    TFLoadingProgress* loading = nullptr;
    QTabBar* tabs = nullptr;
    QTabWidget* pages = nullptr;
    QTimer* timer = nullptr;
};

} // namespace kyt

QTEST_MAIN(kyt::MainWindowDocumentsTest)
#include "main_window_documents_test.moc"
