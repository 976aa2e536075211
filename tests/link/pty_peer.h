#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kyt::test {

// The far end of a pseudo-terminal: the program opens path(), the test reads what it wrote.
class PtyPeer {
public:
    PtyPeer() {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0)
            if (const char* name = ptsname(fd_))
                path_ = name;
    }
    ~PtyPeer() {
        if (fd_ >= 0)
            close(fd_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return fd_ >= 0 && !path_.empty(); }
    const std::string& path() const { return path_; }

    // Writes all of bytes at once, as a unit sends a packet.
    bool write(const std::vector<uint8_t>& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Reads until `count` bytes have come or `timeout` has passed; returns what came.
    std::vector<uint8_t> read(size_t count,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::vector<uint8_t> got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            const int ready = poll(&p, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || !(p.revents & POLLIN))
                break;
            uint8_t buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace kyt::test
