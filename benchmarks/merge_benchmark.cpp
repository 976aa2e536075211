// Cost per packet of the state merge with a rack of 64 units, in process: the merge of a parsed
// packet into its port with its registration (growth-rate step and the calls to the parties,
// which here only count), a status packet that changes nothing, and the whole data message
// (parse, merge, registration, profiling hand-over) for one data packet queued on every port.
// A rack of 64 units at the line's peak sends about 1100 packets per second.
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/state_merge.h"
#include "link/unit_packet.h"
#include "platform/poster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

constexpr int Units = 64;

// Keeps nothing: the commands of the benchmark go to components that were never started.
class NoPoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

// Parties that only count, so the figures are the merge's own.
class CountingRegistrar final : public IEventRegistrar {
public:
    void AppendDBRecord(const TDLQPort&) override { ++calls; }
    void SaveRealTimeData(const TDLQPort&) override { ++calls; }
    void Addxy(TLivePlot, int32_t, double, double) override { ++calls; }
    void InitItemDB(const TDLQPort&) override { ++calls; }
    void FillStringGridDB(const TDLQPort&) override { ++calls; }
    void FeedProfiling(TDLQPort&, bool) override { ++calls; }
    int64_t calls = 0;
};

std::string UnitID(int n) {
    std::string digits = std::to_string(n);
    return "KYT" + std::string(11 - digits.size(), '0') + digits;
}

TTimeStamp Later(TTimeStamp t, int32_t ms) {
    t.Time += ms;
    while (t.Time >= 86400000) {
        t.Time -= 86400000;
        ++t.Date;
    }
    return t;
}

// 64 running units of 20 ml with a linear calibration, each with its growth-rate state.
struct Rack {
    Rack() {
        merge.SetRegistrar(&registrar);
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
            ports.push_back(globs.PortList.Give(std::move(unit)));
        }
    }

    // One packet parsed for every port, as the data message hands them to the merge.
    std::vector<std::unique_ptr<TDLQPort>> Parsed(bool withOD) {
        std::vector<std::unique_ptr<TDLQPort>> parsed;
        for (TDLQPort* port : ports) {
            std::vector<std::string> terms = {"T370", "V2000", "s1"};
            if (withOD)
                terms.push_back("F22334");
            terms.push_back("I?" + port->IDDevice() + "9H");
            const std::vector<uint8_t> packet = BuildUnitPacket(terms);
            TDLQPort holder;
            holder.SetData(packet.data(), int32_t(packet.size()));
            holder.SetLastActivity(start);
            parsed.push_back(parser.ParsePacket(*port, holder).fPort);
        }
        return parsed;
    }

    const TTimeStamp start{8 * 3600 * 1000, 739000};
    NoPoster poster;
    KytGlobs globs;
    TFrameParser parser{globs};
    TStateMerge merge{globs, parser};
    CountingRegistrar registrar;
    std::vector<TDLQPort*> ports;
};

void MergePackets(benchmark::State& state, bool withOD) {
    Rack rack;
    auto parsed = rack.Parsed(withOD);
    TTimeStamp now = rack.start;
    for (auto _ : state) {
        // One minute later, every unit once.
        now = Later(now, 60000);
        for (int i = 0; i < Units; ++i) {
            parsed[i]->SetLastActivity(now);
            rack.merge.MergePortData(*rack.ports[i], *parsed[i], false);
        }
    }
    state.SetItemsProcessed(state.iterations() * Units);
    state.counters["calls/packet"] =
        benchmark::Counter(double(rack.registrar.calls) / double(state.iterations() * Units));
}

void BM_MergeDataPacket(benchmark::State& state) {
    MergePackets(state, true);
}
BENCHMARK(BM_MergeDataPacket);

void BM_MergeStatusPacket(benchmark::State& state) {
    MergePackets(state, false);
}
BENCHMARK(BM_MergeStatusPacket);

// The whole data message: a data packet queued on each of the 64 ports, then one drain.
void BM_DrainDataPackets(benchmark::State& state) {
    Rack rack;
    std::vector<std::vector<uint8_t>> packets;
    for (TDLQPort* port : rack.ports)
        packets.push_back(
            BuildUnitPacket({"T370", "V2000", "s1", "F22334", "I?" + port->IDDevice() + "9H"}));
    TTimeStamp now = rack.start;
    for (auto _ : state) {
        now = Later(now, 60000);
        for (int i = 0; i < Units; ++i) {
            auto holder = std::make_unique<TDLQPort>();
            holder->SetData(packets[i].data(), int32_t(packets[i].size()));
            holder->SetLastActivity(now);
            rack.globs.PortsWithWork.Queue(*rack.ports[i], std::move(holder));
        }
        rack.merge.WMRxData();
    }
    state.SetItemsProcessed(state.iterations() * Units);
}
BENCHMARK(BM_DrainDataPackets);

} // namespace
} // namespace kyt
