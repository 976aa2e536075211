/*
 * Declares the adapter through which the calibration-required dialog lists frame IDs, finds frames
 * without a calibration, assigns one and starts all devices. It holds references only, so the
 * frames and the control must outlive it.
 */
#pragma once

#include "calibration/calibration_required.h"

namespace kyt {

class TExperimentControl;
class TSetupFrames;

// The setup frames as the calibration-required dialog reaches them.
class TSetupCalibrationFrames final : public ICalibrationFrames {
public:
    TSetupCalibrationFrames(TSetupFrames& frames, TExperimentControl& control)
        : fFrames(frames), fControl(control) {}

    std::vector<std::string> FrameIDs() const override;
    std::vector<std::string> FramesWithoutCalibration() const override;
    std::optional<std::string> SetCalibration(const std::string& ID,
                                              const std::string& name) override;
    void RunAllDevices() override;

private:
    TSetupFrames& fFrames;
    TExperimentControl& fControl;
};

} // namespace kyt
