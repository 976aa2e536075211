#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace kyt::test {

// The far end of a pseudo-terminal, standing in for a unit: the code under test opens path(),
// the test talks through the master side. No slave descriptor is held here, so the master sees
// a hang-up exactly when the code under test has closed the port.
class PseudoTerminal {
public:
    PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128];
        if (::ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        path_ = name;
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }
    int master() const { return master_; }

    void send(const std::vector<uint8_t>& bytes) const {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t put = ::write(master_, bytes.data() + sent, bytes.size() - sent);
            if (put <= 0)
                throw std::runtime_error("pseudo-terminal write failed");
            sent += size_t(put);
        }
    }

    // Reads until count bytes have come, the port side is closed and drained, or the timeout
    // passes; returns what came.
    std::vector<uint8_t>
    receive(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        std::vector<uint8_t> got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd = {master_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count()) + 1) <= 0)
                break;
            uint8_t buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break; // EIO: the port side is closed and nothing is left
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // True once the port side, opened at least once, has no descriptor open any more.
    bool portClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        pollfd fd = {master_, 0, 0}; // POLLHUP is always reported
        return ::poll(&fd, 1, int(timeout.count())) == 1 && (fd.revents & POLLHUP);
    }

    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_;
    std::string path_;
};

} // namespace kyt::test
