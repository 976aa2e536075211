#pragma once

#include "experiment/baseline_logic.h"
#include "experiment/view3d_calls_adapter.h"

namespace kyt {

class TMainLogic;

// The baseline window's logic joined to the running program: the parser and the merge ask it
// about pending baseline points; Set Baseline and Reset rewrite each unit's rows of the live
// table, then the live event log is reloaded and the live curves and the 3D grid rebuilt once.
// The setup frames list the units (Logic() as their IBaselineUnits). GUI thread only.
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
    TBaselineLogic fLogic;
};

} // namespace kyt
