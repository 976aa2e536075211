// Packets per second through the frame parser on one core, each into a fresh scratch record as
// the data message does: 57-byte status packets (setpoints and identity, no OD) and 27-byte data
// packets (a frequency and the identity, so the OD is computed from the calibration and the
// display code built). A rack of 64 units at the line's peak sends about 1100 packets per second.
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/kyt_globs.h"
#include "link/unit_packet.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

const std::string Identity = "I?KYT000000000019H";

// A connected unit of 20 ml with a 4-parameter calibration; it has no serial component, so the
// display code is built but goes nowhere.
struct Rack {
    Rack() {
        auto unit = std::make_unique<TDLQPort>();
        unit->SetDevType(TDevType::dtKYT);
        unit->SetIDDevice("KYT00000000001");
        unit->SetVolumeValue(20);
        unit->SetCoefficients({{20, 7, 50000, 3.1L, -0.05L, 0.9L, 1.4L}});
        port = globs.PortList.Give(std::move(unit));
    }
    KytGlobs globs;
    TFrameParser parser{globs};
    TDLQPort* port;
};

void ParsePackets(benchmark::State& state, const std::vector<uint8_t>& packet) {
    Rack rack;
    TDLQPort holder;
    holder.SetData(packet.data(), int32_t(packet.size()));
    for (auto _ : state) {
        TParsedPacket parsed = rack.parser.ParsePacket(*rack.port, holder);
        benchmark::DoNotOptimize(parsed.fPort.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = double(packet.size());
}

void BM_ParseStatusPacket(benchmark::State& state) {
    ParsePackets(state, BuildUnitPacket({"T371", "V2000", "P10", "v2000", "s1", "t370", "d12",
                                         "o20", Identity}));
}
BENCHMARK(BM_ParseStatusPacket);

void BM_ParseDataPacket(benchmark::State& state) {
    ParsePackets(state, BuildUnitPacket({"F22334", Identity}));
}
BENCHMARK(BM_ParseDataPacket);

} // namespace
} // namespace kyt
