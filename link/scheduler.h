#pragma once

#include <cstdint>
#include <functional>

namespace kyt {

// One-shot timers on the GUI thread, so waits between device commands never block it: the
// shell runs them on QTimer, tests on a manual clock. A cancelled or fired timer's id is spent;
// cancelling it again does nothing.
class IScheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~IScheduler() = default;
    // Runs `work` once, `ms` milliseconds from now (0: on the next pass of the event loop).
    virtual TimerId after(std::int64_t ms, std::function<void()> work) = 0;
    virtual void cancel(TimerId id) = 0;
};

} // namespace kyt
