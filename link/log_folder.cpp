/*
 * Trims the trace log folder by deleting its single oldest entry per call once the folder holds
 * more than the kept count. Every filesystem call takes an error_code, and failures come back as
 * text in the result instead of as exceptions.
 */
#include "link/log_folder.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace kyt {

namespace fs = std::filesystem;

bool RemoveLogEntry(const fs::path& entry, std::string* error) {
    std::error_code ec;
    fs::remove_all(entry, ec);
    if (ec && error)
        *error = entry.string() + ": " + ec.message();
    return !ec;
}

LogFolderPrune PruneLogFolder(const fs::path& folder) {
    LogFolderPrune result;
    std::error_code ec;
    std::vector<fs::path> names;
    // Listing stops at the first error; the partial list is then dropped and nothing is removed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path());
    if (ec) {
        result.error = folder.string() + ": " + ec.message();
        return result;
    }
    // Sorting by path, together with the strict comparison below, keeps the first name among equal
    // times whatever order the directory lists them in.
    std::sort(names.begin(), names.end());
    result.entries = int(names.size());

    auto oldestTime = fs::file_time_type::max();
    for (const fs::path& name : names) {
        // An entry whose time cannot be read (a dangling link) counts as the oldest.
        std::error_code timeError;
        auto written = fs::last_write_time(name, timeError);
        if (timeError)
            written = fs::file_time_type::min();
        // The empty check takes the first entry even when its time equals the starting maximum.
        if (result.oldest.empty() || written < oldestTime) {
            oldestTime = written;
            result.oldest = name;
        }
    }
    // One removal per call: 12 entries need two passes to come down to 10, and a third pass
    // removes nothing.
    if (result.entries > KeptLogEntries)
        result.removed = RemoveLogEntry(result.oldest, &result.error);
    return result;
}

} // namespace kyt
