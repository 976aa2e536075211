/*
 * Resolves calibration names and per-unit files under the data folder's "Calibrations" directory,
 * handing the search and parsing to the calibration-file functions. Each call works from the path
 * fixed at construction.
 */
#include "experiment/calibration_folder.h"

#include "calibration/calibration_file.h"

namespace kyt {

TCalibrationFolder::TCalibrationFolder(std::filesystem::path applDir)
    : fFolder(std::move(applDir) / "Calibrations") {}

std::vector<std::string> TCalibrationFolder::CalibrationsHolding(const std::string& ID) const {
    return kyt::CalibrationsHolding(fFolder, {ID});
}

std::filesystem::path TCalibrationFolder::FileOf(const std::string& name,
                                                 const std::string& ID) const {
    // The file path is built whether or not it exists.
    return fFolder / name / UnitFileName(ID, CalibrationFileExtension);
}

TCoefficients TCalibrationFolder::ToCoefficients(const std::filesystem::path& file) const {
    return kyt::ToCoefficients(ReadCalibrationFile(file));
}

} // namespace kyt
