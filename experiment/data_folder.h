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

// Deletes what killed writes left in every folder the program writes under the data folder: the
// folder itself, its subfolders, "Tmp", and the calibrations' and logs' folders one level below.
// At start, before any writer of this run works there. Returns how many were deleted.
size_t RemoveDataFolderLeftovers(const std::filesystem::path& applDir);

} // namespace kyt
