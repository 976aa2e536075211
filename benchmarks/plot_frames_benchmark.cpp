// Live plots of a full rack: 24 units, each with its OD, growth-rate and temperature curve of
// 100,000 points. Measures a full replot of each live chart against a bare QCustomPlot holding
// the same data with the same pens and pointers (their ratio is the frame's own cost), one point
// per series with auto zoom on, and the process's peak memory.
#include "platform/clock.h"
#include "views/plot_frames.h"
#include "views/ui/graph_frame.h"

#include <QApplication>
#include <QFrame>
#include <qcustomplot.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace kyt {
namespace {

constexpr int Units = 24;
constexpr int Points = 100000;
constexpr QSize ChartSize(800, 500);

struct Rack {
    SystemClock clock;
    TPlotFrames plots;
    QFrame panels[3];
    TfrGraphFrame* frames[3] = {};
    QCustomPlot bare[3];

    Rack() {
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
        // Filled as the merge fills them: one point after another, every series, every chart.
        for (int i = 0; i < Points; ++i) {
            const double hours = i / 60.0;
            for (int u = 0; u < Units; ++u) {
                const double od = 0.1 + 0.01 * u + std::log1p(hours);
                plots.fPlotsOD.Addxy(u, hours, od);
                plots.fPlotsG1.Addxy(u, hours, 0.5 / (1 + hours));
                plots.fPlotsG2.Addxy(u, hours, 37 + 0.1 * std::sin(i * 0.01 + u));
            }
        }
        for (int c = 0; c < 3; ++c) {
            QCustomPlot& chart = bare[c];
            chart.resize(frames[c]->Chart()->size());
            const TSeriesStore& store = cores[c]->Store();
            for (int u = 0; u < Units; ++u) {
                QCPGraph* graph = chart.addGraph();
                QVector<double> keys, values;
                keys.reserve(Points);
                values.reserve(Points);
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

Rack& TheRack() {
    static Rack rack;
    return rack;
}

void BM_FrameReplot(benchmark::State& state) {
    Rack& rack = TheRack();
    QCustomPlot* chart = rack.frames[state.range(0)]->Chart();
    for (auto _ : state)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width"] = chart->width();
    state.counters["height"] = chart->height();
}
BENCHMARK(BM_FrameReplot)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_BareReplot(benchmark::State& state) {
    QCustomPlot& chart = TheRack().bare[state.range(0)];
    for (auto _ : state)
        chart.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width"] = chart.width();
    state.counters["height"] = chart.height();
}
BENCHMARK(BM_BareReplot)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_AddxyAutoZoom(benchmark::State& state) {
    Rack& rack = TheRack();
    TGraphFrameCore& od = rack.plots.fPlotsOD;
    od.SetAllowToAutoZoom(true);
    double hours = Points / 60.0;
    for (auto _ : state) {
        hours += 1 / 60.0;
        for (int u = 0; u < Units; ++u)
            od.Addxy(u, hours, 1 + 0.01 * u);
    }
    state.SetItemsProcessed(state.iterations() * Units);
}
BENCHMARK(BM_AddxyAutoZoom)->Unit(benchmark::kMicrosecond);

void BM_PeakMemory(benchmark::State& state) {
    TheRack();
    for (auto _ : state)
        benchmark::DoNotOptimize(&state);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
    state.counters["points"] = double(Units) * 3 * Points;
}
BENCHMARK(BM_PeakMemory)->Iterations(1);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
