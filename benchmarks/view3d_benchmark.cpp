// The 3D view of a full rack: 24 units with 100,000 live points each. Measures the memory the
// stored points and the grid hold, a full rebuild of the grid, one more live point while the
// live 3D page shows (stored, then the idle pass's rebuild), and smoothing 24 reopened OD curves
// of 100,000 points with the growth curves and the 3D grid rebuilt.
#include "link/dlq_port.h"
#include "views/curve_editing.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

constexpr int Units = 24;
constexpr int Points = 100000;

struct LiveRack {
    TDLQPort list;
    std::vector<TDLQPort*> ports;
    T3DView view;

    LiveRack() {
        for (int u = 0; u < Units; ++u) {
            auto p = std::make_unique<TDLQPort>();
            p->SetIDDevice("KYT2024000" + std::to_string(1000 + u));
            p->SetNickName("Tube " + std::to_string(u));
            p->SetPeriodValue(2);
            ports.push_back(p.get());
            list.Give(std::move(p));
        }
        for (int i = 0; i < Points; ++i)
            for (TDLQPort* p : ports) {
                p->SetValue(0.1L + 0.00001L * i);
                view.SaveRealTimeData(*p);
            }
    }
};

LiveRack& Rack() {
    static LiveRack rack;
    return rack;
}

void BM_LiveRebuild(benchmark::State& state) {
    LiveRack& rack = Rack();
    for (auto _ : state)
        rack.view.Draw3DRealTimeRefresh1();
    const size_t pointBytes = rack.view.RealTimeArray().Points().capacity() * sizeof(Tdevice);
    const size_t gridBytes =
        (rack.view.OpticalDensityArrayOL().capacity() + rack.view.GrowRateArrayOL().capacity()) *
        sizeof(long double);
    state.counters["points_MB"] = double(pointBytes) / 1e6;
    state.counters["grid_MB"] = double(gridBytes) / 1e6;
    state.counters["rows"] = rack.view.rowsCount();
}
BENCHMARK(BM_LiveRebuild)->Unit(benchmark::kMillisecond);

void BM_OneMoreLivePointOnThe3DPage(benchmark::State& state) {
    LiveRack& rack = Rack();
    rack.view.SetLivePageShown(true);
    for (auto _ : state) {
        rack.view.SaveRealTimeData(*rack.ports[0]);
        rack.view.OnIdle();
    }
    rack.view.SetLivePageShown(false);
}
BENCHMARK(BM_OneMoreLivePointOnThe3DPage)->Unit(benchmark::kMillisecond);

void BM_SmoothReopenedCurves(benchmark::State& state) {
    TPlotFrames plots;
    T3DView view;
    for (int u = 0; u < Units; ++u) {
        const std::string name = "Tube " + std::to_string(u);
        const int32_t od = plots.SavedPlotsODStore.AddSeries(name, 0);
        const int32_t g = plots.SavedPlotsG1Store.AddSeries(name, 0);
        for (int i = 0; i < Points; ++i) {
            const double x = i / 30.0;
            const double y = 0.1 * std::exp(0.1 * x / 100) + 0.001 * (i % 7);
            plots.SavedPlotsODStore.Addxy(od, x, y);
            if (i > 0)
                plots.SavedPlotsG1Store.Addxy(g, x, 0);
            Tdevice d;
            d.Value = y;
            view.Draw3D(T3DUnit{"p", name, name}, d);
        }
    }
    TCurveEditing editing(plots, &view);
    int value = 1;
    for (auto _ : state) {
        editing.SmoothChanged(plots.fSavedPlotsOD, value);
        value = value % 5 + 1;
    }
}
BENCHMARK(BM_SmoothReopenedCurves)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace kyt
