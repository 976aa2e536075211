#pragma once

#include "platform/clock.h"
#include "platform/poster.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kyt {

class IScheduler;

// The poster the ports' serial components hand their chunks to. Without a gathering interval
// each work item goes on to the GUI poster on its own, as posted. With one, the work of the
// serial threads is gathered and handed on as one batch `ms` after the GUI thread woke for the
// batch's first item: a rack of units sending a packet each costs the GUI thread one wake-up per
// batch instead of one per packet, and the batch's packets are handled in one pass. The items of a
// batch run in posting order, each once; the moment each was posted is kept as its arrival.
//
// Posting may come from any thread; everything else runs on the GUI thread. Work posted while
// the poster is not connected is dropped. The poster must outlive the components given it.
class TGatheredPoster final : public IPoster {
public:
    TGatheredPoster();
    ~TGatheredPoster() override;
    TGatheredPoster(const TGatheredPoster&) = delete;
    TGatheredPoster& operator=(const TGatheredPoster&) = delete;

    // Where the work goes, and the clock of its arrival; null disconnects. Both must outlive the
    // connection.
    void Connect(IPoster* gui, const IClock* clock);
    // Gathers for `ms` per batch on `scheduler`'s timers; null hands each item on as posted. Work
    // gathered so far is handed on first.
    void SetGathering(IScheduler* scheduler, int64_t ms);

    void post(std::function<void()> work) override;

    // The arrival of the gathered item that runs now; the clock's now outside of one.
    TTimeStamp Arrival() const;
    // A gathered item runs now.
    bool InGatheredItem() const { return fRunning != nullptr; }
    // Called around each batch (on the GUI thread), e.g. to hold what the batch's items change.
    void SetAroundBatch(std::function<void()> begin, std::function<void()> end) {
        fBatchBegin = std::move(begin);
        fBatchEnd = std::move(end);
    }

private:
    struct TItem {
        TTimeStamp at;
        std::function<void()> work;
    };
    void Wake();
    void RunBatch();
    // Hands on what is gathered at once (a wake-up posted, unless one is on its way).
    void PostRunBatch();

    std::mutex fMutex; // guards the fields down to fWakePosted
    IPoster* fGui = nullptr;
    const IClock* fClock = nullptr;
    bool fGathering = false;
    std::deque<TItem> fItems;
    bool fWakePosted = false;

    IScheduler* fScheduler = nullptr;
    int64_t fIntervalMs = 0;
    // The batch being run: what a nested event loop's batch takes first, so nothing overtakes.
    std::deque<TItem> fBatch;
    const TTimeStamp* fRunning = nullptr;
    std::function<void()> fBatchBegin;
    std::function<void()> fBatchEnd;
    // Posted wake-ups and timers hold it weakly, so they find out when the poster is gone.
    std::shared_ptr<TGatheredPoster*> fAlive;
};

} // namespace kyt
