#pragma once

#include <filesystem>
#include <string>

namespace kyt {

// Removes one entry of the trace log folder: a file, or a folder with everything in it (links
// are removed, never followed). False, with `error` telling why, when it cannot; never throws.
bool RemoveLogEntry(const std::filesystem::path& entry, std::string* error = nullptr);

// What one pruning pass found.
struct LogFolderPrune {
    int entries = 0;              // entries of the folder before the pass
    std::filesystem::path oldest; // the one with the oldest last write; empty without entries
    bool removed = false;         // whether `oldest` was removed
    std::string error;            // why the folder could not be read or `oldest` removed
};

// Keeps the trace log folder small: when it holds more than KeptLogEntries entries (files and
// folders alike; in practice one folder per experiment), removes the one written to longest
// ago, at most one per call. Among equal times the first by name goes.
inline constexpr int KeptLogEntries = 10;
LogFolderPrune PruneLogFolder(const std::filesystem::path& folder);

} // namespace kyt
