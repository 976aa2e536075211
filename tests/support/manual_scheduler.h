#pragma once

#include "link/scheduler.h"
#include "tests/support/manual_clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace kyt::test {

// Timers that fire only when the test moves time on: advanceMs runs every timer that falls due,
// in time order (timers of one moment in the order they were set), moving the clock (when given)
// to each timer's moment first. Timers set while it runs fire too when they fall inside the step.
class ManualScheduler final : public IScheduler {
public:
    explicit ManualScheduler(ManualClock* clock = nullptr) : clock_(clock) {}

    TimerId after(std::int64_t ms, std::function<void()> work) override {
        const TimerId id = ++lastId_;
        timers_.emplace(std::make_pair(nowMs_ + (ms < 0 ? 0 : ms), id), std::move(work));
        return id;
    }
    void cancel(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
    }

    void advanceMs(std::int64_t ms) {
        const std::int64_t end = nowMs_ + ms;
        while (!timers_.empty() && timers_.begin()->first.first <= end) {
            auto first = timers_.begin();
            moveTo(first->first.first);
            std::function<void()> work = std::move(first->second);
            timers_.erase(first);
            work();
        }
        moveTo(end);
    }

    // Runs the first timer due by now (one pass of the event loop); false when none is.
    bool runOne() {
        if (timers_.empty() || timers_.begin()->first.first > nowMs_)
            return false;
        std::function<void()> work = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        work();
        return true;
    }

    std::int64_t nowMs() const { return nowMs_; }
    size_t pending() const { return timers_.size(); }

private:
    void moveTo(std::int64_t ms) {
        if (clock_)
            clock_->advanceMs(ms - nowMs_);
        nowMs_ = ms;
    }

    ManualClock* clock_;
    std::int64_t nowMs_ = 0;
    TimerId lastId_ = 0;
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> timers_;
};

} // namespace kyt::test
