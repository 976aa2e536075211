/*
 * Backs the calibration-required dialog: the drop-down lists calibrations holding a file for every
 * setup frame's unit, and Set applies the chosen one to each frame lacking a calibration, running
 * and closing only if all load.
 */
#include "calibration/calibration_required.h"

#include "calibration/calibration_file.h"

namespace kyt {

TFormCalibrationErrorLogic::TFormCalibrationErrorLogic(ICalibrationErrorView& view,
                                                       ICalibrationFrames& frames,
                                                       std::filesystem::path calibrationsFolder)
    : fView(view), fFrames(frames), fFolder(std::move(calibrationsFolder)) {}

void TFormCalibrationErrorLogic::cbCalibrationDropDown() {
    fItems = CalibrationsHolding(fFolder, fFrames.FrameIDs());
    fView.ShowCalibrations(fItems);
}

void TFormCalibrationErrorLogic::btnSetClick(int index) {
    // An index of -1 or past the last refill gets the prompt.
    if (index < 0 || index >= int(fItems.size())) {
        fView.ShowMessage(SelectCalibrationMessage);
        return;
    }
    const std::string name = fItems[std::size_t(index)];
    std::string errors;
    // Every frame is tried even after one fails; the messages are joined by newlines.
    for (const std::string& ID : fFrames.FramesWithoutCalibration())
        if (const auto error = fFrames.SetCalibration(ID, name))
            errors += (errors.empty() ? "" : "\n") + *error;
    if (!errors.empty()) {
        fView.ShowMessage(errors);
        return;
    }
    fFrames.RunAllDevices();
    fView.CloseDialog();
}

} // namespace kyt
