// Speed and memory of the event log for a rack of 24 units recording a million events: filling
// the live log a row at a time, rebuilding it from the live table with the growth rates
// recomputed, and exporting it to ".xlsx" and CSV (a million rows) and ".xls" (65,535 rows, the
// most the format holds; a million refused at once). Memory is the peak resident set
// (getrusage ru_maxrss) of a child process that does only the measured work.

#include "experiment/dm.h"
#include "experiment/event_log_walk.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "views/event_list_logic.h"
#include "views/event_log_csv.h"
#include "views/workbook_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

constexpr int Units = 24;
constexpr int32_t StartDay = 739000;

std::string UnitID(int unit) {
    char id[16];
    std::snprintf(id, sizeof id, "KYT%011d", unit + 1);
    return id;
}

// Row i of the rack: every unit reports every 24 * 5 s; one row in 50 a status change.
TDevDataRecord UnitRow(int64_t i) {
    TDevDataRecord r;
    const int unit = int(i % Units);
    const int64_t ms = i * 5000;
    r.Port = "ttyACM" + std::to_string(unit);
    r.Time = int32_t(ms % 86400000);
    r.Date = int32_t(StartDay + ms / 86400000);
    r.od = 0.05f + float(i / Units % 1000) * 0.001234f;
    r.devstat = 1;
    r.Temperature = 37.0f + float(i % 7) * 0.0625f;
    r.event = int32_t(i % 50 == 0 ? TPortEvent::peStat : TPortEvent::peData);
    r.NickName = "Flask " + std::to_string(unit + 1);
    r.rtype = 1;
    r.WaveLen = 600;
    r.Volume = 10;
    r.ID = UnitID(unit);
    r.PortState = int32_t(TPortState::posRunning);
    r.Baseline = 0.02f;
    return r;
}

void FillTable(Tdm& dm, int64_t rows) {
    dm.DevData().CreateDataSet();
    dm.DevData().Reserve(size_t(rows));
    for (int64_t i = 0; i < rows; ++i)
        dm.AppendDevDataRecord(UnitRow(i));
}

void OpenUnits(KytGlobs& globs) {
    for (int unit = 0; unit < Units; ++unit) {
        TDLQPort* port = globs.PortList.Give(std::make_unique<TDLQPort>());
        port->SetIDDevice(UnitID(unit));
        port->SetNickName("Flask " + std::to_string(unit + 1));
        port->SetRawData(std::make_unique<TRawData>());
    }
}

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct ChildFigures {
    double seconds = 0;
    double peakBeforeMb = 0;
    double peakAfterMb = 0;
    double fileMb = 0;
    // Writing the export's bytes with write() and fsync() alone: what an export costs at least.
    double anchorSeconds = 0;
    bool ok = false;
};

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

const fs::path& Folder() {
    struct TScratch {
        fs::path path =
            fs::temp_directory_path() / ("kyt-event-log-benchmark-" + std::to_string(::getpid()));
        TScratch() { fs::create_directories(path); }
        ~TScratch() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const TScratch scratch;
    return scratch.path;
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
    if (figures.anchorSeconds > 0) {
        state.counters["anchor_write_fsync_s"] = figures.anchorSeconds;
        state.counters["x_anchor"] = figures.seconds / figures.anchorSeconds;
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

template <class Measured>
ChildFigures Timed(Measured measured) {
    ChildFigures figures;
    figures.peakBeforeMb = PeakMegabytes();
    const auto start = std::chrono::steady_clock::now();
    figures.ok = measured();
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.peakAfterMb = PeakMegabytes();
    return figures;
}

// The live log as the state merge fills it: the unit listed, then its row.
void BM_LiveFill(benchmark::State& state) {
    const int64_t rows = state.range(0);
    for (auto _ : state) {
        Report(state, InChild([rows] {
                   KytGlobs globs;
                   OpenUnits(globs);
                   std::vector<TDLQPort*> ports;
                   for (TDLQPort* p = globs.PortList.Next(); p != &globs.PortList; p = p->Next())
                       ports.push_back(p);
                   TEventListLogic log(true);
                   return Timed([&] {
                       for (int64_t i = 0; i < rows; ++i) {
                           TDLQPort& port = *ports[size_t(i % Units)];
                           port.SetPortEvent(TPortEvent::peData);
                           port.SetLastActivity({int32_t(i * 5000 % 86400000),
                                                 int32_t(StartDay + i * 5000 / 86400000)});
                           port.SetValue(0.05L + (i / Units % 1000) * 0.001234L);
                           port.RawData()->SetGrowthRateAndTime(float(i) / 720,
                                                                float(port.Value()));
                           log.InitItemDB(port);
                           log.FillStringGridDB(port);
                       }
                       return log.RowCount() == size_t(rows) + 1;
                   });
               }));
    }
}
BENCHMARK(BM_LiveFill)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A rebuild from the live table (a filter click), every unit's growth rate recomputed and fed
// back to its open port.
void BM_Rebuild(benchmark::State& state) {
    const int64_t rows = state.range(0);
    for (auto _ : state) {
        Report(
            state, InChild([rows] {
                Tdm dm;
                FillTable(dm, rows);
                KytGlobs globs;
                OpenUnits(globs);
                TEventListLogic log(true);
                return Timed([&] {
                    LoadDataFromDBToLogger(log, dm.DevData(), globs.PortList, {0, StartDay}, true);
                    return log.RowCount() == size_t(rows) + 1;
                });
            }));
    }
}
BENCHMARK(BM_Rebuild)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The time to write the bytes of `file` to a new file beside it in blocks of a megabyte and
// fsync it, the bytes read beforehand.
double WriteAndSyncSeconds(const fs::path& file) {
    std::string bytes(size_t(fs::file_size(file)), '\0');
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    const fs::path copy = file.string() + ".anchor";
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0;
    constexpr size_t Block = size_t(1) << 20;
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min(Block, bytes.size() - at));
        if (n <= 0)
            break;
        at += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ignored;
    fs::remove(copy, ignored);
    return seconds;
}

// An export of a log of `rows` rows to `name` (the curve sheets empty).
void BM_Export(benchmark::State& state, const char* name) {
    const int64_t rows = state.range(0);
    const fs::path file = Folder() / name;
    for (auto _ : state) {
        Report(state, InChild([rows, &file] {
                   Tdm dm;
                   FillTable(dm, rows);
                   KytGlobs globs;
                   TEventListLogic log(true);
                   LoadDataFromDBToLogger(log, dm.DevData(), globs.PortList, {0, StartDay}, true);
                   const bool csv = file.extension() == ".csv";
                   std::string error;
                   ChildFigures figures = Timed([&] {
                       return csv ? CreateCSV(log, file, &error)
                                  : ExportWorkbook(file, {}, log, &error);
                   });
                   // A refused export counts as measured when it left no file.
                   if (!figures.ok && !fs::exists(file))
                       figures.ok = !error.empty();
                   figures.fileMb =
                       fs::exists(file) ? double(fs::file_size(file)) / (1024.0 * 1024.0) : 0;
                   if (csv && figures.ok)
                       figures.anchorSeconds = WriteAndSyncSeconds(file);
                   std::error_code ignored;
                   fs::remove(file, ignored);
                   return figures;
               }));
    }
}
BENCHMARK_CAPTURE(BM_Export, xlsx, "log.xlsx")
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, csv, "log.csv")
    ->Arg(20'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xls, "log.xls")
    ->Arg(65'535)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, xls_refused, "log.xls")
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
