/*
 * Tests the modal best-fit curve window against a demo unit frame. Each Fixture builds the window
 * and a DemoFrame bound to the window's logic, with its calibration file under Demo and its
 * working folder under Tmp/Demo. It also writes a frequency file holding "20000" and registers the
 * frame with SetUnitFrames. Prepare shows the window, prepares one volume and waits until Save is
 * enabled, which is the sign that the fits are done. The slots cover captions, automatic versus
 * manual fit choice with a screenshot, axis scaling, and saves that are refused or fail while the
 * window stays open.
 */
#include "calibration/calibration_file.h"
#include "calibration/ui/form_curve.h"
#include "tests/calibration/fake_curve.h"
#include "tests/support/temp_folder.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace kyt {

namespace {

// Batteries on a heavily loaded machine.
constexpr int BatteryWaitMs = 120000;

// Reads the whole file as raw bytes, so the comparison sees exactly what was written.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    // The default open mode truncates, so any earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

class FormCurveTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        std::filesystem::path folder{dir.path().toStdString()};
        std::unique_ptr<TFormCurve> window = std::make_unique<TFormCurve>();
        // Declared after window, because it is built from window->Logic().
        test::DemoFrame frame{window->Logic(), folder / "Demo" / (test::DemoUnit + ".stdb"),
                              folder / "Tmp" / "Demo"};
        Fixture() {
            std::filesystem::create_directories(folder / "Demo");
            std::filesystem::create_directories(folder / "Tmp" / "Demo");
            // The frequency file is in place before the frame is registered. The closing test
            // checks that it is still there after a reject.
            WriteAll(HertzFile(), "20000");
            window->Logic().SetUnitFrames({&frame});
        }
        std::filesystem::path File() const { return frame.CalibrationFile(); }
        std::filesystem::path HertzFile() const {
            return folder / "Tmp" / "Demo" / (test::DemoUnit + ".txt");
        }
        template <class T>
        T* Find(const char* name) {
            return window->findChild<T*>(QString::fromLatin1(name));
        }
        // Prepares volume k with the window shown, and waits for its fits.
        bool Prepare(std::size_t k) {
            window->show();
            frame.PrepareVolume(k);
            // qWaitFor keeps processing events until Save is enabled. It returns false on timeout,
            // so the caller's QVERIFY fails instead of hanging.
            return QTest::qWaitFor([&] { return Find<QPushButton>("btnSave")->isEnabled(); },
                                   BatteryWaitMs);
        }
        QString Message() {
            // Unlike TakeMessage in the calibration test, this only reads the text and leaves the
            // box open.
            auto* box = window->findChild<QMessageBox*>("MessageBox");
            return box ? box->text() : QString();
        }
    };

private slots:
    void controlsCarryTheirNamesAndCaptions() {
        Fixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Best Fit"));
        QVERIFY(f.window->isModal());
        QCOMPARE(f.Find<QPushButton>("btnAdd")->text(), QStringLiteral("Select Calibration"));
        QCOMPARE(f.Find<QPushButton>("btnSave")->text(),
                 QStringLiteral("Save Calibrations and Close Window"));
        QCOMPARE(f.Find<QPushButton>("btnClearList")->text(),
                 QStringLiteral("Discard all calibrations"));
        QCOMPARE(f.Find<QPushButton>("btnAutocalibration")->text(),
                 QStringLiteral("Autocalibration, Save and\nClose Window"));
        QVERIFY(f.Find<QPushButton>("btnBestFit")->isHidden());
        // These defaults matter later: after btnScale the x axis ends at this 3.0.
        QCOMPARE(f.Find<QDoubleSpinBox>("editxmax")->value(), 3.0);
        QCOMPARE(f.Find<QDoubleSpinBox>("editymax")->value(), 10.0);
        QCOMPARE(f.Find<QGroupBox>("rgFitModel")->title(), QStringLiteral("Fit model:"));
        QVERIFY(f.Find<QCustomPlot>("Chart1"));
    }

    void autoFollowsTheRuleManualEnablesTheListAndTheScreenshotShowsTheDemo() {
        Fixture f;
        QVERIFY(f.Prepare(0));
        auto* formulas = f.Find<QListWidget>("ListBoxFormula");
        QCOMPARE(formulas->count(), int(f.window->Logic().List().size()));
        // In automatic mode there is one row per fit, the selected row is the one BestFitIndex
        // picks, and the list is locked.
        QCOMPARE(formulas->currentRow(), int(BestFitIndex(f.window->Logic().List())));
        QVERIFY(!formulas->isEnabled());
        QCOMPARE(f.Find<QComboBox>("cbML")->count(), 2);
        // n=7 matches the seven measured points in graph 0. Graph 1 is the fitted curve, drawn
        // with more than 100 points.
        QCOMPARE(f.Find<QListWidget>("ListBoxCorellation")->item(0)->text(), QStringLiteral("n=7"));

        auto* chart = f.Find<QCustomPlot>("Chart1");
        QCOMPARE(chart->graph(0)->dataCount(), 7);
        QVERIFY(chart->graph(1)->dataCount() > 100);
        // KYT_SCREENSHOT_DIR is supplied at build time, and mkpath creates it if it is missing.
        QDir().mkpath(KYT_SCREENSHOT_DIR);
        const QString shot = QStringLiteral(KYT_SCREENSHOT_DIR "/best_fit_demo.png");
        QVERIFY(f.window->grab().save(shot));

        QRadioButton* manual = nullptr;
        // The manual mode button is found by its caption.
        for (auto* b : f.window->findChildren<QRadioButton*>())
            if (b->text() == "Manual")
                manual = b;
        QVERIFY(manual);
        manual->click();
        QVERIFY(formulas->isEnabled());
        formulas->setCurrentRow(0);
        QCOMPARE(f.Find<QListWidget>("ListBoxParameters")->item(3)->text(),
                 QStringLiteral("Linear Gauss"));
    }

    void theAxesFollowTheDataUntilAScaleIsSet() {
        Fixture f;
        auto* chart = f.Find<QCustomPlot>("Chart1");
        const TCurveChart high{{0, 2, 4}, {0, 10, 20}, {0, 4}, {0, 20}, "Linear Gauss"};
        // Without a set scale, the axes grow to take in the last point (4, 20).
        f.window->ShowChart(high);
        QVERIFY(chart->xAxis->range().contains(4));
        QVERIFY(chart->yAxis->range().contains(20));

        f.Find<QDoubleSpinBox>("editymax")->setValue(8);
        f.Find<QPushButton>("btnScale")->click();
        // After btnScale, the same chart is clipped to the spin box values: y ends at 8 and x at
        // the default 3.
        f.window->ShowChart(high);
        QCOMPARE(chart->yAxis->range().upper, 8.0);
        QCOMPARE(chart->xAxis->range().upper, 3.0);

        f.Find<QPushButton>("btnAutoScale")->click();
        // After btnAutoScale, the axes follow the data again, so the y range takes in 30.
        f.window->ShowChart({{0, 1}, {0, 30}, {}, {}, "Linear Gauss"});
        QVERIFY(chart->yAxis->range().contains(30));
    }

    void aMissingVolumeBlocksSave() {
        Fixture f;
        QVERIFY(f.Prepare(0));
        // Only volume 0 was prepared, so Save is refused with a message, the window stays open and
        // no file is written.
        f.Find<QPushButton>("btnAdd")->click();
        f.Find<QPushButton>("btnSave")->click();
        QVERIFY(f.Message().startsWith("Not all volume calibrations were selected:\n"));
        QVERIFY(f.window->isVisible());
        QVERIFY(!std::filesystem::exists(f.File()));
    }

    void aSaveThatCannotWriteFailsVisiblyAndKeepsTheOldFile() {
        Fixture f;
        WriteAll(f.File(), "old");
        QVERIFY(f.Prepare(0));
        f.Find<QPushButton>("btnAdd")->click();
        f.Find<QComboBox>("cbML")->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // window refit. The test then waits for Save again.
        emit f.Find<QComboBox>("cbML")->activated(1);
        QVERIFY(QTest::qWaitFor([&] { return f.Find<QPushButton>("btnSave")->isEnabled(); },
                                BatteryWaitMs));
        f.Find<QPushButton>("btnAdd")->click();
        {
            // The limit lives only inside this block, so it applies just to the save click.
            test::FileSizeLimit full(16);
            f.Find<QPushButton>("btnSave")->click();
        }
        QVERIFY(f.Message().startsWith(
            QString::fromStdString("Could not write " + f.File().string() + ": ")));
        QVERIFY(f.window->isVisible());
        // The failed write leaves the earlier content "old" untouched.
        QCOMPARE(ReadAll(f.File()), std::string("old"));
    }

    void closingWithoutSaveKeepsTheFrequencyFileBesideAnOlderCalibration() {
        Fixture f;
        WriteAll(f.File(), "1\n");
        QVERIFY(f.Prepare(0));
        // reject closes the window without saving. The frame records a single true, and the
        // frequency file stays beside the old calibration.
        f.window->reject();
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.frame.calibrated, std::vector<bool>{true});
        QVERIFY(std::filesystem::exists(f.HertzFile()));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::FormCurveTest)
#include "form_curve_test.moc"
