// The event log frame: its controls, rows in their kind's colours, the filters' boxes following
// the log, and the exports' questions.

#include "link/dlq_port.h"
#include "views/ui/event_list_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <thread>

namespace kyt {

namespace {

// Stands in for the database table: each reload request is recorded with its ShowAll flag, so a
// test can count rebuilds and tell which kind each was.
struct CountingTable final : IEventLogTable {
    void LoadDataFromDBToLogger(TEventListLogic&, bool ShowAll) override {
        rebuilds.push_back(ShowAll);
    }
    std::vector<bool> rebuilds;
};

// Records the questions an export asks and answers them.
struct Prompts {
    // Builds prompts that log every question in asked. SaveFileName returns answer, and an empty
    // answer acts as a cancelled dialog, which the CSV test relies on. Ask always says yes.
    TExportPrompts Make() {
        TExportPrompts p;
        p.SaveFileName = [this](QWidget*, const QString& title, const QString& defaultName,
                                const QString& filters, bool confirm) {
            // Each file question is logged as title|default name|filters, with |confirm added when
            // overwrite confirmation is requested.
            asked << title + QLatin1Char('|') + defaultName + QLatin1Char('|') + filters +
                         (confirm ? QStringLiteral("|confirm") : QString());
            return answer;
        };
        p.Ask = [this](QWidget*, const QString& question) {
            asked << question;
            return true;
        };
        p.ShowError = [this](QWidget*, const QString& message) { errors << message; };
        p.Open = [this](const QString& path) { opened << path; };
        return p;
    }
    QString answer;
    QStringList asked, errors, opened;
};

// A worker thread that holds each write until the test lets it go; the test hands the outcome
// back on its own thread, as the real worker's poster does.
struct GatedWorker final : IExportWorker {
    // Opens the gate before joining, so a test that never released the worker still ends;
    // destroying a joinable std::thread would terminate the program.
    ~GatedWorker() override {
        if (thread.joinable()) {
            go = true;
            thread.join();
        }
    }
    // The completion is kept, not called: HandBack calls it on the test's thread once the write
    // thread has finished.
    void Run(TWrite write, TDone done) override {
        pending = std::move(done);
        thread = std::thread([this, write = std::move(write)] {
            // Spins until the test sets go, holding the write back while the test checks the
            // progress window.
            while (!go)
                std::this_thread::yield();
            // Records the thread the write ran on, so the test can confirm it was not the GUI
            // thread.
            writer = std::this_thread::get_id();
            written = write(&error);
            ended = true;
        });
    }
    void HandBack() {
        // Joins first, so written and error are fully set before the completion reads them.
        thread.join();
        pending(written, error);
    }
    std::thread thread;
    std::atomic<bool> go{false}, ended{false};
    bool written = false;
    std::string error;
    std::thread::id writer;
    TDone pending;
};

} // namespace

class EventListFrameTest : public QObject {
    Q_OBJECT

private:
    // One port event feeds the log in two steps, registering the unit and then adding its grid
    // row; the row reaches the grid only on a later event-loop pass.
    static void Event(TEventListLogic& log, TDLQPort& port, TPortEvent event) {
        port.SetPortEvent(event);
        log.InitItemDB(port);
        log.FillStringGridDB(port);
    }

private slots:
    void controlsAndHeaders() {
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        auto* grid = frame.findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
        QVERIFY(grid);
        QCOMPARE(grid->model()->columnCount(), 15);
        QCOMPARE(grid->model()->rowCount(), 1); // the empty row under the header
        QCOMPARE(grid->model()->headerData(11, Qt::Horizontal).toString(),
                 QStringLiteral("\u03BB,nm"));
        // The usual widths at the least; as wide as the texts at the grid's font.
        const QFontMetrics cells(grid->font());
        QVERIFY(grid->columnWidth(3) >= 120);
        QVERIFY(grid->columnWidth(3) >
                cells.horizontalAdvance(QStringLiteral("00/May 0000 00:00")));
        QVERIFY(grid->columnWidth(13) >= 110);
        QVERIFY(grid->columnWidth(13) > cells.horizontalAdvance(QStringLiteral("KYT00000000000")));
        auto* list = frame.findChild<QTreeWidget*>(QStringLiteral("slvCheckB"));
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Name"));
        QVERIFY(list->columnWidth(0) >= 110);
        QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("sLabel2"))->text(),
                 QStringLiteral("Show Device:"));
        QCOMPARE(frame.findChild<QPushButton*>(QStringLiteral("bShowAll"))->text(),
                 QStringLiteral("Show All"));
        auto* xls = frame.findChild<QPushButton*>(QStringLiteral("bExportToExcel"));
        QCOMPARE(xls->text(), QStringLiteral("XLS"));
        // The XLS button starts hidden; clicking it from code still runs the export, as a later
        // test does.
        QVERIFY(xls->isHidden());
        auto* temp = frame.findChild<QCheckBox*>(QStringLiteral("cbTemp"));
        QCOMPARE(temp->text(), QStringLiteral("Temperature"));
        // The temperature box is picked out by its parent's window colour, checked here as an
        // exact RGB value.
        QCOMPARE(temp->parentWidget()->palette().color(QPalette::Window), QColor(255, 119, 255));
    }

    void liveRowsInKindColoursAndBoxesFollowingTheLog() {
        TEventListLogic log(true);
        CountingTable table;
        log.SetTable(&table);
        TfEventList frame;
        frame.Initialize(log);
        TDLQPort port;
        port.SetNickName("Flask A");
        port.SetIDDevice("KYTA0000000001");
        Event(log, port, TPortEvent::peData);
        Event(log, port, TPortEvent::peStat);
        auto* grid = frame.findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
        // Rows arrive on a later event-loop pass, hence QTRY. The status row is green and the data
        // row stays white.
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(1, 12).data().toString(), QStringLiteral("status"));
        QCOMPARE(grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(119, 255, 119));
        QCOMPARE(grid->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(Qt::white));

        auto* list = frame.findChild<QTreeWidget*>(QStringLiteral("slvCheckB"));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("KYTA0000000001"));
        // Unticking a unit in the tree unticks it in the log and asks the table for one rebuild
        // with ShowAll false.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(!log.Units()[0].Checked);
        QCOMPARE(table.rebuilds, std::vector<bool>{false});

        // Hide All clears the kind boxes and leaves only the empty row. Show All reticks units and
        // boxes and rebuilds once with ShowAll true.
        frame.findChild<QPushButton*>(QStringLiteral("bHideAll"))->click();
        QVERIFY(!frame.findChild<QCheckBox*>(QStringLiteral("cbData"))->isChecked());
        QCOMPARE(grid->model()->rowCount(), 1);
        frame.findChild<QPushButton*>(QStringLiteral("bShowAll"))->click();
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Checked);
        QVERIFY(frame.findChild<QCheckBox*>(QStringLiteral("cbData"))->isChecked());
        QCOMPARE(table.rebuilds, (std::vector<bool>{false, true})); // no rebuild from the boxes

        // A kind box click goes straight to the log's filter.
        frame.findChild<QCheckBox*>(QStringLiteral("cbConnect"))->click();
        QVERIFY(!log.KindChecked(TPortEvent::peConnect));
    }

    // Rows reach the grid together once per event-loop pass. A hidden log is neither selected
    // nor scrolled; it shows its last row selected when it comes on screen. A shown log follows
    // its end, unless scrolled back.
    void rowsReachTheGridOncePerPassAndTheEndIsFollowedOnScreen() {
        TEventListLogic log(true);
        TfEventList frame;
        frame.resize(900, 300);
        frame.Initialize(log);
        auto* grid = frame.findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
        int insertions = 0;
        connect(grid->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
        // Returns the selected row when exactly one is selected, otherwise minus the count minus
        // one: -1 for none, -3 for two.
        const auto selected = [grid] {
            const QModelIndexList rows = grid->selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.front().row() : -int(rows.size()) - 1;
        };
        TDLQPort port;
        port.SetNickName("Flask A");
        port.SetIDDevice("KYTA0000000001");
        // Fifty events in one pass reach the model as one insertion; until the loop runs, the grid
        // still shows only its empty row.
        for (int i = 0; i < 50; ++i)
            Event(log, port, i % 2 ? TPortEvent::peStat : TPortEvent::peData);
        QCOMPARE(grid->model()->rowCount(), 1);
        QTRY_COMPARE(grid->model()->rowCount(), 50);
        QCOMPARE(insertions, 1);
        QCOMPARE(grid->model()->index(49, 12).data().toString(), QStringLiteral("status"));
        QCOMPARE(selected(), -1); // hidden: nothing selected

        // Coming on screen selects the last row, 49, and scrolls to the bottom.
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_COMPARE(selected(), 49);
        QScrollBar* bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        for (int i = 0; i < 3; ++i)
            Event(log, port, TPortEvent::peData);
        QTRY_COMPARE(selected(), 52);
        QTRY_COMPARE(bar->value(), bar->maximum());

        bar->setValue(0); // scrolled back: stays there
        Event(log, port, TPortEvent::peData);
        QTRY_COMPARE(grid->model()->rowCount(), 54);
        // One more pass lets any follow-the-end scrolling run before the bar is checked.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(selected(), 52);

        // Scrolled to the end but hidden: rows come in without moving the selection, and showing
        // the frame selects the new last row, 56.
        bar->setValue(bar->maximum());
        frame.hide();
        for (int i = 0; i < 3; ++i)
            Event(log, port, TPortEvent::peData);
        QTRY_COMPARE(grid->model()->rowCount(), 57);
        QCoreApplication::processEvents();
        QCOMPARE(selected(), 52);
        frame.show();
        QTRY_COMPARE(selected(), 56);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // A hidden grid takes the rows of several passes in one insertion, the last of them too,
    // and a grid that comes on screen shows every row at once.
    void aHiddenGridTakesTheRowsOfSeveralPassesAtOnceAndIsWholeWhenShown() {
        TEventListLogic log(true);
        TfEventList frame;
        frame.resize(900, 300);
        frame.Initialize(log);
        auto* grid = frame.findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
        int insertions = 0;
        connect(grid->model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
        TDLQPort port;
        port.SetNickName("Flask A");
        port.SetIDDevice("KYTA0000000001");
        // Events spread over three passes while hidden still arrive as one insertion.
        for (int pass = 0; pass < 3; ++pass) {
            Event(log, port, TPortEvent::peData);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(insertions, 1);

        // One row and nothing after it: it still comes.
        Event(log, port, TPortEvent::peStat);
        QTRY_COMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->model()->index(3, 12).data().toString(), QStringLiteral("status"));

        // The last two rows are still pending when the frame shows; show must deliver them at
        // once, which is why there is no QTRY here.
        Event(log, port, TPortEvent::peData);
        port.SetNickName("Flask B");
        Event(log, port, TPortEvent::peData);
        frame.show();
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(grid->model()->index(5, 1).data().toString(), QStringLiteral("Flask B"));
    }

    // A frame bound to a log that already holds rows, units and unticked boxes shows what a
    // frame bound before them shows, its last row selected when it comes on screen. Binding it
    // leaves the log's rows where they are.
    void aFrameBoundToALogWithRowsShowsWhatOneBoundFirstShows() {
        // Two units, with status and temperature events alternating on the second; temperature is
        // unticked before filling.
        const auto fill = [](TEventListLogic& log) {
            TDLQPort a, b;
            a.SetNickName("Flask A");
            a.SetIDDevice("KYTA0000000001");
            b.SetNickName("Flask B");
            b.SetIDDevice("KYTB0000000002");
            for (int i = 0; i < 4; ++i) {
                Event(log, a, TPortEvent::peData);
                Event(log, b, i % 2 ? TPortEvent::peStat : TPortEvent::peTemp);
            }
        };
        // After showing the frame, captures each cell's text and background, each unit's name, ID
        // and tick, each box's state and the selected row.
        const auto shown = [](TfEventList& frame) {
            frame.resize(900, 300);
            frame.show();
            auto* grid = frame.findChild<QTableView*>(QStringLiteral("sgTablesLogData"));
            QStringList cells;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                for (int column = 0; column < grid->model()->columnCount(); ++column) {
                    const QModelIndex index = grid->model()->index(row, column);
                    cells << index.data().toString()
                          << index.data(Qt::BackgroundRole).value<QColor>().name();
                }
            auto* list = frame.findChild<QTreeWidget*>(QStringLiteral("slvCheckB"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                cells << list->topLevelItem(i)->text(0) << list->topLevelItem(i)->text(1)
                      << QString::number(list->topLevelItem(i)->checkState(0));
            for (QCheckBox* box : frame.findChildren<QCheckBox*>())
                cells << box->objectName() + QString::number(box->isChecked());
            const QModelIndexList selected = grid->selectionModel()->selectedRows();
            cells << QString::number(selected.isEmpty() ? -1 : selected.first().row());
            return cells;
        };
        // first is bound before its log fills and later after; both logs get the same unticking
        // and the same events.
        TEventListLogic firstLog(true), laterLog(true);
        TfEventList first;
        first.Initialize(firstLog);
        for (TEventListLogic* log : {&firstLog, &laterLog}) {
            log->CheckBoxClick(TPortEvent::peTemp, false);
            fill(*log);
        }
        TfEventList later;
        later.Attach(laterLog);
        // Attaching must neither add nor drop the log's rows.
        QCOMPARE(laterLog.RowCount(), firstLog.RowCount());
        const QStringList expected = shown(first);
        QCOMPARE(shown(later), expected);
        // The selection after showing is past row 0, so the last row really was selected.
        QVERIFY(expected.last().toInt() > 0);
    }

    void csvAsksForTheFileAndWhetherToOpenIt() {
        QTemporaryDir folder;
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        // The second function gives the default file name: "Run: 1.kyd (Loaded)" becomes "Run_ 1",
        // with the colon replaced and the suffix and bracket dropped.
        frame.SetDefaultNames([] { return "unused"; }, [] { return "Run: 1.kyd (Loaded)"; });
        Prompts prompts;
        frame.SetPrompts(prompts.Make());
        prompts.answer = folder.filePath(QStringLiteral("log"));
        QVERIFY(frame.CreateCSV({}));
        QCOMPARE(prompts.asked,
                 (QStringList{QStringLiteral("|Run_ 1|CSV files (*.csv)"),
                              QStringLiteral("Do you want to open the generated file?")}));
        // A name typed without a suffix gets ".csv", and the opened path is that full name.
        QCOMPARE(prompts.opened, QStringList{folder.filePath(QStringLiteral("log.csv"))});
        QFile file(folder.filePath(QStringLiteral("log.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("\xEF\xBB\xBF#,Name,"));

        // A given name is written without a question; a cancelled dialog writes nothing.
        prompts.asked.clear();
        // A name passed in skips both questions.
        QVERIFY(frame.CreateCSV(folder.filePath(QStringLiteral("timed.csv"))));
        QVERIFY(prompts.asked.isEmpty());
        // An empty answer counts as a cancel, so nothing is written and nothing opened.
        prompts.answer.clear();
        QVERIFY(!frame.CreateCSV({}));
        QCOMPARE(prompts.opened.size(), 1);
    }

    void workbookFailureIsShownAndNothingOpened() {
        QTemporaryDir folder;
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        frame.SetDefaultNames([] { return "Run: 1"; }, [] { return ""; });
        frame.SetCurves([] {
            TWorkbookCurves curves;
            // 70000 rows exceed the 65536-row limit the error names for the .xls answer, so the
            // error is shown, nothing is opened and no file is left.
            curves.OD = {{"Flask A", std::vector<std::pair<double, double>>(70000, {1, 1})}};
            return curves;
        });
        Prompts prompts;
        frame.SetPrompts(prompts.Make());
        prompts.answer = folder.filePath(QStringLiteral("book.xls"));
        frame.findChild<QPushButton*>(QStringLiteral("bExportToExcel"))->click();
        QCOMPARE(prompts.asked.value(0),
                 QStringLiteral("Save file to...|Run_ 1|Excel 2007/ newer (*.xlsx);;Excel 5-2003 "
                                "(*.xls)|confirm"));
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY2(prompts.errors[0].contains(QStringLiteral("65536 rows")),
                 qPrintable(prompts.errors[0]));
        QVERIFY(prompts.opened.isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());

        // The same curves with no suffix go to .xlsx, which takes them.
        prompts.answer = folder.filePath(QStringLiteral("book"));
        frame.findChild<QPushButton*>(QStringLiteral("bExportToExcel"))->click();
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("book.xlsx"))));
        QCOMPARE(prompts.opened, QStringList{folder.filePath(QStringLiteral("book.xlsx"))});
    }

    // The operator picks "Excel 5-2003 (*.xls)" in the save dialog and types a name without a
    // suffix: the workbook is an ".xls".
    void workbookTakesTheChosenFiltersSuffix() {
        QTemporaryDir folder;
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        frame.SetDefaultNames([] { return "Run"; }, [] { return ""; });
        // The real save dialog is used; Ask says no, so nothing is opened.
        TExportPrompts prompts = DefaultExportPrompts();
        QStringList errors;
        prompts.Ask = [](QWidget*, const QString&) { return false; };
        prompts.ShowError = [&](QWidget*, const QString& message) { errors << message; };
        frame.SetPrompts(prompts);
        bool driven = false;
        QTimer driver;
        // CreateExcel blocks while the modal dialog is open, so this timer polls for the dialog
        // and drives it once.
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || driven)
                return;
            driven = true;
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down); // as the operator picks the second filter
            QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Excel 5-2003 (*.xls)"));
            // The name is given without a suffix, so the suffix has to come from the chosen
            // filter.
            dialog->selectFile(folder.filePath(QStringLiteral("book")));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        driver.start(20);
        frame.CreateExcel();
        // The write can finish after the dialog closes, so the file is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("book.xls"))), 60000);
        QVERIFY(driven);
        QVERIFY(errors.isEmpty());
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("book.xlsx"))));
        QFile file(folder.filePath(QStringLiteral("book.xls")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("\xD0\xCF\x11\xE0", 4)); // the binary workbook
    }

    // The workbook is written on the worker from the log as it stood at the click, the progress
    // window showing meanwhile; the window goes before the question whether to open the file.
    void workbookIsWrittenOnTheWorkerFromASnapshot() {
        QTemporaryDir folder;
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        frame.show();
        TDLQPort port;
        port.SetNickName("Flask A");
        port.SetIDDevice("KYTA0000000001");
        Event(log, port, TPortEvent::peData);
        Event(log, port, TPortEvent::peData);
        GatedWorker worker;
        frame.SetWorker(&worker);
        Prompts prompts;
        frame.SetPrompts(prompts.Make());
        prompts.answer = folder.filePath(QStringLiteral("book.xlsx"));
        frame.CreateExcel();
        // The completion is held by the gated worker, so the export has started but nothing is
        // written yet.
        QVERIFY(worker.pending);
        Event(log, port, TPortEvent::peData); // the experiment goes on meanwhile

        // The progress window must appear while the write is held back.
        QTRY_VERIFY_WITH_TIMEOUT(
            frame.findChild<QProgressDialog*>(QStringLiteral("ExportProgress")) &&
                frame.findChild<QProgressDialog*>(QStringLiteral("ExportProgress"))->isVisible(),
            30000);
        QCOMPARE(prompts.asked.size(), 1); // only the file so far
        worker.go = true;
        QTRY_VERIFY_WITH_TIMEOUT(worker.ended.load(), 60000);
        // The completion runs on this thread. By then the progress window and busy cursor are
        // gone, and only after that comes the question whether to open.
        worker.HandBack();
        QVERIFY(!frame.findChild<QProgressDialog*>(QStringLiteral("ExportProgress")));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(worker.writer != std::this_thread::get_id());
        QVERIFY(worker.written);
        QCOMPARE(prompts.asked.value(1), QStringLiteral("Do you want to open the generated file?"));
        QCOMPARE(prompts.opened, QStringList{prompts.answer});

        // Whole, and the rows the log had at the click: header and two rows.
        QProcess reader;
        // An external script reads the workbook back and prints its cells. No Logger row 3 means
        // the snapshot held just the two rows from before the click.
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KYT_READ_WORKBOOK), prompts.answer});
        QVERIFY(reader.waitForFinished(120000));
        const QString lines = QString::fromUtf8(reader.readAllStandardOutput());
        QCOMPARE(reader.exitCode(), 0);
        QVERIFY2(lines.contains(QStringLiteral("cell Logger 2 12 s data")), qPrintable(lines));
        QVERIFY(!lines.contains(QStringLiteral("cell Logger 3 ")));
    }

    void reportAsksForTheFileThenWhetherToOpenIt() {
        TEventListLogic log(true);
        TfEventList frame;
        frame.Initialize(log);
        Prompts prompts;
        frame.SetPrompts(prompts.Make());
        bool haveReport = false;
        // The first function gives the job, or none when there is nothing to report; the second
        // gives the default name.
        frame.SetReport(
            [&]() -> std::optional<TReportJob> {
                if (!haveReport)
                    return std::nullopt;
                TReportJob job;
                job.Data.Boxes.resize(1);
                return job;
            },
            [] { return "a/b: c.kyd (Loaded)"; });
        auto* bReport = frame.findChild<QPushButton*>(QStringLiteral("bReport"));
        QVERIFY(bReport && bReport->isHidden());
        QCOMPARE(bReport->text(), QStringLiteral("Report"));

        bReport->click(); // no experiment to report: no question at all
        QVERIFY(prompts.asked.isEmpty());

        haveReport = true;
        QTemporaryDir folder;
        prompts.answer = folder.filePath(QStringLiteral("report"));
        bReport->click();
        // The default name keeps only what follows the last slash, with the colon replaced and the
        // suffix dropped: "a/b: c.kyd (Loaded)" becomes "b_ c".
        QCOMPARE(
            prompts.asked,
            (QStringList{QStringLiteral("|b_ c|Adobe PDF Files (*.pdf);;All Files (*)|confirm"),
                         QStringLiteral("Do you want to open the report file after export?")}));
        // Written over the next passes, then opened.
        QVERIFY(prompts.opened.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            prompts.opened, QStringList{folder.filePath(QStringLiteral("report.pdf"))}, 60000);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("report.pdf"))));

        // A folder that does not exist makes the write fail: one error, and the earlier opening
        // stays the only one.
        prompts.answer = folder.filePath(QStringLiteral("missing/report.pdf"));
        bReport->click();
        QTRY_COMPARE_WITH_TIMEOUT(prompts.errors.size(), 1, 60000);
        QCOMPARE(prompts.opened.size(), 1);
    }
};

} // namespace kyt

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(kyt::EventListFrameTest)
#include "event_list_frame_test.moc"
