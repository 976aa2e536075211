// The curve-fit window's costs: Plot Graph of 10,000 points with the fitted curve on a 1000 x 700
// image, and reading a data file of 1,000,000 points. The read's memory is the peak resident set
// (getrusage ru_maxrss) of a child process that does only the read.

#include "calibration/curve_fit_data.h"
#include "calibration/curve_plot.h"
#include "numeric/plot_settings.h"
#include "numeric/ui/qt_canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

// Creates one QGuiApplication per process, the first time it is needed, on the offscreen platform
// unless QT_QPA_PLATFORM is already set. argc and argv are static because Qt requires them to stay
// valid for the application's lifetime.
void NeedGuiApplication() {
    static std::unique_ptr<QGuiApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kyt_curve_fit_benchmark";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

// Michaelis-like points with a little scatter, and the line y = 2 + 0.5 x as the "fit".
TCurveFitData Points(int n) {
    // Points are stored at indices 1 to n, so the vectors hold n + 1 elements.
    TVector x(size_t(n) + 1), y(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        // For n = 10000, x runs from 0.01 to 100.
        x[size_t(i)] = 0.01 * i;
        y[size_t(i)] = 2 + 0.5 * x[size_t(i)] + 0.3 * std::sin(0.7 * i);
    }
    TCurveFitData d;
    d.SetPoints(x, y, n);
    return d;
}

// Data, fit and axes are set up once outside the loop. Each iteration opens a new painter on the
// same image, clears it and plots.
void BM_PlotGraph(benchmark::State& state) {
    NeedGuiApplication();
    const TCurveFitData data = Points(int(state.range(0)));
    TPlottedFit fit;
    // A linear model with coefficients 2 and 0.5, matching the line the data scatters around.
    fit.FitError = 0;
    fit.Model.RegType = TRegType::REG_LIN;
    fit.B = {2, 0.5};
    const TGraphSettings settings;
    QImage image(1000, 700, QImage::Format_RGB32);
    // Graphics are started and the axes scaled once, at the same 1000 x 700 size as the image.
    StartGraphics(1000, 700);
    AutoScaleAxes(data.X, data.Y, data.N, "x", "y");
    for (auto _ : state) {
        QPainter painter(&image);
        TQtCanvas canvas(painter);
        ClearGraph(canvas, 1000, 700, settings);
        PlotGraph(canvas, data, settings, {}, false, fit);
    }
    // Items are points plotted, range(0) per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotGraph)->Arg(10000)->Unit(benchmark::kMillisecond);

// Copied as raw bytes through a pipe from child to parent, so it holds only plain fields.
struct ReadFigures {
    double seconds = 0;
    double peakBeforeMb = 0;
    double peakAfterMb = 0;
    bool ok = false;
};

// On Linux ru_maxrss is in kilobytes; dividing by 1024 gives megabytes.
double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes the file once. Each iteration then forks a child that only reads it, so the child's peak
// resident set reflects the read alone; the figures come back through a pipe.
void BM_ReadDataFile(benchmark::State& state) {
    const int n = int(state.range(0));
    const fs::path file = fs::temp_directory_path() /
                          ("kyt-curve-fit-benchmark-" + std::to_string(::getpid()) + ".dat");
    {
        std::ofstream out(file, std::ios::binary);
        out << "Benchmark\n2\nDose\nResponse\n" << n << "\n";
        char line[64];
        for (int i = 1; i <= n; ++i) {
            // Point i has x = 0.001 i and y = log1p(x), one point per line.
            std::snprintf(line, sizeof line, "%.6f %.9f\n", 0.001 * i, std::log1p(0.001 * i));
            out << line;
        }
    }
    const double fileMb = double(fs::file_size(file)) / (1024.0 * 1024.0);
    ReadFigures last;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ReadFigures f;
            f.peakBeforeMb = PeakMegabytes();
            TCurveFitData data;
            const auto start = std::chrono::steady_clock::now();
            // The read counts only if it reports no error and loads exactly n points.
            f.ok = ReadDataFile(file, data).empty() && data.N == n;
            f.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            f.peakAfterMb = PeakMegabytes();
            // _exit ends the child without running destructors or exit handlers inherited from the
            // parent.
            [[maybe_unused]] const auto written = ::write(fds[1], &f, sizeof f);
            ::_exit(0);
        }
        ::close(fds[1]);
        // A short read, for example from a child that died before writing, marks the iteration
        // failed.
        if (::read(fds[0], &last, sizeof last) != ssize_t(sizeof last))
            last.ok = false;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!last.ok) {
            state.SkipWithError("the data file did not read");
            break;
        }
        // The manual time is the child's own read time, leaving out fork and pipe overhead.
        state.SetIterationTime(last.seconds);
    }
    state.counters["file_MB"] = fileMb;
    // The reported figures are those of the last iteration.
    state.counters["peak_rss_MB"] = last.peakAfterMb;
    state.counters["peak_growth_MB"] = last.peakAfterMb - last.peakBeforeMb;
    std::error_code ignored;
    fs::remove(file, ignored);
}
BENCHMARK(BM_ReadDataFile)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
