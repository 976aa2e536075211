#pragma once

#include <cstdint>
#include <string>

namespace kyt {

class TDLQPort;

// The parties the state merge calls up to. The shell implements them (the windows named in the
// comments), tests fake them; a party the merge is not given is taken as absent. All calls come
// on the GUI thread while the received packets are drained.

// The live plots indexed by a unit's curve ID.
enum class TLivePlot {
    MainOD,      // the main page's OD plot
    OD,          // the Plots page's OD plot
    GrowthRate,  // the Plots page's growth-rate plot
    Temperature, // the Plots page's temperature plot
};

// Where every registered event of a unit goes. For one event the calls come in this order:
// AppendDBRecord; for a new OD SaveRealTimeData and the points of the four plots; InitItemDB,
// FillStringGridDB; for a temperature event of a unit that takes part one more temperature
// point. The port carries the event (PortEvent) and the values to show; its LastActivity is the
// arrival of the packet.
class IEventRegistrar {
public:
    virtual ~IEventRegistrar() = default;
    // A row of the live data table.
    virtual void AppendDBRecord(const TDLQPort& port) = 0;
    // The 3D view keeps the unit's new point and, when its page is showing, redraws.
    virtual void SaveRealTimeData(const TDLQPort& port) = 0;
    // A point (hours since the experiment start, value) in series cn of a live plot; a series
    // the plot does not have is ignored there.
    virtual void Addxy(TLivePlot plot, int32_t cn, double X, double Y) = 0;
    // The live event log: the unit is listed (added when new, its name refreshed), then the row
    // of its event is appended as the log's filters allow.
    virtual void InitItemDB(const TDLQPort& port) = 0;
    virtual void FillStringGridDB(const TDLQPort& port) = 0;
    // The port's packets are all merged: its new state goes to the unit's profiling program,
    // when the unit has one. newOD: an OD was registered for the unit since the previous
    // hand-over (the port's Value is the latest). The program may send commands through the
    // port.
    virtual void FeedProfiling(TDLQPort& port, bool newOD) = 0;
};

// Which readings belong to the experiment. A unit measured for something else than the
// experiment (a calibration standard, the calibration editor's reading) sends readings that
// make no row, plot point, 3D point, log row or growth-rate update.
class IExperimentReadings {
public:
    virtual ~IExperimentReadings() = default;
    virtual bool BelongsToExperiment(const std::string& ID) = 0;
};

} // namespace kyt
