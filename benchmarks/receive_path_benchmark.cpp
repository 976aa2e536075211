// Packets per second through the receive path on one core: chunk gate, trace line (with the log
// rolled to disk every 30000 lines), packet queue and data message. A rack of 64 units at the
// line's peak sends about 64 x 17 = 1088 packets per second.
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/receive_path.h"
#include "platform/clock.h"
#include "platform/poster.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

constexpr int Ports = 64;

// Runs the data message at once: the path's whole cost lands in the loop.
class InlinePoster final : public IPoster {
public:
    void post(std::function<void()> work) override { work(); }
};

// A 57-byte status packet with its checksum and '#'.
std::vector<uint8_t> UnitPacket() {
    std::string body = "T37.5#S1#V2000#P5#R30#L15#W600#H12345#G0123#I0000000001";
    body.resize(55, '#');
    std::vector<uint8_t> packet(body.begin(), body.end());
    unsigned sum = 0;
    for (uint8_t b : packet)
        sum += b;
    packet.push_back(uint8_t(sum & 0xFF));
    packet.push_back('#');
    return packet;
}

std::filesystem::path MakeDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kyt-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

void BM_ChunkGate(benchmark::State& state) {
    const std::vector<uint8_t> packet = UnitPacket();
    for (auto _ : state)
        benchmark::DoNotOptimize(ChunkPassesGate(packet));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkGate);

void BM_ReceivePath(benchmark::State& state) {
    const std::filesystem::path data = MakeDataFolder();
    {
        SystemClock clock;
        InlinePoster poster;
        KytGlobs globs;
        globs.CurrentExperiment.experiment = "Benchmark";
        std::vector<std::string> names;
        std::vector<TDLQPort*> ports;
        for (int i = 0; i < Ports; ++i) {
            names.push_back("/dev/ttyUSB" + std::to_string(i));
            auto port = std::make_unique<TDLQPort>();
            port->SetPort(poster, names.back(), 9600, 100);
            ports.push_back(globs.PortList.Give(std::move(port)));
        }
        ReceivePath path(globs, clock, poster, data);
        // Stands in for the frame parser: takes every queued packet.
        path.SetOnDataMessage([&] {
            for (TDLQPort* port : ports)
                while (port->rxqueue()->Take()) {
                }
        });

        const std::vector<uint8_t> packet = UnitPacket();
        int next = 0;
        for (auto _ : state) {
            path.commPortNotify(names[size_t(next)]);
            path.commReceiveData(packet.data(), uint16_t(packet.size()));
            next = (next + 1) % Ports;
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kyt
