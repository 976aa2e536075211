// Memory a live row costs over a long run, in process: 24 running units send data packets, each
// merged into its port and registered as the main window registers it (a live table row, the
// plot points, the 3D point, the event log row). Prints, per row, the heap the whole run took
// beside the table's own record (the anchor), and what each holder keeps. The chart widgets add
// one 16-byte point per plot point to what is shown here (their shared data containers).
#include "experiment/kyt_context.h"
#include "experiment/port_record.h"
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/state_merge.h"
#include "link/unit_packet.h"
#include "platform/clock.h"
#include "platform/poster.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

namespace kyt {
namespace {

constexpr int Units = 24;

class FixedClock final : public IClock {
public:
    TTimeStamp now() const override { return {8 * 3600 * 1000, 739000}; }
};

class NoPoster final : public IPoster {
public:
    void post(std::function<void()>) override {}
};

// What the main window's logic does with a registered event: the live table's row, then the
// views' share, the OD points carrying the row's key.
class LiveRegistrar final : public IEventRegistrar {
public:
    explicit LiveRegistrar(KytContext& context) : fContext(context) {}
    void AppendDBRecord(const TDLQPort& port) override {
        fKey = 0;
        fContext.Store.AppendDBRecord(DevDataRecordOf(port), &fKey);
        fContext.Views.AppendDBRecord(port);
    }
    void SaveRealTimeData(const TDLQPort& port) override { fContext.Views.SaveRealTimeData(port); }
    void Addxy(TLivePlot plot, int32_t cn, double X, double Y) override {
        fContext.Views.AddLivePoint(plot, cn, X, Y, fKey);
    }
    void InitItemDB(const TDLQPort& port) override { fContext.Views.InitItemDB(port); }
    void FillStringGridDB(const TDLQPort& port) override { fContext.Views.FillStringGridDB(port); }
    void FeedProfiling(TDLQPort&, bool) override {}

private:
    KytContext& fContext;
    uint64_t fKey = 0;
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

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <class T>
double CapacityBytes(const std::vector<T>& v) {
    return double(v.capacity() * sizeof(T));
}

// Fills the live experiment with state.range(0) rows (minutes x 24 units) and reports bytes per
// row.
void BM_LiveRowMemory(benchmark::State& state) {
    const auto minutes = int32_t(state.range(0) / Units);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kyt-live-memory-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        FixedClock clock;
        NoPoster poster;
        const size_t before = HeapInUse();
        {
            auto context = std::make_unique<KytContext>(clock, poster, folder);
            context->dm.DevData().CreateDataSet();
            LiveRegistrar registrar(*context);
            TFrameParser parser(*context);
            TStateMerge merge(*context, parser);
            merge.SetRegistrar(&registrar);
            const TTimeStamp start{8 * 3600 * 1000, 739000};
            std::vector<TDLQPort*> ports;
            for (int n = 1; n <= Units; ++n) {
                auto unit = std::make_unique<TDLQPort>();
                unit->SetPort(poster, "/dev/ttyKYT" + std::to_string(n), 9600, 100);
                unit->SetRawData(std::make_unique<TRawData>());
                unit->SetDevType(TDevType::dtKYT);
                unit->SetIDDevice(UnitID(n));
                unit->SetNickName("Unit " + std::to_string(n));
                unit->SetProgramVersionDevice("9H");
                unit->SetVolumeValue(20);
                unit->SetCoefficients({{20, 1, 50000, 0.5L, 2}});
                unit->SetTemperature(37.0f);
                unit->SetTemperature3(37.0f);
                unit->SetStatus(1);
                unit->SetPortState(TPortState::posRunning);
                unit->SetCurveID(context->Plots.CreateLiveSeries(UnitID(n), "Unit", 0));
                unit->SetFirstDataTimeStamp(start);
                ports.push_back(context->PortList.Give(std::move(unit)));
            }
            std::vector<std::unique_ptr<TDLQPort>> parsed;
            for (TDLQPort* port : ports) {
                const std::vector<uint8_t> packet = BuildUnitPacket(
                    {"T370", "V2000", "s1", "F22334", "I?" + port->IDDevice() + "9H"});
                TDLQPort holder;
                holder.SetData(packet.data(), int32_t(packet.size()));
                holder.SetLastActivity(start);
                parsed.push_back(parser.ParsePacket(*port, holder).fPort);
            }
            const size_t filled = HeapInUse();
            TTimeStamp now = start;
            for (int32_t minute = 0; minute < minutes; ++minute) {
                now = Later(now, 60000);
                for (int i = 0; i < Units; ++i) {
                    parsed[size_t(i)]->SetLastActivity(now);
                    merge.MergePortData(*ports[size_t(i)], *parsed[size_t(i)], false);
                }
            }
            const size_t after = HeapInUse();

            const TDataTable& table = context->dm.DevData();
            const auto rows = double(table.RecordCount());
            const TTableRows records = table.Rows();
            double plots = 0;
            size_t points = 0;
            for (const TSeriesStore* store : context->Plots.LiveStores)
                for (const TPlotSeries& series : store->All()) {
                    plots += CapacityBytes(series.Points);
                    points += series.Points.size();
                }
            const T3DPointArray& live3d = context->F3d.RealTimeArray();
            const TEventListLogic& log = context->Events;
            state.counters["rows"] = rows;
            state.counters["heap B/row"] = double(after - filled) / rows;
            // The anchor: the table's records and keys.
            state.counters["table B/row"] = (double(records.RecordBytes()) + rows * 8) / rows;
            state.counters["plot points/row"] = double(points) / rows;
            state.counters["plots B/row"] = plots / rows;
            state.counters["charts B/row"] = double(points) * 16 / rows;
            state.counters["3D B/row"] = CapacityBytes(live3d.Points()) / rows;
            state.counters["log B/row"] =
                double((log.RowCount() - 1) * sizeof(TEventLogRow)) / rows;
            benchmark::DoNotOptimize(before);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LiveRowMemory)->Arg(24 * 1440)->Arg(24 * 43200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
