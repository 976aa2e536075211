#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kyt {

class TMainLogic;

// The live event log, the units' live growth state and (when asked for) the live curves made
// again from the live table, as TMainLogic::ReloadLiveAfterRewrite makes them, without holding
// the GUI thread at a million rows: after the table's rows were rewritten (new baselines) or a
// row deleted, and when the log's filters change. The table's rows are walked on a worker from a
// snapshot into a log and curves of the reload's own; the GUI thread then walks the rows that
// came meanwhile and takes the results over, each view in an event-loop pass of its own. Rows
// that arrive while the worker runs reach the views once: through the walk, not twice.
//
// A start while a reload runs starts it again, from a new snapshot, for everything asked since
// (the curves when any start asked for them; the log as its filters stand, with ShowAll as the
// last start asked). When the table, the log's filters, the curves' units or the experiment start
// changed otherwise meanwhile (a new unit), the walk starts again too; after a few such starts,
// and for small tables, everything is made at once on the GUI thread. GUI thread only; the worker
// reads nothing but what it was given.
class TLiveReload {
public:
    // Tables of up to `inlineRows` rows are reloaded at once.
    static constexpr size_t InlineRows = 50000;
    // main must outlive it; its context's poster runs the later event-loop passes.
    explicit TLiveReload(TMainLogic& main, size_t inlineRows = InlineRows);
    // A worker still running is stopped and waited for; its result is dropped, and no `done`
    // runs.
    ~TLiveReload();
    TLiveReload(const TLiveReload&) = delete;
    TLiveReload& operator=(const TLiveReload&) = delete;

    // Reloads from the table as it is now: the log (every row with `ShowAll`), the growth
    // state and, with `curves`, the live curves. `done` runs on the GUI thread when the views
    // show the result (at once for a small table); the `done`s of starts made while a reload
    // runs all run then, in the order of their starts.
    void Start(std::function<void()> done, bool curves = true, bool ShowAll = false);
    bool Running() const { return bool(fWork); }
    // A reload under way is dropped: nothing of it is shown and no `done` runs.
    void Cancel();
    void SetInlineRows(size_t rows) { fInlineRows = rows; }

private:
    struct TWork;
    void Launch();
    // The worker's result arrived: the log and the growth state are taken over, then in the
    // next passes the curves (when asked for), then the `done`s.
    void Arrived(uint64_t id);
    // True (and the starts counted anew) when a start came since the walk began.
    bool Again();
    // `step` in a later event-loop pass, unless the reload is gone or started again.
    void Next(std::function<void()> step);
    // The rows walked are still the table's first rows and the start the same (with `log`,
    // also the log's filters and the ports of the growth states); the curves' units and series
    // the same.
    bool TableFits(const TWork& work, bool log) const;
    bool CurvesFit(const TWork& work) const;
    void InstallLog(TWork& work);
    // The stores take the curves, each store's notifications held until released in a pass of
    // its own (its charts reload every point when told).
    void InstallCurves(TWork& work);
    void InstallNow();
    void Done();
    void Stop();

    TMainLogic& fMain;
    size_t fInlineRows;
    std::vector<std::function<void()>> fDone;
    // What the starts since the last reload shown asked for.
    bool fCurves = false;
    bool fShowAll = false;
    std::unique_ptr<TWork> fWork;
    std::thread fWorker;
    bool fRestart = false;
    int fStarts = 0;
    uint64_t fLaunches = 0;
    // Posted results check it: none arrives at a reload that is gone.
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

} // namespace kyt
