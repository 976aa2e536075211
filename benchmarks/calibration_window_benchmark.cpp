// The calibration window's costs on the GUI thread with a full rack: 24 unit frames added and one
// 20-volume, 20-standard template applied to them; one frequency packet while 24 runs wait for
// their readings; the frequency file of a 20 x 20 template written and read.

#include "calibration/calibration_curve.h"
#include "calibration/calibration_window_logic.h"
#include "tests/calibration/calibration_window_fakes.h"
#include "tests/support/manual_scheduler.h"

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace kyt {
namespace {

// Number of units in the rack: each benchmark adds frames for Id(1) through Id(Units).
constexpr int Units = 24;

// Pads n with zeros to 11 digits after "KYT", so Id(24) is "KYT00000000024". The ports and the
// AddDevice calls both use these strings, so every frame has a port with the same ID.
std::string Id(int n) {
    std::string id = std::to_string(n);
    return "KYT" + std::string(11 - id.size(), '0') + id;
}

struct Rack {
    // The process ID in the name keeps benchmark processes running at the same time out of each
    // other's folders.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("kyt-calibration-bench-" + std::to_string(getpid()));
    KytGlobs globs;
    test::ManualScheduler scheduler;
    test::FakeWindow view;
    test::FakeTrash trash;
    TSilentSound sound;
    std::unique_ptr<TCalibrationWindowLogic> logic;

    Rack() {
        // Clears anything left by an earlier process with the same ID before the template is
        // written.
        std::filesystem::remove_all(folder);
        TTemplate t;
        std::string volumes;
        // Builds the text "1 2 ... 20 ", which goes to BuildTemplate with 20 standards.
        for (int v = 1; v <= 20; ++v)
            volumes += std::to_string(v) + " ";
        t = BuildTemplate(volumes, 20);
        // Entries from index 1 on become "1.5", "2.5" and so on; index 0 keeps what BuildTemplate
        // gave it.
        for (TTemplateVolume& v : t)
            for (std::size_t i = 1; i < v.stdOD.size(); ++i)
                v.stdOD[i] = std::to_string(i) + ".5";
        // The error text is not checked here.
        std::string error;
        WriteTemplateFile(folder / "Calibrations" / "Big" / "Big", t, &error);
        for (int n = 1; n <= Units; ++n)
            globs.PortList.Insert(std::make_unique<TDLQPort>())->SetIDDevice(Id(n));
        logic =
            std::make_unique<TCalibrationWindowLogic>(view, globs, folder, trash, sound, scheduler);
        // Selects the template written above under the name "Big".
        view.Select("Big");
    }
    ~Rack() {
        // Resets the logic first, so it is gone before the folder holding its files is deleted.
        logic.reset();
        std::filesystem::remove_all(folder);
    }
};

// Only the 24 AddDevice calls and the template step are timed; building and destroying a Rack are
// paused out.
void BM_AddAllAndApplyTemplate(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rack = std::make_unique<Rack>();
        state.ResumeTiming();
        for (int n = 1; n <= Units; ++n)
            rack->logic->AddDevice(Id(n));
        rack->logic->ShowOnlyConnectedDevices();
        // Reads the curve count of the last frame, so the work that produced it counts as used.
        benchmark::DoNotOptimize(rack->logic->Frame(Id(Units))->Curves().size());
        state.PauseTiming();
        rack.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddAllAndApplyTemplate)->Unit(benchmark::kMillisecond);

// Setup runs once before the loop, so each timed iteration is a single packet.
void BM_PacketWith24RunsWaiting(benchmark::State& state) {
    Rack rack;
    for (int n = 1; n <= Units; ++n)
        rack.logic->AddDevice(Id(n));
    rack.logic->ShowOnlyConnectedDevices();
    rack.view.settings = {1 << 30, 1, 1}; // runs that never end within the benchmark
    rack.logic->MeasureAllClicked();      // the ports have no serial component: nothing is written
    rack.scheduler.advanceMs(2000);       // every run waits for its first reading
    int n = 0;
    for (auto _ : state) {
        // n % Units + 1 cycles through units 1 to 24, so each run gets one packet per round of 24.
        rack.logic->ThreadNextStep(Id(n % Units + 1), 16000);
        if (++n % Units == 0) {
            state.PauseTiming();
            rack.scheduler.advanceMs(1500); // the mixing time: every run waits again
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PacketWith24RunsWaiting)->Unit(benchmark::kMicrosecond);

// Makes 20 curves from entries "v=0,1,...,19". It sets the frequencies to 20000/(i+1), that is
// 20000, 10000, 6666.67 and so on, then writes and reads the file in each iteration.
void BM_FrequencyFile(benchmark::State& state) {
    Tarr arr;
    std::vector<std::string> entries;
    for (int v = 1; v <= 20; ++v) {
        std::string entry = std::to_string(v) + "=0";
        for (int i = 1; i < 20; ++i)
            entry += "," + std::to_string(i);
        entries.push_back(entry);
    }
    FillArray(arr, entries, false);
    for (TCalibrationCurve& c : arr)
        for (std::size_t i = 0; i < c.Count(); ++i)
            c.HertzArr[i] = 20000.0L / (i + 1);
    const auto file = std::filesystem::temp_directory_path() /
                      ("kyt-hertz-bench-" + std::to_string(getpid())) / "KYT00000000001.txt";
    for (auto _ : state) {
        SaveHertzToFile(file, arr);
        // Starts as a copy of arr, so the load fills curves of the same count and size.
        Tarr read = arr;
        LoadHertzFromFile(file, read);
        benchmark::DoNotOptimize(read.back().HertzArr.back());
    }
    // Removes the whole per-process folder, not just the file.
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_FrequencyFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kyt
