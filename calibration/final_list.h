#pragma once

#include "calibration/calibration_file.h"

#include <string>
#include <vector>

namespace kyt {

// The volume blocks accepted so far for one unit's calibration file, kept in ascending volume
// while the operator picks a fit per volume.
class TFinalList {
public:
    enum class TSelect { Added, Replaced, AlreadySelected };

    // Accepts `block` for its volume (its first line, "@" + ml): a volume already holding a fit
    // of the name `fitName` is left alone; one holding another fit has its block replaced in
    // place; a new volume goes before the first larger volume, or last.
    TSelect Select(int ml, const TCalibrationBlock& block, const std::string& fitName);

    // Whether the list holds `count` blocks, as Save requires.
    bool HoldsVolumes(int count) const;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<TCalibrationBlock> Blocks() const;
    void Clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

} // namespace kyt
