#pragma once

#include "link/merge_hooks.h"
#include "views/event_list_logic.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"

namespace kyt {

// The views' share of every registered event: the live plots take their points here; the 3D
// view and the event log take theirs in the methods they override or fill in. The main window's
// logic writes the live table's row and feeds the profiling programs itself, then hands the
// call on here. GUI thread only.
class TViewsRegistrar : public IEventRegistrar {
public:
    // `frames` must outlive the registrar.
    explicit TViewsRegistrar(TPlotFrames& frames) : fFrames(frames) {}

    void AppendDBRecord(const TDLQPort&) override {}
    void SaveRealTimeData(const TDLQPort& port) override;
    // The main page's OD chart shows the Plots page's OD store: the point is stored once, from
    // the OD call, which the merge makes with every main-page one.
    void Addxy(TLivePlot plot, int32_t cn, double X, double Y) override {
        AddLivePoint(plot, cn, X, Y, 0);
    }
    // The same for a point that shows the live table's row `key` (0: none).
    void AddLivePoint(TLivePlot plot, int32_t cn, double X, double Y, uint64_t key);
    // The live event log's unit list and row; nothing without a log.
    void InitItemDB(const TDLQPort& port) override;
    void FillStringGridDB(const TDLQPort& port) override;
    void FeedProfiling(TDLQPort&, bool) override {}

    TPlotFrames& Frames() { return fFrames; }
    // The 3D view that stores the live points; none until set.
    void Set3DView(T3DView* view) { f3D = view; }
    // `log` must outlive the registrar.
    void SetEventLog(TEventListLogic* log) { fEvents = log; }

private:
    TPlotFrames& fFrames;
    T3DView* f3D = nullptr;
    TEventListLogic* fEvents = nullptr;
};

} // namespace kyt
