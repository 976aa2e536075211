/*
 * Drives the calibration review window, its editor and the calibration-error dialog through their
 * named child widgets, over files written into a temporary folder. The review test loads the demo
 * calibration file and checks the volume tabs, grid, labels and chart. It then opens the editor,
 * waits for its background work to finish, and edits cells through the grid's delegates. The error
 * dialog is given a folder tree and a fake frame source, and the test checks which calibrations it
 * offers and that setting one runs the devices. Modal message boxes are answered by AnswerNextBox,
 * which must be armed before the call that shows the box.
 */
#include "calibration/ui/calibration_error_dialog.h"
#include "calibration/ui/calibration_results_window.h"
#include "calibration/ui/editor_window.h"
#include "tests/calibration/demo_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qcustomplot.h>

#include <filesystem>
#include <fstream>

namespace kyt {

namespace {

// This is the longest time, two minutes, that the review test waits for the editor's logic to stop
// being busy.
constexpr int BatteryWaitMs = 120000;

// Binary mode writes the text byte for byte, so no newline translation changes the demo file.
void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

QStringList TabTexts(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Answers the next message box with OK and hands back its text.
void AnswerNextBox(QString* text) {
    // A zero-delay single shot runs once the event loop turns, which happens inside the box's own
    // modal loop. If no message box is active yet, the lambda reschedules itself, so the QString
    // it writes to must live until a box appears.
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        } else {
            AnswerNextBox(text);
        }
    });
}

// This editor unit reports no connection for any device and ignores measure and stop requests.
struct NoUnit final : IEditorUnit {
    bool Connected(const std::string&) override { return false; }
    void Measure(const std::string&) override {}
    void StopDevice(const std::string&) override {}
};

// Two frames exist, A and B, and only B lacks a calibration. SetCalibration returns nullopt for
// every request. runs counts RunAllDevices calls so the test can see that the dialog started the
// devices.
struct TwoFrames final : ICalibrationFrames {
    int runs = 0;
    std::vector<std::string> FrameIDs() const override { return {"A", "B"}; }
    std::vector<std::string> FramesWithoutCalibration() const override { return {"B"}; }
    std::optional<std::string> SetCalibration(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void RunAllDevices() override { ++runs; }
};

} // namespace

class CalibrationWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Converts the temporary directory shared by all slots into a std::filesystem path.
    std::filesystem::path Folder() const { return dir.path().toStdString(); }

private slots:
    void reviewShowsSixTabsAndOpensTheEditor() {
        const auto file = Folder() / (test::DemoUnit + ".stdb");
        WriteAll(file, test::DemoLinearFile);
        TFormEditor editor(std::make_unique<NoUnit>());
        TFormCalibrationResults review;
        review.SetEditor(&editor);
        // Init returns whether the file was read. The review window is wired to the editor before
        // Init so that btnEditor can open it later.
        QVERIFY(review.Init(QString::fromStdString(file.string())));
        QCOMPARE(review.windowTitle(), QString("Calibration Results"));
        auto* real = review.findChild<QTabWidget*>("PageControlRealValues");
        auto* calculated = review.findChild<QTabWidget*>("PageControlCalculatedValues");
        QCOMPARE(TabTexts(real), QStringList({"10ml", "15ml"}));
        QCOMPARE(TabTexts(calculated), QStringList({"11 ml", "12 ml", "13 ml", "14 ml"}));
        auto* frame = real->widget(0);
        QCOMPARE(frame->objectName(), QString("Frame"));
        // The first volume page shows 8 grid rows and a formula label made of the fit's name
        // followed by its formula.
        QCOMPARE(frame->findChild<QTableWidget*>("StringGrid")->rowCount(), 8);
        QCOMPARE(frame->findChild<QLabel*>("lblFormula")->text(),
                 QString("Linear Gauss y = a + b.x"));
        QCOMPARE(frame->findChild<QLabel*>("lblCoeff")->text(),
                 QString("a=-0.131258092118792\nb=4.65346051228961"));
        auto* chart = review.findChild<QCustomPlot*>("Chart1");
        // The chart holds two graphs, and graph 1 is the fit curve for the volume currently shown;
        // here the curve has 221 points.
        QCOMPARE(chart->graphCount(), 2);
        QCOMPARE(chart->graph(1)->name(), QString("Fit 10ml"));
        QCOMPARE(chart->graph(1)->data()->size(), 221);
        // Switching to the calculated-values page and its second tab replaces the fit graph with
        // the 12ml curve, which has 220 points.
        review.findChild<QTabWidget*>("PageControlCalibrationResults")->setCurrentIndex(1);
        calculated->setCurrentIndex(1);
        QCOMPARE(chart->graph(1)->name(), QString("Fit 12ml"));
        QCOMPARE(chart->graph(1)->data()->size(), 220);

        // Clicking btnEditor shows the editor with its two volumes in cbML and the same 8 rows.
        // Row 0 holds headers, and column 3 is the "Is used" checkbox.
        review.findChild<QPushButton*>("btnEditor")->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.findChild<QComboBox*>("cbML")->count(), 2);
        auto* grid = editor.findChild<QTableWidget*>("SG");
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(grid->item(0, 3)->text(), QString("Is used"));
        QCOMPARE(grid->item(3, 3)->checkState(), Qt::Checked);
        // The curves combo is checked only after the editor's logic stops being busy.
        QVERIFY(QTest::qWaitFor([&] { return !editor.Logic().Busy(); }, BatteryWaitMs));
        QVERIFY(editor.findChild<QComboBox*>("cbCurves")->count() > 0);
        // Unchecking the cell must reach the logic's row at once, with no explicit save step.
        grid->item(3, 3)->setCheckState(Qt::Unchecked);
        QVERIFY(!editor.Logic().Rows()[3].Used);

        // Std OD and Unit OD are spin-edited: 15 digits, step 0.1, the cell gets 2 and 15
        // decimals.
        for (const int column : {1, 2}) {
            const QModelIndex index = grid->model()->index(4, column);
            QStyledItemDelegate* delegate =
                qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(column));
            QVERIFY(delegate);
            // createEditor parents the spin box to the grid, and the unique_ptr deletes it at the
            // end of each pass, so the editors do not pile up as children of the grid.
            std::unique_ptr<QWidget> widget(delegate->createEditor(grid, {}, index));
            auto* spin = qobject_cast<QDoubleSpinBox*>(widget.get());
            QVERIFY(spin);
            QCOMPARE(spin->decimals(), 15);
            QCOMPARE(spin->singleStep(), 0.1);
            // The delegate loads the cell value, stepUp adds the 0.1 step, and setModelData writes
            // the value back through the column's own formatting.
            delegate->setEditorData(spin, index);
            spin->stepUp();
            delegate->setModelData(spin, grid->model(), index);
        }
        QCOMPARE(grid->item(4, 1)->text(), QString("2.10"));
        QCOMPARE(grid->item(4, 2)->text().section('.', 1).size(), 15);
        editor.close();
    }

    void reviewRefusesAFileWhoseVolumeDoesNotRead() {
        const auto file = Folder() / "bad.stdb";
        std::string text = test::DemoLinearFile;
        // Replacing "@15" with "@1x" leaves a volume that does not parse as a number. Init must
        // then fail and show a box whose text names the file.
        text.replace(text.find("@15"), 3, "@1x");
        WriteAll(file, text);
        TFormCalibrationResults review;
        QString message;
        AnswerNextBox(&message);
        QVERIFY(!review.Init(QString::fromStdString(file.string())));
        QVERIFY(message.contains("bad.stdb"));
    }

    void dialogOffersCoveringCalibrationsAndRuns() {
        // Folder X has files for frames A and B, and folder Y has a file for A only.
        std::filesystem::create_directories(Folder() / "Cal" / "X");
        std::filesystem::create_directories(Folder() / "Cal" / "Y");
        for (const char* f : {"X/A.stdb", "X/B.stdb", "Y/A.stdb"})
            WriteAll(Folder() / "Cal" / f, "1\n");
        TwoFrames frames;
        // The dialog gets an empty pixmap and an empty string.
        TFormCalibrationError dialog(frames, Folder() / "Cal", QPixmap(), QString());
        QCOMPARE(dialog.windowTitle(), QString("Calibration"));
        auto* list = dialog.findChild<QComboBox*>("cbCalibration");
        QVERIFY(!list->isEditable());
        QString message;
        // Pressing Set with nothing chosen must only prompt, and must not run the devices.
        AnswerNextBox(&message);
        dialog.findChild<QPushButton*>("btnSet")->click();
        QCOMPARE(message, QString("Please select calibration."));
        // Opening and closing the popup follows what an operator does before the list is counted.
        list->showPopup();
        list->hidePopup();
        // Only X has a file for B, the one frame without calibration, so Y is left out.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemText(0), QString("X"));
        list->setCurrentIndex(0);
        dialog.findChild<QPushButton*>("btnSet")->click();
        // One accepted Set leads to exactly one RunAllDevices call.
        QCOMPARE(frames.runs, 1);
    }
};

} // namespace kyt

// QTEST_MAIN creates the QApplication and runs each private slot in turn.
QTEST_MAIN(kyt::CalibrationWindowsTest)
#include "calibration_windows_test.moc"
