#pragma once

#include <functional>

namespace kyt {

// Hands work to the GUI thread. Any thread may call post(); the work runs later, in posting
// order, on the one thread that owns the device model. The shell queues it on the Qt event loop,
// tests queue it and drain by hand.
class IPoster {
public:
    virtual ~IPoster() = default;
    virtual void post(std::function<void()> work) = 0;
};

} // namespace kyt
