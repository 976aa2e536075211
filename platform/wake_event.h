#pragma once

namespace kyt {

// A file descriptor that another thread can make readable at once, so that a thread sleeping in
// poll() on its work can be woken without a timeout. Signals do not count: one wait clears all.
class WakeEvent {
public:
    WakeEvent(); // throws std::system_error when the kernel has no descriptor left
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // The descriptor to poll for POLLIN.
    int fd() const { return fd_; }
    // Makes fd() readable; safe from any thread.
    void signal();
    // Makes fd() unreadable again until the next signal().
    void clear();

private:
    int fd_;
};

} // namespace kyt
