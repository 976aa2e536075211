// The baseline window as a widget (offscreen), on the main window's logic with two units whose
// serial component records what it is sent (tests/link/fake_comm32.cpp).
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "experiment/ui/baseline_window.h"
#include "link/comm32.h"
#include "link/host_frames.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace kyt {

// Each slot builds a fresh Rig on the temporary folder, so no test sees another's units or
// widgets.
class BaselineWindowTest : public QObject {
    Q_OBJECT

    struct Rig {
        // Members are built in declaration order, so clock, poster, view and critical exist before
        // logic takes them, and logic before window. The lister given to logic returns no names.
        explicit Rig(const std::filesystem::path& folder)
            : logic(view, critical, clock, poster, folder,
                    [] { return std::vector<std::string>{}; }),
              window(logic, nullptr) {
            // id[13] is the ID's last character, so the units get the ports /dev/ttyACM1 and
            // /dev/ttyACM2 and the nicknames "Unit 1" and "Unit 2".
            for (const char* id : {"KYT00000000001", "KYT00000000002"}) {
                // PortList takes the new port and hands back a pointer to it.
                TDLQPort* port = logic.Context().PortList.Give(std::make_unique<TDLQPort>());
                port->SetPort(poster, std::string("/dev/ttyACM") + id[13], 9600, 100);
                // The port counts as active only if its serial component starts.
                port->SetActive(port->Port()->StartComm());
                port->SetIDDevice(id);
                port->SetNickName(std::string("Unit ") + id[13]);
                // Shows in the grid as "0.30".
                port->SetBaseline(0.3f);
                port->SetWaveLen(600);
                // Each unit added gives one grid row.
                window.Logic().Add(*port);
            }
        }
        QTableWidget* SG() { return window.findChild<QTableWidget*>(QStringLiteral("SG")); }
        QPushButton* Button(const char* name) {
            return window.findChild<QPushButton*>(QLatin1String(name));
        }
        QCheckBox* Select(int row) {
            // The check box sits inside the cell widget, so it is found as that widget's child.
            return SG()->cellWidget(row, TFBaseline::colSelect)->findChild<QCheckBox*>();
        }
        // Counts what the fake serial component recorded as sent on that unit's port.
        size_t Writes(const char* id) {
            return test::FakeWritesOf(*logic.Context().PortList.FindID(id)->Port()).size();
        }

        test::ManualClock clock;
        test::QueuePoster poster;
        test::FakeMainView view;
        TSystemCritical critical;
        TMainLogic logic;
        TFBaseline window;
    };

private slots:
    void layoutCaptionsAndColumns() {
        Rig rig(folder.path().toStdString());
        // Width, minimum and maximum are all 345, so the window cannot be resized sideways.
        QCOMPARE(rig.window.width(), 345);
        QCOMPARE(rig.window.minimumWidth(), 345);
        QCOMPARE(rig.window.maximumWidth(), 345);
        QVERIFY(rig.window.minimumHeight() >= 300);
        QTableWidget* SG = rig.SG();
        QVERIFY(SG);
        QCOMPARE(SG->columnCount(), 4);
        const QStringList headers = {"ID", "Name", "Baseline", "Select"};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(SG->horizontalHeaderItem(c)->text(), headers[c]);
        QCOMPARE(SG->columnWidth(0), 110);
        QCOMPARE(rig.window.findChild<QGroupBox*>()->title(), QStringLiteral("Controls"));
        const std::vector<std::pair<const char*, QString>> buttons = {
            {"btnMeasure", "Measure"},      {"btnSetBaseline", "Set Baseline"},
            {"btnSelectAll", "Select all"}, {"btnStop", "Stop"},
            {"btnReset", "Reset"},          {"btnDeselectAll", "Deselect all"}};
        for (const auto& [name, text] : buttons) {
            QVERIFY2(rig.Button(name), name);
            QCOMPARE(rig.Button(name)->text(), text);
        }
        QVERIFY(rig.window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")));

        // One row per unit; ID and Name are fixed, the baseline two decimals, right-aligned.
        QCOMPARE(SG->rowCount(), 2);
        QCOMPARE(SG->item(1, 0)->text(), QStringLiteral("KYT00000000002"));
        QCOMPARE(SG->item(1, 1)->text(), QStringLiteral("Unit 2"));
        QCOMPARE(SG->item(1, 2)->text(), QStringLiteral("0.30"));
        QVERIFY(!(SG->item(1, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(SG->item(1, 1)->flags() & Qt::ItemIsEditable));
        QVERIFY(SG->item(1, 2)->textAlignment() & Qt::AlignRight);
        QVERIFY(!rig.Select(1)->isChecked());
    }

    // The spin box's minimum is -99. Setting -120 holds at -99, stepUp adds 0.1, and committing
    // writes -98.90 to both the grid and the logic's row.
    void theSpinEditorKeepsTwoDecimalsAboveMinus99() {
        Rig rig(folder.path().toStdString());
        rig.window.show();
        QTableWidget* SG = rig.SG();
        SG->setCurrentCell(0, TFBaseline::colBaseline);
        SG->editItem(SG->item(0, TFBaseline::colBaseline));
        auto* spin = SG->findChild<QDoubleSpinBox*>(QStringLiteral("BaselineEditor"));
        QVERIFY(spin);
        QCOMPARE(spin->decimals(), 2);
        QCOMPARE(spin->singleStep(), 0.1);
        QCOMPARE(spin->minimum(), -99.0);
        QCOMPARE(spin->value(), 0.3);
        spin->setValue(-120); // held at the minimum
        // -99 + 0.1 gives -98.90.
        spin->stepUp();
        SG->setCurrentCell(1, TFBaseline::colName); // the edit is committed
        QCOMPARE(SG->item(0, 2)->text(), QStringLiteral("-98.90"));
        QCOMPARE(rig.window.Logic().Rows()[0].Baseline, "-98.90");
    }

    void buttonsReachTheLogicAndSetBaselineSaysSo() {
        Rig rig(folder.path().toStdString());
        rig.Button("btnSelectAll")->click();
        QVERIFY(rig.Select(0)->isChecked() && rig.Select(1)->isChecked());
        rig.Button("btnDeselectAll")->click();
        QVERIFY(!rig.Select(0)->isChecked() && !rig.Select(1)->isChecked());
        rig.Select(1)->setChecked(true); // the operator ticks a box
        // Ticking the box writes through to the logic's row.
        QVERIFY(rig.window.Logic().Rows()[1].Selected);

        // Both units start with the same write count, so one baseline serves for both comparisons
        // below.
        const size_t before = rig.Writes("KYT00000000001");
        rig.Button("btnMeasure")->click();
        QCOMPARE(rig.Writes("KYT00000000001"), before);     // not chosen
        QCOMPARE(rig.Writes("KYT00000000002"), before + 1); // its first Run; the second waits 50 ms
        QVERIFY(rig.window.Logic().Pending("KYT00000000002"));
        // Stop clears the unit's pending measurement.
        rig.Button("btnStop")->click();
        QVERIFY(!rig.window.Logic().Pending("KYT00000000002"));

        // Sets the row as the editor would, so Set Baseline has a value to send.
        rig.window.Logic().Rows()[0].Baseline = "0.25";
        rig.Button("btnSetBaseline")->click();
        auto* box = rig.window.findChild<QMessageBox*>();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Baseline for all devices is set."));
        // Set Baseline writes the row's 0.25 into the unit's port.
        QCOMPARE(rig.logic.Context().PortList.FindID("KYT00000000001")->Baseline(), 0.25f);
        QCOMPARE(rig.SG()->item(0, 3)->background().color(), TFBaseline::SetColor);
        auto* bar = rig.window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
        // The bar's maximum is 2, one step per unit, and it ends full.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->maximum(), 2);
        // Closed so the box does not outlive the check.
        box->close();

        // Reset zeroes the grid text and the port's baseline, and paints the select cell
        // ResetColor.
        rig.Button("btnReset")->click();
        QCOMPARE(rig.SG()->item(0, 2)->text(), QStringLiteral("0.00"));
        QCOMPARE(rig.SG()->item(0, 3)->background().color(), TFBaseline::ResetColor);
        QCOMPARE(rig.logic.Context().PortList.FindID("KYT00000000001")->Baseline(), 0.0f);
    }

private:
    QTemporaryDir folder;
};

} // namespace kyt

// Creates the application and runs each private slot as a test.
QTEST_MAIN(kyt::BaselineWindowTest)
#include "baseline_window_test.moc"
