#pragma once

#include "experiment/baseline_logic.h"
#include "experiment/live_reload.h"
#include "experiment/view3d_calls_adapter.h"

namespace kyt {

class TMainLogic;

// The baseline window's logic joined to the running program: the parser and the merge ask it
// about pending baseline points; Set Baseline and Reset rewrite the rows of every unit they
// change in one pass over the live table, then the live event log is reloaded and the live
// curves and the 3D grid rebuilt once (TLiveReload: on a worker for a large table). The setup
// frames list the units (Logic() as their IBaselineUnits). GUI thread only.
class TMainBaseline {
public:
    // main, scheduler and view must outlive it.
    TMainBaseline(TMainLogic& main, IScheduler& scheduler, IBaselineView& view);
    // The parser no longer asks.
    ~TMainBaseline();
    TMainBaseline(const TMainBaseline&) = delete;
    TMainBaseline& operator=(const TMainBaseline&) = delete;

    TBaselineLogic& Logic() { return fLogic; }

private:
    TMainLogic& fMain;
    T3DViewCalls fView3d;
    // The units' baselines to write into the table, gathered while the units are applied.
    std::vector<std::pair<std::string, float>> fRewrites;
    TBaselineLogic fLogic;
    // After the logic: a reload under way ends before the logic it reports to.
    TLiveReload fReload;
};

} // namespace kyt
