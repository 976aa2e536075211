#pragma once

#include "experiment/dm.h"
#include "experiment/event_log_walk.h"
#include "experiment/experiment_store.h"
#include "link/kyt_globs.h"
#include "link/receive_path.h"
#include "platform/clock.h"
#include "platform/poster.h"
#include "views/curve_editing.h"
#include "views/event_list_logic.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"
#include "views/views_registrar.h"

#include <filesystem>

namespace kyt {

// The program's process-wide objects: the port lists, the current experiment and the rack's run
// state (KytGlobs), the data module with the live data table, the experiment store, the receive
// path with its trace log, and the clock and poster they all use. The shell makes one for the
// program's run; tests make a fresh one per case.
//
// Clock and poster must outlive the context. Destroying it stops the serial components of the
// ports still listed.
struct KytContext : KytGlobs {
    // `applDir` is the data folder; files the store and the trace log write go under it.
    KytContext(const IClock& clock, IPoster& poster, const std::filesystem::path& applDir)
        : Clock(clock), Poster(poster), Store(dm, clock, poster, applDir),
          Receiver(*this, clock, poster, applDir) {
        Events.SetTable(&EventTable);
        Views.SetEventLog(&Events);
        Views.Set3DView(&F3d);
    }
    KytContext(const KytContext&) = delete;
    KytContext& operator=(const KytContext&) = delete;

    const IClock& Clock;
    IPoster& Poster;
    Tdm dm;
    TExperimentStore Store;
    ReceivePath Receiver;
    // The plot frames' series stores and chart state, and the views' share of every registered
    // event.
    TPlotFrames Plots;
    // The 3D view's measurements, grid and saved views.
    T3DView F3d;
    // Editing the reopened OD curves, which rebuilds the reopened growth curves and the 3D grid.
    TCurveEditing Editing{Plots, &F3d};
    TViewsRegistrar Views{Plots};
    // The live event log, rebuilt from the live table, and the log of the reopened document shown.
    TEventListLogic Events{true};
    TEventListLogic SavedEvents{false};
    TEventLogTable EventTable{*this};
};

} // namespace kyt
