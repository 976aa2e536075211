// Speed and memory of the live data table: rows appended per second, and writing and reading back
// a table of a million rows (a rack of units recording for days). Memory is the peak resident set
// (getrusage ru_maxrss) of a child process that does only the measured work. A save is set against
// a raw write + fsync of the same bytes to the same files, and the temporary save against the time
// it holds the GUI thread.

#include "experiment/datapacket_writer.h"
#include "experiment/dm.h"
#include "experiment/experiment_store.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

TDevDataRecord UnitRow(int64_t i) {
    TDevDataRecord r;
    const int unit = int(i % 12);
    r.Port = "ttyACM" + std::to_string(unit);
    r.Time = int32_t((i * 5000) % 86400000);
    r.Date = int32_t(739000 + i * 5000 / 86400000);
    r.od = 0.05f + float(i % 1000) * 0.001234f;
    r.devstat = 1;
    r.Velocity = 2000;
    r.Period = 1;
    r.rsPeriod = 1;
    r.Temperature = 37.0f + float(i % 7) * 0.0625f;
    r.event = 3;
    r.Color = 0x10203u * uint32_t(unit + 1);
    r.NickName = "Unit " + std::to_string(unit + 1);
    r.rtype = 1;
    r.WaveLen = 600;
    r.Volume = 10;
    r.Temperature3 = 37;
    r.ID = "KYT0000000000" + std::to_string(unit % 10);
    r.PortState = 1;
    r.Hz = 100000 + int32_t(i % 5000);
    r.Baseline = 0.02f;
    return r;
}

// The outcome of a write comes back on the waiting thread here, not through an event loop.
class ImmediatePoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

struct ChildFigures {
    double seconds = 0;
    double peakBeforeMb = 0;
    double peakAfterMb = 0;
    double fileMb = 0;
    double tableMb = 0;    // the live table's rows and texts
    double rawSeconds = 0; // the same bytes written and synced without formatting
    double cpuSeconds = 0; // user + system time of the process, which the load of others spares
    double rawCpuSeconds = 0;
    double workerSeconds = 0;
    bool ok = false;
};

double TableMegabytes(const TDataTable& table) {
    const TTableRows rows = table.Rows();
    double bytes = double(rows.RecordBytes());
    for (const auto& texts : rows.Texts)
        for (std::string_view text : texts)
            bytes += double(text.size() + sizeof(std::string));
    return bytes / (1024.0 * 1024.0);
}

// Writes `bytes` to each file and syncs it: the floor a save cannot go below.
double RawWriteSeconds(const std::string& bytes, std::initializer_list<fs::path> files) {
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return 0;
        for (size_t at = 0; at < bytes.size();) {
            const size_t block = std::min<size_t>(bytes.size() - at, size_t(1) << 20);
            const ssize_t written = ::write(fd, bytes.data() + at, block);
            if (written <= 0)
                break;
            at += size_t(written);
        }
        ::fsync(fd);
        ::close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `work` in a child process so that its peak memory is its own; `work` fills the figures.
template <class Work>
ChildFigures InChild(Work work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ChildFigures figures = work();
        [[maybe_unused]] const auto written = ::write(pipeFds[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildFigures figures;
    if (::read(pipeFds[0], &figures, sizeof figures) != ssize_t(sizeof figures))
        figures.ok = false;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return figures;
}

// A scratch folder named after the benchmark process (measuring children share it), removed at
// the end.
const fs::path& Folder() {
    struct TScratch {
        fs::path path =
            fs::temp_directory_path() / ("kyt-store-benchmark-" + std::to_string(::getpid()));
        TScratch() { fs::create_directories(path); }
        ~TScratch() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const TScratch scratch;
    return scratch.path;
}

// The disk is shared with other work: the save and the raw write of its bytes take turns, and
// the best of three of each counts. Peak memory is taken after the first save.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + 1e-6 * double(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class Save, class Raw>
void BestOfThree(ChildFigures& figures, Save save, Raw raw) {
    figures.seconds = figures.rawSeconds = figures.cpuSeconds = figures.rawCpuSeconds = 1e9;
    figures.ok = true;
    for (int round = 0; round < 3; ++round) {
        double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        figures.ok = save() && figures.ok;
        figures.seconds = std::min(
            figures.seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        figures.cpuSeconds = std::min(figures.cpuSeconds, CpuSeconds() - cpu);
        if (round == 0)
            figures.peakAfterMb = PeakMegabytes();
        // The raw write's time counts its write and sync, not the read of the bytes before it.
        const double rawCpuBefore = CpuSeconds();
        double readCpu = 0;
        figures.rawSeconds = std::min(figures.rawSeconds, raw(readCpu));
        figures.rawCpuSeconds =
            std::min(figures.rawCpuSeconds, CpuSeconds() - rawCpuBefore - readCpu);
    }
}

void FillLiveTable(TExperimentStore& store, int64_t rows) {
    store.RecreateLiveTable();
    for (int64_t i = 0; i < rows; ++i)
        store.AppendDBRecord(UnitRow(i));
}

void Report(benchmark::State& state, const ChildFigures& figures) {
    if (!figures.ok) {
        state.SkipWithError("the measuring child failed");
        return;
    }
    state.SetIterationTime(figures.seconds);
    state.counters["peak_before_MB"] = figures.peakBeforeMb;
    state.counters["peak_after_MB"] = figures.peakAfterMb;
    state.counters["file_MB"] = figures.fileMb;
    if (figures.tableMb > 0) {
        state.counters["table_MB"] = figures.tableMb;
        state.counters["extra_peak_vs_table"] =
            (figures.peakAfterMb - figures.peakBeforeMb) / figures.tableMb;
    }
    if (figures.rawSeconds > 0) {
        state.counters["raw_write_fsync_ms"] = 1000 * figures.rawSeconds;
        state.counters["save_vs_raw"] = figures.seconds / figures.rawSeconds;
        state.counters["save_cpu_ms"] = 1000 * figures.cpuSeconds;
        state.counters["raw_cpu_ms"] = 1000 * figures.rawCpuSeconds;
        state.counters["save_vs_raw_cpu"] = figures.cpuSeconds / figures.rawCpuSeconds;
    }
    if (figures.workerSeconds > 0)
        state.counters["worker_write_ms"] = 1000 * figures.workerSeconds;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// Writing the live table as its document: the whole save path ("TempData.xml", then the copy to
// the chosen file).
void BM_SaveLiveTable(benchmark::State& state) {
    const int64_t rows = state.range(0);
    Folder(); // named after this process, not the measuring child
    for (auto _ : state) {
        Report(state, InChild([rows] {
                   ChildFigures figures;
                   SystemClock clock;
                   ImmediatePoster poster;
                   Tdm dm;
                   TExperimentStore store(dm, clock, poster, Folder());
                   FillLiveTable(store, rows);
                   figures.tableMb = TableMegabytes(dm.DevData());
                   figures.peakBeforeMb = PeakMegabytes();
                   const fs::path file = Folder() / "big.kyd";
                   BestOfThree(
                       figures, [&] { return bool(store.SaveDocumentCopy(file)); },
                       [&](double& readCpu) {
                           readCpu = CpuSeconds();
                           const std::string bytes = ReadWhole(file);
                           readCpu = CpuSeconds() - readCpu;
                           return RawWriteSeconds(bytes, {Folder() / "raw1", Folder() / "raw2"});
                       });
                   figures.fileMb = double(fs::file_size(file)) / (1024.0 * 1024.0);
                   return figures;
               }));
    }
}
BENCHMARK(BM_SaveLiveTable)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The datapacket writer alone on the live table (no snapshot): one file.
void BM_WriteLiveTableInPlace(benchmark::State& state) {
    const int64_t rows = state.range(0);
    Folder();
    for (auto _ : state) {
        Report(state, InChild([rows] {
                   ChildFigures figures;
                   SystemClock clock;
                   ImmediatePoster poster;
                   Tdm dm;
                   TExperimentStore store(dm, clock, poster, Folder());
                   FillLiveTable(store, rows);
                   figures.tableMb = TableMegabytes(dm.DevData());
                   figures.peakBeforeMb = PeakMegabytes();
                   const fs::path file = Folder() / "in-place.kyd";
                   BestOfThree(
                       figures, [&] { return bool(WriteDatapacketFile(file, dm.DevData())); },
                       [&](double& readCpu) {
                           readCpu = CpuSeconds();
                           const std::string bytes = ReadWhole(file);
                           readCpu = CpuSeconds() - readCpu;
                           return RawWriteSeconds(bytes, {Folder() / "raw1"});
                       });
                   figures.fileMb = double(fs::file_size(file)) / (1024.0 * 1024.0);
                   return figures;
               }));
    }
}
BENCHMARK(BM_WriteLiveTableInPlace)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 15-minute temporary save: the time is what the tick holds the GUI thread (the snapshot and
// the start of the worker); worker_write_ms is the write that goes on meanwhile.
void BM_TemporarySaveTick(benchmark::State& state) {
    const int64_t rows = state.range(0);
    Folder();
    for (auto _ : state) {
        Report(
            state, InChild([rows] {
                ChildFigures figures;
                SystemClock clock;
                ImmediatePoster poster;
                Tdm dm;
                TExperimentStore store(dm, clock, poster, Folder());
                FillLiveTable(store, rows);
                figures.tableMb = TableMegabytes(dm.DevData());
                figures.peakBeforeMb = PeakMegabytes();
                std::optional<TStoreResult> outcome;
                const auto start = std::chrono::steady_clock::now();
                const bool started = store.TimerSaveTMPTimer(
                    "tick", [&](const TStoreResult& saved) { outcome = saved; });
                const auto returned = std::chrono::steady_clock::now();
                figures.seconds = std::chrono::duration<double>(returned - start).count();
                store.SaveTemporaryNow("tick"); // waits for the tick's write first
                const auto again = std::chrono::steady_clock::now();
                store.SaveTemporaryNow("tick"); // the whole write once more, nothing running
                figures.workerSeconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
                figures.ok = started && outcome && *outcome;
                figures.peakAfterMb = PeakMegabytes();
                figures.fileMb =
                    double(fs::file_size(store.TemporarySaveName("tick"))) / (1024.0 * 1024.0);
                return figures;
            }));
    }
}
BENCHMARK(BM_TemporarySaveTick)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Reading that document back into a live table (what opening the table on its file does).
void BM_ReadLiveTable(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const fs::path file = Folder() / "big.kyd";
    for (auto _ : state) {
        Report(
            state, InChild([rows, &file] {
                ChildFigures figures;
                figures.peakBeforeMb = PeakMegabytes();
                const auto start = std::chrono::steady_clock::now();
                Tdm dm;
                const TStoreResult loaded = dm.DevData().LoadFromFile(file);
                figures.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The unit rows and the start's header row.
                figures.ok = loaded && int64_t(dm.DevData().RecordCount()) == rows + 1;
                if (!figures.ok)
                    std::fprintf(stderr, "%s (%zu rows)\n", loaded.Message.c_str(),
                                 dm.DevData().RecordCount());
                figures.peakAfterMb = PeakMegabytes();
                figures.fileMb = double(fs::file_size(file)) / (1024.0 * 1024.0);
                return figures;
            }));
    }
}
BENCHMARK(BM_ReadLiveTable)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Rows appended per second to the live table, as the state merge appends them.
void BM_AppendDBRecord(benchmark::State& state) {
    SystemClock clock;
    ImmediatePoster poster;
    Tdm dm;
    TExperimentStore store(dm, clock, poster, Folder());
    store.RecreateLiveTable();
    std::vector<TDevDataRecord> rows;
    for (int64_t i = 0; i < 1024; ++i)
        rows.push_back(UnitRow(i));
    size_t i = 0;
    for (auto _ : state) {
        store.AppendDBRecord(rows[i++ & 1023]);
        if (dm.DevData().RecordCount() >= 4'000'000) {
            state.PauseTiming();
            store.RecreateLiveTable();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendDBRecord);

// The baseline rewrite of one unit over a million rows.
void BM_AppendDBEBaseline(benchmark::State& state) {
    SystemClock clock;
    ImmediatePoster poster;
    Tdm dm;
    TExperimentStore store(dm, clock, poster, Folder());
    FillLiveTable(store, state.range(0));
    float baseline = 0;
    for (auto _ : state)
        store.AppendDBEBaseline("KYT00000000003", baseline += 0.01f);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AppendDBEBaseline)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
