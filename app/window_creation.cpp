#include "app/window_creation.h"

#include "app/calibration_wiring.h"
#include "calibration/ui/algorithm_dialog.h"
#include "calibration/ui/aspect_dialog.h"
#include "calibration/ui/calibration_error_dialog.h"
#include "calibration/ui/calibration_results_window.h"
#include "calibration/ui/curve_fit_window.h"
#include "calibration/ui/editor_window.h"
#include "calibration/ui/form_calibration_test.h"
#include "calibration/ui/form_curve.h"
#include "calibration/ui/format_dialog.h"
#include "calibration/ui/graph_options_dialog.h"
#include "calibration/ui/help_dialog.h"
#include "calibration/ui/param_dialog.h"
#include "calibration/ui/reg_func_dialog.h"
#include "calibration/ui/select_dialog.h"
#include "experiment/ui/baseline_window.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/presets_window.h"
#include "experiment/ui/progress_window.h"
#include "experiment/ui/setup_pictures.h"
#include "experiment/ui/tool_icons.h"
#include "link/ui/firmware_warning.h"
#include "link/ui/qt_scheduler.h"
#include "link/ui/tracer_window.h"
#include "views/ui/f3d_window.h"
#include "views/ui/graph_scale_dialog.h"
#include "views/ui/online_excel.h"

#include <QDir>

#include <array>

namespace kyt {

namespace {

// Slots run strictly in array order, and later slots dereference members filled by earlier ones.
// FMain is used by every slot, FormMainCurveLogic by each dialog slot, HelpDlg by the Param,
// RegFunc and Select slots, and FormCalibrationResults by the editor slot. Moving a slot ahead of
// the one it depends on dereferences a null pointer. The third field, true, defers a slot until
// after the first paint. Only the main window, Tdm, TFProgress, TFWarning and TFLoadingProgress
// are made at once.
const std::array<WindowSlot, 25> creationOrder = {{
    {"TFMain", [](AppWindows& w, TSystemCritical& critical) { w.FMain = new TFMain(critical); }},
    {"TFTracer",
     [](AppWindows& w, TSystemCritical&) {
         KytContext& context = w.FMain->Context();
         // Parented to the main window and registered with it, so the main window can reach its
         // tracer.
         w.FTracer = new TFTracer(context.Receiver.Tracer(), context.Clock, w.FMain);
         w.FMain->SetTracer(w.FTracer);
     },
     true},
    {"Tdm", [](AppWindows& w, TSystemCritical&) { w.dm = &w.FMain->Context().dm; }},
    {"TFPresets",
     [](AppWindows& w, TSystemCritical&) {
         auto* presets = new TFPresets(w.FMain->Context().dm.Presets(), w.FMain);
         w.FPresets = presets;
         w.FMain->SetPresetsWindow(presets);
     },
     true},
    {"TFProgress",
     [](AppWindows& w, TSystemCritical&) {
         auto* progress = new TFProgress(w.FMain);
         w.FProgress = progress;
         w.FMain->SetProgressWindow(progress);
     }},
    {"TFGraphScale",
     [](AppWindows& w, TSystemCritical&) {
         w.FGraphScale = new TFGraphScale(w.FMain);
         // A static setter: every graph frame shares this one scale dialog.
         TfrGraphFrame::SetRegionDialog(w.FGraphScale);
     },
     true},
    {"TF3d",
     [](AppWindows& w, TSystemCritical&) {
         KytContext& context = w.FMain->Context();
         auto* view = new TF3d(context.F3d, context.Clock, w.FMain->Logic().ApplDir(), w.FMain);
         w.F3d = view;
         w.FMain->Set3DWindow(view);
         w.FMain->SetReport3DSource(view);
     },
     true},
    {"TOnlineExcel",
     [](AppWindows& w, TSystemCritical&) {
         TFMain* main = w.FMain;
         KytContext& context = main->Context();
         // Starts from the default parties and replaces only the indicator, routing it to the main
         // window's online indicator.
         TOnlineExcelParties parties = DefaultOnlineExcelParties();
         parties.ShowIndicator = [main](bool running) { main->ShowOnlineIndicator(running); };
         // The experiment getter captures the main window's context by reference, and the writer
         // is the main window's child, so the context outlives every call to the getter.
         auto* online = new TOnlineExcel(
             context.Clock, main->OnlineWriters(),
             [&context] { return context.CurrentExperiment.experiment; }, std::move(parties),
             QDir::homePath(), main);
         online->SetPicture(ToolPicture(QStringLiteral("tbOnline")));
     },
     true},
    {"TFormCalibrationTest",
     [](AppWindows& w, TSystemCritical&) {
         // The returned window is also wired to the main window, its setup frames and its logic
         // inside CreateCalibrationWindow.
         w.FormCalibrationTest = CreateCalibrationWindow(*w.FMain);
     },
     true},
    {"TFormCalibrationResults",
     [](AppWindows& w, TSystemCritical&) {
         auto* results = new TFormCalibrationResults(w.FMain);
         w.FormCalibrationResults = results;
         // The opener is installed only when the calibration window was made earlier in the order.
         if (TFormCalibrationTest* calibration = w.FormCalibrationTest)
             calibration->SetUnitFileOpener([results, calibration](const auto& file) {
                 // The review is shown, modal to the calibration window, only when Init accepts
                 // the file.
                 if (results->Init(QString::fromStdString(file.string())))
                     results->ShowModalTo(calibration);
             });
     },
     true},
    // The curve-fit window and its dialogs: shown by nothing in the program.
    {"TFormMainCurveLogic",
     [](AppWindows& w, TSystemCritical&) {
         w.FormMainCurveLogic = new TFormMainCurveLogic(w.FMain);
     },
     true},
    {"TAlgorithmDlg",
     [](AppWindows& w, TSystemCritical&) {
         // Relies on the TFormMainCurveLogic slot just above having run.
         w.FormMainCurveLogic->Dialogs().AlgorithmDlg = new TAlgorithmDlg(w.FMain);
     },
     true},
    {"TAspectDlg",
     [](AppWindows& w, TSystemCritical&) {
         w.FormMainCurveLogic->Dialogs().AspectDlg = new TAspectDlg(w.FMain);
     },
     true},
    {"TFormatDlg",
     [](AppWindows& w, TSystemCritical&) {
         w.FormMainCurveLogic->Dialogs().FormatDlg = new TFormatDlg(w.FMain);
     },
     true},
    {"TGraphOptDlg",
     [](AppWindows& w, TSystemCritical&) {
         w.FormMainCurveLogic->Dialogs().GraphOptDlg = new TGraphOptDlg(w.FMain);
     },
     true},
    {"THelpDlg",
     [](AppWindows& w, TSystemCritical&) {
         TCurveFitDialogs& d = w.FormMainCurveLogic->Dialogs();
         d.HelpDlg = new THelpDlg(w.FMain);
         // The algorithm and aspect dialogs already exist at this point, so they can be pointed at
         // the new help dialog here. The later dialogs are pointed at it in their own slots.
         d.AlgorithmDlg->SetHelpDialog(d.HelpDlg);
         d.AspectDlg->SetHelpDialog(d.HelpDlg);
     },
     true},
    {"TParamDlg",
     [](AppWindows& w, TSystemCritical&) {
         TCurveFitDialogs& d = w.FormMainCurveLogic->Dialogs();
         d.ParamDlg = new TParamDlg(w.FMain);
         d.ParamDlg->SetHelpDialog(d.HelpDlg);
     },
     true},
    {"TRegFuncDlg",
     [](AppWindows& w, TSystemCritical&) {
         TCurveFitDialogs& d = w.FormMainCurveLogic->Dialogs();
         d.RegFuncDlg = new TRegFuncDlg(w.FMain);
         d.RegFuncDlg->SetHelpDialog(d.HelpDlg);
     },
     true},
    {"TSelectDlg",
     [](AppWindows& w, TSystemCritical&) {
         TCurveFitDialogs& d = w.FormMainCurveLogic->Dialogs();
         d.SelectDlg = new TSelectDlg(w.FMain);
         d.SelectDlg->SetHelpDialog(d.HelpDlg);
     },
     true},
    {"TFormCurve",
     [](AppWindows& w, TSystemCritical&) {
         w.FormCurve = new TFormCurve(w.FMain);
         // The calibration window gets the curve form only if it exists.
         if (w.FormCalibrationTest)
             w.FormCalibrationTest->SetFormCurve(w.FormCurve);
     },
     true},
    {"TFormCalibrationError",
     [](AppWindows& w, TSystemCritical&) {
         auto* dialog = new TFormCalibrationError(
             w.FMain->CalibrationFrames(), w.FMain->Logic().ApplDir() / "Calibrations",
             SetupPicture(QStringLiteral("kyt.png")), SetupAnimation(QStringLiteral("arrow.gif")),
             w.FMain);
         w.FormCalibrationError = dialog;
         w.FMain->SetCalibrationRequiredDialog(dialog);
     },
     true},
    {"TFormEditor",
     [](AppWindows& w, TSystemCritical&) {
         // Without a parent: the results review, modal to the calibration window, must not
         // block the editor it opens. It goes with the main window.
         // The scheduler is the main window's child: freed after the editor, which goes when
         // the main window's destruction begins.
         auto* scheduler = new QtScheduler(w.FMain);
         auto* editor = new TFormEditor(
             std::make_unique<TPortListUnit>(w.FMain->Context().PortList, *scheduler));
         // With no parent, the editor is deleted by this lambda when the main window emits
         // destroyed. The editor is also the connection's context, so the connection is dropped if
         // the editor goes first.
         QObject::connect(w.FMain, &QObject::destroyed, editor, [editor] { delete editor; });
         w.FormEditor = editor;
         // Needs FormCalibrationResults, made in an earlier deferred slot.
         w.FormCalibrationResults->SetEditor(editor);
         w.FMain->Logic().SetCalibrationEditor(&editor->Logic());
         editor->Logic().SetExperiment(&w.FMain->Logic().ExperimentUnits());
     },
     true},
    {"TFWarning",
     [](AppWindows& w, TSystemCritical&) {
         w.FWarning = new TFWarning(w.FMain);
         w.FMain->Logic().SetFirmwareWarning(w.FWarning);
     }},
    {"TFLoadingProgress",
     [](AppWindows& w, TSystemCritical&) { w.FLoadingProgress = new TFLoadingProgress(w.FMain); }},
    {"TFBaseline",
     [](AppWindows& w, TSystemCritical&) {
         auto* baseline = new TFBaseline(w.FMain->Logic(), w.FMain);
         w.FBaseline = baseline;
         w.FMain->SetBaselineWindow(baseline);
     },
     true},
}};

} // namespace

// Exposes the table itself, so callers can walk the same order and read each slot's name and
// timing.
std::span<const WindowSlot> WindowCreationOrder() {
    return creationOrder;
}

AppWindows CreateWindows(TSystemCritical& systemCritical) {
    AppWindows windows;
    // Slots with an empty create are skipped, and every other slot runs immediately whatever its
    // afterFirstPaint flag.
    for (const WindowSlot& slot : creationOrder)
        if (slot.create)
            slot.create(windows, systemCritical);
    return windows;
}

AppWindows CreateWindowsForStart(TSystemCritical& systemCritical) {
    AppWindows windows;
    // Only the slots needed for the first picture run now; their members land in the returned
    // windows.
    for (const WindowSlot& slot : creationOrder)
        if (slot.create && !slot.afterFirstPaint)
            slot.create(windows, systemCritical);
    windows.FMain->WaitForFirstPicture();
    // The critical section outlives the main window, which owns the work.
    windows.FMain->AfterFirstPaint([later = windows, &systemCritical]() mutable {
        for (const WindowSlot& slot : creationOrder)
            if (slot.create && slot.afterFirstPaint)
                slot.create(later, systemCritical);
    });
    return windows;
}

} // namespace kyt
