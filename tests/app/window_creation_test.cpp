#include "app/window_creation.h"
#include "experiment/system_critical.h"
#include "experiment/ui/main_window.h"

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace kyt {

class WindowCreationTest : public QObject {
    Q_OBJECT

private slots:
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
    }
};

} // namespace kyt

QTEST_MAIN(kyt::WindowCreationTest)
#include "window_creation_test.moc"
