// The setup frame, the Main page's unit panel and the presets window as widgets (offscreen).
#include "experiment/data_table.h"
#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"
#include "experiment/setup_frames.h"
#include "experiment/ui/dev_frame.h"
#include "experiment/ui/dev_main_frame.h"
#include "experiment/ui/presets_window.h"
#include "experiment/ui/setup_pictures.h"
#include "link/port_discovery.h"
#include "link/xml_rec.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/experiment/setup_fakes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace kyt {

// The frame's owner with parties that record, on an empty rack.
struct FrameOwner {
    // Members are built in declaration order, and each later party takes references to earlier
    // ones (context to clock and poster, control to context and mainView, and so on), so the order
    // of the fields below must be kept.
    explicit FrameOwner(const std::filesystem::path& data) : context(clock, poster, data) {}
    test::ManualClock clock;
    test::QueuePoster poster;
    KytContext context;
    test::FakeMainView mainView;
    TExperimentControl control{context, mainView};
    // The port lister returns no ports, so discovery starts with an empty rack.
    TPortDiscovery discovery{context, context.Receiver, clock,
                             poster,  mainView,         [] { return std::vector<std::string>{}; }};
    test::FakeCharts charts;
    test::FakePanelView panelView;
    TDevMainPanel panel{panelView, charts, context.PortList, &discovery};
    test::FakeCalibrationFiles files;
    test::FakeSetupView setupView;
    // The setup logic under test, wired only to fakes that record calls.
    TSetupFrames frames{context, control, discovery, setupView, panel, files};
};

class SetupWidgetsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Destroyed in reverse order in cleanup, because frame refers to logic and logic refers to
    // owner->frames.
    std::unique_ptr<FrameOwner> owner;
    std::unique_ptr<TDevFrameLogic> logic;
    std::unique_ptr<TfrDevFrame> frame;

    template <typename T>
    T* Child(QWidget* parent, const char* name) {
        T* child = parent->findChild<T*>(QLatin1String(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }

private slots:
    // Runs before each slot, so every test gets a new owner, logic and frame over the same folder.
    void init() {
        QVERIFY(folder.isValid());
        owner = std::make_unique<FrameOwner>(folder.path().toStdString());
        // The presets must be ready before Init, which with no unit applies the "default" preset
        // that later checks rely on.
        QVERIFY(owner->context.Store.PreparePresets());
        logic = std::make_unique<TDevFrameLogic>(owner->frames, "FrmKYT00000001234");
        frame = std::make_unique<TfrDevFrame>(*logic, nullptr, nullptr);
        // Init comes after the frame is built on the logic, so the values it applies reach the
        // widgets.
        logic->Init(nullptr);
    }
    // Tears down in reverse order of init so no object outlives what it refers to.
    void cleanup() {
        frame.reset();
        logic.reset();
        owner.reset();
    }

    void frameControlsAsGiven() {
        QCOMPARE(frame->objectName(), QStringLiteral("FrmKYT00000001234"));
        QCOMPARE(frame->size(), QSize(300, 530));
        auto* edName = Child<QLineEdit>(frame.get(), "edName");
        QCOMPARE(edName->text(), QStringLiteral("KYT1"));
        QCOMPARE(edName->maxLength(), 8);
        QCOMPARE(Child<QLabel>(frame.get(), "lblKytVerer")->text(), QStringLiteral("KYT ver."));
        QCOMPARE(Child<QToolButton>(frame.get(), "cselect")->toolTip(),
                 QStringLiteral("Color: Select the color display of each device on the chart."));
        QCOMPARE(Child<QToolButton>(frame.get(), "btnTemperatureOnOff")->toolTip(),
                 QStringLiteral("ON/OFF"));
        const std::pair<const char*, const char*> buttons[] = {
            {"btnEditPreset", "Edit"},
            {"btnEditProfiling", "Edit"},
            {"bWrite", "Set"},
            {"btnCloneToNext", "Clone to Next"},
            {"bWriteAll", "Clone to All"},
            {"bSetAll", "Set to All"},
            {"bRun", "Run"},
            {"bStop", "Stop"},
            {"Button1", "Set ID"},
            {"Button2", "Temperatura!"},
        };
        for (const auto& [name, text] : buttons)
            QCOMPARE(Child<QPushButton>(frame.get(), name)->text(), QLatin1String(text));
        QCOMPARE(Child<QPushButton>(frame.get(), "btnEditProfiling")->toolTip(),
                 QStringLiteral("Open profiling window"));
        // Each name is the failure message, so the report names the control that is wrongly
        // visible.
        for (const char* hidden :
             {"bSetAll", "Button1", "Button2", "Button3", "Edit1", "edta1", "edtb1", "edta2",
              "edtb2", "CheckBox1", "pSetAnimation", "ImgRun", "imgAlarm", "imgProfilingWorking"})
            QVERIFY2(Child<QWidget>(frame.get(), hidden)->isHidden(), hidden);
        QCOMPARE(Child<QLabel>(frame.get(), "pSetAnimation")->text(),
                 QStringLiteral("Successfully set"));
        QCOMPARE(Child<QLabel>(frame.get(), "imgAlarm")->toolTip(),
                 QStringLiteral("Press to stop sound"));
        auto* cbProfiling = Child<QComboBox>(frame.get(), "cbProfiling");
        QCOMPARE(cbProfiling->itemText(0), QStringLiteral("<none>"));
        QVERIFY(!cbProfiling->isEnabled());

        auto* dseTemp = Child<QDoubleSpinBox>(frame.get(), "dseTemp");
        QCOMPARE(dseTemp->decimals(), 1);
        QCOMPARE(dseTemp->minimum(), 0.0);
        QCOMPARE(dseTemp->maximum(), 100.0);
        QCOMPARE(dseTemp->singleStep(), 1.0);
        struct Range {
            const char* name;
            int min, max, value;
        };
        // With no unit the "default" preset is applied: 2000 rpm, 1 min, 1 s.
        for (const Range& r : {Range{"seVelocity", 0, 2400, 2000}, Range{"seTime", 0, 60, 1},
                               Range{"sereverse", 0, 60, 1}, Range{"dseVolume", 10, 30, 10}}) {
            auto* spin = Child<QSpinBox>(frame.get(), r.name);
            QCOMPARE(spin->minimum(), r.min);
            QCOMPARE(spin->maximum(), r.max);
            QCOMPARE(spin->value(), r.value);
        }
        QCOMPARE(dseTemp->value(), 37.0);
    }

    void speedButtonsStepByTheFramesRule() {
        auto* seVelocity = Child<QSpinBox>(frame.get(), "seVelocity");
        // Stepping does not use the spin box's plain single step: 75 stepped down gives 0, 0
        // stepped up gives 50, and 2380 stepped up is capped at the 2400 maximum.
        seVelocity->setValue(75);
        seVelocity->stepBy(-1);
        QCOMPARE(seVelocity->value(), 0);
        seVelocity->stepBy(1);
        QCOMPARE(seVelocity->value(), 50);
        seVelocity->setValue(2380);
        seVelocity->stepBy(1);
        QCOMPARE(seVelocity->value(), 2400);
        // The logic's editor values follow the spin box.
        QCOMPARE(logic->Editors().seVelocity, 2400);
    }

    void pasteIsFilteredInTheNameAndRefusedInNumbers() {
        auto* edName = Child<QLineEdit>(frame.get(), "edName");
        edName->clear();
        // Clears the logic's copy of the name too, so the paste starts from an empty name.
        logic->edNameChange("");
        QGuiApplication::clipboard()->setText(QStringLiteral("a b?c~d"));
        edName->setFocus();
        // Spaces, "?" and "~" are dropped from "a b?c~d", leaving "abcd", which the lblKYT label
        // also shows.
        edName->paste();
        QCOMPARE(edName->text(), QStringLiteral("abcd"));
        QCOMPARE(Child<QLabel>(frame.get(), "lblKYT")->text(), QStringLiteral("abcd"));

        auto* seTime = Child<QSpinBox>(frame.get(), "seTime");
        QGuiApplication::clipboard()->setText(QStringLiteral("55"));
        QLineEdit* line = seTime->findChild<QLineEdit*>();
        // Ctrl+V on the spin box's inner line edit leaves the value at 1, and there is no context
        // menu to paste from.
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(seTime->value(), 1);
        QCOMPARE(seTime->contextMenuPolicy(), Qt::NoContextMenu);
    }

    void setSlidesItsPanelUp() {
        frame->show();
        frame->StartSetAnimation();
        auto* panel = Child<QLabel>(frame.get(), "pSetAnimation");
        QVERIFY(panel->isVisible());
        // The panel starts at y 530, the frame's bottom edge, rises 70 px to 460, and is hidden
        // afterwards; the waits are generous.
        QCOMPARE(panel->y(), 530);
        QTRY_COMPARE_WITH_TIMEOUT(panel->y(), 460, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isHidden(), 20000);
    }

    void aMissingPictureIsReportedOnce() {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // stderr is flushed before fd 2 is redirected to the temporary file and again before it is
        // restored, so buffered output lands on the right side of the switch.
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(capture.handle(), 2);
        const QPixmap first = SetupPicture(QStringLiteral("no such picture.png"));
        const QPixmap second = SetupPicture(QStringLiteral("no such picture.png"));
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
        capture.seek(0);
        const QByteArray written = capture.readAll();
        // Two failed loads of the same name produce null pixmaps, but the name appears in the
        // captured output only once.
        QCOMPARE(written.count("no such picture.png"), 1);
    }

    void presetsWindowAsGiven() {
        TDataTable& table = owner->context.dm.Presets();
        table.SetFileName(folder.filePath(QStringLiteral("Presets.xml")).toStdString());
        TFPresets presets(table, nullptr);
        QCOMPARE(Child<QLabel>(&presets, "sLabel1")->text(),
                 QStringLiteral("Name of XML file of templates"));
        auto* eFile = Child<QLineEdit>(&presets, "eFile");
        // Only the file name of the table's path is shown, in a disabled field.
        QCOMPARE(eFile->text(), QStringLiteral("Presets.xml"));
        QVERIFY(!eFile->isEnabled());
        auto* grid = Child<QTableWidget>(&presets, "sDBGrid1");
        const QStringList titles = {"Name",     "Temperature", "Measure",
                                    "Velocity", "RS period",   "Volume"};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(grid->horizontalHeaderItem(c)->text(), titles[c]);
            QCOMPARE(grid->columnWidth(c), 80);
        }
        QCOMPARE(Child<QPushButton>(&presets, "btnSave")->text(), QStringLiteral("Save"));
        QCOMPARE(Child<QPushButton>(&presets, "btnClose")->text(), QStringLiteral("Close"));
        QVERIFY(Child<QPushButton>(&presets, "btnOpen")->isHidden());
        for (const char* name :
             {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit"})
            QVERIFY2(Child<QPushButton>(&presets, name), name);
    }

    void panelRowsAsGiven() {
        test::FakeCharts charts;
        TDLQPort ports;
        TfDevMainFrame live(QStringLiteral("fDevMainFrame1"), charts, ports, &owner->discovery,
                            nullptr);
        // A panel built with a discovery object has live rows; one built with nullptr, further
        // down, has disabled rows.
        QVERIFY(Child<QCheckBox>(&live, "chbShowAll")->isChecked());
        QVERIFY(!Child<QCheckBox>(&live, "CheckBox7")->isEnabled());
        QCOMPARE(Child<QCheckBox>(&live, "CheckBox8")->text(), QStringLiteral("Hide raw graphs"));
        // The program's rows come through the panel's logic; here the widgets are built directly.
        for (const char* ID : {"KYT00000000001", "KYT00000000002"})
            live.AddRow(TPanelRow{ID, 0xFF0000, "KYT 0001", true});
        live.AddArrow(0);
        auto* colSel = Child<QToolButton>(&live, "colSelKYT00000000001");
        QCOMPARE(colSel->size(), QSize(25, 25));
        auto* edt = Child<QLineEdit>(&live, "edtKYT00000000001");
        QCOMPARE(edt->geometry().left(), 50);
        QCOMPARE(edt->width(), 85);
        QCOMPARE(edt->maxLength(), 8);
        auto* comBox = Child<QComboBox>(&live, "comBoxKYT00000000001");
        QCOMPARE(comBox->currentText(), QStringLiteral("See Parameters"));
        // At its place, as wide as "See Parameters" needs; the check box 32 px after it.
        QCOMPARE(comBox->geometry().topLeft(), QPoint(147, 3));
        QVERIFY(comBox->width() >= 104 && comBox->width() >= comBox->minimumSizeHint().width());
        auto* chBox = Child<QCheckBox>(&live, "chBoxKYT00000000001");
        // QRect::right() is left + width - 1, so +1 gives the first pixel past the combo box, and
        // the check box starts 32 px after that.
        QCOMPARE(chBox->geometry().left(), comBox->geometry().right() + 1 + 32);
        QVERIFY(chBox->isChecked());
        QVERIFY(Child<QWidget>(&live, "imgMainSwap0"));
        auto* row = Child<QWidget>(&live, "panKYT00000000001");
        QCOMPARE(row->height(), 30);
        QVERIFY(row->width() >= 300 && row->rect().contains(chBox->geometry()));

        TfDevMainFrame saved(QStringLiteral("fDevMainFrameSaved"), charts, ports, nullptr, nullptr);
        saved.AddRow(TPanelRow{"KYT00000000009", 0, "doc", true});
        QVERIFY(!Child<QLineEdit>(&saved, "edtKYT00000000009")->isEnabled());
        QVERIFY(!Child<QComboBox>(&saved, "comBoxKYT00000000009")->isEnabled());
        // FreeAll removes the row panels themselves, so no panel can be found by its name
        // afterwards.
        saved.FreeAll();
        QVERIFY(!saved.findChild<QWidget*>(QStringLiteral("panKYT00000000009")));
    }
};

} // namespace kyt

// Same runner as above: one application object, then the slots in order, with init and cleanup
// around each one.
QTEST_MAIN(kyt::SetupWidgetsTest)
#include "setup_widgets_test.moc"
