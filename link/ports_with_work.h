#pragma once

#include <memory>
#include <vector>

namespace kyt {

class TDLQPort;

// The ports whose packet queue was given packets since a drain last took them, so that the data
// message parses the ports with work instead of walking every port of the rack.
class TPortsWithWork {
public:
    // A noted port; `alive` expires when the port is freed.
    struct TNoted {
        TDLQPort* port = nullptr;
        std::weak_ptr<const void> alive;
    };

    // Gives holder (one received packet) to the end of port's queue and notes the port. Nothing
    // happens to a port without a queue.
    void Queue(TDLQPort& port, std::unique_ptr<TDLQPort> holder);

    // The noted ports that are entries of list and come after `after` (from its first entry when
    // null), in list order, each once; they are no longer noted. Ports freed since they were
    // noted are dropped; the others stay noted.
    std::vector<TNoted> Take(const TDLQPort& list, const TDLQPort* after = nullptr);
    // Notes again ports taken and not drained.
    void Restore(std::vector<TNoted> ports);
    // A port was noted since the last Take.
    bool NotedSinceTake() const { return fNotedSinceTake; }

private:
    void Note(TDLQPort* port, std::weak_ptr<const void> alive);

    std::vector<TNoted> fNoted;
    bool fNotedSinceTake = false;
};

} // namespace kyt
