/*
 * Adapts the setup frames to the calibration-required dialog. Each query walks the frames in
 * FramesInOrder order, and running all devices goes to the experiment control.
 */
#include "experiment/calibration_frames.h"

#include "experiment/experiment_control.h"
#include "experiment/setup_frames.h"

namespace kyt {

std::vector<std::string> TSetupCalibrationFrames::FrameIDs() const {
    std::vector<std::string> ids;
    for (const TDevFrameLogic* frame : fFrames.FramesInOrder())
        ids.push_back(frame->ID());
    return ids;
}

std::vector<std::string> TSetupCalibrationFrames::FramesWithoutCalibration() const {
    std::vector<std::string> ids;
    // A negative cbCalibration index counts as no calibration chosen.
    for (const TDevFrameLogic* frame : fFrames.FramesInOrder())
        if (frame->Editors().cbCalibration < 0)
            ids.push_back(frame->ID());
    return ids;
}

std::optional<std::string> TSetupCalibrationFrames::SetCalibration(const std::string& ID,
                                                                   const std::string& name) {
    for (TDevFrameLogic* frame : fFrames.FramesInOrder())
        if (frame->ID() == ID)
            return frame->SetOnlyCalibration(name);
    // An ID matching no frame returns nullopt and changes nothing.
    return std::nullopt;
}

void TSetupCalibrationFrames::RunAllDevices() {
    fControl.RunAllDevices();
}

} // namespace kyt
