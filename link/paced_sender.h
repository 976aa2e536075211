#pragma once

#include "link/scheduler.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace kyt {

class TDLQPort;

// Sends command frames to units with the gaps the units need between them (50 ms by default)
// without sleeping: each unit's sends wait in its own queue and leave one gap apart on the
// scheduler. The port is looked up by device ID at each send, so a unit unplugged meanwhile is
// never written to a freed port: its queue is dropped and `onGone` (when set) hears of it.
class TPacedSender {
public:
    using FindPort = std::function<TDLQPort*(const std::string& id)>;
    using Send = std::function<void(TDLQPort&)>;
    static constexpr std::int64_t DefaultGapMs = 50;

    TPacedSender(IScheduler& scheduler, FindPort findPort);
    ~TPacedSender();
    TPacedSender(const TPacedSender&) = delete;
    TPacedSender& operator=(const TPacedSender&) = delete;

    // Queues `send` for the unit: at once when the unit's queue is idle and its last send is at
    // least a gap ago, else one gap after the send before it.
    void Queue(const std::string& id, Send send, std::int64_t gapMs = DefaultGapMs);
    // Drops what waits for the unit (what was sent stays sent).
    void Cancel(const std::string& id);
    bool Idle(const std::string& id) const;

    std::function<void(const std::string& id)> onGone;

private:
    struct Pending {
        Send send;
        std::int64_t gapMs;
    };
    struct Unit {
        std::deque<Pending> queue;
        IScheduler::TimerId timer = 0; // 0: no send scheduled
        bool recent = false;           // a send left less than a gap ago
    };

    void sendNext(const std::string& id);
    void schedule(const std::string& id, Unit& unit, std::int64_t ms);

    IScheduler& scheduler_;
    FindPort findPort_;
    std::map<std::string, Unit> units_;
};

} // namespace kyt
