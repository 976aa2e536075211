#pragma once

#include "experiment/store_result.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace kyt {

// The folders the program keeps under its data folder.
inline constexpr std::array<std::string_view, 6> DataSubfolders = {"Temporary saves",
                                                                   "Calibrations",
                                                                   "ScreenShots",
                                                                   "Profiling",
                                                                   "Tmp random profiling saves",
                                                                   "Log"};

// The data folder under the documents folder (DocumentsFolder()).
std::filesystem::path DataFolderPath(const std::filesystem::path& documents);

// Creates the data folder, with missing parents, and each of its subfolders that is missing. A
// folder that cannot be made is named in the message with the reason; the others are still made.
TStoreResult CreateDataFolder(const std::filesystem::path& applDir);

} // namespace kyt
