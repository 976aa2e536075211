#pragma once

#include "experiment/baseline_logic.h"
#include "experiment/view3d_calls_adapter.h"

namespace kyt {

class TMainLogic;

// The baseline window's logic joined to the running program: the parser and the merge ask it
// about pending baseline points; Set Baseline and Reset rewrite the rows of every unit they
// change in one walk over the live table, a slice of rows per event-loop pass (packets arriving
// meanwhile are handled, and rows they add reached by the walk), then the live event log is
// reloaded and the live curves and the 3D grid rebuilt once (the main logic's LiveReload(): on a
// worker for a large table). The setup frames list the units (Logic() as their IBaselineUnits).
// GUI thread only.
class TMainBaseline {
public:
    static constexpr size_t SliceRows = 1 << 18;
    // main, scheduler and view must outlive it. `sliceRows`: rows rewritten in one event-loop
    // pass.
    TMainBaseline(TMainLogic& main, IScheduler& scheduler, IBaselineView& view,
                  size_t sliceRows = SliceRows);
    // The parser no longer asks.
    ~TMainBaseline();
    TMainBaseline(const TMainBaseline&) = delete;
    TMainBaseline& operator=(const TMainBaseline&) = delete;

    TBaselineLogic& Logic() { return fLogic; }
    // True while the table's rows are rewritten, resp. until the views show the last Set
    // Baseline or Reset.
    bool Rewriting() const { return fRewriting; }
    bool Applying() const { return fRewriting || fReloading; }

private:
    // Rewrites the rows from the one keyed fNextKey (or the next one left) on for one slice;
    // the walk goes on in the next pass, then the reload follows.
    void Rewrite();

    TMainLogic& fMain;
    IScheduler& fScheduler;
    size_t fSliceRows;
    T3DViewCalls fView3d;
    // The units' baselines to write into the table, gathered while the units are applied, and
    // those being written (a press during the walk adds its own and starts the walk again).
    std::vector<std::pair<std::string, float>> fRewrites;
    std::vector<std::pair<std::string, float>> fWriting;
    std::function<void()> fShown;
    uint64_t fNextKey = 0;
    bool fRewriting = false;
    // Until the views show the last press's rows; the reloads started.
    bool fReloading = false;
    uint64_t fReloads = 0;
    std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
    TBaselineLogic fLogic;
};

} // namespace kyt
