#include "app/window_creation.h"

#include "calibration/ui/form_curve.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/presets_window.h"
#include "experiment/ui/progress_window.h"
#include "link/ui/firmware_warning.h"
#include "link/ui/tracer_window.h"
#include "views/ui/f3d_window.h"
#include "views/ui/graph_scale_dialog.h"

#include <array>

namespace kyt {

namespace {

const std::array<WindowSlot, 25> creationOrder = {{
    {"TFMain", [](AppWindows& w, TSystemCritical& critical) { w.FMain = new TFMain(critical); }},
    {"TFTracer",
     [](AppWindows& w, TSystemCritical&) {
         KytContext& context = w.FMain->Context();
         w.FTracer = new TFTracer(context.Receiver.Tracer(), context.Clock, w.FMain);
         w.FMain->SetTracer(w.FTracer);
     }},
    {"Tdm", [](AppWindows& w, TSystemCritical&) { w.dm = &w.FMain->Context().dm; }},
    {"TFPresets",
     [](AppWindows& w, TSystemCritical&) {
         auto* presets = new TFPresets(w.FMain->Context().dm.Presets(), w.FMain);
         w.FPresets = presets;
         w.FMain->SetPresetsWindow(presets);
     }},
    {"TFProgress",
     [](AppWindows& w, TSystemCritical&) {
         auto* progress = new TFProgress(w.FMain);
         w.FProgress = progress;
         w.FMain->SetProgressWindow(progress);
     }},
    {"TFGraphScale",
     [](AppWindows& w, TSystemCritical&) {
         w.FGraphScale = new TFGraphScale(w.FMain);
         TfrGraphFrame::SetRegionDialog(w.FGraphScale);
     }},
    {"TF3d",
     [](AppWindows& w, TSystemCritical&) {
         KytContext& context = w.FMain->Context();
         auto* view = new TF3d(context.F3d, context.Clock, w.FMain->Logic().ApplDir(), w.FMain);
         w.F3d = view;
         w.FMain->Set3DWindow(view);
     }},
    {"TOnlineExcel", {}},
    {"TFormCalibrationTest", {}},
    {"TFormCalibrationResults", {}},
    {"TFormMainCurveLogic", {}},
    {"TAlgorithmDlg", {}},
    {"TAspectDlg", {}},
    {"TFormatDlg", {}},
    {"TGraphOptDlg", {}},
    {"THelpDlg", {}},
    {"TParamDlg", {}},
    {"TRegFuncDlg", {}},
    {"TSelectDlg", {}},
    {"TFormCurve", [](AppWindows& w, TSystemCritical&) { w.FormCurve = new TFormCurve(w.FMain); }},
    {"TFormCalibrationError", {}},
    {"TFormEditor", {}},
    {"TFWarning",
     [](AppWindows& w, TSystemCritical&) {
         w.FWarning = new TFWarning(w.FMain);
         w.FMain->Logic().SetFirmwareWarning(w.FWarning);
     }},
    {"TFLoadingProgress",
     [](AppWindows& w, TSystemCritical&) { w.FLoadingProgress = new TFLoadingProgress(w.FMain); }},
    {"TFBaseline", {}},
}};

} // namespace

std::span<const WindowSlot> WindowCreationOrder() {
    return creationOrder;
}

AppWindows CreateWindows(TSystemCritical& systemCritical) {
    AppWindows windows;
    for (const WindowSlot& slot : creationOrder)
        if (slot.create)
            slot.create(windows, systemCritical);
    return windows;
}

} // namespace kyt
