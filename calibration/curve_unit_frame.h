#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace kyt {

// What the best-fit window needs of a unit's calibration frame (the frame of the calibration
// window that measured the unit's standards).
class ICurveUnitFrame {
public:
    virtual ~ICurveUnitFrame() = default;

    // The unit's volumes (ml), in the order of its volume list.
    virtual std::vector<int> Volumes() const = 0;

    // Prepares volume k of Volumes() for fitting: the frame hands its standards to the best-fit
    // window (TFormCurveLogic::SetUp), which starts the fitting battery.
    virtual void PrepareVolume(std::size_t k) = 0;

    // The unit's calibration file and the folder of its temporary frequency file.
    virtual std::filesystem::path CalibrationFile() const = 0;
    virtual std::filesystem::path FrequencyFolder() const = 0;

    // The best-fit window has written CalibrationFile().
    virtual void Written() = 0;

    // The best-fit window closed; `calibrated` tells whether the unit's calibration file exists.
    virtual void Closed(bool calibrated) = 0;
};

// Deletes the frequency file of `calibrationFile` (its name with ".txt") in `folder`, and the
// folder when that leaves it empty, provided `calibrationFile` exists. Missing files are no error.
void DeleteHertzFile(const std::filesystem::path& calibrationFile,
                     const std::filesystem::path& folder);

} // namespace kyt
