#pragma once

#include "platform/poster.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kyt::test {

// A poster that keeps the work until the test drains it, so the test thread plays the GUI thread.
class QueuePoster final : public IPoster {
public:
    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_all();
    }

    // Runs everything posted so far; returns how many items ran.
    int drain() {
        int ran = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    return ran;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            ++ran;
        }
    }

    // Runs posted work one item at a time, waiting for more, until pred() holds or the timeout
    // passes, leaving the rest queued; returns pred().
    template <class Pred>
    bool stepUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
                    return pred();
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
        return true;
    }

    // Drains until pred() holds or the timeout passes; returns pred().
    template <class Pred>
    bool drainUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            std::unique_lock lock(mutex_);
            if (queue_.empty() &&
                !ready_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
                return pred();
            lock.unlock();
            drain();
        }
        return true;
    }

    size_t pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

} // namespace kyt::test
