#pragma once

#include "experiment/setup_frame_parties.h"

#include <filesystem>

namespace kyt {

// The calibrations of the data folder's "Calibrations": a calibration is a folder named after
// it, holding one file per calibrated unit.
class TCalibrationFolder final : public ICalibrationFiles {
public:
    explicit TCalibrationFolder(std::filesystem::path applDir);

    // Sorted by name ignoring case.
    std::vector<std::string> CalibrationsHolding(const std::string& ID) const override;
    std::filesystem::path FileOf(const std::string& name, const std::string& ID) const override;
    // Throws ECalibrationFileError naming the file and the fault.
    TCoefficients ToCoefficients(const std::filesystem::path& file) const override;

private:
    std::filesystem::path fFolder;
};

} // namespace kyt
