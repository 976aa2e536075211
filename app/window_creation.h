#pragma once

#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace kyt {

class TF3d;
class TFBaseline;
class TFGraphScale;
class TFMain;
class TFormCalibrationError;
class TFormCalibrationResults;
class TFormCalibrationTest;
class TFormEditor;
class TFormCurve;
class TFormMainCurveLogic;
class TFTracer;
class TFWarning;
class TSystemCritical;
class Tdm;

// The windows of the program, created once at start-up and reached through these members.
struct AppWindows {
    TFMain* FMain = nullptr;
    TFTracer* FTracer = nullptr;
    // The data module lives in the main window's context; from its place in the order on it is
    // reached here.
    Tdm* dm = nullptr;
    QWidget* FPresets = nullptr;
    QWidget* FProgress = nullptr;
    QWidget* FLoadingProgress = nullptr;
    TFBaseline* FBaseline = nullptr;
    TFWarning* FWarning = nullptr;
    TFGraphScale* FGraphScale = nullptr;
    TFormCalibrationTest* FormCalibrationTest = nullptr;
    TF3d* F3d = nullptr;
    TFormCurve* FormCurve = nullptr;
    TFormCalibrationError* FormCalibrationError = nullptr;
    // The calibration window's "Calibrated Units" opens it: Init(file), then ShowModalTo(itself).
    TFormCalibrationResults* FormCalibrationResults = nullptr;
    // Top-level, deleted with the main window.
    TFormEditor* FormEditor = nullptr;
    // Its dialogs are reached through FormMainCurveLogic->Dialogs().
    TFormMainCurveLogic* FormMainCurveLogic = nullptr;
};

struct WindowSlot {
    const char* className;
    // Creates the window into `windows`; empty while the window is not part of the program yet.
    std::function<void(AppWindows& windows, TSystemCritical& systemCritical)> create;
    // Not in the main window's first picture: the program's start makes it once that picture
    // is on the screen, or sooner when the operator or a unit reaches for it
    // (TFMain::FinishStart).
    bool afterFirstPaint = false;
};

// Every window in the order of creation. The first is the main window.
std::span<const WindowSlot> WindowCreationOrder();

// Creates the windows in order; the main window is owned by the caller, the others by it.
AppWindows CreateWindows(TSystemCritical& systemCritical);

// The same for the program's start: the windows marked afterFirstPaint are made, in their order,
// once the main window's first picture is on the screen, and are not in the result.
AppWindows CreateWindowsForStart(TSystemCritical& systemCritical);

} // namespace kyt
