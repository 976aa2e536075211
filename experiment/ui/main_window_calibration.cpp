// The main window's share of the calibration-required dialog.
#include "experiment/calibration_frames.h"
#include "experiment/setup_frames.h"
#include "experiment/ui/main_window.h"
#include "experiment/ui/setup_shell.h"

namespace kyt {

ICalibrationFrames& TFMain::CalibrationFrames() {
    if (!fCalibrationFrames)
        fCalibrationFrames =
            std::make_unique<TSetupCalibrationFrames>(Setup().Frames(), Logic().Control());
    return *fCalibrationFrames;
}

bool TFMain::CalibrationRequired() {
    if (!Setup().Frames().FrameWithoutCalibration())
        return false;
    // Without the dialog a run would start on units whose OD nothing computes: it waits.
    if (fCalibrationDialog)
        fCalibrationDialog->Execute();
    return true;
}

} // namespace kyt
