// The advanced-measurement options window and a profiling window that runs its program.
#include "experiment/system_critical.h"
#include "experiment/ui/advanced_measure_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/profiling_window.h"
#include "experiment/ui/unit_run_parties.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace kyt {

// Test fixture for the two windows. Both tests share one main window and one party set, which
// initTestCase builds in a fixed order.
class UnitRunWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    TSystemCritical critical;
    std::unique_ptr<TFMain> main;
    // Handed to both Show functions, so the windows and the test see the same per-unit
    // advanced-measurement state.
    std::shared_ptr<TUnitRunParties> parties;

    template <class T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        // Must be set before the main window is built, so the window's files land in the temporary
        // folder.
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        // The port lister returns no ports, so no serial line of the machine is touched.
        main = std::make_unique<TFMain>(critical, [] { return std::vector<std::string>{}; });
        // Built from the main window's logic, so it can only come after main exists.
        parties = std::make_shared<TUnitRunParties>(main->Logic());
    }
    void cleanupTestCase() {
        // The main window goes first, then the party set built from its logic.
        main.reset();
        parties.reset();
    }

    void advancedOptionsHoldTheirControlsAndDriveTheUnitsMeasurement() {
        TFAdvancedMeasureSettings& window =
            ShowAdvancedMeasureWindow(main.get(), parties, "KYT00000000007", "Seven");
        // The object name carries the unit's ID, which gives each unit a window of its own.
        QCOMPARE(window.objectName(), QStringLiteral("FrmAdvancedMeasureOptionsKYT00000000007"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Advanced meas. options for KYT00000000007"));
        QCOMPARE(window.size(), QSize(421, 287));
        // Equal minimum and maximum sizes keep the window at 421 by 287.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QCOMPARE(Child<QLabel>(&window, "lblID")->text(), QStringLiteral("KYT00000000007"));
        QCOMPARE(Child<QLabel>(&window, "lblName")->text(), QStringLiteral("Seven"));
        QStringList groups;
        for (QGroupBox* box : window.findChildren<QGroupBox*>())
            groups << box->title();
        QCOMPARE(groups, (QStringList{"Device", "Settings", "Controls"}));
        struct Spin {
            const char* name;
            int min, max, step, value;
        };
        // Each entry gives name, minimum, maximum, step and starting value. For example, the
        // interval runs from 5 to 60 in steps of 5 and starts at 10.
        for (const Spin& s : {Spin{"edtMeasurementCount", 3, 10, 1, 3},
                              Spin{"edtInterval", 5, 60, 5, 10}, Spin{"edtRS", 0, 60, 1, 1}}) {
            auto* spin = Child<QSpinBox>(&window, s.name);
            QCOMPARE(spin->minimum(), s.min);
            QCOMPARE(spin->maximum(), s.max);
            QCOMPARE(spin->singleStep(), s.step);
            QCOMPARE(spin->value(), s.value);
        }
        auto* value = Child<QDoubleSpinBox>(&window, "edtValue");
        QCOMPARE(value->value(), 3.0);
        QCOMPARE(value->singleStep(), 1.0);
        auto* enable = Child<QCheckBox>(&window, "cbEnable");
        QCOMPARE(enable->text(), QStringLiteral("Enable advanced measure"));
        QVERIFY(!enable->isChecked());
        // These buttons exist but are hidden relative to the window.
        for (const char* hidden : {"btnSet", "btnStop", "Button3"})
            QVERIFY(!Child<QPushButton>(&window, hidden)->isVisibleTo(&window));
        auto* step = Child<QLabel>(&window, "lblCurrentMeasureStep");
        QCOMPARE(step->text(), QStringLiteral("0/0"));

        // The editors are the unit's settings; the box enables it, unticking ends a series.
        TAdvancedMeasurement& unit = parties->advanced.Of("KYT00000000007");
        // The editors write straight through to the unit's settings, with no apply step.
        Child<QSpinBox>(&window, "edtMeasurementCount")->setValue(5);
        value->setValue(1.5);
        QCOMPARE(unit.Settings.MeasurementCount, 5);
        QCOMPARE(double(unit.Settings.Value), 1.5);
        // Editing values alone does not enable the unit.
        QVERIFY(!parties->advanced.Enabled("KYT00000000007"));
        enable->setChecked(true);
        // The series counts from the first measurement of MeasurementCount 5, so the label reads
        // 1/5.
        QVERIFY(parties->advanced.StartSeries("KYT00000000007", {2.0L, {}}));
        QCOMPARE(step->text(), QStringLiteral("1/5"));
        // Unticking stops a running series and resets the label.
        enable->setChecked(false);
        QVERIFY(!unit.Running());
        QCOMPARE(step->text(), QStringLiteral("0/0"));

        // The hidden "Set" arms a series and ticks the box only when it armed one.
        auto* set = Child<QPushButton>(&window, "btnSet");
        set->click();
        QVERIFY(unit.Armed());
        QVERIFY(enable->isChecked());
        // Armed but nothing measured yet: 0 of 5.
        QCOMPARE(step->text(), QStringLiteral("0/5"));
        enable->setChecked(false);
        QVERIFY(!unit.Armed());
        // A count of 2 is below the spin box minimum of 3, so Set refuses and the box stays
        // unticked.
        unit.Settings.MeasurementCount = 2; // out of range: nothing to arm
        set->click();
        QVERIFY(!unit.Armed());
        QVERIFY(!enable->isChecked());
        unit.Settings.MeasurementCount = 5;

        // Close only hides; the same window comes back.
        Child<QPushButton>(&window, "Button1")->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(&ShowAdvancedMeasureWindow(main.get(), parties, "KYT00000000007", "Seven"),
                 &window);
        window.close();
    }

    void startAndStopRunTheProgram() {
        TFProfiling& window =
            ShowProfilingWindow(main.get(), main->Logic(), "KYT00000000008", "Eight", parties);
        TProfilingInterpreter* interpreter = window.FProfilingFrame1()->Interpreter();
        QVERIFY(interpreter);
        // The SpeedButton1 check state follows whether the interpreter is running.
        Child<QPushButton>(&window, "btnStart")->click();
        QVERIFY(interpreter->Running());
        QVERIFY(Child<QToolButton>(&window, "SpeedButton1")->isChecked());
        Child<QPushButton>(&window, "btnStop")->click();
        QVERIFY(!interpreter->Running());
        QVERIFY(!Child<QToolButton>(&window, "SpeedButton1")->isChecked());
        // After stopping, the elapsed-time label is back at zero.
        QCOMPARE(Child<QLabel>(&window, "lbltime")->text(), QStringLiteral("0:00:00"));
        window.close();
    }
};

} // namespace kyt

QTEST_MAIN(kyt::UnitRunWindowsTest)
#include "unit_run_windows_test.moc"
