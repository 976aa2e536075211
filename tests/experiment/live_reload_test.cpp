// The live views' reload after a baseline rewrite, made on a worker from a snapshot of the live
// table, against the reload made at once on the GUI thread: two racks of the main window's logic
// fed the same packets through the program's own chain, one reloaded each way.
#include "experiment/dm.h"
#include "experiment/live_reload.h"
#include "experiment/main_baseline.h"
#include "experiment/main_logic.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "experiment/view3d_calls_adapter.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/experiment/setup_fakes.h"
#include "tests/support/live_rack.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;

constexpr int Units = 3;
const TTimeStamp Start{36000000, 738917};

// A rack of three running units in the main window's logic, with the rows of a unit that is no
// part of the experiment (no port, not remembered) among theirs.
struct Rack {
    Rack()
        : logic(view, critical, clock, poster, folder.path(),
                [] { return std::vector<std::string>{}; }),
          panel(panelView, charts, logic.Context().PortList, &logic.Discovery()),
          frames(logic.Context(), logic.Control(), logic.Discovery(), setupView, panel, files),
          rack(logic, frames, Units, Start, folder.path()) {
        // Two units measure at a wavelength (the log shows their OD less the baseline), the
        // third at none.
        for (int n = 0; n < 2; ++n)
            rack.Ports()[size_t(n)]->SetWaveLen(600);
        // Each unit's live curves, in curve order, as the plot frames make them.
        for (int32_t curve = 0; curve < Units; ++curve)
            for (const TDLQPort* port : rack.Ports())
                if (port->CurveID() == curve)
                    for (TSeriesStore* store : Context().Plots.LiveStores)
                        store->AddSeries(port->IDDevice(), 0);
        // Packets arrive in a fixed order, each at its own time.
        for (int minute = 0; minute < 8; ++minute) {
            rack.NextMinute();
            Stranger(minute);
            rack.NextPacket(test::LiveRack::Later(Start, minute * 60000 + 30000), false);
        }
    }
    KytContext& Context() { return logic.Context(); }
    void Stranger(int minute) {
        TDevDataRecord record;
        record.Port = "/dev/ttyKYT9";
        record.ID = "KYT00000000099";
        record.NickName = "Stranger";
        const TTimeStamp at = test::LiveRack::Later(Start, minute * 60000 + 10000);
        record.Time = at.Time;
        record.Date = at.Date;
        record.od = 0.5f + 0.01f * float(minute);
        record.event = int32_t(TPortEvent::peData);
        record.rtype = 1;
        record.WaveLen = 600;
        record.Baseline = 0.125f;
        ASSERT_TRUE(Context().Store.AppendDBRecord(record));
    }
    // New baselines for the first two units, their rows rewritten (as Set Baseline does).
    void SetBaselines() {
        std::vector<std::pair<std::string, float>> rewrites;
        for (int n = 0; n < 2; ++n) {
            TDLQPort& port = *rack.Ports()[size_t(n)];
            port.SetBaseline(0.25f * float(n + 1));
            port.SetValue(port.RealValue() - port.Baseline());
            rewrites.emplace_back(port.IDDevice(), port.Baseline());
        }
        ASSERT_TRUE(Context().Store.AppendDBEBaselines(rewrites));
    }
    // The reload made at once, as before the worker, and the 3D view's points after it.
    void ReloadAtOnce() {
        logic.ReloadLiveAfterRewrite();
        T3DViewCalls(Context()).RecalculateBaseline();
    }
    // The same on the worker; `meanwhile` runs while it walks.
    void ReloadOnAWorker(const std::function<void()>& meanwhile = {}) {
        bool done = false;
        TLiveReload& reload = logic.LiveReload();
        reload.SetInlineRows(0);
        reload.Start([&] { done = true; });
        if (meanwhile)
            meanwhile();
        ASSERT_TRUE(Settle([&] { return done; }));
        EXPECT_FALSE(reload.Running());
        T3DViewCalls(Context()).RecalculateBaseline();
    }
    // Lets the event loop run (posted work and the passes after it) until `until` holds.
    template <class Until>
    bool Settle(Until until) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            if (poster.drain() == 0 && !scheduler.runOne())
                std::this_thread::sleep_for(1ms); // the worker walks
        }
        return until();
    }

    test::TempFolder folder;
    test::ManualClock clock;
    test::QueuePoster poster;
    test::ManualScheduler scheduler;
    test::FakeMainView view;
    TSystemCritical critical;
    TMainLogic logic;
    test::FakeCharts charts;
    test::FakePanelView panelView;
    TDevMainPanel panel;
    test::FakeCalibrationFiles files;
    test::FakeSetupView setupView;
    TSetupFrames frames;
    test::LiveRack rack;
};

// Everything the reload makes, to compare: the table, the log's text, the live curves, the 3D
// view's points and the units' growth state.
void ExpectSameViews(Rack& made, Rack& expected) {
    const TDataTable& a = made.Context().dm.DevData();
    const TDataTable& b = expected.Context().dm.DevData();
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (size_t row = 0; row < a.RecordCount(); ++row)
        for (int field = 0; field < a.FieldCount(); ++field)
            ASSERT_EQ(a.AsString(row, field), b.AsString(row, field)) << row << " " << field;

    const TEventListLogic& log = made.Context().Events;
    const TEventListLogic& expectedLog = expected.Context().Events;
    ASSERT_EQ(log.RowCount(), expectedLog.RowCount());
    for (size_t row = 0; row < log.RowCount(); ++row)
        for (int column = 0; column < EventLogColumns; ++column)
            ASSERT_EQ(log.Cell(row, column), expectedLog.Cell(row, column)) << row << " " << column;

    for (size_t s = 0; s < 3; ++s) {
        const TSeriesStore& store = *made.Context().Plots.LiveStores[s];
        const TSeriesStore& expectedStore = *expected.Context().Plots.LiveStores[s];
        ASSERT_EQ(store.Count(), expectedStore.Count());
        for (int32_t sn = 0; sn < store.Count(); ++sn) {
            const TPlotSeries& series = store.Series(sn);
            const TPlotSeries& other = expectedStore.Series(sn);
            ASSERT_EQ(series.Points.size(), other.Points.size()) << s << " " << sn;
            for (size_t i = 0; i < series.Points.size(); ++i) {
                EXPECT_EQ(series.Points[i].X, other.Points[i].X);
                EXPECT_EQ(series.Points[i].Y, other.Points[i].Y);
                EXPECT_EQ(series.Points[i].Key, other.Points[i].Key);
            }
            EXPECT_EQ(series.YSpan.Min, other.YSpan.Min);
            EXPECT_EQ(series.YSpan.Max, other.YSpan.Max);
            EXPECT_EQ(series.XSorted, other.XSorted);
        }
    }

    const auto& points = made.Context().F3d.RealTimeArray().Points();
    const auto& expectedPoints = expected.Context().F3d.RealTimeArray().Points();
    ASSERT_EQ(points.size(), expectedPoints.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].Value, expectedPoints[i].Value) << i;
        EXPECT_EQ(points[i].d1, expectedPoints[i].d1) << i;
    }

    for (int n = 0; n < Units; ++n) {
        const TDLQPort& port = *made.rack.Ports()[size_t(n)];
        const TDLQPort& expectedPort = *expected.rack.Ports()[size_t(n)];
        EXPECT_EQ(port.Value(), expectedPort.Value()) << n;
        EXPECT_EQ(port.RealValue(), expectedPort.RealValue()) << n;
        const TRawData& raw = *port.RawData();
        const TRawData& other = *expectedPort.RawData();
        EXPECT_EQ(raw.GetGrowthRate(), other.GetGrowthRate()) << n;
        EXPECT_EQ(raw.GetGrowthRateTime(), other.GetGrowthRateTime()) << n;
        EXPECT_EQ(raw.GetGrowthRateLength(), other.GetGrowthRateLength()) << n;
        EXPECT_EQ(raw.Value(), other.Value()) << n;
    }
}

TEST(LiveReload, OnAWorkerMakesWhatTheReloadAtOnceMakes) {
    Rack atOnce, worker;
    // A unit unticked in the log: its rows are counted but not shown.
    for (Rack* rack : {&atOnce, &worker})
        rack->Context().Events.slvCheckBItemChecked(2, false);
    atOnce.SetBaselines();
    atOnce.ReloadAtOnce();
    worker.SetBaselines();
    worker.ReloadOnAWorker();
    ExpectSameViews(worker, atOnce);
    // The views really moved: the first unit's curve is 0.25 lower than its rows' OD.
    const TPlotSeries& od = worker.Context().Plots.LiveOD.Series(0);
    ASSERT_FALSE(od.Points.empty());
    const TDataTable& table = worker.Context().dm.DevData();
    const size_t row = table.RowOfKey(od.Points[0].Key);
    EXPECT_EQ(od.Points[0].Y, double(table.AsFloat(row, DevDataField::od)) - double(0.25f));
    // Each unit's stored 3D points take its curves' points in order.
    const T3DPointArray& stored = worker.Context().F3d.RealTimeArray();
    for (const TDLQPort* port : worker.rack.Ports()) {
        const auto& odPoints = worker.Context().Plots.LiveOD.Series(port->CurveID()).Points;
        const auto& growth = worker.Context().Plots.LiveGrowthRate.Series(port->CurveID()).Points;
        size_t j = 0;
        for (const Tdevice& d : stored.Points()) {
            if (stored.UnitOf(d).IDDevice != port->IDDevice() || j >= odPoints.size())
                continue;
            EXPECT_EQ(d.Value, (long double)odPoints[j].Y) << j;
            EXPECT_EQ(d.d1, j == 0 ? 0.0f : float(growth[j - 1].Y)) << j;
            ++j;
        }
        EXPECT_EQ(j, odPoints.size());
    }
}
// Packets that arrive while the worker walks reach the views once, as if they had come before
// the reload; a point deleted meanwhile stays deleted.
TEST(LiveReload, ReadingsArrivingMeanwhileAreNeitherLostNorShiftedTwice) {
    Rack atOnce, worker;
    const auto later = [](Rack& rack) {
        rack.rack.NextMinute();
        rack.rack.NextPacket(test::LiveRack::Later(Start, 20 * 60000), false);
    };
    atOnce.SetBaselines();
    later(atOnce);
    atOnce.ReloadAtOnce();
    worker.SetBaselines();
    worker.ReloadOnAWorker([&] { later(worker); });
    ExpectSameViews(worker, atOnce);

    // A point deleted while the worker walks: the walk starts again from the table without it.
    Rack reference, deleted;
    const auto remove = [](Rack& rack) {
        const TPlotSeries& od = rack.Context().Plots.LiveOD.Series(1);
        rack.logic.DeletePoint(2, 1, od.Points[2].Key);
    };
    for (Rack* rack : {&reference, &deleted})
        rack->SetBaselines();
    remove(reference);
    later(reference);
    reference.ReloadAtOnce();
    deleted.ReloadOnAWorker([&] {
        remove(deleted);
        later(deleted);
    });
    ExpectSameViews(deleted, reference);
}

// The log's filters clicked with a large table: the click leaves the rows to a worker (the grid
// keeps its rows until then), a click while it walks starts it again from the boxes as they then
// stand, and a reading arriving meanwhile is shown once; the log ends as the direct rebuild of the
// table with the last filters makes it.
TEST(LiveReload, FilterClicksOnAWorkerEndAsTheDirectRebuildOfTheLastFilters) {
    using TClick = std::function<void(TEventListLogic&)>;
    const auto unit = [](size_t index, bool checked) {
        return TClick([=](TEventListLogic& log) { log.slvCheckBItemChecked(index, checked); });
    };
    const auto kind = [](TPortEvent event, bool checked) {
        return TClick([=](TEventListLogic& log) { log.CheckBoxClick(event, checked); });
    };
    const TClick showAll = [](TEventListLogic& log) { log.EL_ShowAll(); };
    const TClick hideAll = [](TEventListLogic& log) { log.EL_HideAll(); };
    const struct {
        const char* name;
        std::vector<TClick> clicks;
        bool ShowAll; // how the last click shows the rows
    } cases[] = {
        {"a unit unticked", {unit(1, false)}, false},
        {"a kind unticked", {kind(TPortEvent::peData, false)}, false},
        {"a unit unticked and ticked again at once", {unit(0, false), unit(0, true)}, false},
        {"three clicks at once",
         {unit(0, false), kind(TPortEvent::peData, false), unit(2, false)},
         false},
        {"Show All after a unit unticked", {unit(1, false), showAll}, true},
        {"a unit unticked after Show All", {showAll, unit(1, false)}, false},
        {"Hide All while the walk runs", {unit(1, false), hideAll}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rack direct, worker;
        worker.logic.LiveReload().SetInlineRows(0);
        TEventListLogic& log = worker.Context().Events;
        const size_t rows = log.RowCount();
        const std::string last = log.Cell(rows - 1, EventLogColumn::Number);
        c.clicks.front()(log);
        // The grid keeps its rows until the walk's result arrives.
        EXPECT_TRUE(worker.logic.LiveReload().Running());
        EXPECT_EQ(log.RowCount(), rows);
        EXPECT_EQ(log.Cell(rows - 1, EventLogColumn::Number), last);
        for (size_t n = 1; n < c.clicks.size(); ++n)
            c.clicks[n](log);
        worker.rack.NextMinute();
        ASSERT_TRUE(worker.Settle([&] { return !worker.logic.LiveReload().Running(); }));

        for (const TClick& click : c.clicks)
            click(direct.Context().Events);
        direct.rack.NextMinute();
        direct.Context().Events.LoadDataFromDBToLogger(c.ShowAll);
        ExpectSameViews(worker, direct);
        EXPECT_TRUE(worker.Context().Events.SameFilters(direct.Context().Events));
    }
}

// Deleting points with a large table: the row goes from the table, the unit's OD is its curve's
// new last point and the 3D view loses the point at once; the curves, the log and the 3D values
// follow from a worker's walk. A second deletion and readings arriving meanwhile end as the
// deletions made directly one after the other.
TEST(LiveReload, PointsDeletedOnAWorkerEndAsTheDeletionsMadeDirectly) {
    Rack direct, worker;
    worker.logic.LiveReload().SetInlineRows(0);
    // As the OD chart's delete command: the chart takes the point off, then the program.
    const auto remove = [](Rack& rack, int32_t curve, size_t index) {
        TSeriesStore& od = rack.Context().Plots.LiveOD;
        const uint64_t key = od.Series(curve).Points[index].Key;
        od.DeletePoint(curve, int32_t(index));
        rack.logic.DeletePoint(int32_t(index), curve, key);
    };
    const auto growthPoints = [](Rack& rack, int32_t curve) {
        return rack.Context().Plots.LiveGrowthRate.Series(curve).Points.size();
    };
    const int32_t first = worker.rack.Ports()[0]->CurveID();
    const int32_t second = worker.rack.Ports()[1]->CurveID();
    const size_t rows = worker.Context().dm.DevData().RecordCount();
    const size_t logRows = worker.Context().Events.RowCount();
    const size_t growth = growthPoints(worker, first);
    const size_t lastIndex = worker.Context().Plots.LiveOD.Series(second).Points.size() - 1;

    remove(direct, first, 3);
    direct.rack.NextMinute();
    remove(direct, second, lastIndex);

    remove(worker, first, 3);
    EXPECT_EQ(worker.Context().dm.DevData().RecordCount(), rows - 1);
    EXPECT_TRUE(worker.logic.LiveReload().Running());
    EXPECT_EQ(worker.Context().Events.RowCount(), logRows);
    EXPECT_EQ(growthPoints(worker, first), growth);
    worker.rack.NextMinute();
    remove(worker, second, lastIndex);
    for (size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(worker.rack.Ports()[n]->Value(), direct.rack.Ports()[n]->Value()) << n;
        EXPECT_EQ(worker.rack.Ports()[n]->RealValue(), direct.rack.Ports()[n]->RealValue()) << n;
    }
    EXPECT_EQ(worker.Context().F3d.RealTimeArray().Points().size(),
              direct.Context().F3d.RealTimeArray().Points().size());
    ASSERT_TRUE(worker.Settle([&] { return !worker.logic.LiveReload().Running(); }));
    EXPECT_EQ(growthPoints(worker, first), growth); // one less, one more
    ExpectSameViews(worker, direct);
}

struct QuietView final : IBaselineView {
    void RowsChanged() override {}
    void ShowMessage(const std::string& text, bool) override { messages.push_back(text); }
    bool Confirm(const std::string&) override { return true; }
    void ShowProgress(size_t, size_t) override {}
    std::vector<std::string> messages;
};

// A reload whose window goes while the worker walks reports nothing and touches nothing.
TEST(LiveReload, AReloadThatIsGoneEndsItsWalkAndReportsNothing) {
    Rack rack;
    rack.SetBaselines();
    const std::string before = rack.Context().Events.Cell(1, EventLogColumn::Baseline);
    bool done = false;
    {
        TLiveReload reload(rack.logic, 0);
        reload.Start([&] { done = true; });
        EXPECT_TRUE(reload.Running());
    }
    rack.poster.drain();
    rack.scheduler.advanceMs(0);
    EXPECT_FALSE(done);
    EXPECT_EQ(rack.Context().Events.Cell(1, EventLogColumn::Baseline), before);
    // The same for the window's Set Baseline gone halfway through its rewrite.
    {
        QuietView view;
        rack.logic.LiveReload().SetInlineRows(0);
        TMainBaseline baseline(rack.logic, rack.scheduler, view, 2);
        for (TDLQPort* port : rack.rack.Ports())
            baseline.Logic().Add(*port);
        baseline.Logic().Rows()[0].Baseline = "0.75";
        baseline.Logic().btnSetBaselineClick();
        ASSERT_TRUE(baseline.Rewriting());
        rack.scheduler.runOne();
        ASSERT_TRUE(baseline.Rewriting());
    }
    rack.scheduler.advanceMs(0);
    rack.poster.drain();
    EXPECT_EQ(rack.Context().Events.Cell(1, EventLogColumn::Baseline), before);

    // A second start while the first walks: the walk starts again, and each start's `done` runs
    // once when the views show it, in the order of the starts.
    std::vector<int> order;
    TLiveReload reload(rack.logic, 0);
    reload.Start([&] { order.push_back(1); });
    reload.Start([&] { order.push_back(2); });
    ASSERT_TRUE(rack.Settle([&] { return !reload.Running(); }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(rack.Context().Events.Cell(1, EventLogColumn::Baseline), before);
}

// Set Baseline in the window's logic: the table's rows are rewritten a few rows per event-loop
// pass while readings and a point deletion come in between, then the views are reloaded on a
// worker; in the end everything is as when the same press is made at once and the same readings
// and deletion follow it before one reload.
TEST(LiveReload, SetBaselineRewritesInSlicesWhileReadingsAndADeletionComeBetween) {
    Rack atOnce, sliced;
    QuietView atOnceView, slicedView;
    TMainBaseline atOnceBaseline(atOnce.logic, atOnce.scheduler, atOnceView);
    TMainBaseline slicedBaseline(sliced.logic, sliced.scheduler, slicedView, 2);
    sliced.logic.LiveReload().SetInlineRows(0);
    for (auto [rack, baseline] :
         {std::pair{&atOnce, &atOnceBaseline}, {&sliced, &slicedBaseline}}) {
        for (TDLQPort* port : rack->rack.Ports())
            baseline->Logic().Add(*port);
        baseline->Logic().Rows()[0].Baseline = "0.25";
        baseline->Logic().Rows()[1].Baseline = "-0.5";
    }
    int step = 0;
    const auto between = [&step](Rack& rack) {
        rack.rack.NextPacket(test::LiveRack::Later(Start, 30 * 60000 + step * 1000), step % 2 == 0);
        if (step == 3) {
            const TPlotSeries& od = rack.Context().Plots.LiveOD.Series(0);
            rack.logic.DeletePoint(1, 0, od.Points[1].Key);
        }
    };

    atOnceBaseline.Logic().btnSetBaselineClick();
    ASSERT_FALSE(atOnceBaseline.Applying());
    slicedBaseline.Logic().btnSetBaselineClick();
    EXPECT_TRUE(slicedBaseline.Rewriting());
    for (; slicedBaseline.Rewriting(); ++step) {
        between(atOnce);
        between(sliced);
        ASSERT_TRUE(sliced.scheduler.runOne());
    }
    EXPECT_GT(step, 5); // the walk took many passes
    ASSERT_TRUE(sliced.Settle([&] { return !slicedBaseline.Applying(); }));
    atOnce.ReloadAtOnce();

    ExpectSameViews(sliced, atOnce);
    EXPECT_EQ(slicedView.messages, std::vector<std::string>{"Baseline for all devices is set."});
    const TDataTable& table = sliced.Context().dm.DevData();
    for (size_t row = 0; row < table.RecordCount(); ++row) {
        if (table.Text(row, DevDataField::ID) == sliced.rack.Ports()[1]->IDDevice()) {
            ASSERT_EQ(table.AsFloat(row, DevDataField::Baseline), -0.5f) << row;
        }
    }
}

} // namespace
} // namespace kyt
