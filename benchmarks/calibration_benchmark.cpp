// The calibration's costs: one fitting battery on a 12-standard volume (each fit kind, and the
// whole battery), 24 batteries at once on 24 threads as a full rack would run them, the
// autocalibration of a five-volume unit, and reading a calibration file of 200 volume blocks.

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "calibration/fitting_battery.h"
#include "calibration/form_curve_logic.h"

#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// 12 standards from 0 to 5.5 OD on a gently bent response, as a unit measures them.
struct Standards {
    // x holds the unit's readings and y the standards' ODs, index for index.
    std::vector<double> x, y;
};

Standards TwelveStandards(double bend = 0.08) {
    Standards s;
    for (int i = 0; i < 12; ++i) {
        const double od = 0.5 * i;
        s.y.push_back(od);
        // For i = 2 the OD is 1.0, and x = 1/4.6 × (1 − 0.08/5.5) + 0.002 × sin 14 ≈ 0.2142 +
        // 0.0020 ≈ 0.2162. The sine adds a small, uneven scatter.
        s.x.push_back(od / 4.6 * (1 - bend * od / 5.5) + 0.002 * std::sin(7.0 * i));
    }
    s.x[0] = 0;
    return s;
}

void BM_FitKind(benchmark::State& state) {
    // The benchmark argument indexes the battery's fit list, so every index in the registered
    // range must exist there.
    const TBatteryFit& fit = CalibrationBatteryFits()[size_t(state.range(0))];
    state.SetLabel(fit.Name);
    const Standards s = TwelveStandards();
    for (auto _ : state)
        benchmark::DoNotOptimize(FitOne(fit, TFitSettings{}, s.x, s.y));
}
// Registers 28 cases, indices 0 to 27, one for each fit kind, each labelled with the fit's name.
BENCHMARK(BM_FitKind)->DenseRange(0, 27)->Unit(benchmark::kMicrosecond);

void BM_Battery(benchmark::State& state) {
    const Standards s = TwelveStandards();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunCalibrationBattery(s.x, s.y));
}
BENCHMARK(BM_Battery)->Unit(benchmark::kMillisecond);

// Wall time of a full rack's batteries started together.
void BM_RackOfBatteries(benchmark::State& state) {
    const int units = int(state.range(0));
    std::vector<Standards> standards;
    // Each unit gets its own bend, from 0.05 for unit 0 up to 0.096 for unit 23, so the threads do
    // not fit identical data.
    for (int u = 0; u < units; ++u)
        standards.push_back(TwelveStandards(0.05 + 0.002 * u));
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int u = 0; u < units; ++u)
            threads.emplace_back([&, u] {
                benchmark::DoNotOptimize(
                    RunCalibrationBattery(standards[size_t(u)].x, standards[size_t(u)].y));
            });
        // The joins happen inside the timed loop, so each iteration lasts until the slowest
        // battery ends. UseRealTime reports that wall time rather than the main thread's CPU time.
        for (auto& t : threads)
            t.join();
    }
}
BENCHMARK(BM_RackOfBatteries)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// A poster that runs the work at once, on whichever thread posts it; the logic is only touched
// after the runner has finished, so this is safe here.
class InlinePoster final : public IPoster {
public:
    // Work is only queued here, under the lock, and runs later on whichever thread calls drain.
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    // Pops one item at a time and releases the lock before running it, so work may post more work.
    // That new work runs in the same drain, first in first out, until the queue is empty.
    void drain() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty())
                    return;
                work = std::move(queue_.front());
                queue_.erase(queue_.begin());
            }
            work();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

class NullView final : public IFormCurveView {
public:
    void ShowFormulaNames(const std::vector<std::string>&) override {}
    void SelectFormula(std::size_t) override {}
    void SetFormulaListEnabled(bool) override {}
    void ShowParameters(const std::vector<std::string>&) override {}
    void ShowCorrelations(const std::vector<std::string>&) override {}
    void ShowChart(const TCurveChart&) override {}
    void ShowVolumes(const std::vector<int>&, std::size_t) override {}
    void SetBusy(bool) override {}
    void ShowMessage(const std::string&) override {}
    // The benchmark watches this flag to learn that an autocalibration run has finished.
    void CloseWindow() override { closed = true; }
    bool closed = false;
};

class FiveVolumeFrame final : public ICurveUnitFrame {
public:
    FiveVolumeFrame(TFormCurveLogic& logic, std::filesystem::path file)
        : logic_(logic), file_(std::move(file)) {}
    std::vector<int> Volumes() const override { return {10, 15, 20, 25, 30}; }
    // Volume k gets a bend of 0.05 + 0.01k. The unit-OD line is built by appending each reading to
    // the label, and the finished volume is handed to the logic's SetUp.
    void PrepareVolume(std::size_t k) override {
        const Standards s = TwelveStandards(0.05 + 0.01 * double(k));
        TCurveVolume v;
        v.id = "00000000000123";
        // Requires k below 5, the number of volumes listed.
        v.ml = Volumes()[k];
        v.count = 5;
        v.i0 = 20000;
        v.stdNum = "Std#,0,1,2,3,4,5,6,7,8,9,10,11";
        v.stdOD = "\"Std OD\",0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5";
        v.unitOD = "\"Unit OD\"";
        for (double x : s.x)
            v.unitOD += "," + GeneralText(x);
        v.path = file_;
        v.x = s.x;
        v.y = s.y;
        logic_.SetUp(*this, std::move(v));
    }
    std::filesystem::path CalibrationFile() const override { return file_; }
    std::filesystem::path FrequencyFolder() const override { return file_.parent_path(); }
    void Written() override {}
    void Closed(bool) override {}

private:
    TFormCurveLogic& logic_;
    std::filesystem::path file_;
};

void BM_Autocalibration(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "kyt-calibration-benchmark";
    std::filesystem::create_directories(folder);
    InlinePoster poster;
    NullView view;
    TFormCurveLogic logic(view, poster);
    FiveVolumeFrame frame(logic, folder / "00000000000123.stdb");
    // Only volume 0 is set up. Queued work is drained until the logic is no longer busy, so that
    // set-up cost stays out of the timing.
    frame.PrepareVolume(0);
    while (logic.Busy())
        poster.drain();
    for (auto _ : state) {
        view.closed = false;
        // Each iteration starts an autocalibration and drains posted work until the view reports
        // it closed.
        logic.AutocalibrationClicked();
        while (!view.closed)
            poster.drain();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Autocalibration)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCalibrationFile(benchmark::State& state) {
    std::vector<TCalibrationBlock> blocks;
    // Volumes @10 to @209, each holding the same seven standards and a fourth-order polynomial.
    for (int v = 0; v < 200; ++v)
        blocks.push_back({{"@" + std::to_string(10 + v), "20000", "Std#,0,1,2,3,4,5,6",
                           "\"Std OD\",0,0.5,1,2,3,4,5",
                           "\"Unit OD\",0,0.1249387366083,0.259637310505756,0.488116639021126,"
                           "0.698970004336019,0.886056647693163,1.07058107428571",
                           "Polynomial Gauss y = b0 + b1.x + b2.x^2 + b3.x^3 + b4.x^4",
                           "b0=0.00317785056632102,b1=3.92975007192303,b2=-0.722243868351974,"
                           "b3=2.66945278033843,b4=-1.26187835894473"}});
    const std::string bytes = CalibrationFileBytes(blocks);
    for (auto _ : state)
        benchmark::DoNotOptimize(ToCoefficients(ParseCalibrationFile(bytes, "bench.stdb")));
    // Reporting the bytes read gives the parse rate as throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadCalibrationFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kyt
