/*
 * Opens, closes and writes an iteration log, resolving relative names against a folder kept per
 * thread.
 */
#include "numeric/iteration_log.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace kyt {
namespace {

thread_local std::filesystem::path logFolder;

} // namespace

void TIterationLog::Open(const std::filesystem::path& name) {
    // Closing first means a failed open leaves the previous file closed and logging off.
    Close();
    const std::filesystem::path path =
        name.is_relative() && !logFolder.empty() ? logFolder / name : name;
    errno = 0;
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_.is_open()) {
        // errno was cleared before the open so that a stale value is not reported. EIO is used
        // when the open set none.
        const int error = errno != 0 ? errno : EIO;
        file_.clear();
        throw std::system_error(error, std::generic_category(),
                                "Cannot create file \"" + path.string() + "\"");
    }
    on_ = true;
}

void TIterationLog::Close() {
    if (file_.is_open())
        file_.close();
    file_.clear();
    on_ = false;
}

void TIterationLog::WriteLine(std::string_view line) {
    if (!on_)
        return;
    file_ << line << "\r\n";
}

void SetOptimizerLogFolder(const std::filesystem::path& folder) {
    logFolder = folder;
}

} // namespace kyt
