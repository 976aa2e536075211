/*
 * Drives the calibration window through its named child widgets as a Qt Test case. Each slot
 * builds a fresh Fixture, which puts three ports into the globals and only then builds the window
 * over a temporary folder, a manual scheduler and a silent sound. The slots check captions and
 * defaults, the path from a double-clicked calibration to the unit file opener, the input filter
 * and tab lock on the template page, and the per-unit panels with their swap panels. Messages are
 * read back by finding the message box by its object name and closing it.
 */
#include "calibration/calibration_template.h"
#include "calibration/ui/form_calibration_test.h"
#include "link/kyt_globs.h"
#include "tests/support/manual_scheduler.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kyt {

class FormCalibrationTestTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        // Members are built in declaration order, so dir already exists when folder takes its
        // path. The window is declared last, so it is destroyed before the globals, scheduler and
        // sound that it was given.
        std::filesystem::path folder{dir.path().toStdString()};
        KytGlobs globs;
        test::ManualScheduler scheduler;
        TSilentSound sound;
        std::unique_ptr<TFormCalibrationTest> window;
        Fixture() {
            for (const char* id : {"KYT00000000001", "KYT00000000002", "KYT00000000003"}) {
                TDLQPort* port = globs.PortList.Insert(std::make_unique<TDLQPort>());
                port->SetIDDevice(id);
                // id[13] is the last of the fourteen characters, so "KYT00000000001" becomes "Unit
                // 1", which the panel test reads from lblName.
                port->SetNickName(std::string("Unit ") + id[13]);
                port->SetProgramVersionDevice("9H");
            }
            // Built after the ports are inserted, so the window sees all three.
            window = std::make_unique<TFormCalibrationTest>(globs, folder, scheduler, sound);
        }
        template <class T>
        T* Find(const QString& name) {
            return window->findChild<T*>(name);
        }
        // The message the window shows now (and closes it).
        QString TakeMessage() {
            // The box's object name is cleared before it is closed. A hidden box can still be a
            // child of the window, and without this the next Find could return this old box
            // instead of a newer one.
            auto* box = Find<QMessageBox>(QStringLiteral("MessageBox"));
            if (!box)
                return {};
            const QString text = box->text();
            box->setObjectName({});
            box->close();
            return text;
        }
    };

private slots:
    void controlsCarryTheirNamesCaptionsAndDefaults() {
        Fixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Calibration"));
        // 500 x 500 at the least; wider where its rows of captions need it at this font.
        QVERIFY(f.window->minimumSize().width() >= 500 && f.window->minimumSize().height() == 500);
        // The width must also cover the layout's total minimum, so that the caption rows are not
        // clipped.
        QVERIFY(f.window->minimumSize().width() >= f.window->layout()->totalMinimumSize().width());
        QVERIFY(!f.window->isModal());
        auto* pages = f.Find<QTabWidget>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->tabText(0), QStringLiteral("Template"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Calibrated Units"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Connected Units"));
        QCOMPARE(f.Find<QLineEdit>(QStringLiteral("LabeledEdit2"))->text(),
                 QStringLiteral("10 15 20 25 30"));
        QCOMPARE(f.Find<QComboBox>(QStringLiteral("ComboBox1"))->currentText(),
                 QStringLiteral("7"));
        QCOMPARE(f.Find<QComboBox>(QStringLiteral("cbMEasureCount"))->currentText(),
                 QStringLiteral("5"));
        QCOMPARE(f.Find<QComboBox>(QStringLiteral("cbFirstMeasureTime"))->currentText(),
                 QStringLiteral("30"));
        QCOMPARE(f.Find<QComboBox>(QStringLiteral("cbMeasureTime"))->currentText(),
                 QStringLiteral("15"));
        QVERIFY(f.Find<QCheckBox>(QStringLiteral("chbShowOnlyConnectedDevices"))->isChecked());
        // QVERIFY2 reports the button's name, so a failure shows which button is missing.
        for (const char* name :
             {"btnAdd", "btnSave", "btnRename", "btnDelete", "btnCancel",
              "btnFormStandardsTemplate", "btnMeasureAll", "btnStopAll", "btnSwap"})
            QVERIFY2(f.Find<QPushButton>(QLatin1String(name)), name);
        QCOMPARE(f.Find<QPushButton>(QStringLiteral("btnMeasureAll"))->text(),
                 QStringLiteral("Measure all"));
    }

    void aDoubleClickOnACalibratedUnitOpensItsFile() {
        Fixture f;
        const std::filesystem::path demo = f.folder / "Calibrations" / "Demo";
        std::filesystem::create_directories(demo);
        // The file must exist before the window is rebuilt, because the window reads the
        // calibration folder when it is made.
        std::ofstream(demo / "KYT00000000001.stdb") << "1\r\n";
        // The window lists the calibrations present when it is made.
        f.window = std::make_unique<TFormCalibrationTest>(f.globs, f.folder, f.scheduler, f.sound);
        std::vector<std::filesystem::path> opened;
        // Replaces the opener with a lambda that records each path instead of opening it.
        f.window->SetUnitFileOpener(
            [&](const std::filesystem::path& file) { opened.push_back(file); });
        f.window->show();
        auto* calibrations = f.Find<QListWidget>(QStringLiteral("ListBoxCalibrationName"));
        QCOMPARE(calibrations->count(), 1);
        calibrations->setCurrentRow(0);
        // Emits the signal directly, so the slot runs without a simulated mouse double-click.
        emit calibrations->itemDoubleClicked(calibrations->item(0));
        auto* units = f.Find<QListWidget>(QStringLiteral("ListBoxCalibratedKYT"));
        QCOMPARE(units->count(), 1);
        emit units->itemDoubleClicked(units->item(0));
        // The opener gets the full path, folder/Calibrations/Demo/KYT00000000001.stdb, not just
        // the file name.
        QCOMPARE(opened, std::vector<std::filesystem::path>{demo / "KYT00000000001.stdb"});
    }

    void addShowsTheDefaultTemplateAndLeavingTheTabWaitsForSave() {
        Fixture f;
        f.window->show();
        auto* volumes = f.Find<QLineEdit>(QStringLiteral("LabeledEdit2"));
        QVERIFY2(!volumes->isEnabled(), "locked until a calibration is chosen");
        f.Find<QLineEdit>(QStringLiteral("edtCalibrationName"))->setText(QStringLiteral("Demo"));
        f.Find<QPushButton>(QStringLiteral("btnAdd"))->click();
        auto* list = f.Find<QListWidget>(QStringLiteral("ListBoxCalibrationName"));
        QCOMPARE(list->count(), 1);
        // Add both lists the new name and selects it, which unlocks the volumes edit.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Demo"));
        QVERIFY(volumes->isEnabled());
        auto* tabs = f.Find<QTabWidget>(QStringLiteral("PageControlTemplate"));
        // The default volumes "10 15 20 25 30" give five tabs, and the last one is "30 ml".
        QCOMPARE(tabs->count(), 5);
        QCOMPARE(tabs->tabText(4), QStringLiteral("30 ml"));
        auto* grid = tabs->widget(0)->findChild<QTableWidget*>(QStringLiteral("SGStandards"));
        QCOMPARE(grid->rowCount(), 7);
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("0.00"));
        // In row 0, column 1 is read-only and column 2 shows 0.00. Column 1 of row 1 can be
        // edited.
        QVERIFY(!(grid->item(0, 1)->flags() & Qt::ItemIsEditable));
        QVERIFY(grid->item(1, 1)->flags() & Qt::ItemIsEditable);

        // Only digits and spaces go into the volumes.
        volumes->clear();
        QTest::keyClicks(volumes, QStringLiteral("10a 2.5"));
        // Keys 1, 0, a, space, 2, '.', 5 are typed. The 'a' and the '.' are dropped, which leaves
        // "10 25".
        QCOMPARE(volumes->text(), QStringLiteral("10 25"));
        // Nothing is pasted into it, and a right click empties the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        // Ctrl+V with "99" on the clipboard leaves the text as it was.
        QTest::keyClick(volumes, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(volumes->text(), QStringLiteral("10 25"));
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        QTest::mousePress(volumes, Qt::RightButton);
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());

        auto* bar = f.Find<QTabWidget>(QStringLiteral("PageControl1"))->tabBar();
        // Clicks the "Connected Units" tab. The tab bar stays on index 0, and each refused switch
        // shows a message, which is taken before the next attempt.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(f.TakeMessage(), QStringLiteral("Please save calibration template first."));
        // Nor by keyboard.
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(f.TakeMessage(), QStringLiteral("Please save calibration template first."));
        // Ctrl+Tab on the tab widget is the third way to switch tabs, and it is refused too.
        QTest::keyClick(f.Find<QTabWidget>(QStringLiteral("PageControl1")), Qt::Key_Tab,
                        Qt::ControlModifier);
        QCOMPARE(bar->currentIndex(), 0);
        QCOMPARE(f.TakeMessage(), QStringLiteral("Please save calibration template first."));

        // Saving a new template whose standards are still empty is refused.
        f.Find<QPushButton>(QStringLiteral("btnSave"))->click();
        QCOMPARE(f.TakeMessage(), QStringLiteral("Please fill all standards."));

        // Every activation of the window locks the template.
        QVERIFY(volumes->isEnabled());
        // WindowActivate is sent straight to the window, so the check does not depend on the
        // window manager giving it focus.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f.window.get(), &activate);
        QVERIFY(!volumes->isEnabled());
    }

    void unitPanelsStandWithSwapPanelsBetweenThem() {
        Fixture f;
        for (const char* id : {"KYT00000000001", "KYT00000000002", "KYT00000000003"})
            f.window->Logic().AddDevice(id);
        auto* flow = f.Find<QWidget>(QStringLiteral("FlowPanel1"));
        QCOMPARE(
            flow->findChildren<QWidget*>(QStringLiteral("swapPanel"), Qt::FindDirectChildrenOnly)
                .size(),
            2);
        // Panel and frame names are built from the device id.
        auto* panel = f.Find<QWidget>(QStringLiteral("PanKYT00000000001"));
        QVERIFY(panel);
        auto* frame = panel->findChild<QWidget*>(QStringLiteral("FrameKYT00000000001"));
        QVERIFY(frame);
        // 158 x 400 at the least, as large as its controls and the largest reading need.
        QCOMPARE(panel->size(), frame->size());
        QVERIFY(frame->width() >= 158 && frame->height() >= 400);
        QVERIFY(frame->height() >= frame->layout()->totalMinimumSize().height());
        auto* hertz = frame->findChild<QLabel*>(QStringLiteral("lblHertz"));
        // Eight pixels are held back from the frame width, and "50000 Hz" in lblHertz's font must
        // still fit.
        QVERIFY(frame->width() - 8 >=
                hertz->fontMetrics().horizontalAdvance(QStringLiteral("50000 Hz")));
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("lblFileName"))->text(),
                 QStringLiteral("KYT00000000001.stdb"));
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("KYT ver.9H"));
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("lblName"))->text(),
                 QStringLiteral("Unit 1"));
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("lblCalibrated"))->text(),
                 QStringLiteral("not calibrated"));
        QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("lblHertz"))->text(),
                 QStringLiteral("0 Hz"));

        // Measure without a template.
        frame->findChild<QPushButton*>(QStringLiteral("btnMeasure"))->click();
        QCOMPARE(f.TakeMessage(), QStringLiteral("Please choose calibration template."));

        // The first unit goes, and the swap panel after it.
        f.window->Logic().RemoveDevice("KYT00000000001");
        QVERIFY(!f.Find<QWidget>(QStringLiteral("PanKYT00000000001")));
        QCOMPARE(
            flow->findChildren<QWidget*>(QStringLiteral("swapPanel"), Qt::FindDirectChildrenOnly)
                .size(),
            1);
        // UnitOrder keeps the remaining ids in their original order.
        QCOMPARE(f.window->UnitOrder(),
                 (std::vector<std::string>{"KYT00000000002", "KYT00000000003"}));
    }
};

} // namespace kyt

// QTEST_MAIN creates the application object and runs the private slots. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(kyt::FormCalibrationTestTest)
#include "form_calibration_test_test.moc"
