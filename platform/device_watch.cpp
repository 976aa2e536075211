/*
 * Watches device folders with inotify and tells the caller whether any entries came or went. The
 * constructor opens a non-blocking descriptor and adds one watch per folder, giving the descriptor
 * up when no watch could be added. ReadChanges then drains every pending event in one call.
 */
#include "platform/device_watch.h"

#include <algorithm>
#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace kyt {

DeviceWatch::DeviceWatch(const std::vector<std::filesystem::path>& folders) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    int watched = 0;
    for (const auto& folder : folders)
        if (::inotify_add_watch(fd_, folder.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0)
            ++watched;
    // With no watch the descriptor would never become readable, so fd() reports -1 instead.
    if (watched == 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool DeviceWatch::ReadChanges() {
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Because the descriptor is non-blocking, read returns -1 with EAGAIN once the queue is
        // empty, which ends the drain.
        if (got <= 0)
            return changed;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // An overflow means events were lost, so it counts as a change and forces a rescan.
            if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_Q_OVERFLOW))
                changed = true;
            // Each record is the fixed header followed by len bytes of name.
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

std::vector<std::filesystem::path> DeviceFolders(const std::vector<std::string>& portPaths) {
    std::vector<std::filesystem::path> folders = {"/dev", "/dev/pts"};
    for (const std::string& path : portPaths) {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // "/dev/ttyUSB0" adds nothing because /dev is listed already; a bare name has an empty
        // folder and is skipped.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

} // namespace kyt
