// The calibration review of a large file, and the calibration-required dialog's query.
#include "calibration/calibration_file.h"
#include "calibration/calibration_review.h"
#include "calibration/calibration_text.h"
#include "calibration/ui/calibration_results_window.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace kyt {
namespace {

// 50 volumes 5 ml apart (10 .. 255 ml): 196 whole millilitres between them.
std::string FiftyBlocks() {
    // The file starts with 50, the number of blocks written below.
    std::vector<std::string> lines{"50"};
    for (int k = 0; k < 50; ++k) {
        // k = 0 gives @10 and k = 49 gives @255.
        lines.push_back("@" + std::to_string(10 + 5 * k));
        lines.push_back("20000");
        lines.push_back("Std#,0,1,2,3,4,5,6");
        lines.push_back("\"Std OD\",0,0.5,1,2,3,4,5");
        lines.push_back("\"Unit OD\",0,0.12,0.26,0.49,0.7,0.89,1.07");
        // The blocks alternate: odd k gets a linear fit and even k a four-parameter one, so both
        // curve kinds are reviewed.
        lines.push_back(k % 2 ? "Linear Gauss y = a + b.x" : "4 Parameter Marquardt");
        lines.push_back(k % 2 ? "a=-0.13,b=4.65" : "A=0,D=8,C=1,B=1.5");
    }
    return TextFileBytes(lines);
}

std::filesystem::path TempFolder(const char* name) {
    // The process id keeps simultaneous runs apart. The folder is cleared first so files from an
    // earlier run are not counted.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kyt-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_ReviewCurves(benchmark::State& state) {
    const std::string file = FiftyBlocks();
    for (auto _ : state) {
        const auto review = TCalibrationReview::Parse(file, "bench.stdb");
        std::size_t points = 0;
        // Every real and calculated curve is built and its points counted, so the whole review is
        // exercised and the result is used.
        for (std::size_t k = 0; k < review.Real().size(); ++k)
            points += review.RealCurve(k).Curve.X.size();
        for (std::size_t j = 0; j < review.Calculated().size(); ++j)
            points += review.CalculatedCurve(j).Curve.X.size();
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ReviewCurves)->Unit(benchmark::kMillisecond);

void BM_ReviewInit(benchmark::State& state) {
    const auto folder = TempFolder("review");
    const auto path = folder / "bench.stdb";
    std::ofstream(path, std::ios::binary) << FiftyBlocks();
    TFormCalibrationResults window;
    for (auto _ : state) {
        // A refused file marks the run as failed instead of timing a no-op.
        if (!window.Init(QString::fromStdString(path.string())))
            state.SkipWithError("Init refused the file");
        // Lets work the window queued during Init run inside the timed iteration.
        QApplication::processEvents();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReviewInit)->Unit(benchmark::kMillisecond);

// 100 calibrations, each holding all 24 units: the worst case, every file looked at.
void BM_CoveringQuery(benchmark::State& state) {
    const auto folder = TempFolder("covering");
    std::vector<std::string> ids;
    for (int u = 0; u < 24; ++u)
        ids.push_back("KYT" + std::to_string(100000000000 + u));
    for (int c = 0; c < 100; ++c) {
        const auto calibration = folder / ("Cal" + std::to_string(c));
        std::filesystem::create_directories(calibration);
        for (const std::string& id : ids)
            std::ofstream(calibration / (id + ".stdb")) << "1\n";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CalibrationsHolding(folder, ids));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CoveringQuery)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt

int main(int argc, char** argv) {
    // Uses the offscreen platform so the widgets can be made without a display, unless the caller
    // has chosen a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before BM_ReviewInit constructs its results window.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
