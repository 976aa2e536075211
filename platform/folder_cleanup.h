#pragma once

#include <filesystem>
#include <string>

namespace kyt {

// Deletes the files of `folder`; its subfolders too (whole) when `subFolders` is set, and then the
// folder itself when `removeFolder` is set. Symbolic links are deleted, never followed. What cannot
// be deleted stays. True when the folder no longer exists afterwards. The file-system root and an
// empty name are refused (false).
bool KillDir(const std::filesystem::path& folder, bool subFolders, bool removeFolder);

// Deletes the leftovers of killed atomic writes (RemoveAtomicWriteLeftovers) in `folder` and in
// its subfolders down to `depth` levels (symbolic links not followed). Only while no writer of
// this program works there. Returns how many were deleted.
size_t RemoveAtomicWriteLeftoversBelow(const std::filesystem::path& folder, int depth);

// Keeps `folder` from growing without end: when it holds more than 10 entries (files and
// folders; the temporary files of atomic writes are not counted and never chosen), deletes the one
// modified longest ago, a folder with everything in it; among entries of the same time the first by
// name goes. Deletes at most one entry per call and returns its path, or an empty path when nothing
// was deleted; `error` (when given) says why the folder could not be read or its oldest entry not
// deleted, and stays empty otherwise.
std::filesystem::path PruneOldestEntry(const std::filesystem::path& folder,
                                       std::string* error = nullptr);

} // namespace kyt
