/*
 * Writes a calibration file so that a simulated unit's readings map back to its curve's OD. Five
 * standards on the unit's own linear model are repeated once per tube volume, and the blocks are
 * passed to WriteCalibrationFile under the device ID.
 */
#include "tools/unitsim/unit_calibration.h"

#include "calibration/calibration_file.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace kyt::unitsim {

namespace {

// This gives the shortest decimal text that reads back as the same double, so 0.5 gives "0.5" and
// 2.0 gives "2".
std::string Shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

bool WriteUnitCalibration(const std::filesystem::path& folder, const UnitConfig& unit,
                          std::string* error) {
    std::error_code made;
    // An existing folder is not an error here; only a failed creation stops the write.
    std::filesystem::create_directories(folder, made);
    if (made) {
        if (error)
            *error = folder.string() + ": " + made.message();
        return false;
    }
    // Standards of OD 0 to 2 in steps of 0.5 as the unit would measure them.
    std::string numbers = "Std#", stdODs = "\"Std OD\"", unitODs = "\"Unit OD\"";
    for (int n = 0; n <= 4; ++n) {
        const double od = 0.5 * n;
        numbers += "," + std::to_string(n);
        stdODs += "," + Shortest(od);
        // This inverts y=a+b*x, so the file's model maps each unit OD back to its standard: with
        // offset 0.1 and slope 2, OD 1 is listed as 0.45.
        unitODs += "," + Shortest((od - unit.calibration.offset) / unit.calibration.slope);
    }
    std::vector<TCalibrationBlock> blocks;
    for (const char* volume : {"10", "15", "20", "25", "30"})
        blocks.push_back({{std::string("@") + volume, Shortest(unit.blankFrequency), numbers,
                           stdODs, unitODs, "Linear (GJ) y=a+b*x",
                           "a=" + Shortest(unit.calibration.offset) +
                               ",b=" + Shortest(unit.calibration.slope)}});
    return WriteCalibrationFile(folder / (unit.deviceID + ".stdb"), blocks, error);
}

} // namespace kyt::unitsim
