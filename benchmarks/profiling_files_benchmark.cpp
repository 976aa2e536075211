// Program files are read and written on the GUI thread: how long the largest one accepted
// (10,000 rows) takes to encode, parse and decode.
#include "experiment/profiling_files.h"
#include "platform/windows1252.h"

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

TProfilingProgram LargestProgram() {
    TProfilingProgram program(MaxProgramRows);
    for (int row = 1; row + 1 < program.RowCount(); row += 2) {
        program.SetCell(TProfilingProgram::Command, row, "Set temperature");
        program.SetCell(TProfilingProgram::Value, row, "37");
        program.SetCell(TProfilingProgram::Unit, row,
                        "\xC2\xB0"
                        "C");
        program.SetCell(TProfilingProgram::Command, row + 1, "Hold for");
        program.SetCell(TProfilingProgram::Value, row + 1, "30");
        program.SetCell(TProfilingProgram::Unit, row + 1, "min");
        program.SetCell(TProfilingProgram::GoTo, row + 1, "1");
    }
    return program;
}

void BM_ProgramFileBytes(benchmark::State& state) {
    const TProfilingProgram program = LargestProgram();
    std::string bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProgramFileBytes(program, bytes));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ProgramFileBytes)->Unit(benchmark::kMillisecond);

// The Windows-1252 file (its "°" is not UTF-8), so the decoder runs as well.
void BM_ParseProgramFile(benchmark::State& state) {
    std::string bytes;
    ProgramFileBytes(LargestProgram(), bytes);
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(ParseProgramFile(bytes, error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParseProgramFile)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
