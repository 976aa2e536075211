#include "app/window_creation.h"
#include "calibration/ui/algorithm_dialog.h"
#include "calibration/ui/aspect_dialog.h"
#include "calibration/ui/curve_fit_window.h"
#include "calibration/ui/form_curve.h"
#include "calibration/ui/format_dialog.h"
#include "calibration/ui/graph_options_dialog.h"
#include "calibration/ui/help_dialog.h"
#include "calibration/ui/param_dialog.h"
#include "calibration/ui/reg_func_dialog.h"
#include "calibration/ui/select_dialog.h"
#include "experiment/dm.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"
#include "link/ui/firmware_warning.h"
#include "link/ui/tracer_window.h"
#include "views/ui/graph_frame.h"
#include "views/ui/graph_scale_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kyt {

class WindowCreationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        qputenv("KYT_DATA_DIR", folder.filePath(QStringLiteral("documents")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("share")).toUtf8());
    }

    void windowsAreCreatedInTheirFixedOrder() {
        std::vector<std::string> names;
        for (const WindowSlot& slot : WindowCreationOrder())
            names.emplace_back(slot.className);
        const std::vector<std::string> expected = {"TFMain",
                                                   "TFTracer",
                                                   "Tdm",
                                                   "TFPresets",
                                                   "TFProgress",
                                                   "TFGraphScale",
                                                   "TF3d",
                                                   "TOnlineExcel",
                                                   "TFormCalibrationTest",
                                                   "TFormCalibrationResults",
                                                   "TFormMainCurveLogic",
                                                   "TAlgorithmDlg",
                                                   "TAspectDlg",
                                                   "TFormatDlg",
                                                   "TGraphOptDlg",
                                                   "THelpDlg",
                                                   "TParamDlg",
                                                   "TRegFuncDlg",
                                                   "TSelectDlg",
                                                   "TFormCurve",
                                                   "TFormCalibrationError",
                                                   "TFormEditor",
                                                   "TFWarning",
                                                   "TFLoadingProgress",
                                                   "TFBaseline"};
        QCOMPARE(names, expected);
    }

    void mainWindowComesFirstAndOwnsTheOthers() {
        TSystemCritical critical;
        AppWindows windows = CreateWindows(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        QVERIFY(main);
        QVERIFY(critical.IsCritical());
        QCOMPARE(windows.FProgress->parent(), main.get());
        QCOMPARE(windows.FLoadingProgress->parent(), main.get());
        QCOMPARE(windows.FTracer->parent(), main.get());
        QCOMPARE(windows.FTracer->windowTitle(), QStringLiteral("Tracer"));
        QCOMPARE(windows.dm, &main->Context().dm);
        // The frame parser brings up the firmware warning.
        QVERIFY(windows.FWarning);
        QCOMPARE(windows.FWarning->parent(), main.get());
        QCOMPARE(main->Logic().Parser().Hooks().firmwareWarning,
                 static_cast<IFirmwareWarning*>(windows.FWarning));
        QVERIFY(windows.FormCurve);
        QCOMPARE(windows.FormCurve->parent(), main.get());
        QCOMPARE(windows.FormCurve->windowTitle(), QStringLiteral("Best Fit"));

        // The curve-fit window and its eight dialogs exist, owned by the main window, and
        // nothing shows them.
        TFormMainCurveLogic* curveFit = windows.FormMainCurveLogic;
        QVERIFY(curveFit);
        QCOMPARE(curveFit->windowTitle(), QStringLiteral("Curve fit"));
        const TCurveFitDialogs& d = curveFit->Dialogs();
        const std::vector<QWidget*> curveWindows = {curveFit,    d.AlgorithmDlg, d.AspectDlg,
                                                    d.FormatDlg, d.GraphOptDlg,  d.HelpDlg,
                                                    d.ParamDlg,  d.RegFuncDlg,   d.SelectDlg};
        for (QWidget* window : curveWindows) {
            QVERIFY(window);
            QCOMPARE(window->parent(), main.get());
            QVERIFY(!window->isVisible());
        }
    }

    // At the program's start the windows nothing reaches (the curve-fit window and its dialogs)
    // follow the main window's first picture; then the same windows exist, made the same way.
    void theStartMakesTheUnreachedWindowsAfterTheFirstPicture() {
        const auto madeWindows = [](const TFMain& main) {
            std::vector<std::string> made;
            for (QWidget* child : main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isWindow())
                    made.push_back(std::string(child->metaObject()->className()) + ' ' +
                                   child->objectName().toStdString() + ' ' +
                                   child->windowTitle().toStdString());
            std::sort(made.begin(), made.end());
            return made;
        };
        TSystemCritical critical;
        AppWindows all = CreateWindows(critical);
        std::unique_ptr<TFMain> allMain(all.FMain);
        const std::vector<std::string> expected = madeWindows(*allMain);
        allMain.reset();

        AppWindows windows = CreateWindowsForStart(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        QVERIFY(windows.FWarning && windows.FormEditor && windows.FBaseline && windows.FormCurve &&
                windows.FormCalibrationTest && windows.F3d && windows.FLoadingProgress);
        QVERIFY(!main->findChild<TFormMainCurveLogic*>());
        main->Activate({});
        QTest::qWait(200);
        QVERIFY(!main->findChild<TFormMainCurveLogic*>());
        main->show();
        QTRY_VERIFY(main->findChild<TFormMainCurveLogic*>());
        QCOMPARE(madeWindows(*main), expected);
        const TCurveFitDialogs& d = main->findChild<TFormMainCurveLogic*>()->Dialogs();
        for (QWidget* dialog :
             std::vector<QWidget*>{d.AlgorithmDlg, d.AspectDlg, d.FormatDlg, d.GraphOptDlg,
                                   d.HelpDlg, d.ParamDlg, d.RegFuncDlg, d.SelectDlg}) {
            QVERIFY(dialog);
            QVERIFY(!dialog->isVisible());
        }
    }

    void scaleButtonsOpenTheRegionDialogAtTheirPanel() {
        TSystemCritical critical;
        AppWindows windows = CreateWindows(critical);
        std::unique_ptr<TFMain> main(windows.FMain);
        QVERIFY(windows.FGraphScale);
        QCOMPARE(windows.FGraphScale->parent(), main.get());
        main->Activate({});
        TfrGraphFrame* frame = main->GraphFrame(TMainChart::fPlotsG2);
        QString shownTitle;
        QTimer::singleShot(0, windows.FGraphScale, [&] {
            shownTitle = windows.FGraphScale->findChild<QLabel*>("slTitle")->text();
            windows.FGraphScale->findChild<QPushButton*>("bCancel")->click();
        });
        frame->findChild<QPushButton*>("bScale")->click();
        QCOMPARE(shownTitle, QStringLiteral("Temperature"));
        QCOMPARE(windows.FGraphScale->Logic().GraphFrame(), &frame->Core());
    }

private:
    QTemporaryDir folder;
};

} // namespace kyt

QTEST_MAIN(kyt::WindowCreationTest)
#include "window_creation_test.moc"
