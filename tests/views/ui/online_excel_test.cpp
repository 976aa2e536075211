// The online export's window: its controls, the default folder, Browse, Start and Stop, and how
// a failing file is shown.

#include "platform/clock.h"
#include "views/ui/online_excel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>

namespace kyt {

namespace {

// Builds the online export window over a clock fixed at 16:20, over writers that write an "x" into
// each file or fail every file, and over parties that record what the window asks and tells, then
// checks its controls, its default folder, Browse, Start and Stop. Parties.Make hands the window
// four callbacks bound to one Parties object, so a test steers Browse by setting chosen before a
// click and reads informs, failures and indicator afterwards. Export().RunCycle is called by hand,
// so a cycle runs without waiting for the period timer.
struct FixedClock final : IClock {
    // (16 * 60 + 20) * 60000 is 16 h 20 min in milliseconds, 58,800,000; startStopAndFailures
    // expects it back as "(16_20)" in the file names.
    TTimeStamp now() const override { return {(16 * 60 + 20) * 60000, 739960}; }
};

// Answers each WriteOnline call at once: done gets one outcome per file, in the files' order,
// before WriteOnline returns.
struct Writers final : IOnlineWriters {
    // Once set, every file fails and nothing is written.
    bool fail = false;
    void WriteOnline(std::vector<TOnlineFile> files, TDone done) override {
        std::vector<TOnlineOutcome> outcomes;
        for (const TOnlineFile& file : files) {
            if (fail) {
                // The text given here is what the status label is expected to show later.
                outcomes.push_back({false, "folder gone", 0});
                continue;
            }
            // A real file, so the test can check the name and folder the window built.
            std::ofstream(file.Path) << "x";
            outcomes.push_back({true, {}, 0});
        }
        done(std::move(outcomes));
    }
    void Finish() override {}
};

// Keeps what the window asked for and told through its parties; it must outlive the window, since
// the callbacks capture this.
struct Parties {
    // What a Browse click gets back; left empty it is taken as Cancel, and the folder shown stays
    // as it was.
    QString chosen;
    QStringList informs, failures;
    // One entry per call of the running callback, so its length also counts the calls.
    std::vector<bool> indicator;
    TOnlineExcelParties Make() {
        return {[this](QWidget*, const QString&) { return chosen; },
                [this](QWidget*, const QString& text) { informs << text; },
                [this](QWidget*, const QString& text) { failures << text; },
                [this](bool running) { indicator.push_back(running); }};
    }
};

// findChild searches all descendants by default, so controls inside layouts are found as well.
template <class T>
T* Find(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

// Each slot builds its own window, temporary home and parties, so the two tests share no state.
class OnlineExcelTest : public QObject {
    Q_OBJECT

private slots:
    // A home with both "Google Drive" and "Documents": the window is expected to pick Google Drive
    // as its default folder.
    void controlsAndDefaultFolder() {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Google Drive")));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        FixedClock clock;
        Writers writers;
        Parties parties;
        // The lambda gives the experiment name that starts every export file's name.
        TOnlineExcel window(
            clock, writers, [] { return "Run 7"; }, parties.Make(), home.path());
        QCOMPARE(window.objectName(), QStringLiteral("OnlineExcel"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Excel Report Online"));
        // Its usual size at the least; wider where the font needs it for the format names.
        QVERIFY(window.width() >= 307 && window.height() >= 254);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* format = Find<QComboBox>(window, "cbFormat");
        // Checked only after the window is exposed, when the layout has given the format box its
        // final width.
        QVERIFY(format->width() >= format->minimumSizeHint().width());
        QVERIFY(Find<QPushButton>(window, "bBrowse")->toolTip().contains(QLatin1String("Google")));
        // The window's icon is the hidden picture's.
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        window.SetPicture(picture);
        QVERIFY(!Find<QLabel>(window, "Image1")->isVisibleTo(&window));
        QCOMPARE(Find<QLabel>(window, "Image1")->pixmap().toImage(), picture.toImage());
        // The icon is checked through one pixel at the centre of its 16 x 16 picture.
        QCOMPARE(window.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(Find<QLabel>(window, "lTimeText")->text(), QStringLiteral("Time left:"));
        QCOMPARE(Find<QLabel>(window, "lTime")->text(), QStringLiteral("0:00:00"));
        QCOMPARE(Find<QLabel>(window, "lTime")->toolTip(),
                 QStringLiteral("The time till next report will be created."));
        QCOMPARE(Find<QLabel>(window, "lblKYD")->text(), QStringLiteral("KYD:"));
        QCOMPARE(Find<QPushButton>(window, "bBrowse")->text(), QStringLiteral("Export to:"));
        // Pdf, Excel and KYD start ticked; only CSV does not.
        const std::pair<const char*, bool> boxes[] = {
            {"cbPdf", true}, {"cbExcel", true}, {"cbKYD", true}, {"cbCSV", false}};
        for (const auto& [name, ticked] : boxes)
            QCOMPARE(Find<QCheckBox>(window, name)->isChecked(), ticked);
        auto* cbTime = Find<QComboBox>(window, "cbTime");
        QCOMPARE(cbTime->count(), 10);
        QCOMPARE(cbTime->itemText(0), QStringLiteral("5 min"));
        QCOMPARE(cbTime->itemText(9), QStringLiteral("24 hr"));
        QCOMPARE(Find<QComboBox>(window, "cbFormat")->itemText(0),
                 QStringLiteral("Excel 97-2003 Workbook (xls)"));
        const std::tuple<const char*, const char*, const char*> buttons[] = {
            {"bStart", "Start", "Start button"},
            {"bStop", "Stop", "Stop button"},
            {"bCancel", "Close", "Closes this window"}};
        for (const auto& [name, text, hint] : buttons) {
            QCOMPARE(Find<QPushButton>(window, name)->text(), QLatin1String(text));
            QCOMPARE(Find<QPushButton>(window, name)->toolTip(), QLatin1String(hint));
        }
        QCOMPARE(Find<QTimer>(window, "tPeriod")->interval(), 1000);
        // The default folder carries a trailing slash, as a folder chosen through Browse does.
        QCOMPARE(Find<QLineEdit>(window, "ePath")->text(),
                 home.filePath(QStringLiteral("Google Drive/")));

        // Browse's Cancel keeps the chosen folder; a choice replaces it.
        Find<QPushButton>(window, "bBrowse")->click();
        QCOMPARE(Find<QLineEdit>(window, "ePath")->text(),
                 home.filePath(QStringLiteral("Google Drive/")));
        // A non-empty choice replaces the folder, the window adding the trailing slash.
        parties.chosen = home.filePath(QStringLiteral("Documents"));
        Find<QPushButton>(window, "bBrowse")->click();
        QCOMPARE(Find<QLineEdit>(window, "ePath")->text(),
                 home.filePath(QStringLiteral("Documents/")));
    }

    void startStopAndFailures() {
        QTemporaryDir home, out;
        FixedClock clock;
        Writers writers;
        Parties parties;
        TOnlineExcel window(
            clock, writers, [] { return "Run 7"; }, parties.Make(), home.path());
        QCOMPARE(Find<QLineEdit>(window, "ePath")->text(), QString()); // no folder: a state

        // Start with no folder only informs; the timer stays stopped and the running callback is
        // not called, as indicator shows later.
        Find<QPushButton>(window, "bStart")->click();
        QCOMPARE(parties.informs, QStringList{QStringLiteral("Please select directory")});
        QVERIFY(!Find<QTimer>(window, "tPeriod")->isActive());

        // Choosing a folder first lets Start run the timer and call the indicator once with true.
        parties.chosen = out.path();
        Find<QPushButton>(window, "bBrowse")->click();
        Find<QPushButton>(window, "bStart")->click();
        QVERIFY(Find<QTimer>(window, "tPeriod")->isActive());
        QCOMPARE(parties.indicator, std::vector<bool>{true});

        // One cycle run at once; each file is named from the experiment name, the clock's 16_20
        // and the kind's extension.
        window.Export().RunCycle();
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("Run 7(16_20).xls"))));
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("Run 7(16_20).pdf"))));
        writers.fail = true;
        // Two failing cycles with three kinds ticked make six failed files, yet only three
        // failures are expected to be told.
        window.Export().RunCycle();
        window.Export().RunCycle();
        QCOMPARE(parties.failures.size(), 3); // one per kind, not one per cycle
        // The writer's error text reaches the status label.
        QVERIFY(Find<QLabel>(window, "lStatus")->text().contains(QStringLiteral("folder gone")));

        // Closing leaves the export running; Stop ends it.
        Find<QPushButton>(window, "bCancel")->click();
        QVERIFY(Find<QTimer>(window, "tPeriod")->isActive());
        Find<QPushButton>(window, "bStop")->click();
        QVERIFY(!Find<QTimer>(window, "tPeriod")->isActive());
        // Close did not call the indicator; Stop calls it once with false.
        QCOMPARE(parties.indicator, (std::vector<bool>{true, false}));
        // Stop also puts the countdown back at zero.
        QCOMPARE(Find<QLabel>(window, "lTime")->text(), QStringLiteral("0:00:00"));
    }
};

} // namespace kyt

// Makes a main that creates the application the widgets need and runs each private slot in turn.
QTEST_MAIN(kyt::OnlineExcelTest)
#include "online_excel_test.moc"
