/*
 * Tests the curve-fit main window and its dialogs by driving named child widgets and OKBtnClick as
 * an operator would. Before each test, init builds a fresh window, resets the curve count and the
 * optimizer, and attaches eight dialogs to the window, with one help dialog shared by five of
 * them. It also writes a five-point data file. The tests then read back the dialog getters, the
 * optimizer, the parameter bounds, the scales and the user-function text, and they also check the
 * drawing calls on a recording canvas, the rendered image, a PDF and the results memo. ModalCloser
 * handles the message and help windows that would otherwise block a test.
 */
#include "calibration/fitting_battery.h"
#include "calibration/ui/algorithm_dialog.h"
#include "calibration/ui/aspect_dialog.h"
#include "calibration/ui/curve_fit_window.h"
#include "calibration/ui/format_dialog.h"
#include "calibration/ui/graph_options_dialog.h"
#include "calibration/ui/help_dialog.h"
#include "calibration/ui/param_dialog.h"
#include "calibration/ui/radio_group.h"
#include "calibration/ui/reg_func_dialog.h"
#include "calibration/ui/select_dialog.h"
#include "numeric/expression_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/plot_settings.h"
#include "numeric/ui/qt_canvas.h"
#include "tests/numeric/recording_canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace kyt {

namespace {

// Closes the next modal window (a message or the help) once it is shown, and keeps its text.
class ModalCloser {
public:
    // The first poll is scheduled from the constructor, so the closer must be created before the
    // call that opens the modal window.
    ModalCloser() {
        QTimer::singleShot(0, [this] { Poll(); });
    }
    QString Text() const { return text_; }
    QString Title() const { return title_; }

private:
    // A message box gives its text, and any other modal window gives the first plain-text memo it
    // contains. Polling repeats every 10 ms until some window is the active modal widget, and only
    // that one window is closed.
    void Poll() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title_ = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                text_ = box->text();
            else if (auto* memo = modal->findChild<QPlainTextEdit*>())
                text_ = memo->toPlainText();
            modal->close();
            return;
        }
        QTimer::singleShot(10, [this] { Poll(); });
    }
    QString text_, title_;
};

// qFatal ends the whole run when a name is missing, so a renamed widget fails loudly instead of
// dereferencing null.
template <class T>
T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The menu actions are found as named children of the window.
QAction* Action(QWidget* window, const char* name) {
    return Child<QAction>(window, name);
}

} // namespace

class CurveFitWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Curve count and optimizer are set through free functions rather than through the window.
    // They are therefore reset here before each test, because dropping the window does not reset
    // them.
    void init() {
        SetCurveCount(0);
        SelectOptimizer(OptimizerMarquardt);
        window = std::make_unique<TFormMainCurveLogic>();
        TCurveFitDialogs& d = window->Dialogs();
        d.AlgorithmDlg = new TAlgorithmDlg(window.get());
        d.AspectDlg = new TAspectDlg(window.get());
        d.FormatDlg = new TFormatDlg(window.get());
        d.GraphOptDlg = new TGraphOptDlg(window.get());
        d.HelpDlg = new THelpDlg(window.get());
        d.ParamDlg = new TParamDlg(window.get());
        d.RegFuncDlg = new TRegFuncDlg(window.get());
        d.SelectDlg = new TSelectDlg(window.get());
        // FormatDlg and GraphOptDlg are not given the help dialog; only these five are.
        for (THelpButtonTarget* t : std::initializer_list<THelpButtonTarget*>{
                 d.AlgorithmDlg, d.AspectDlg, d.ParamDlg, d.RegFuncDlg, d.SelectDlg})
            t->SetHelpDialog(d.HelpDlg);
        QVERIFY(folder.isValid());
        dataFile = folder.filePath(QStringLiteral("mm.dat"));
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The layout is a title, then the variable count 2, the names S and V, the point count 5,
        // and five x y pairs. The bad-file test reuses this layout with 3 variables to trigger its
        // error.
        file.write("Enzyme\n2\nS\nV\n5\n1 1.0\n2 1.6\n4 2.1\n8 2.6\n16 2.8\n");
    }

    // Destroying the window after each test gives the next test a fresh one from init.
    void cleanup() { window.reset(); }

    void menusHoldTheirCommandsAndShortCuts() {
        struct Item {
            const char* name;
            const char* text;
            QKeySequence key;
        };
        // An empty QKeySequence means the action must have no shortcut. The "&" marks the mnemonic
        // letter in each text.
        const Item items[] = {
            {"Open1", "&Open", QKeySequence(Qt::Key_F3)},
            {"Quit1", "&Quit", {}},
            {"N11", "123", {}},
            {"SelectModel1", "&Select Model", QKeySequence(Qt::Key_F5)},
            {"SelectAlgorithm1", "Select &Algorithm", QKeySequence(Qt::CTRL | Qt::Key_F5)},
            {"FitModel1", "Fit &Model", QKeySequence(Qt::Key_F6)},
            {"ViewResults1", "&View Results", {}},
            {"Options1", "&Options", QKeySequence(Qt::Key_F7)},
            {"AxesandCurves1", "&Axes and Curves", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
            {"PlotGraph1", "&Plot Graph", QKeySequence(Qt::Key_F8)},
            {"PrintGraph1", "P&rint Graph", {}},
        };
        for (const Item& item : items) {
            QAction* action = Action(window.get(), item.name);
            QCOMPARE(action->text(), QString::fromLatin1(item.text));
            QCOMPARE(action->shortcut(), item.key);
        }
        QCOMPARE(window->windowTitle(), QStringLiteral("Curve fit"));
        // The progress label and gauge start hidden, and so does the window.
        QVERIFY(Child<QLabel>(window.get(), "Label1")->isHidden());
        QVERIFY(Child<QProgressBar>(window.get(), "Gauge1")->isHidden());
        QVERIFY(!window->isVisible());
    }

    // From the data file to the fitted plot and the printed page, as an operator would.
    void dataFileToFittedPlotAndPrintedPage() {
        QVERIFY(window->OpenFile(dataFile));

        TRegFuncDlg& model = *window->Dialogs().RegFuncDlg;
        // Item 0 of page 2 is the Michaelis function. The dialog is accepted first and the window
        // takes the model afterwards; the algorithm goes through the same two steps.
        Child<QTabWidget>(&model, "TabbedNotebook1")->setCurrentIndex(2);
        Child<TRadioGroup>(&model, "RadioGroup3")->SetItemIndex(0);
        QCOMPARE(Child<QLabel>(&model, "LabelFunc3")->text(),
                 QStringLiteral("y = Ymax x / (Km + x)"));
        QVERIFY(model.OKBtnClick());
        window->TakeModel();
        QCOMPARE(model.GetModel().RegType, TRegType::REG_MICH);

        TAlgorithmDlg& algorithm = *window->Dialogs().AlgorithmDlg;
        Child<TRadioGroup>(&algorithm, "RadioGroup1")->SetItemIndex(OptimizerMarquardt);
        algorithm.OKBtnClick();
        window->TakeAlgorithm();

        window->FitModel();
        // After the fit, the error code is 0 and the progress label is hidden again.
        QCOMPARE(window->Logic().FitError(), 0);
        QVERIFY(Child<QLabel>(window.get(), "Label1")->isHidden());

        // What Plot Graph draws, on the recording canvas of the numeric tests.
        test::RecordingCanvas recording;
        // A failed QCOMPARE inside the helper returns only from the helper, so currentTestFailed
        // stops this test here.
        CheckRecordedPlot(recording);
        QVERIFY(!QTest::currentTestFailed());

        // The plot is rendered to a 1000 by 700 image and saved to the screenshot folder.
        window->PlotGraph();
        const QImage& image = window->GraphImage();
        QCOMPARE(image.size(), QSize(1000, 700));
        QVERIFY(image.save(QStringLiteral(KYT_SCREENSHOT_DIR "/curve_fit_plot.png")));
        // The plot window's border is the border colour, inside it the graph colour.
        QCOMPARE(image.pixelColor(5, 5), TQtCanvas::ToQColor(TGraphSettings{}.BorderColor));

        // The old PDF is removed first, so the checks on the file's magic bytes and size see fresh
        // output.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = QStringLiteral(KYT_SCREENSHOT_DIR "/curve_fit_plot.pdf");
        QFile::remove(pdf);
        printer.setOutputFileName(pdf);
        window->PrintGraph(printer);
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");
        QVERIFY(printed.size() > 1000);

        // The memo lists the formula, then one line for each of the two parameters, then "n=5" for
        // the five data points.
        window->ViewResults();
        const QStringList memo = window->MemoText().split(QLatin1Char('\n'));
        QCOMPARE(memo.value(0), QStringLiteral("y = Ymax x / (Km + x)"));
        QVERIFY(memo.value(1).startsWith(QStringLiteral("Ymax=")));
        QCOMPARE(memo.value(3), QStringLiteral("n=5"));
    }

    void badDataFileIsReportedAndKeepsTheData() {
        QVERIFY(window->OpenFile(dataFile));
        const QString bad = folder.filePath(QStringLiteral("three.dat"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This file declares 3 variables, which the window refuses.
        file.write("T\n3\nA\nB\nC\n1\n1 2 3\n");
        file.close();
        ModalCloser closer;
        // The refusal keeps the five points that were already loaded.
        QVERIFY(!window->OpenFile(bad));
        QCOMPARE(closer.Text(), QStringLiteral("Data file must contain 2 variables !"));
        QCOMPARE(window->Logic().Data().N, 5);
    }

    void batteryListsItsFitsInTheMemo() {
        QVERIFY(window->OpenFile(dataFile));
        // N11 starts the battery of fits, which fills the memo asynchronously. The test waits up
        // to two minutes, and afterwards the optimizer must be back to Marquardt.
        Action(window.get(), "N11")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window->MemoText().isEmpty(), 120000);
        QVERIFY(window->MemoText().startsWith(QStringLiteral("Linear Gauss\n")));
        QCOMPARE(CurrentOptimizer(), OptimizerMarquardt);
    }

    void regressionModelDialog() {
        TRegFuncDlg& dialog = *window->Dialogs().RegFuncDlg;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Regression model"));
        auto* pages = Child<QTabWidget>(&dialog, "TabbedNotebook1");
        QCOMPARE(pages->count(), 5);
        QCOMPARE(pages->tabText(0), QStringLiteral("&Lin./Pol./Frac."));
        QCOMPARE(pages->tabText(4), QStringLiteral("&User function"));
        // "Multiple linear" is not listed; its second item is the polynomial.
        auto* function = Child<TRadioGroup>(&dialog, "RadioGroup1");
        // The linear page offers 3 functions. Choosing item 1 shows the polynomial group and hides
        // the fraction group, and the degree of 4 comes from the spin box.
        QCOMPARE(function->Count(), 3);
        Child<QSpinBox>(&dialog, "SpinEditPol")->setValue(4);
        function->SetItemIndex(1);
        QVERIFY(!Child<QWidget>(&dialog, "GroupBoxPol")->isHidden());
        QVERIFY(Child<QWidget>(&dialog, "GroupBoxFrac")->isHidden());
        QVERIFY(dialog.OKBtnClick());
        QCOMPARE(dialog.GetModel().RegType, TRegType::REG_POL);
        QCOMPARE(dialog.GetModel().Deg, 4);

        // Integrated Michaelis 3 without fitting s0: the typed s0 is B[0].
        pages->setCurrentIndex(2);
        Child<TRadioGroup>(&dialog, "RadioGroup3")->SetItemIndex(3);
        Child<QCheckBox>(&dialog, "CheckBoxMint")->setChecked(false);
        // Unchecking CheckBoxMint shows the s0 edit, and on OK its 2.5 becomes parameter 0.
        // SetParam writes a single parameter in place.
        QVERIFY(!Child<QLineEdit>(&dialog, "EditS0")->isHidden());
        Child<QLineEdit>(&dialog, "EditS0")->setText(QStringLiteral("2.5"));
        QVERIFY(dialog.OKBtnClick());
        QCOMPARE(dialog.GetModel().RegType, TRegType::REG_MINT);
        QCOMPARE(dialog.GetParam()[0], 2.5);
        dialog.SetParam(1, 7);
        QCOMPARE(dialog.GetParam()[1], 7.0);

        // An expression that does not compile shows the evaluator's error and stays open.
        pages->setCurrentIndex(4);
        Child<QComboBox>(&dialog, "ComboBoxUserFunc")->setCurrentText(QStringLiteral("A*x+("));
        // OK is refused for an expression that does not compile. The error label shows exactly the
        // text that CheckUserFunction returns for that expression.
        QVERIFY(!dialog.OKBtnClick());
        QCOMPARE(Child<QLabel>(&dialog, "LabelUserError")->text().toStdString(),
                 CheckUserFunction("A*x+("));
        QVERIFY(!Child<QLabel>(&dialog, "LabelUserError")->text().isEmpty());
        Child<QComboBox>(&dialog, "ComboBoxUserFunc")->setCurrentText(QStringLiteral("A*x+B"));
        // A valid expression gives the user-function model type and is stored as the current
        // user-function text.
        QVERIFY(dialog.OKBtnClick());
        QCOMPARE(dialog.GetModel().RegType, TRegType::REG_EVAL);
        QCOMPARE(UserFunctionText(), std::string("A*x+B"));

        ModalCloser closer;
        // A real mouse click opens the help modally, so the closer records the title and the memo
        // text.
        QTest::mouseClick(Child<QPushButton>(&dialog, "HelpBtn"), Qt::LeftButton);
        QCOMPARE(closer.Title(), QStringLiteral("Regression model Help"));
        QVERIFY(closer.Text().startsWith(QStringLiteral("1. Select the regression function.\n")));
    }

    void batteryFormsSetInTheDialogGiveTheBatterysModels() {
        TRegFuncDlg& dialog = *window->Dialogs().RegFuncDlg;
        // The rational fraction as the battery sets it: index 3 of page 0, read as the last.
        dialog.SetChoice({.Page = 0, .Function1 = 3, .FracDeg1 = 2, .FracDeg2 = 1});
        QVERIFY(dialog.OKBtnClick());
        const TModel& m = dialog.GetModel();
        // The fraction comes out with degrees 2 and 1 and no constant term.
        QCOMPARE(m.RegType, TRegType::REG_FRAC);
        QCOMPARE(m.Deg1, 2);
        QCOMPARE(m.Deg2, 1);
        QCOMPARE(m.Frac_ConsTerm, false);
        // Two exponentials with a constant term give the same formula as the battery's fit at
        // index 2.
        dialog.SetChoice({.Page = 1, .Function2 = 0, .ExpoCount = 2, .ExpoConsTerm = true});
        QVERIFY(dialog.OKBtnClick());
        QCOMPARE(dialog.GetModel().Nexp, 2);
        QCOMPARE(ModelFormula(dialog.GetModel()), ModelFormula(CalibrationBatteryFits()[2].Model));
    }

    void algorithmDialog() {
        TAlgorithmDlg& dialog = *window->Dialogs().AlgorithmDlg;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Algorithms"));
        // These are the defaults: tolerance 1e-6, SVD tolerance 1e-15, 1000 iterations, parameter
        // estimation on, and CheckBox5 disabled.
        QCOMPARE(dialog.GetTol(), 1e-6);
        QCOMPARE(dialog.GetSVDTol(), 1e-15);
        QCOMPARE(dialog.GetMaxIter(), 1000);
        QVERIFY(dialog.GetEstParam());
        QVERIFY(!Child<QCheckBox>(&dialog, "CheckBox5")->isEnabled());

        auto* optimizer = Child<TRadioGroup>(&dialog, "RadioGroup1");
        optimizer->SetItemIndex(OptimizerBFGS);
        dialog.OKBtnClick();
        QCOMPARE(CurrentOptimizer(), OptimizerBFGS);
        // Metropolis swaps the option group for the MCMC group, yet after OK the optimizer is
        // still BFGS.
        optimizer->SetItemIndex(OptimizerMetropolis);
        QVERIFY(!Child<QWidget>(&dialog, "GroupBoxMCMC")->isHidden());
        QVERIFY(Child<QWidget>(&dialog, "GroupBoxOptions")->isHidden());
        dialog.OKBtnClick();
        QCOMPARE(CurrentOptimizer(), OptimizerBFGS);

        // The window opens the linear page for a linear model.
        window->Dialogs().RegFuncDlg->SetChoice({.Page = 0, .Function1 = 0});
        QVERIFY(window->Dialogs().RegFuncDlg->OKBtnClick());
        // SelectAlgorithm shows the dialog modally, so the closer must be armed before the call.
        // For the linear model just accepted, the dialog opens on page 0.
        ModalCloser closer;
        window->SelectAlgorithm();
        QCOMPARE(dialog.Page(), 0);
        // The optimizer is put back to Marquardt.
        SelectOptimizer(OptimizerMarquardt);
    }

    void paramFormatSelectAndHelpDialogs() {
        TCurveFitDialogs& d = window->Dialogs();
        TModel michaelis;
        michaelis.RegType = TRegType::REG_MICH;
        // The two Michaelis parameters, Ymax and Km, are given bounds before the grid is filled,
        // so the grid has rows and Minimum and Maximum columns to show.
        ReserveParamBounds(1);
        SetParamBounds(0, -1e6, 1e6);
        SetParamBounds(1, -1e6, 1e6);
        d.ParamDlg->SetModel(michaelis);
        d.ParamDlg->SetParam({3.5, 2});
        d.ParamDlg->FillGrid();
        auto* grid = Child<QTableWidget>(d.ParamDlg, "StringGrid1");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Minimum"));
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Ymax"));
        grid->item(1, 1)->setText(QStringLiteral("4.25"));
        grid->item(1, 2)->setText(QStringLiteral("0"));
        grid->item(1, 3)->setText(QStringLiteral("10"));
        // After OK, row 1 takes 4.25 with bounds 0 and 10, while the unparsable "junk" leaves
        // parameter 0 at its old 3.5.
        grid->item(0, 1)->setText(QStringLiteral("junk"));
        d.ParamDlg->OKBtnClick();
        QCOMPARE(d.ParamDlg->GetParam()[1], 4.25);
        QCOMPARE(d.ParamDlg->GetParam()[0], 3.5);
        double min = 0, max = 0;
        GetParamBounds(1, min, max);
        QCOMPARE(max, 10.0);

        d.FormatDlg->ApplyFormat();
        // With the default format the example shows four decimals. Setting SpinEdit2 to 2 cuts the
        // example to "-1.23", and the spin box is then set back to 4.
        QCOMPARE(d.FormatDlg->Example(), QStringLiteral("    -1.2345"));
        Child<QSpinBox>(d.FormatDlg, "SpinEdit2")->setValue(2);
        QCOMPARE(d.FormatDlg->Example(), QStringLiteral("    -1.23"));
        Child<QSpinBox>(d.FormatDlg, "SpinEdit2")->setValue(4);

        d.SelectDlg->SetVariables({QStringLiteral("a"), QStringLiteral("b")});
        // Both variables start out selected. After item 0 is deselected and OK is pressed, only
        // "b" remains.
        QCOMPARE(d.SelectDlg->Selected(1).size(), 2);
        Child<QListWidget>(d.SelectDlg, "CalcListBox")->item(0)->setSelected(false);
        d.SelectDlg->OKBtnClick();
        QCOMPARE(d.SelectDlg->Selected(1), QStringList{QStringLiteral("b")});

        ModalCloser closer;
        QTest::mouseClick(Child<QPushButton>(d.AspectDlg, "HelpBtn"), Qt::LeftButton);
        QCOMPARE(closer.Title(), QStringLiteral("Axes and Curves Help"));
        QVERIFY(closer.Text().endsWith(QStringLiteral("   from the selected error model.")));
    }

    void aspectDialogKeepsItsAxesAndChangedFlag() {
        TAspectDlg& dialog = *window->Dialogs().AspectDlg;
        // The defaults are points with the fitted curve and 200 curve points.
        QCOMPARE(dialog.GetCurvAspect(), int(PointsAndFittedCurve));
        QCOMPARE(dialog.GetNptGraph(), 200);
        QVERIFY(!Child<QSpinBox>(&dialog, "SpinEdit1")->isHidden());
        // Choosing points only hides the curve-point spin box. The residuals choice is not read
        // back until OK, and GetVarChange reports true once and then false.
        dialog.SetControls({.VarOx = VarX, .VarOy = VarResiduals, .CurvAspect = PointsOnly});
        QVERIFY(Child<QSpinBox>(&dialog, "SpinEdit1")->isHidden());
        QCOMPARE(dialog.GetVarOy(), int(VarYobs)); // until OK
        dialog.OKBtnClick();
        QCOMPARE(dialog.GetVarOy(), int(VarResiduals));
        QVERIFY(dialog.GetVarChange());
        QVERIFY(!dialog.GetVarChange());
    }

    void graphOptionsDialog() {
        // The graphics area and an X scale from 0 to 10 with step 2 are set before ShowSettings
        // copies them into the edits.
        StartGraphics(1000, 700);
        SetXScale(false, 0, 10, 2);
        TGraphOptDlg& dialog = *window->Dialogs().GraphOptDlg;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Graph options"));
        dialog.ShowSettings();
        QCOMPARE(Child<QLineEdit>(&dialog, "XMaxEdit")->text(), QStringLiteral("10"));
        QVERIFY(!Child<QWidget>(&dialog, "SelectGroupBox")->isHidden());

        // Min 1, Max 1 leaves the X scale; a usable scale is taken.
        Child<QLineEdit>(&dialog, "XMinEdit")->setText(QStringLiteral("1"));
        Child<QLineEdit>(&dialog, "XMaxEdit")->setText(QStringLiteral("1"));
        Child<QLineEdit>(&dialog, "YMaxEdit")->setText(QStringLiteral("50"));
        Child<QLineEdit>(&dialog, "YStepEdit")->setText(QStringLiteral("10"));
        Child<QLineEdit>(&dialog, "GraphTitleEdit")->setText(QStringLiteral("Kinetics"));
        Child<QSpinBox>(&dialog, "XminSpinEdit")->setValue(20);
        dialog.OKBtnClick();
        // The X range from 1 to 1 is not taken, so the X maximum stays at 10, while the Y maximum
        // of 50, the title and Xmin of 20 are applied.
        QCOMPARE(GetXScale().Max, 10.0);
        QCOMPARE(GetYScale().Max, 50.0);
        QCOMPARE(GetGraphTitle(), std::string("Kinetics"));
        QCOMPARE(dialog.Settings().Xmin, 20);

        // Force origin disables the minimum edits; a log axis disables force origin.
        Child<QCheckBox>(&dialog, "ForceOriginCheckBox")->setChecked(true);
        QVERIFY(!Child<QLineEdit>(&dialog, "XMinEdit")->isEnabled());
        Child<QCheckBox>(&dialog, "ForceOriginCheckBox")->setChecked(false);
        Child<QCheckBox>(&dialog, "YLogCheckBox")->setChecked(true);
        QVERIFY(!Child<QCheckBox>(&dialog, "ForceOriginCheckBox")->isEnabled());
        QVERIFY(!Child<QSpinBox>(&dialog, "YMinExpSpinEdit")->isHidden());
        QVERIFY(Child<QLineEdit>(&dialog, "YMinEdit")->isHidden());
        Child<QCheckBox>(&dialog, "YLogCheckBox")->setChecked(false);

        // The configuration file, saved and opened again through the dialog.
        const std::string file = folder.filePath(QStringLiteral("g.gcf")).toStdString();
        // An empty string from SaveConfiguration and from OpenConfiguration means no error.
        // Opening the file restores Xmin to 20 in both the settings and the spin box, undoing the
        // 30 accepted in between.
        QCOMPARE(dialog.SaveConfiguration(file), std::string());
        Child<QSpinBox>(&dialog, "XminSpinEdit")->setValue(30);
        dialog.OKBtnClick();
        QCOMPARE(dialog.OpenConfiguration(file), std::string());
        QCOMPARE(dialog.Settings().Xmin, 20);
        QCOMPARE(Child<QSpinBox>(&dialog, "XminSpinEdit")->value(), 20);

        // One curve: the per-curve boxes go, and OK gives the curve its style.
        SetCurveCount(1);
        dialog.ShowSettings();
        QVERIFY(Child<QWidget>(&dialog, "SelectGroupBox")->isHidden());
        QVERIFY(Child<QWidget>(&dialog, "LgdBorderCheckBox")->isHidden());
        Child<QSpinBox>(&dialog, "StepSpinEdit")->setValue(3);
        dialog.OKBtnClick();
        QCOMPARE(GetCurveStep(1), 3);
    }

private:
    // This helper uses QCOMPARE and QVERIFY, so its caller must check currentTestFailed
    // afterwards.
    void CheckRecordedPlot(test::RecordingCanvas& recording);

    // The window is rebuilt by init and dropped by cleanup, while the folder and the data file
    // path persist across tests.
    std::unique_ptr<TFormMainCurveLogic> window;
    QTemporaryDir folder;
    QString dataFile;
};

// Draws the window's plot on the recording canvas: the five points and the fitted curve.
void CurveFitWindowTest::CheckRecordedPlot(test::RecordingCanvas& recording) {
    // A plain TAspectChoice and the window's own data, graph settings and fit are passed to the
    // free PlotGraph.
    StartGraphics(1000, 700);
    TAspectChoice aspect;
    kyt::PlotGraph(recording, window->Logic().Data(), window->Dialogs().GraphOptDlg->Settings(),
                   aspect, false, window->Logic().Fit());
    // Each of the five data points is drawn as one ellipse call.
    int ellipses = 0;
    for (const std::string& call : recording.Calls)
        ellipses += call.starts_with("ellipse");
    QCOMPARE(ellipses, 5);
    // The calls after the green solid pen must include more than 100 line segments, which are the
    // drawn fitted curve.
    const auto green =
        std::find(recording.Calls.begin(), recording.Calls.end(), std::string("pen green solid 1"));
    QVERIFY(green != recording.Calls.end());
    QVERIFY(std::count_if(green, recording.Calls.end(),
                          [](const std::string& c) { return c.starts_with("line"); }) > 100);
}

} // namespace kyt

// QTEST_MAIN creates the QApplication and runs init, each test slot and cleanup in turn.
QTEST_MAIN(kyt::CurveFitWindowTest)
#include "curve_fit_window_test.moc"
