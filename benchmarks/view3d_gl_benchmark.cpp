// One frame of the 3D view of a full rack (24 units; 41,667 rows are a live table of a million
// rows), drawn into the offscreen framebuffer and read back, as the screenshot does, with the
// program's default effects (outlines and surface) or every one (walls, web and surface): the
// first frame (the grid merged and its vertices made) and the frames after it (the camera turned
// a degree between two); and the PDF report's picture of the live rack
// while a document is shown (the live grid rebuilt in the live tab's view, pictured, the
// document's put back), 24 units of 41,667 points: a live table of a million rows. Needs an X
// display with OpenGL: run under xvfb-run -a (Mesa's software renderer).
#include "link/dlq_port.h"
#include "platform/clock.h"
#include "views/grid3d.h"
#include "views/ui/f3d_canvas.h"
#include "views/ui/f3d_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

void BM_OneFrame(benchmark::State& state) {
    const int rows = int(state.range(0));
    const bool everyEffect = state.range(1) != 0;
    T3DView view;
    for (int i = 0; i < rows; ++i)
        for (int u = 0; u < 24; ++u) {
            Tdevice d;
            d.Value = 0.1L + 0.00002L * i + 0.01L * u;
            d.d1 = 0.05f;
            d.Period = 2;
            const std::string name = "Tube " + std::to_string(u);
            view.Draw3D(T3DUnit{"p", name, name}, d);
        }
    if (everyEffect)
        view.SetEffects(false, true, false, false, false); // filled walls, web and surface
    T3DOffscreen offscreen(QApplication::font());
    QElapsedTimer first;
    first.start();
    benchmark::DoNotOptimize(offscreen.Picture(view, 1280, 760, 290));
    state.counters["first_frame_ms"] = double(first.nsecsElapsed()) * 1e-6;
    for (auto _ : state) {
        view.Camera().Rotate(1, 0, 0, 1);
        benchmark::DoNotOptimize(offscreen.Picture(view, 1280, 760, 290));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OneFrame)
    ->ArgNames({"rows", "everyEffect"})
    ->ArgsProduct({{1000, 41667, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_LivePictureWhileADocumentShows(benchmark::State& state) {
    const int rows = int(state.range(0));
    SystemClock clock;
    T3DView view;
    TDLQPort ports;
    std::vector<TDLQPort*> units;
    for (int u = 0; u < 24; ++u) {
        auto port = std::make_unique<TDLQPort>();
        port->SetIDDevice("KYT" + std::to_string(1000 + u));
        port->SetNickName("Tube " + std::to_string(u));
        port->SetPeriodValue(2);
        units.push_back(port.get());
        ports.Give(std::move(port));
    }
    for (int i = 0; i < rows; ++i)
        for (int u = 0; u < 24; ++u) {
            units[size_t(u)]->SetValue(0.1L + 0.00002L * i + 0.01L * u);
            view.SaveRealTimeData(*units[size_t(u)]);
        }
    view.ActiveTabCaption = [] { return std::string("/d/run.kyd (Loaded)"); };
    QTemporaryDir folder;
    TF3d window(view, clock, folder.path().toStdString(), nullptr);
    window.resize(1280, 760);
    for (auto _ : state)
        benchmark::DoNotOptimize(window.LivePicture());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LivePictureWhileADocumentShows)
    ->Arg(41667)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
