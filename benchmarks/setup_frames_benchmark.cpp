// Reordering the live curves from the Main page's unit panel: UpdatePlots putting 24 units' series
// (three live charts, 100,000 points each) into the reverse of their order, and one swap of two
// neighbouring units. Series change places whole: no point is copied.

#include "experiment/curve_charts.h"
#include "experiment/dev_main_panel.h"
#include "experiment/kyt_context.h"
#include "link/port_discovery.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace kyt {
namespace {

constexpr int Units = 24;
// 24 units × 3 live stores × 100,000 points gives 7,200,000 points in all.
constexpr int Points = 100000;

struct NoPoster final : IPoster {
    void post(std::function<void()>) override {}
};

// Every call is empty, so only the discovery and panel logic runs.
struct NoDiscoveryView final : IPortDiscoveryView {
    void ShowDevList(const std::vector<TDevListItem>&, bool) override {}
    void StartProbeTimer(int32_t) override {}
    void StopProbeTimer() override {}
    void ShowProgress() override {}
    void CloseProgress() override {}
    void UnitFound(TDLQPort&) override {}
    void UnitLeft(const TDLQPort&, int32_t) override {}
    void PortsChanged() override {}
};

struct NoPanelView final : IDevMainPanelView {
    void AddRow(const TPanelRow&) override {}
    void FreeRow(const std::string&) override {}
    void MoveRow(const std::string&, int32_t) override {}
    void SetRowColor(const std::string&, uint32_t) override {}
    void SetRowName(const std::string&, const std::string&) override {}
    void SetRowChecked(const std::string&, bool) override {}
    void AddArrow(int32_t) override {}
    void FreeArrow(int32_t) override {}
    void FreeAll() override {}
    void SetShowAll(bool) override {}
};

// 24 units whose curves stand in the order 0..23 while their panel rows stand 23..0.
struct Rack {
    // Members are initialized in declaration order. folder, clock, poster and context must come
    // before discovery, charts and panel, whose initializers use them. discovery gets a lister
    // that returns no port names.
    Rack()
        : folder(std::filesystem::temp_directory_path() /
                 ("kyt-setup-bench-" + std::to_string(::getpid()))),
          context(clock, poster, folder),
          discovery(context, context.Receiver, clock, poster, discoveryView,
                    [] { return std::vector<std::string>{}; }),
          charts({&context.Plots.LiveOD, &context.Plots.LiveGrowthRate,
                  &context.Plots.LiveTemperature}),
          panel(panelView, charts, context.PortList, &discovery) {
        for (int u = 0; u < Units; ++u) {
            char ID[15];
            // "KYT" plus 11 digits is 14 characters plus the terminator, which fills the 15 bytes.
            // For example, u = 5 gives "KYT00000000005".
            std::snprintf(ID, sizeof ID, "KYT%011d", u);
            const std::string name = "/dev/bench" + std::to_string(u);
            TDLQPort* port = context.PortList.Give(std::make_unique<TDLQPort>());
            port->SetPort(poster, name, 9600, 100);
            port->SetIDDevice(ID);
            port->SetDevType(TDevType::dtKYT);
            discovery.WMDeviceFound(name);
            charts.CreateSeries(ID, 0, ID);
            // Each live store gets 100,000 points under the port's CurveID.
            for (TSeriesStore* store : context.Plots.LiveStores)
                for (int i = 0; i < Points; ++i)
                    store->Addxy(port->CurveID(), i * 0.01, 0.05 + i * 1e-5);
        }
        // Panel rows are added from 23 down to 0, the reverse of the curve order.
        for (int u = Units - 1; u >= 0; --u) {
            char ID[15];
            std::snprintf(ID, sizeof ID, "KYT%011d", u);
            panel.Add(*context.PortList.FindID(ID));
        }
    }
    ~Rack() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Curves back to 0..23 (the reverse of the rows).
    void Unsort() {
        for (int i = 0; i < Units; ++i) {
            char ID[15];
            std::snprintf(ID, sizeof ID, "KYT%011d", i);
            const auto& curves = discovery.Curves();
            // j is where unit i's ID now stands among discovery's curves. The charts and discovery
            // are moved together so their orders stay matched; after step i, positions 0..i hold
            // units 0..i.
            const int j = int(std::find(curves.begin(), curves.end(), ID) - curves.begin());
            charts.MoveSeries(j, i);
            discovery.MoveCurve(size_t(j), size_t(i));
        }
    }

    std::filesystem::path folder;
    SystemClock clock;
    NoPoster poster;
    KytContext context;
    NoDiscoveryView discoveryView;
    TPortDiscovery discovery;
    TStoreCurveCharts charts;
    NoPanelView panelView;
    TDevMainPanel panel;
};

void BM_UpdatePlotsReversing24Units(benchmark::State& state) {
    Rack rack;
    for (auto _ : state) {
        // The unsorting is excluded from the timing, so only UpdatePlots is measured.
        state.PauseTiming();
        rack.Unsort();
        state.ResumeTiming();
        rack.panel.UpdatePlots();
    }
    // After the last UpdatePlots, the first LiveOD series must be unit 23, which matches the first
    // panel row.
    if (rack.context.Plots.LiveOD.Series(0).Identifier != "KYT00000000023")
        state.SkipWithError("not reversed");
}
BENCHMARK(BM_UpdatePlotsReversing24Units)->Unit(benchmark::kMicrosecond);

void BM_OneSwap(benchmark::State& state) {
    // The rack, with its 7,200,000 points, is built once outside the loop, so its construction is
    // not timed.
    Rack rack;
    // Every iteration passes the same index, 11.
    for (auto _ : state)
        rack.panel.SwapClick(11);
}
BENCHMARK(BM_OneSwap)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kyt
