#pragma once

#include <filesystem>
#include <vector>

namespace kyt {

// Tells when serial devices may have come or gone: an inotify watch on the folders that hold
// them (/dev, /dev/pts, and the folders of configured port paths). The shell watches fd() and
// calls ReadChanges() when it is readable; a true result means "rescan the ports". Where inotify
// is not available fd() is -1 and the periodic rescan does the job alone.
class DeviceWatch {
public:
    explicit DeviceWatch(const std::vector<std::filesystem::path>& folders);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    int fd() const { return fd_; }
    // Drains the pending notifications without blocking; true when any entry was created,
    // removed or renamed.
    bool ReadChanges();

private:
    int fd_ = -1;
};

// The folders to watch for the given port paths: /dev, /dev/pts and each path's folder.
std::vector<std::filesystem::path> DeviceFolders(const std::vector<std::string>& portPaths);

} // namespace kyt
