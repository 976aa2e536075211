// Live plots of a full rack: 24 units, each with its OD, growth-rate and temperature curve of
// 4,000, 40,000 or 100,000 points (a reopened 100,000-row document holds about 4,000 a unit; a
// live run reaches 40,000 after four weeks of a point a minute). Measures a full replot of each
// live chart against a bare QCustomPlot holding the same data with the same pens and pointers
// and QCustomPlot's defaults, one point per series with auto zoom on, and the process's peak
// memory.
#include "platform/clock.h"
#include "views/plot_frames.h"
#include "views/ui/graph_frame.h"

#include <QApplication>
#include <QFrame>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace kyt {
namespace {

constexpr int Units = 24;
constexpr int MostPoints = 100000;
constexpr QSize ChartSize(800, 500);

struct Rack {
    SystemClock clock;
    TPlotFrames plots;
    QFrame panels[3];
    TfrGraphFrame* frames[3] = {};
    QCustomPlot bare[3];

    explicit Rack(int points) {
        TGraphFrameCore* cores[3] = {&plots.fPlotsOD, &plots.fPlotsG1, &plots.fPlotsG2};
        const char* names[3] = {"PlotsOD", "PlotsG1", "PlotsG2"};
        for (int c = 0; c < 3; ++c) {
            panels[c].setObjectName(QLatin1String(names[c]));
            panels[c].resize(ChartSize.width(), ChartSize.height() * 10 / 9);
            frames[c] = new TfrGraphFrame(*cores[c], &panels[c], clock, "/nonexistent");
            frames[c]->setGeometry(panels[c].rect());
            frames[c]->Initialize();
        }
        for (int u = 0; u < Units; ++u) {
            const uint32_t color = 0x101010u * uint32_t(u % 15 + 1);
            plots.CreateLiveSeries("KYT" + std::to_string(u), "KYT " + std::to_string(u), color);
        }
        // Filled as the merge fills them: one point after another, every series, every chart;
        // a point a minute with the noise of a real reading (the growth rate, a slope of noisy
        // readings, is the noisiest).
        uint32_t noise = 1;
        const auto next = [&noise] {
            noise = noise * 1664525u + 1013904223u;
            return double(noise >> 8) / double(1u << 23) - 1;
        };
        for (int i = 0; i < points; ++i) {
            const double hours = i / 60.0;
            for (int u = 0; u < Units; ++u) {
                const double od = 0.1 + 0.01 * u + std::log1p(hours);
                plots.fPlotsOD.Addxy(u, hours, od + 0.01 * next());
                plots.fPlotsG1.Addxy(u, hours, 0.5 / (1 + hours) + 0.5 * next());
                plots.fPlotsG2.Addxy(u, hours, 37 + 0.1 * std::sin(i * 0.01 + u) + 0.05 * next());
            }
        }
        for (int c = 0; c < 3; ++c) {
            QCustomPlot& chart = bare[c];
            chart.resize(frames[c]->Chart()->size());
            const TSeriesStore& store = cores[c]->Store();
            for (int u = 0; u < Units; ++u) {
                QCPGraph* graph = chart.addGraph();
                QVector<double> keys, values;
                keys.reserve(points);
                values.reserve(points);
                for (const TPlotPoint& p : store.Series(u).Points) {
                    keys.append(p.X);
                    values.append(p.Y);
                }
                graph->setData(keys, values, true);
                const QColor color = frames[c]->Chart()->graph(u + 1)->pen().color();
                graph->setPen(QPen(color, 2));
                graph->setScatterStyle(
                    QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(color, 2), Qt::white, 5));
            }
            chart.xAxis->setRange(frames[c]->Chart()->xAxis->range());
            chart.yAxis->setRange(frames[c]->Chart()->yAxis->range());
        }
        // Both on screen at their sizes, laid out, before anything is measured.
        for (int c = 0; c < 3; ++c) {
            panels[c].show();
            bare[c].show();
        }
        QApplication::processEvents();
        for (int c = 0; c < 3; ++c) {
            bare[c].resize(frames[c]->Chart()->size());
            bare[c].xAxis->setRange(frames[c]->Chart()->xAxis->range());
            bare[c].yAxis->setRange(frames[c]->Chart()->yAxis->range());
        }
        QApplication::processEvents();
    }
};

// One rack for each size, made when first asked for and kept for the run.
std::map<int, std::unique_ptr<Rack>> racks;

Rack& TheRack(int points) {
    std::unique_ptr<Rack>& rack = racks[points];
    if (!rack)
        rack = std::make_unique<Rack>(points);
    return *rack;
}

// Chart (0 OD, 1 growth rate, 2 temperature) by points per series.
void ChartsAndSizes(benchmark::internal::Benchmark* b) {
    for (int points : {4000, 40000, MostPoints})
        for (int chart = 0; chart < 3; ++chart)
            b->Args({chart, points});
}

void BM_FrameReplot(benchmark::State& state) {
    Rack& rack = TheRack(int(state.range(1)));
    QCustomPlot* chart = rack.frames[state.range(0)]->Chart();
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width"] = chart->width();
    state.counters["height"] = chart->height();
}
BENCHMARK(BM_FrameReplot)->Apply(ChartsAndSizes)->Unit(benchmark::kMillisecond);

void BM_BareReplot(benchmark::State& state) {
    QCustomPlot& chart = TheRack(int(state.range(1))).bare[state.range(0)];
    for (auto _ : state)
        chart.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width"] = chart.width();
    state.counters["height"] = chart.height();
}
BENCHMARK(BM_BareReplot)->Apply(ChartsAndSizes)->Unit(benchmark::kMillisecond);

void BM_AddxyAutoZoom(benchmark::State& state) {
    Rack& rack = TheRack(MostPoints);
    TGraphFrameCore& od = rack.plots.fPlotsOD;
    od.SetAllowToAutoZoom(true);
    double hours = MostPoints / 60.0;
    for (auto _ : state) {
        hours += 1 / 60.0;
        for (int u = 0; u < Units; ++u)
            od.Addxy(u, hours, 1 + 0.01 * u);
    }
    state.SetItemsProcessed(state.iterations() * Units);
}
BENCHMARK(BM_AddxyAutoZoom)->Unit(benchmark::kMicrosecond);

void BM_PeakMemory(benchmark::State& state) {
    TheRack(MostPoints);
    for (auto _ : state)
        benchmark::DoNotOptimize(&state);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
    double points = 0;
    for (const auto& [perSeries, rack] : racks)
        points += double(Units) * 3 * perSeries;
    state.counters["points"] = points;
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

} // namespace

// The charts go before the application object does.
void ReleaseRacks() {
    racks.clear();
}

} // namespace kyt

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kyt::ReleaseRacks();
    return 0;
}
