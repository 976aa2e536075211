#pragma once

#include "tools/unitsim/simulated_unit.h"

#include <filesystem>
#include <string>

namespace kyt::unitsim {

// Writes the calibration file (device ID + ".stdb") in `folder` that reads a simulated unit's
// frequencies back as its curve's OD: for each usual tube volume the unit's blank and its linear
// model, with standards taken from the same line. `folder` is created when missing. False with
// the reason in `error` when it could not be written.
bool WriteUnitCalibration(const std::filesystem::path& folder, const UnitConfig& unit,
                          std::string* error);

} // namespace kyt::unitsim
