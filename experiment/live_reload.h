#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace kyt {

class IScheduler;
class TMainLogic;

// The live event log, the units' live growth state and the live curves made again from the live
// table after its rows were rewritten (new baselines), as TMainLogic::ReloadLiveAfterRewrite
// makes them, without holding the GUI thread at a million rows: the table's rows are walked on
// a worker from a snapshot into a log and curves of the reload's own; the GUI thread then walks
// the rows that came meanwhile and takes the results over in one short step. Rows that arrive
// while the worker runs reach the views once: through the walk, not twice.
//
// When the table, the log's filters, the curves' units or the experiment start changed
// otherwise meanwhile (a deleted point, a new unit), the walk starts again from a new snapshot;
// after a few such starts, and for small tables, everything is made at once on the GUI thread.
// GUI thread only; the worker reads nothing but what it was given.
class TLiveReload {
public:
    // Tables of up to `inlineRows` rows are reloaded at once.
    static constexpr size_t InlineRows = 50000;
    // main and scheduler (whose zero-delay timers are the next passes of the event loop) must
    // outlive it.
    TLiveReload(TMainLogic& main, IScheduler& scheduler, size_t inlineRows = InlineRows);
    // A worker still running is stopped and waited for; its result is dropped.
    ~TLiveReload();
    TLiveReload(const TLiveReload&) = delete;
    TLiveReload& operator=(const TLiveReload&) = delete;

    // Reloads from the table as it is now; `done` runs on the GUI thread when the views show the
    // result (at once for a small table). A reload still running is started again instead, and
    // only the last `done` runs.
    void Start(std::function<void()> done);
    bool Running() const { return bool(fWork); }

private:
    struct TWork;
    void Launch();
    // The worker's result arrived: the log and the growth state are taken over, then in the
    // next passes the curves, then `done`.
    void Arrived(const TWork* work);
    // True (and the starts counted anew) when a rewrite came since the walk began.
    bool Again();
    // `step` in a later event-loop pass, unless the reload is gone or started again.
    void Next(std::function<void()> step);
    // The rows walked are still the table's first rows and the start the same (with `log`,
    // also the log's filters and the ports of the growth states); the curves' units and series
    // the same.
    bool TableFits(const TWork& work, bool log) const;
    bool CurvesFit(const TWork& work) const;
    void InstallLog(TWork& work);
    void InstallCurves(TWork& work);
    void InstallNow();
    void Done();
    void Stop();

    TMainLogic& fMain;
    IScheduler& fScheduler;
    size_t fInlineRows;
    std::function<void()> fDone;
    std::unique_ptr<TWork> fWork;
    std::thread fWorker;
    bool fRestart = false;
    int fStarts = 0;
    // Posted results check it: none arrives at a reload that is gone.
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

} // namespace kyt
