/*
 * Hands work posted from any thread on to the GUI poster, either at once or in timed batches.
 * While gathering, post queues each item with its arrival time and posts one wake-up per batch. On
 * the GUI thread, Wake sets a scheduler timer, and RunBatch moves the queue out under the mutex
 * and runs the items unlocked, in order.
 */
#include "link/gathered_poster.h"

#include "link/scheduler.h"

#include <utility>

namespace kyt {

// Closures and timers hold only a weak pointer to fAlive, so once the poster is destroyed their
// lock fails and they do nothing.
TGatheredPoster::TGatheredPoster() : fAlive(std::make_shared<TGatheredPoster*>(this)) {}

TGatheredPoster::~TGatheredPoster() = default;

void TGatheredPoster::Connect(IPoster* gui, const IClock* clock) {
    std::lock_guard lock(fMutex);
    fGui = gui;
    fClock = clock;
    // Dropping gathered work also clears fWakePosted, so the first post after reconnecting posts a
    // fresh wake-up.
    if (!gui) {
        fItems.clear();
        fWakePosted = false;
    }
}

void TGatheredPoster::SetGathering(IScheduler* scheduler, int64_t ms) {
    fScheduler = scheduler;
    fIntervalMs = ms;
    std::lock_guard lock(fMutex);
    fGathering = scheduler != nullptr;
    // Work gathered before stays ahead of what is posted from now on, whether or not its timer
    // is set already.
    if (!fGathering && !fItems.empty() && fGui) {
        // RunBatch is posted directly rather than Wake, so the old items run with no timer and
        // ahead of later work, which now goes straight to the GUI poster.
        fWakePosted = true;
        fGui->post([alive = std::weak_ptr<TGatheredPoster*>(fAlive)] {
            if (const auto poster = alive.lock())
                (*poster)->RunBatch();
        });
    }
}

void TGatheredPoster::post(std::function<void()> work) {
    std::lock_guard lock(fMutex);
    if (!fGui)
        return;
    if (!fGathering) {
        fGui->post(std::move(work));
        return;
    }
    fItems.push_back({fClock ? fClock->now() : TTimeStamp{}, std::move(work)});
    if (fWakePosted)
        return;
    fWakePosted = true;
    fGui->post([alive = std::weak_ptr<TGatheredPoster*>(fAlive)] {
        if (const auto poster = alive.lock())
            (*poster)->Wake();
    });
}

// The interval counts from this GUI-thread wake-up, not from the post. If gathering was switched
// off meanwhile, the batch runs at once.
void TGatheredPoster::Wake() {
    if (!fScheduler) {
        RunBatch();
        return;
    }
    fScheduler->after(fIntervalMs, [alive = std::weak_ptr<TGatheredPoster*>(fAlive)] {
        if (const auto poster = alive.lock())
            (*poster)->RunBatch();
    });
}

void TGatheredPoster::PostRunBatch() {
    std::lock_guard lock(fMutex);
    if (fWakePosted || !fGui)
        return;
    fWakePosted = true;
    fGui->post([alive = std::weak_ptr<TGatheredPoster*>(fAlive)] {
        if (const auto poster = alive.lock())
            (*poster)->RunBatch();
    });
}

void TGatheredPoster::RunBatch() {
    {
        std::lock_guard lock(fMutex);
        for (TItem& item : fItems)
            fBatch.push_back(std::move(item));
        fItems.clear();
        fWakePosted = false;
    }
    if (fBatch.empty())
        return;
    struct Around {
        const std::function<void()>& end;
        ~Around() {
            if (end)
                end();
        }
    };
    if (fBatchBegin)
        fBatchBegin();
    // end runs from the destructor, so it also runs when an item throws.
    const Around around{fBatchEnd};
    while (!fBatch.empty()) {
        TItem item = std::move(fBatch.front());
        fBatch.pop_front();
        // fRunning is saved and restored, not reset, so a nested RunBatch from an item's event
        // loop leaves the outer item's arrival in place.
        const TTimeStamp* const outer = std::exchange(fRunning, &item.at);
        try {
            item.work();
        } catch (...) {
            fRunning = outer;
            // The rest of the batch runs in a pass of its own, still ahead of later work.
            if (!fBatch.empty())
                PostRunBatch();
            throw;
        }
        fRunning = outer;
    }
}

TTimeStamp TGatheredPoster::Arrival() const {
    if (fRunning)
        return *fRunning;
    return fClock ? fClock->now() : TTimeStamp{};
}

} // namespace kyt
