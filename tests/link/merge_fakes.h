#pragma once

#include "link/dlq_port.h"
#include "link/merge_hooks.h"
#include "link/saved_state_lookup.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt::test {

inline std::string PlotName(TLivePlot plot) {
    switch (plot) {
    case TLivePlot::MainOD:
        return "MainOD";
    case TLivePlot::OD:
        return "OD";
    case TLivePlot::GrowthRate:
        return "GrowthRate";
    case TLivePlot::Temperature:
        return "Temperature";
    }
    return "?";
}

// Records every registration in one list of calls, in order, and what each carried.
struct FakeRegistrar final : IEventRegistrar {
    struct Row {
        std::string port; // port name
        TPortEvent event;
        bool data;       // the update carried a new OD
        TTimeStamp time; // the port's LastActivity
        long double value;
    };
    struct Point {
        TLivePlot plot;
        int32_t cn;
        double x, y;
    };

    std::vector<std::string> calls;
    std::vector<Row> rows;
    std::vector<Point> points;
    std::vector<std::string> fedPorts;
    std::vector<long double> fedValues; // the port's OD when it was handed over
    std::vector<bool> fedNewOD;         // whether an OD came since the previous hand-over
    // Runs first in AppendDBRecord, as a party that opens a modal box or fails would.
    std::function<void(const TDLQPort&)> onAppend;

    void AppendDBRecord(const TDLQPort& port) override {
        if (onAppend)
            onAppend(port);
        calls.push_back("row " + std::string(port.PortEventToString()));
        rows.push_back({port.PortName(), port.PortEvent(), port.DataAvailable(),
                        port.LastActivity(), port.Value()});
    }
    void SaveRealTimeData(const TDLQPort&) override { calls.push_back("3d"); }
    void Addxy(TLivePlot plot, int32_t cn, double X, double Y) override {
        calls.push_back("plot " + PlotName(plot));
        points.push_back({plot, cn, X, Y});
    }
    void InitItemDB(const TDLQPort&) override { calls.push_back("log item"); }
    void FillStringGridDB(const TDLQPort&) override { calls.push_back("log row"); }
    void FeedProfiling(TDLQPort& port, bool newOD) override {
        calls.push_back("profiling");
        fedNewOD.push_back(newOD);
        fedPorts.push_back(port.PortName());
        fedValues.push_back(port.Value());
    }

    std::vector<Point> PointsOf(TLivePlot plot) const {
        std::vector<Point> of;
        for (const Point& p : points)
            if (p.plot == plot)
                of.push_back(p);
        return of;
    }
    std::vector<TPortEvent> Events() const {
        std::vector<TPortEvent> events;
        for (const Row& r : rows)
            events.push_back(r.event);
        return events;
    }
    void Clear() {
        calls.clear();
        rows.clear();
        points.clear();
        fedPorts.clear();
        fedValues.clear();
        fedNewOD.clear();
    }
};

// The remembered states of units that went away, by exact ID.
struct FakeSavedKytData final : ISavedStateLookup {
    std::map<std::string, TSavedKYTData, std::less<>> records;
    std::optional<TSavedKYTData> SavedState(std::string_view IDDevice) const override {
        const auto it = records.find(IDDevice);
        if (it == records.end())
            return std::nullopt;
        return it->second;
    }
};

} // namespace kyt::test
