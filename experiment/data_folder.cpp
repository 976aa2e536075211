/*
 * Creates the program's data folder and its fixed subfolders, and at start sweeps the leftovers of
 * interrupted atomic writes out of them. MakeFolder returns an empty string on success, or a
 * message naming the folder and the reason. CreateDataFolder tests that string and joins the
 * failures of all subfolders into one message.
 */
#include "experiment/data_folder.h"

#include "platform/atomic_file.h"
#include "platform/folder_cleanup.h"

#include <system_error>

namespace kyt {

namespace {

std::string MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error))
        return {};
    // When the calls report no error but the path is still not a directory, the message is given
    // not_a_directory as its reason.
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    return "Cannot create the folder \"" + folder.string() + "\": " + error.message();
}

} // namespace

std::filesystem::path DataFolderPath(const std::filesystem::path& documents) {
    return documents / "KYT";
}

TStoreResult CreateDataFolder(const std::filesystem::path& applDir) {
    // If the data folder itself cannot be made, no subfolder is tried, and the message says what
    // can then not be stored.
    if (std::string failure = MakeFolder(applDir); !failure.empty())
        return TStoreResult::Failure(failure +
                                     "\nThe live data, temporary saves, presets and logs cannot "
                                     "be written there.");
    std::string failures;
    for (const std::string_view name : DataSubfolders) {
        if (std::string failure = MakeFolder(applDir / name); !failure.empty())
            failures += (failures.empty() ? "" : "\n") + failure;
    }
    return failures.empty() ? TStoreResult::Success() : TStoreResult::Failure(failures);
}

size_t RemoveDataFolderLeftovers(const std::filesystem::path& applDir) {
    // "Tmp" holds each calibration's frequency files; "Calibrations" and "Log" a folder per
    // calibration or experiment.
    size_t removed = RemoveAtomicWriteLeftovers(applDir);
    for (const std::string_view name : DataSubfolders)
        removed += RemoveAtomicWriteLeftoversBelow(applDir / name, 1);
    removed += RemoveAtomicWriteLeftoversBelow(applDir / "Tmp", 1);
    return removed;
}

} // namespace kyt
