#include "experiment/live_reload.h"

#include "experiment/dm.h"
#include "experiment/event_log_walk.h"
#include "experiment/live_rebuild.h"
#include "experiment/main_logic.h"
#include "experiment/table_snapshot.h"
#include "platform/poster.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kyt {

namespace {

// Starts from new snapshots before the reload is made at once instead.
constexpr int MaxStarts = 4;
// Rows the worker walks between looks at whether it is to stop.
constexpr size_t StepRows = 65536;

} // namespace

struct TLiveReload::TWork {
    explicit TWork(const TDataTable& table) : keys(table.Keys()) { snapshot.emplace(table); }

    std::optional<TTableSnapshot> snapshot;
    std::vector<uint64_t> keys;
    TTimeStamp start;
    // Whether the curves are made too.
    bool withCurves = false;
    // The log's filters as they were, and the rows rebuilt into it.
    std::unique_ptr<TEventListLogic> log;
    // Each device ID of the table with the port its growth state belongs to (or none), and a
    // copy of each such port's state for the worker to feed.
    std::vector<std::pair<std::string, const TDLQPort*>> idPorts;
    std::vector<TDLQPort*> slotPorts;
    std::vector<TRawData> slots;
    std::unordered_map<std::string, size_t> slotOfId;
    std::optional<TEventLogWalk> logWalk;
    // The curves' units, the stores' sizes and the series gathered for each store.
    TCurveMap curves;
    int32_t cleared = 0;
    std::array<int32_t, 3> counts{};
    std::array<std::vector<TPlotSeries>, 3> gathered;
    std::optional<TLivePlotsWalk> plotsWalk;
    // A store taken over tells its charts in a pass of its own.
    std::array<std::unique_ptr<TSeriesStoreHold>, 3> holds;

    // Posted steps name their walk by it.
    uint64_t id = 0;
    std::atomic<bool> stop{false};
    std::string error;

    // What the views took over or no longer need (the old log's rows, the old curves' points).
    void Free() {
        snapshot.reset();
        log.reset();
        keys = {};
        for (std::vector<TPlotSeries>& series : gathered)
            series = {};
    }

    void Run() {
        try {
            TTableRows rows = snapshot->Rows();
            const size_t all = rows.Count;
            for (size_t end = 0; end < all && !stop;) {
                end = std::min(all, end + StepRows);
                rows.Count = end;
                logWalk->Walk(rows);
                if (plotsWalk)
                    plotsWalk->Walk(rows, keys);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

TLiveReload::TLiveReload(TMainLogic& main, size_t inlineRows)
    : fMain(main), fInlineRows(inlineRows) {}

TLiveReload::~TLiveReload() {
    *fAlive = false;
    Stop();
}

void TLiveReload::Cancel() {
    Stop();
    fWork.reset();
    fDone.clear();
    fCurves = fShowAll = fRestart = false;
}

void TLiveReload::Stop() {
    if (fWork)
        fWork->stop = true;
    if (fWorker.joinable())
        fWorker.join();
}

void TLiveReload::Start(std::function<void()> done, bool curves, bool ShowAll) {
    if (done)
        fDone.push_back(std::move(done));
    fCurves = fCurves || curves;
    fShowAll = ShowAll;
    fStarts = 0;
    if (fWork) {
        // The running walk read the table or the filters before this start: its result is
        // dropped when it arrives, and the walk starts again then.
        fRestart = true;
        fWork->stop = true;
        return;
    }
    Launch();
}

void TLiveReload::Launch() {
    KytContext& context = fMain.Context();
    const TDataTable& table = context.dm.DevData();
    fRestart = false;
    if (!table.Active() || table.RecordCount() <= fInlineRows || ++fStarts > MaxStarts) {
        InstallNow();
        return;
    }
    namespace F = DevDataField;
    auto work = std::make_unique<TWork>(table);
    TWork& w = *work;
    w.start = fMain.FirstDataTimeStampReal();
    w.withCurves = fCurves;

    w.log = context.Events.FilterCopy();
    w.log->BeginRebuild();
    const TTableRows rows = w.snapshot->Rows();
    // Rows without an ID read as "", which a port may answer to too.
    std::vector<std::string_view> ids = rows.Texts[F::ID];
    if (std::find(ids.begin(), ids.end(), std::string_view()) == ids.end())
        ids.emplace_back();
    for (const std::string_view id : ids) {
        TDLQPort* port = context.PortList.FindID(id);
        w.idPorts.emplace_back(std::string(id), port);
        if (!port || !port->RawData())
            continue;
        size_t slot = 0;
        while (slot < w.slotPorts.size() && w.slotPorts[slot] != port)
            ++slot;
        if (slot == w.slotPorts.size()) {
            w.slotPorts.push_back(port);
            w.slots.emplace_back();
        }
        w.slotOfId[std::string(id)] = slot;
    }
    // The slots do not move once the walk runs.
    w.logWalk.emplace(*w.log, w.start, fShowAll, [&w](std::string_view id) -> TRawData* {
        const auto slot = w.slotOfId.find(std::string(id));
        return slot == w.slotOfId.end() ? nullptr : &w.slots[slot->second];
    });

    if (w.withCurves) {
        w.curves = TCurveMap::Build(context.PortList, fMain.Discovery().SavedKytData());
        w.cleared = context.Plots.LiveGrowthRate.Count();
        for (size_t s = 0; s < 3; ++s) {
            w.counts[s] = context.Plots.LiveStores[s]->Count();
            w.gathered[s].resize(size_t(w.counts[s]));
        }
        w.plotsWalk.emplace(
            w.curves, w.start,
            [&w](TLivePlotsWalk::TCurve plot, int32_t curve, double X, double Y, uint64_t key) {
                if (curve >= 0 && curve < w.counts[plot])
                    TSeriesStore::AddPoint(w.gathered[plot][size_t(curve)], X, Y, key);
            });
    }

    w.id = ++fLaunches;
    fWork = std::move(work);
    IPoster& poster = context.Poster;
    std::weak_ptr<bool> alive = fAlive;
    fWorker = std::thread([this, &poster, alive, &w, id = w.id] {
        w.Run();
        poster.post([this, alive, id] {
            if (alive.lock())
                Arrived(id);
        });
    });
}

void TLiveReload::Arrived(uint64_t id) {
    if (!fWork || fWork->id != id)
        return;
    if (fWorker.joinable())
        fWorker.join();
    if (!fWork->error.empty())
        std::fprintf(stderr, "Live reload: %s; made again\n", fWork->error.c_str());
    if (Again() || !fWork->error.empty() || !TableFits(*fWork, true) ||
        (fWork->withCurves && !CurvesFit(*fWork))) {
        fWork.reset();
        Launch();
        return;
    }
    InstallLog(*fWork);
    // Each share in an event-loop pass of its own: the log, the curves, each store's charts,
    // what is no longer needed freed, then the `done`s.
    const auto finish = [this] {
        Next([this] {
            fWork->Free();
            Next([this] {
                fWork.reset();
                Done();
            });
        });
    };
    if (!fWork->withCurves) {
        finish();
        return;
    }
    Next([this, finish] {
        // Rows deleted or a unit's curve added meanwhile: everything is walked again.
        if (!TableFits(*fWork, false) || !CurvesFit(*fWork)) {
            fWork.reset();
            Launch();
            return;
        }
        InstallCurves(*fWork);
        fWork->holds[TLivePlotsWalk::OD].reset();
        Next([this, finish] {
            fWork->holds[TLivePlotsWalk::GrowthRate].reset();
            Next([this, finish] {
                fWork->holds[TLivePlotsWalk::Temperature].reset();
                finish();
            });
        });
    });
}

bool TLiveReload::Again() {
    if (!fRestart)
        return false;
    fStarts = 0;
    return true;
}

void TLiveReload::Next(std::function<void()> step) {
    std::weak_ptr<bool> alive = fAlive;
    fMain.Context().Poster.post([this, alive, id = fWork->id, step = std::move(step)] {
        if (!alive.lock() || !fWork || fWork->id != id)
            return;
        // A start since: everything is walked again.
        if (Again()) {
            fWork.reset();
            Launch();
            return;
        }
        step();
    });
}

bool TLiveReload::TableFits(const TWork& w, bool log) const {
    const KytContext& context = fMain.Context();
    const TDataTable& table = context.dm.DevData();
    const size_t count = w.keys.size();
    // Rows were only added since: the last row walked is where it was.
    if (!table.Active() || table.RecordCount() < count ||
        (count > 0 && table.RowOfKey(w.keys[count - 1]) != count - 1))
        return false;
    if (!(fMain.FirstDataTimeStampReal() == w.start))
        return false;
    if (!log)
        return true;
    if (!context.Events.SameFilters(*w.log))
        return false;
    for (const auto& [id, port] : w.idPorts) {
        const TDLQPort* now = context.PortList.FindID(id);
        if (now != port || (port && bool(port->RawData()) != bool(w.slotOfId.count(id))))
            return false;
    }
    return true;
}

bool TLiveReload::CurvesFit(const TWork& w) const {
    const KytContext& context = fMain.Context();
    if (!(TCurveMap::Build(context.PortList, fMain.Discovery().SavedKytData()) == w.curves) ||
        context.Plots.LiveGrowthRate.Count() != w.cleared)
        return false;
    for (size_t s = 0; s < 3; ++s)
        if (context.Plots.LiveStores[s]->Count() != w.counts[s])
            return false;
    return true;
}

void TLiveReload::InstallLog(TWork& w) {
    KytContext& context = fMain.Context();
    // The growth state the snapshot's rows give, then the rows since on the ports themselves.
    for (size_t slot = 0; slot < w.slots.size(); ++slot) {
        const TRawData& made = w.slots[slot];
        TRawData* raw = w.slotPorts[slot]->RawData();
        if (!raw || made.GetGrowthRateLength() == 0)
            continue; // no data row of the unit: its state stays
        raw->SetGrowthRate(made.GetGrowthRate());
        raw->SetGrowthRateTime(made.GetGrowthRateTime());
        raw->SetGrowthRateLength(made.GetGrowthRateLength());
        raw->SetValue(made.Value());
    }
    TEventListLogic& log = context.Events;
    log.TakeRebuiltRows(*w.log);
    w.logWalk->Rebind(log, [&context](std::string_view id) {
        TDLQPort* port = context.PortList.FindID(id);
        return port ? port->RawData() : nullptr;
    });
    try {
        w.logWalk->Walk(context.dm.DevData().Rows());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Event log: the live table could not be read to its end: %s\n",
                     e.what());
    }
    log.EndRebuild();
}

void TLiveReload::InstallCurves(TWork& w) {
    KytContext& context = fMain.Context();
    const TDataTable& table = context.dm.DevData();
    TPlotFrames& plots = context.Plots;
    for (size_t s = 0; s < 3; ++s) {
        w.holds[s] = std::make_unique<TSeriesStoreHold>(
            std::initializer_list<TSeriesStore*>{plots.LiveStores[s]});
        plots.LiveStores[s]->TakeGathered(w.gathered[s], w.cleared);
    }
    w.plotsWalk->Rebind(
        [&plots](TLivePlotsWalk::TCurve plot, int32_t curve, double X, double Y, uint64_t key) {
            plots.LiveStores[plot]->Addxy(curve, X, Y, key);
        });
    w.plotsWalk->Walk(table.Rows(), table.Keys());
}

void TLiveReload::InstallNow() {
    fMain.Context().Events.LoadDataFromDBToLogger(fShowAll);
    if (fCurves)
        fMain.RebuildLivePlots();
    Done();
}

void TLiveReload::Done() {
    // A `done` may start the next reload.
    std::vector<std::function<void()>> done;
    done.swap(fDone);
    fCurves = false;
    fShowAll = false;
    for (const std::function<void()>& step : done)
        step();
}

} // namespace kyt
