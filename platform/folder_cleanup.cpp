/*
 * Deletes folder contents, the writer's leftover temporary files and the oldest entry of a folder.
 * Every step uses error codes rather than exceptions. Kinds are checked with symlink_status or
 * is_symlink, so a symbolic link is removed as a link and never followed into another folder.
 * KillDir and PruneOldestEntry judge success by whether the path still exists afterwards.
 */
#include "platform/folder_cleanup.h"

#include "platform/atomic_file.h"

#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace kyt {

namespace {

// PruneOldestEntry removes an entry only when more than this many are present.
constexpr size_t KeptEntries = 10;

bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

bool IsRealFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() ==
           std::filesystem::file_type::directory;
}

} // namespace

bool KillDir(const std::filesystem::path& folder, bool subFolders, bool removeFolder) {
    std::string name = folder.string();
    // One trailing slash is dropped so that "/tmp/x/" and "/tmp/x" are treated alike; "/" itself
    // stays as it is and is refused below.
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const std::filesystem::path target(name);
    if (name.empty() || target == target.root_path())
        return false;
    std::error_code error;
    for (std::filesystem::directory_iterator it(target, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path entry = it->path();
        if (IsRealFolder(entry)) {
            // Subfolders are emptied and removed depth first; with subFolders false they are left
            // untouched.
            if (subFolders)
                KillDir(entry, true, true);
        } else {
            std::error_code ignored;
            std::filesystem::remove(entry, ignored);
        }
    }
    if (removeFolder) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    // With removeFolder false the folder still exists, so the result is false even when it was
    // emptied.
    return !Exists(target);
}

size_t RemoveAtomicWriteLeftoversBelow(const std::filesystem::path& folder, int depth) {
    size_t removed = RemoveAtomicWriteLeftovers(folder);
    // At depth 0 only the folder itself is cleaned; depth 1 also cleans its direct subfolders.
    if (depth <= 0)
        return removed;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            removed += RemoveAtomicWriteLeftoversBelow(it->path(), depth - 1);
    }
    return removed;
}

std::filesystem::path PruneOldestEntry(const std::filesystem::path& folder, std::string* error) {
    struct TEntry {
        std::filesystem::path Path;
        struct timespec Modified;
    };
    std::vector<TEntry> entries;
    std::error_code listing;
    for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end;
         it.increment(listing)) {
        // The writer's temporary files are neither counted nor pruned.
        if (IsAtomicWriteLeftover(it->path()))
            continue;
        struct stat info {};
        // lstat takes a link's own time; entries that cannot be stat'ed are left out of both the
        // count and the choice.
        if (::lstat(it->path().c_str(), &info) == 0)
            entries.push_back({it->path(), info.st_mtim});
    }
    if (error)
        error->clear();
    if (listing) {
        if (error)
            *error = "cannot read \"" + folder.string() + "\": " + listing.message();
        return {};
    }
    // With 11 entries the oldest one goes; with 10 or fewer nothing does.
    if (entries.size() <= KeptEntries)
        return {};
    const auto older = [](const TEntry& a, const TEntry& b) {
        if (a.Modified.tv_sec != b.Modified.tv_sec)
            return a.Modified.tv_sec < b.Modified.tv_sec;
        if (a.Modified.tv_nsec != b.Modified.tv_nsec)
            return a.Modified.tv_nsec < b.Modified.tv_nsec;
        // Equal times fall back to the name, so the choice does not depend on listing order.
        return a.Path.filename().string() < b.Path.filename().string();
    };
    const TEntry* oldest = &entries.front();
    for (const TEntry& entry : entries)
        if (older(entry, *oldest))
            oldest = &entry;
    std::error_code removal;
    if (IsRealFolder(oldest->Path))
        KillDir(oldest->Path, true, true);
    else
        std::filesystem::remove(oldest->Path, removal);
    // Success means the path is gone, whichever removal ran.
    if (!Exists(oldest->Path))
        return oldest->Path;
    if (error)
        *error = "cannot delete \"" + oldest->Path.string() + "\"" +
                 (removal ? ": " + removal.message() : std::string());
    return {};
}

} // namespace kyt
