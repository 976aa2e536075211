/*
 * Runs scheduled work on the Qt event loop: after arms a single-shot precise QTimer owned by the
 * scheduler and records it by id, and cancel stops it and drops it.
 */
#include "link/ui/qt_scheduler.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace kyt {

namespace {
// QTimer takes an int: longer waits are split into hops until the moment is reached.
constexpr std::int64_t LongestHop = std::numeric_limits<int>::max();
} // namespace

QtScheduler::~QtScheduler() {
    for (auto& [id, timer] : timers_)
        delete timer;
}

IScheduler::TimerId QtScheduler::after(std::int64_t ms, std::function<void()> work) {
    const TimerId id = ++lastId_;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The remaining wait is shared with the timeout lambda, and a negative wait becomes 0. For
    // 3,000,000,000 ms the first hop is 2,147,483,647 ms and the next is 852,516,353 ms; the work
    // runs on the timeout after that.
    auto left = std::make_shared<std::int64_t>(ms < 0 ? 0 : ms);
    connect(timer, &QTimer::timeout, this, [this, id, timer, left, work = std::move(work)] {
        if (*left > 0) {
            const std::int64_t hop = std::min(*left, LongestHop);
            *left -= hop;
            timer->start(int(hop));
            return;
        }
        // The entry is erased before work runs, so a cancel of this id from inside work finds
        // nothing. deleteLater is used because the timer is still emitting.
        timers_.erase(id);
        timer->deleteLater();
        work();
    });
    const std::int64_t first = std::min(*left, LongestHop);
    *left -= first;
    timers_[id] = timer;
    timer->start(int(first));
    return id;
}

void QtScheduler::cancel(TimerId id) {
    auto found = timers_.find(id);
    // Unknown ids and timers that have already fired are ignored.
    if (found == timers_.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

} // namespace kyt
