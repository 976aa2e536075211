// The data message with a rack of 64 units, each running a profiling program whose row sends a
// command on every state (Set temperature, never reached) and each with an advanced series
// running, against the same drain without them (the landed figure). Besides the cost per packet,
// the longest single hold of the GUI thread: one whole drain of 64 packets, or one pass of the
// scheduler's timers (the paced sends and the series' steps).
#include "experiment/advanced_measurement.h"
#include "experiment/profiling_interpreter.h"
#include "experiment/profiling_logic.h"
#include "experiment/profiling_random.h"
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/paced_sender.h"
#include "link/state_merge.h"
#include "link/unit_packet.h"
#include "platform/poster.h"
#include "platform/sound.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// Units in the rack. Setup builds one port per unit, and Drain builds and queues one packet per
// unit on each iteration, so the items count is iterations times this.
constexpr int Units = 64;

// Every posted task is dropped unrun, so work that the drain or the programs post adds nothing to
// the timed passes.
class NoPoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

// Each view call does nothing: Confirm always answers false and AskRandomFile never offers a file.
struct NoProfilingView final : IProfilingView, IProfilingRunView {
    void ShowProgram() override {}
    void SelectRow(int) override {}
    void ShowLocked(bool) override {}
    void ShowPrograms(const std::vector<std::string>&) override {}
    void ShowProgramName(const std::string&) override {}
    void ShowError(const std::string&) override {}
    bool Confirm(const std::string&) override { return false; }
    std::optional<std::filesystem::path> AskRandomFile(const std::filesystem::path&,
                                                       const std::string&) override {
        return std::nullopt;
    }
    void ShowUnit(const std::string&, const std::string&) override {}
    void ShowTimeLeft(const std::string&) override {}
    void ShowRandomTemperature(const std::string&) override {}
    void ShowWorking(const std::string&, bool) override {}
    void AnimateAlarm(const std::string&) override {}
    void ShowCellError(const std::string&) override {}
};

// Pads the number to 11 digits after "KYT", so 7 gives "KYT00000000007". This holds for n of at
// most 11 digits.
std::string UnitID(int n) {
    std::string digits = std::to_string(n);
    return "KYT" + std::string(11 - digits.size(), '0') + digits;
}

// Adds ms and rolls whole days of 86,400,000 ms into Date. For example, Time 86,399,500 plus 1,000
// gives Time 500 and Date + 1.
TTimeStamp Later(TTimeStamp t, int32_t ms) {
    t.Time += ms;
    while (t.Time >= 86400000) {
        t.Time -= 86400000;
        ++t.Date;
    }
    return t;
}

// The profiling programs are fed as the main window feeds them.
struct Registrar final : IEventRegistrar {
    void AppendDBRecord(const TDLQPort&) override {}
    void SaveRealTimeData(const TDLQPort&) override {}
    void Addxy(TLivePlot, int32_t, double, double) override {}
    void InitItemDB(const TDLQPort&) override {}
    void FillStringGridDB(const TDLQPort&) override {}
    // Passes the packet to the interpreter registered under the unit's id. In the plain rack the
    // map is empty, so nothing is fed.
    void FeedProfiling(TDLQPort& port, bool newOD) override {
        if (auto found = programs.find(port.IDDevice()); found != programs.end())
            found->second->OnGetNewData(port, newOD);
    }
    // Filled only for a running rack. The pointers are owned by Rack::interpreters.
    std::map<std::string, TProfilingInterpreter*> programs;
};

struct Rack {
    // With running false, only the ports are built. With true, each unit also gets a program, an
    // interpreter and an enabled series.
    explicit Rack(bool running) {
        // The merge reports each unit through the registrar, which is how the interpreters get
        // their data.
        merge.SetRegistrar(&registrar);
        if (running) {
            // The parser gets the advanced measurements only in the running rack, so the plain
            // figure parses without them.
            TParserHooks hooks;
            hooks.advancedMeasurement = &advanced;
            parser.SetHooks(hooks);
        }
        const TProfilingVocabulary words{
            {"Start", "Set temperature", "Hold for", "Fast set temperature", "Set meas. time",
             "If OD", "Stop", "Set speed", "Pause", "Set RS longitude", "Set volume",
             "Sound Alarm!", "Measure OD",
             "Random t\xC2\xB0"
             "C (1\xC2\xB0"
             "C)",
             "Random time (min)", "Random <=X, Goto", "If Growth rate"},
            {">", "<", ">=", "<=", "="},
            {"sec", "min", "hrs"},
            {"%", "10^-3%", "10^-6%", "10^-9%"}};
        // One row sets 45, above the 37.0 the units are given, so the row keeps acting on each
        // state.
        TProfilingProgram program;
        program.SetCell(TProfilingProgram::Command, 1, "Set temperature");
        program.SetCell(TProfilingProgram::Value, 1, "45");
        for (int n = 1; n <= Units; ++n) {
            auto unit = std::make_unique<TDLQPort>();
            unit->SetPort(poster, "/dev/ttyKYT" + std::to_string(n), 9600, 100);
            unit->SetRawData(std::make_unique<TRawData>());
            unit->SetDevType(TDevType::dtKYT);
            unit->SetIDDevice(UnitID(n));
            unit->SetProgramVersionDevice("9H");
            unit->SetVolumeValue(20);
            unit->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
            unit->SetTemperature(37.0f);
            unit->SetTemperature3(37.0f);
            unit->SetStatus(1);
            unit->SetPortState(TPortState::posRunning);
            unit->SetCurveID(n - 1);
            unit->SetFirstDataTimeStamp(start);
            // The list takes ownership. ports keeps the returned pointer in unit order, so
            // ports[i] matches packets[i] in Drain.
            ports.push_back(globs.PortList.Give(std::move(unit)));
            if (!running)
                continue;
            auto& logic = logics.emplace_back(std::make_unique<TProfilingLogic>(
                view, words, std::filesystem::temp_directory_path(), globs.CurrentExperiment,
                UnitID(n)));
            logic->CloneProfiling(program, 1);
            // The interpreter finds ports by id through the port list. Its timers fire only when
            // Drain advances the manual scheduler.
            auto& interpreter = interpreters.emplace_back(std::make_unique<TProfilingInterpreter>(
                *logic, view,
                TProfilingParties{
                    scheduler, clock, sender,
                    [this](const std::string& id) { return globs.PortList.FindID(id); }, random,
                    sound}));
            interpreter->Start();
            // The interpreter is registered after Start, under the same id FeedProfiling looks up.
            registrar.programs[UnitID(n)] = interpreter.get();
            TAdvancedMeasurement& series = advanced.Of(UnitID(n));
            series.Settings = {10, 5, 1, 0.0L};
            series.SetEnabled(true);
        }
    }

    // Start time is 8 * 3600 * 1000 = 28,800,000 ms. It must be declared before clock, since
    // members initialise in declaration order and clock reads it.
    const TTimeStamp start{8 * 3600 * 1000, 739000};
    NoPoster poster;
    test::ManualClock clock{start};
    test::ManualScheduler scheduler{&clock};
    KytGlobs globs;
    TPacedSender sender{scheduler,
                        [this](const std::string& id) { return globs.PortList.FindID(id); }};
    TFrameParser parser{globs};
    TStateMerge merge{globs, parser};
    Registrar registrar;
    NoProfilingView view;
    TProfilingRandom random;
    TSilentSound sound;
    TAdvancedMeasurements advanced{
        scheduler, sender, [this](const std::string& id) { return globs.PortList.FindID(id); }};
    // Declared after view, scheduler, sender, random and sound, so the programs and interpreters
    // that use these are destroyed first.
    std::vector<std::unique_ptr<TProfilingLogic>> logics;
    std::vector<std::unique_ptr<TProfilingInterpreter>> interpreters;
    // Non-owning pointers; the ports belong to globs.PortList.
    std::vector<TDLQPort*> ports;
};

void Drain(benchmark::State& state, bool running) {
    Rack rack(running);
    std::vector<std::vector<uint8_t>> packets;
    // Packets are built once, outside the timed loop, each carrying its port's id.
    for (TDLQPort* port : rack.ports)
        packets.push_back(
            BuildUnitPacket({"T370", "V2000", "s1", "F22334", "I?" + port->IDDevice() + "9H"}));
    TTimeStamp now = rack.start;
    using Clock = std::chrono::steady_clock;
    // Both start at zero and keep the maximum over all iterations, not an average.
    Clock::duration longestDrain{}, longestTimers{};
    for (auto _ : state) {
        // Each iteration is one second later for the packets' timestamps.
        now = Later(now, 1000);
        for (int i = 0; i < Units; ++i) {
            // A fresh holder carries the bytes and the time, and the queue takes it with its port.
            auto holder = std::make_unique<TDLQPort>();
            holder->SetData(packets[i].data(), int32_t(packets[i].size()));
            holder->SetLastActivity(now);
            rack.globs.PortsWithWork.Queue(*rack.ports[i], std::move(holder));
        }
        const auto t0 = Clock::now();
        // One whole drain of the 64 queued packets is timed as a single hold.
        rack.merge.WMRxData();
        const auto t1 = Clock::now();
        longestDrain = std::max(longestDrain, t1 - t0);
        // A second of timers, a pass of the event loop every 50 ms.
        for (int ms = 0; ms < 1000; ms += 50) {
            const auto before = Clock::now();
            rack.scheduler.advanceMs(50);
            longestTimers = std::max(longestTimers, Clock::now() - before);
        }
    }
    // Makes the reported rate per packet rather than per drain of 64.
    state.SetItemsProcessed(state.iterations() * Units);
    using us = std::chrono::duration<double, std::micro>;
    state.counters["longest_drain_us"] = us(longestDrain).count();
    state.counters["longest_timer_pass_us"] = us(longestTimers).count();
}

// Ports only: the landed figure the programs' cost is measured against.
void BM_DrainDataPacketsPlain(benchmark::State& state) {
    Drain(state, false);
}
BENCHMARK(BM_DrainDataPacketsPlain);

void BM_DrainDataPacketsWithProgramsAndSeries(benchmark::State& state) {
    Drain(state, true);
}
BENCHMARK(BM_DrainDataPacketsWithProgramsAndSeries);

} // namespace
} // namespace kyt
