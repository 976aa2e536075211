/*
 * Paces each unit's sends: Queue appends a pending send and runs it at once only when no timer is
 * armed and no send left within the last gap, otherwise the armed timer's sendNext picks it up.
 * sendNext pops one send, looks the port up, arms the next gap before calling the send, and erases
 * the unit's entry once its queue is empty or its port is gone.
 */
#include "link/paced_sender.h"

#include "link/dlq_port.h"

namespace kyt {

TPacedSender::TPacedSender(IScheduler& scheduler, FindPort findPort)
    : scheduler_(scheduler), findPort_(std::move(findPort)) {}

// Cancels each armed timer, whose callback captures this.
TPacedSender::~TPacedSender() {
    for (auto& [id, unit] : units_)
        if (unit.timer)
            scheduler_.cancel(unit.timer);
}

void TPacedSender::schedule(const std::string& id, Unit& unit, std::int64_t ms) {
    // Captures the ID rather than the Unit, since sendNext may erase the unit's map entry before
    // the timer fires and looks it up again.
    unit.timer = scheduler_.after(ms, [this, id] { sendNext(id); });
}

void TPacedSender::Queue(const std::string& id, Send send, std::int64_t gapMs) {
    Unit& unit = units_[id];
    unit.queue.push_back({std::move(send), gapMs});
    if (unit.timer == 0 && !unit.recent)
        sendNext(id);
}

void TPacedSender::sendNext(const std::string& id) {
    auto found = units_.find(id);
    if (found == units_.end())
        return;
    Unit& unit = found->second;
    unit.timer = 0;
    unit.recent = false;
    // A gap that ends with nothing queued erases the unit, so Idle then reports true.
    if (unit.queue.empty()) {
        units_.erase(found);
        return;
    }
    Pending next = std::move(unit.queue.front());
    unit.queue.pop_front();
    TDLQPort* port = findPort_(id);
    if (!port) {
        units_.erase(found);
        if (onGone)
            onGone(id);
        return;
    }
    // The gap also holds after the last send, so a send queued meanwhile (even from inside
    // this send) waits its turn.
    unit.recent = true;
    schedule(id, unit, next.gapMs);
    next.send(*port);
}

void TPacedSender::Cancel(const std::string& id) {
    auto found = units_.find(id);
    if (found == units_.end())
        return;
    found->second.queue.clear();
}

bool TPacedSender::Idle(const std::string& id) const {
    auto found = units_.find(id);
    return found == units_.end() || found->second.queue.empty();
}

} // namespace kyt
