// One frame of the 3D view of a full rack (24 units, 100,000 rows), drawn into the offscreen
// framebuffer and read back, as the screenshot does. Needs an X display with OpenGL: run under
// xvfb-run -a (Mesa's software renderer).
#include "views/grid3d.h"
#include "views/ui/f3d_canvas.h"

#include <QApplication>

#include <string>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

void BM_OneFrame(benchmark::State& state) {
    const int rows = int(state.range(0));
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
    view.SetEffects(false, true, false, false, false); // filled walls, web and surface
    T3DOffscreen offscreen(QApplication::font());
    for (auto _ : state)
        benchmark::DoNotOptimize(offscreen.Picture(view, 1280, 760, 290));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OneFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
