// The main window's PDF button, the online export's files of the live experiment, and the Online
// button with its indicator.

#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "platform/clock.h"
#include "views/online_export.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/online_excel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace kyt {

class MainWindowReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // These are set before any window exists, so the report and online files go under the
        // temporary folder.
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void pdfButtonReportsTheShownLiveExperiment() {
        TSystemCritical critical;
        // The second argument is a callable that returns an empty string list.
        TFMain main(critical, [] { return std::vector<std::string>{}; });
        main.Activate({});
        auto* live =
            main.findChild<QWidget*>(QStringLiteral("spEvents"))->findChild<TfEventList*>();
        QVERIFY(live);
        TExportPrompts prompts;
        const QString path = folder.filePath(QStringLiteral("live.pdf"));
        // The PDF path is fixed, so no dialog is shown; declining Ask keeps the report from being
        // opened.
        prompts.SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, bool) {
            return path;
        };
        prompts.Ask = [](QWidget*, const QString&) { return false; };
        prompts.ShowError = [](QWidget*, const QString& message) { QFAIL(qPrintable(message)); };
        prompts.Open = [](const QString&) {};
        live->SetPrompts(prompts);
        // The report is written over later event-loop passes, so the click returns before the file
        // exists.
        main.findChild<QToolButton*>(QStringLiteral("tbPDF"))->click();
        // Written over the next passes; the file shows when whole.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 60000);

        // This needs pdftotext on the PATH. -layout keeps the columns, "-" sends the text to
        // standard output, and the process gets up to 120 s.
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(120000));
        const QString pages = QString::fromUtf8(text.readAllStandardOutput());
        // The shown live experiment's name must appear; on failure the whole extracted text is
        // printed.
        QVERIFY2(
            pages.contains(QString::fromStdString(main.Context().CurrentExperiment.experiment)),
            qPrintable(pages));
        QVERIFY(pages.contains(QStringLiteral("00:00 hh:mm"))); // nothing logged yet
        QVERIFY(pages.contains(QStringLiteral("Page 5 of 5"))); // no unit: the fifth page stays
    }

    void onlineFilesAndTheOnlineWindow() {
        TSystemCritical critical;
        TFMain main(critical, [] { return std::vector<std::string>{}; });
        main.Activate({});
        QTemporaryDir out;
        // Every file of a cycle, the workbook, the document and the CSV file on the worker.
        std::vector<TOnlineFile> files;
        // Each pair gives one file kind and its name inside out, four files in all.
        for (const auto& [kind, name] :
             {std::pair{TOnlineKind::Workbook, "a.xlsx"}, std::pair{TOnlineKind::Document, "a.kyd"},
              std::pair{TOnlineKind::Pdf, "a.pdf"}, std::pair{TOnlineKind::Csv, "a.csv"}})
            files.push_back({kind, out.filePath(QLatin1String(name)).toStdString()});
        std::optional<std::vector<TOnlineOutcome>> outcomes;
        // The callback receives one outcome per file, in the files' order, as the index loop below
        // assumes.
        main.OnlineWriters().WriteOnline(files, [&](auto o) { outcomes = std::move(o); });
        QTRY_VERIFY_WITH_TIMEOUT(outcomes.has_value(), 60000);
        for (size_t i = 0; i < files.size(); ++i) {
            QVERIFY2((*outcomes)[i].Ok, (*outcomes)[i].Error.c_str());
            // Each successful outcome must also leave a non-empty file.
            QVERIFY(std::filesystem::file_size(files[i].Path) > 0);
        }

        SystemClock clock;
        TOnlineExcelParties parties;
        // The online window drives the main window's indicator, and any informational message
        // fails the test.
        parties.ShowIndicator = [&main](bool running) { main.ShowOnlineIndicator(running); };
        parties.Inform = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
        // It shares the main window's writers; files are named from "Run", and settings live in
        // the temporary folder.
        TOnlineExcel online(
            clock, main.OnlineWriters(), [] { return "Run"; }, parties, folder.path());
        online.Export().SetFolder(out.path().toStdString());
        main.show();
        // The toolbar's Online button must bring up this separate online window.
        main.findChild<QToolButton*>(QStringLiteral("tbOnline"))->click();
        QVERIFY(online.isVisible());

        auto* imgOnline = main.findChild<QLabel*>(QStringLiteral("imgOnline"));
        auto* bar = main.findChild<QToolBar*>(QStringLiteral("sToolBar1"));
        QAction* indicator = nullptr;
        // Visibility of a widget placed on a QToolBar is governed by the action that wraps it, so
        // that action is looked up here.
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == imgOnline)
                indicator = action;
        QVERIFY(indicator);
        // Starting the export turns the indicator on through ShowIndicator.
        online.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
        QVERIFY(indicator->isVisible());
        // The main window's Stop stops the export too.
        main.findChild<QToolButton*>(QStringLiteral("tbStop"))->click();
        QVERIFY(!online.Export().Running());
        QVERIFY(!indicator->isVisible());
    }

    // Closing while a cycle is written waits for its files: each is whole, none is a temporary
    // one, and the window says nothing more.
    void closingWhileACycleIsWritten() {
        // out is declared outside the block so the files can still be listed after the window and
        // export are destroyed.
        QTemporaryDir out;
        {
            TSystemCritical critical;
            TFMain main(critical, [] { return std::vector<std::string>{}; });
            main.Activate({});
            SystemClock clock;
            TOnlineExcelParties parties;
            // Any failure report during the cycle or the close fails the test.
            parties.ShowFailure = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
            TOnlineExcel online(
                clock, main.OnlineWriters(), [] { return "Run"; }, parties, folder.path());
            online.Export().SetFolder(out.path().toStdString());
            // With CSV checked, a cycle is expected to write four files.
            online.findChild<QCheckBox*>(QStringLiteral("cbCSV"))->setChecked(true);
            online.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
            // Writing() must be true right after RunCycle, so the scope below ends while the cycle
            // is still in progress.
            online.Export().RunCycle();
            QVERIFY(online.Export().Writing());
        }
        // Leaving the block destroyed the online window, the main window and the critical section,
        // so the cycle's files must be final by now.
        const QStringList names = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(names.size(), 4);
        for (const QString& name : names) {
            // Every name comes from the "Run" callable, so a leftover temporary name would fail
            // this.
            QVERIFY2(name.startsWith(QLatin1String("Run(")), qPrintable(name));
            QVERIFY(QFileInfo(out.filePath(name)).size() > 0);
        }
    }

private:
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::MainWindowReportTest)
#include "main_window_report_test.moc"
