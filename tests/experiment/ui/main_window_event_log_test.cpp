// The main window's event-log frames: on their panels after activation, fed by the live merge,
// exported from the tool bar.

#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "views/ui/event_list_frame.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace kyt {

class MainWindowEventLogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // The data and share folders are pointed into the temporary folder before any window is
        // built, so everything the window writes lands there.
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void framesOnTheirPanelsAndTheToolBarExportsTheLiveLog() {
        TSystemCritical critical;
        // The second argument is a callable that returns an empty string list.
        TFMain main(critical, [] { return std::vector<std::string>{}; });
        // The frames do not exist until Activate runs, so every lookup below comes after it.
        main.Activate({});
        auto* live =
            main.findChild<QWidget*>(QStringLiteral("spEvents"))->findChild<TfEventList*>();
        auto* saved =
            main.findChild<QWidget*>(QStringLiteral("spSavedEvents"))->findChild<TfEventList*>();
        QVERIFY(live && saved);
        // Both frames hold the context's own logs by address, so an event added to
        // Context().Events shows in the live frame with no copy step.
        QCOMPARE(live->Log(), &main.Context().Events);
        QCOMPARE(saved->Log(), &main.Context().SavedEvents);

        // The merge's registrar reaches the live log.
        TDLQPort port;
        port.SetNickName("Flask A");
        port.SetIDDevice("KYTA0000000001");
        port.SetPortEvent(TPortEvent::peConnect);
        // Going through the views' item database and string grid is what feeds the live log; the
        // port's connect event ends up in row 0.
        main.Context().Views.InitItemDB(port);
        main.Context().Views.FillStringGridDB(port);
        // Column 12 of the first row holds the event's text.
        QCOMPARE(live->findChild<QTableView*>()->model()->index(0, 12).data().toString(),
                 QStringLiteral("connect"));

        TExportPrompts prompts;
        QString offered;
        // Only the suggested name is captured; the returned path sends the CSV into the temporary
        // folder without a dialog.
        prompts.SaveFileName = [&](QWidget*, const QString&, const QString& name, const QString&,
                                   bool) {
            offered = name;
            return folder.filePath(QStringLiteral("live.csv"));
        };
        prompts.Ask = [](QWidget*, const QString&) { return false; };
        // Any error shown during the export fails the test at once.
        prompts.ShowError = [](QWidget*, const QString& message) { QFAIL(qPrintable(message)); };
        prompts.Open = [](const QString&) {};
        live->SetPrompts(prompts);
        main.findChild<QToolButton*>(QStringLiteral("tbCSV"))->click();
        // The offered name is the experiment name with its first colon made an underscore, so
        // "A:1" is offered as "A_1".
        QCOMPARE(offered.toStdString(),
                 main.Context().CurrentExperiment.experiment.replace(
                     main.Context().CurrentExperiment.experiment.find(':'), 1, "_"));
        QFile file(folder.filePath(QStringLiteral("live.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The row carries the event text and the device id as adjacent comma-separated fields.
        QVERIFY(file.readAll().contains(",connect,KYTA0000000001,"));

        // The workbook goes through the online export's worker; its outcome comes back to the
        // window, which then asks whether to open it.
        bool asked = false;
        prompts.SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, bool) {
            return folder.filePath(QStringLiteral("live.xls"));
        };
        prompts.Ask = [&](QWidget*, const QString&) {
            asked = true;
            return false;
        };
        live->SetPrompts(prompts);
        main.findChild<QToolButton*>(QStringLiteral("tbXLS"))->click();
        // The worker reports back through the event loop, so this polls for up to 60 s until the
        // Ask prompt has run.
        QTRY_VERIFY_WITH_TIMEOUT(asked, 60000);
        QFile book(folder.filePath(QStringLiteral("live.xls")));
        QVERIFY(book.open(QIODevice::ReadOnly));
        // The workbook must begin with this fixed four-byte header.
        QCOMPARE(book.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));
        // Once the outcome is handled, no progress widget is left on the window.
        QVERIFY(!main.findChild<QWidget*>(QStringLiteral("ExportProgress")));
    }

private:
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::MainWindowEventLogTest)
#include "main_window_event_log_test.moc"
