// Reopening a large document (read + fill) against a bare pugixml parse of the same file, and
// the live rebuild and Set Baseline over a large live table. Peak memory is the process's
// ru_maxrss after the step, reported beside the file's size.
#include "experiment/dm.h"
#include "experiment/document_reader.h"
#include "experiment/experiment_store.h"
#include "experiment/live_rebuild.h"
#include "experiment/loaded_document.h"
#include "platform/clock.h"
#include "platform/poster.h"
#include "views/grid3d.h"
#include "views/grid3d_documents.h"

#include <filesystem>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sys/resource.h>
#include <unistd.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
namespace F = DevDataField;
// Rows cycle through the units, so each row belongs to unit row mod 24.
constexpr int Units = 24;

// Unit 0 gives "KYT00000000010" and unit 23 gives "KYT00000000033". Because 10..33 are all two
// digits, every ID is 14 characters long.
std::string Id(int unit) {
    return "KYT000000000" + std::to_string(10 + unit);
}

// Every fifth row has event 1 and the others event 3. Date only moves every 8,000,000 rows, so a
// million rows all share 739000. Time steps by 10 per row and wraps at 86,400,000. od cycles
// through 0.1..1.099.
void Fill(TDataTable& table, int64_t rows) {
    table.CreateDataSet();
    table.Reserve(size_t(rows));
    for (int64_t i = 0; i < rows; ++i) {
        const size_t row = table.Append();
        const int unit = int(i % Units);
        table.SetString(row, F::ID, Id(unit));
        table.SetString(row, F::Port, "ttyUSB" + std::to_string(unit));
        table.SetString(row, F::NickName, "Unit " + std::to_string(unit));
        table.SetInteger(row, F::rtype, 1);
        table.SetInteger(row, F::event, i % 5 == 0 ? 1 : 3);
        table.SetInteger(row, F::Date, 739000 + int32_t(i / 8'000'000));
        table.SetInteger(row, F::Time, int32_t((i * 10) % 86'400'000));
        table.SetFloat(row, F::od, 0.1 + double(i % 1000) / 1000);
        table.SetFloat(row, F::Temperature, 37);
        table.SetInteger(row, F::WaveLen, 600);
    }
}

// The name carries the process id. The file is written only when absent, so later calls reuse it
// whatever rows they pass. The static TRemove is built on the first call and deletes the file at
// program exit.
fs::path Document(int64_t rows) {
    const fs::path file =
        fs::temp_directory_path() / ("kyt-reopen-bench-" + std::to_string(::getpid()) + ".kyd");
    // Written once for every benchmark of the run, removed when the program ends.
    static const struct TRemove {
        fs::path file;
        ~TRemove() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } remove{file};
    if (!fs::exists(file)) {
        Tdm dm;
        Fill(dm.DevData(), rows);
        dm.DevData().SaveToFile(file);
    }
    return file;
}

// ru_maxrss is in kilobytes on Linux and is the high-water mark of the whole process. A figure can
// therefore never fall below the peak of an earlier benchmark in the same run.
void Memory(benchmark::State& state, const fs::path& file) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
    state.counters["file_MB"] = double(fs::file_size(file)) / (1024.0 * 1024.0);
}

void BM_PugixmlParse(benchmark::State& state) {
    const fs::path file = Document(state.range(0));
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(file.c_str()));
    }
    Memory(state, file);
}
// A single pass, since one pass over a million-row file is long.
BENCHMARK(BM_PugixmlParse)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadAndFillDocument(benchmark::State& state) {
    const fs::path file = Document(state.range(0));
    for (auto _ : state) {
        TDocumentReadResult read = ReadDocument(file);
        if (!read.Document) {
            state.SkipWithError(read.Error.c_str());
            // The break stops the loop after the error is recorded, so the fill is never run on a
            // null document.
            break;
        }
        TPlotFrames frames;
        FillLoadedPlots(*read.Document, frames);
        TEventListLogic log(false);
        std::string experiment, staff;
        FillLoadedEvents(*read.Document, log, nullptr, experiment, staff);
        benchmark::DoNotOptimize(log.RowCount());
    }
    Memory(state, file);
}
BENCHMARK(BM_ReadAndFillDocument)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The two halves of a reopen: the read (which the main window runs on a worker thread) and the
// fill of the loaded plots, event log and 3D grid (on the GUI thread).
void BM_ReadDocument(benchmark::State& state) {
    const fs::path file = Document(state.range(0));
    for (auto _ : state) {
        TDocumentReadResult read = ReadDocument(file);
        benchmark::DoNotOptimize(read.Document);
    }
    Memory(state, file);
}
BENCHMARK(BM_ReadDocument)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FillLoadedDocument(benchmark::State& state) {
    const fs::path file = Document(state.range(0));
    // The read happens once, outside the loop, so only the fill is timed.
    TDocumentReadResult read = ReadDocument(file);
    if (!read.Document) {
        state.SkipWithError(read.Error.c_str());
        return;
    }
    for (auto _ : state) {
        TPlotFrames frames;
        FillLoadedPlots(*read.Document, frames);
        TEventListLogic log(false);
        std::string experiment, staff;
        FillLoadedEvents(*read.Document, log, nullptr, experiment, staff);
        T3DView view;
        std::vector<const TXMLRec*> rows;
        const std::unique_ptr<TXMLRec> merged = MergeDocumentRows(*read.Document, nullptr, nullptr);
        // The walk starts at the head's Next and stops when it comes back round to the head. The
        // head itself is never collected.
        for (const TXMLRec* row = merged->Next(); row != merged.get(); row = row->Next())
            rows.push_back(row);
        Build3DFromDocument(&view, rows, -1);
        benchmark::DoNotOptimize(log.RowCount());
    }
    Memory(state, file);
}
BENCHMARK(BM_FillLoadedDocument)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Posted work is dropped, so nothing the store posts ever runs.
class NoPoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

// store is declared after dm, clock and poster because its initializer uses all three. Each unit
// gets a port carrying its ID and a live series whose curve id is set on that port.
struct LiveRig {
    explicit LiveRig(int64_t rows) {
        Fill(dm.DevData(), rows);
        for (int unit = 0; unit < Units; ++unit) {
            TDLQPort* port = ports.Give(std::make_unique<TDLQPort>());
            port->SetIDDevice(Id(unit));
            port->SetCurveID(frames.CreateLiveSeries(Id(unit), Id(unit), 0));
        }
    }
    void Rebuild() {
        // The curve map is built anew on every call, so its cost is part of each rebuild's time.
        RebuildLivePlots(dm.DevData(), TCurveMap::Build(ports, saved), frames, {0, 739000});
    }
    SystemClock clock;
    NoPoster poster;
    Tdm dm;
    TExperimentStore store{dm, clock, poster, fs::temp_directory_path()};
    TDLQPort ports;
    TSavedKYT saved;
    TPlotFrames frames;
};

void BM_RebuildLivePlots(benchmark::State& state) {
    LiveRig rig(state.range(0));
    for (auto _ : state)
        rig.Rebuild();
    // rows × iterations, so the rate reads as rows rebuilt per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RebuildLivePlots)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Set Baseline for every unit: each unit's rows rewritten, then one rebuild.
void BM_SetBaselineForEveryUnit(benchmark::State& state) {
    LiveRig rig(state.range(0));
    float baseline = 0;
    for (auto _ : state) {
        // The value rises by 0.01 on each pass, so every rewrite stores a new baseline.
        baseline += 0.01f;
        for (int unit = 0; unit < Units; ++unit)
            rig.store.AppendDBEBaseline(Id(unit), baseline);
        rig.Rebuild();
    }
}
BENCHMARK(BM_SetBaselineForEveryUnit)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
