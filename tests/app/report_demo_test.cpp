// The PDF report and the timed online export of the running program against four simulated units
// (tools/unitsim). The PDF button writes the report of the live rack: four pages, a box per unit,
// the live 3D grid pictured; its pages are rendered under the build tree. The online export at
// "5 min" writes its four files and replaces them the next cycle, an operator's file beside them
// left alone: its countdown is stepped on a manual clock (the one-second tick it takes from its
// timer), the files are written as in the program.
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/dlq_port.h"
#include "tests/app/unitsim_process.h"
#include "tests/support/manual_clock.h"
#include "views/ui/event_list_frame.h"
#include "views/ui/f3d_window.h"
#include "views/ui/online_excel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

namespace kyt {

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::set<std::string> Names(const QString& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.toStdString()))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

class ReportDemoTest : public QObject {
    Q_OBJECT

private slots:
    void reportAndOnlineExportOfTheLiveRack() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.path().toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());

        QProcess unitsim;
        const std::vector<std::string> ports =
            test::StartFourSimulatedUnits(unitsim, folder.filePath(QStringLiteral("units")));
        QVERIFY(!ports.empty());

        {
            TSystemCritical critical;
            TFMain main(critical, [ports] { return ports; });
            main.resize(1400, 900);
            main.show();
            main.Activate({});
            KytContext& context = main.Context();
            // The 3D window as the program creates it.
            auto* window = new TF3d(context.F3d, context.Clock, main.Logic().ApplDir(), &main);
            main.Set3DWindow(window);
            main.SetReport3DSource(window);
            QVERIFY(TF3d::GLAvailable());

            std::set<std::string> ready;
            QVERIFY(QTest::qWaitFor([&] { return test::TakeUpSimulatedUnits(context, ready, 4); },
                                    30000));
            // Calibration rows set by hand: the rack is started directly (see the 3D demo).
            main.Logic().Control().RunAllDevices();
            QVERIFY(
                QTest::qWaitFor([&] { return context.F3d.RealTimeArray().size() >= 40; }, 90000));

            // The PDF button reports the shown (live) experiment.
            auto* live =
                main.findChild<QWidget*>(QStringLiteral("spEvents"))->findChild<TfEventList*>();
            QVERIFY(live);
            const QString pdf = folder.filePath(QStringLiteral("rack.pdf"));
            TExportPrompts prompts;
            prompts.SaveFileName = [&](QWidget*, const QString&, const QString&, const QString&,
                                       bool) { return pdf; };
            prompts.Ask = [](QWidget*, const QString&) { return false; };
            prompts.ShowError = [](QWidget*, const QString& message) {
                QFAIL(qPrintable(message));
            };
            prompts.Open = [](const QString&) {};
            live->SetPrompts(prompts);
            main.findChild<QToolButton*>(QStringLiteral("tbPDF"))->click();
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(pdf); }, 60000));
            QVERIFY(
                Run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression("Pages:\\s+4")));
            const QString text = Run(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY2(text.contains(QStringLiteral("Page 1 of 4")), qPrintable(text));
            QCOMPARE(text.count(QStringLiteral("S/n: KYT")), 4);
            QVERIFY(text.contains(QStringLiteral("KYT-1 connected:")));
            // The 3D page holds the live grid's picture.
            const QString images = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
            QVERIFY2(images.contains(QRegularExpression("\\n\\s+3\\s+\\d+\\s+image")),
                     qPrintable(images));
            QDir().mkpath(QStringLiteral(KYT_SCREENSHOT_DIR));
            const QString pages = QStringLiteral(KYT_SCREENSHOT_DIR "/report-4-units");
            Run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, pages});
            QVERIFY(QFileInfo::exists(pages + QStringLiteral("-4.png")));
            qInfo("report pages: %s-*.png", qPrintable(pages));

            // The online export at "5 min", its countdown on a manual clock.
            QTemporaryDir out;
            std::ofstream(out.filePath(QStringLiteral("Run notes.txt")).toStdString())
                << "the operator's";
            test::ManualClock clock({(16 * 3600 + 15 * 60) * 1000, 739960});
            TOnlineExcelParties parties;
            parties.ShowIndicator = [&main](bool running) { main.ShowOnlineIndicator(running); };
            parties.Inform = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
            parties.ShowFailure = [](QWidget*, const QString& text) { QFAIL(qPrintable(text)); };
            TOnlineExcel online(
                clock, main.OnlineWriters(),
                [&context] { return context.CurrentExperiment.experiment; }, parties,
                folder.path());
            online.Export().SetFolder(out.path().toStdString());
            online.findChild<QCheckBox*>(QStringLiteral("cbCSV"))->setChecked(true);
            online.findChild<QComboBox*>(QStringLiteral("cbFormat"))->setCurrentIndex(1);
            QCOMPARE(online.findChild<QComboBox*>(QStringLiteral("cbTime"))->currentText(),
                     QStringLiteral("5 min"));
            online.findChild<QPushButton*>(QStringLiteral("bStart"))->click();
            online.findChild<QTimer*>(QStringLiteral("tPeriod"))->stop(); // stepped below
            const auto fiveMinutes = [&] {
                for (int s = 0; s < 300; ++s) {
                    clock.advanceMs(1000);
                    online.Export().tPeriodTimer();
                }
                return QTest::qWaitFor([&] { return !online.Export().Writing(); }, 120000);
            };
            const auto cycle = [&](int minute) {
                std::set<std::string> files{"Run notes.txt"};
                for (const char* extension : {".xlsx", ".kyd", ".pdf", ".csv"})
                    files.insert(OnlineFileName(context.CurrentExperiment.experiment,
                                                {(16 * 60 + minute) * 60000, 739960}, extension));
                return files;
            };
            QVERIFY(fiveMinutes());
            QCOMPARE(Names(out.path()), cycle(20));
            // The next cycle runs while a document is shown: its files are still the live
            // experiment's, and the document's 3D grid and view are as they were.
            const QString saved = folder.filePath(QStringLiteral("saved.kyd"));
            QVERIFY(main.SaveTo(saved));
            main.OnDocumentHandedOver(saved);
            auto* tabs = main.findChild<QTabBar*>(QStringLiteral("DocPageControl"));
            QVERIFY(tabs);
            QVERIFY(QTest::qWaitFor([&] { return tabs->count() == 2; }, 60000));
            QCOMPARE(tabs->currentIndex(), 1);
            const T3DView& view = context.F3d;
            const int32_t documentRows = view.rowsCount();
            const std::vector<long double> documentGrid = view.OpticalDensityArrayOL();
            const std::array<float, 16> documentCamera = view.Camera().Data();
            QVERIFY(fiveMinutes());
            QCOMPARE(Names(out.path()), cycle(25));
            QCOMPARE(view.rowsCount(), documentRows);
            QVERIFY(view.OpticalDensityArrayOL() == documentGrid);
            QVERIFY(view.Camera().Data() == documentCamera);
            const QString onlinePdf = out.filePath(QString::fromStdString(OnlineFileName(
                context.CurrentExperiment.experiment, {(16 * 60 + 25) * 60000, 739960}, ".pdf")));
            QVERIFY(Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), onlinePdf})
                        .contains(QRegularExpression("\\n\\s+3\\s+\\d+\\s+image")));
            for (const std::string& name : cycle(25))
                QVERIFY(std::filesystem::file_size(
                            out.filePath(QString::fromStdString(name)).toStdString()) > 0);
            online.findChild<QPushButton*>(QStringLiteral("bStop"))->click();
        }
        unitsim.terminate();
        QVERIFY(unitsim.waitForFinished(10000));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::ReportDemoTest)
#include "report_demo_test.moc"
