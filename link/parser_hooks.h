#pragma once

#include "link/od_models.h"
#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kyt {

class TfrDevFrame;

// The parties the frame parser calls up to. The shell implements them (the windows named in the
// comments), tests fake them; a party the parser is not given is taken as absent. All calls come
// on the GUI thread, in the middle of a packet.

// A new OD point as handed to a party that keeps it: a copy made when the point is computed, so
// the next packet (of this unit or another) cannot change what the party reads.
struct TODPoint {
    long double Value = NoOD; // OD after baseline subtraction
    TTimeStamp Time;          // arrival of the packet that carried it
};

// The main window's device list (one entry per port, captioned with the port name).
class IDeviceList {
public:
    virtual ~IDeviceList() = default;
    // A unit on portName has identified itself. When the list has an entry captioned portName,
    // hands "unit found" with that entry to the GUI thread (it runs after the current packet)
    // and returns true; false when there is no such entry.
    virtual bool PostDeviceFound(const std::string& portName) = 0;
};

// The firmware warning window.
class IFirmwareWarning {
public:
    virtual ~IFirmwareWarning() = default;
    // A unit reported a firmware version this program does not accept: the window shows its link
    // and comes up unless it is showing already.
    virtual void FirmwareRejected(const std::string& ID) = 0;
};

// The baseline window's pending baseline points.
class IBaselineMeasurement {
public:
    virtual ~IBaselineMeasurement() = default;
    // True while a baseline point is pending for the unit.
    virtual bool CheckForBaselineMeasuring(const std::string& ID) = 0;
    // When a baseline point is pending for the unit, takes od (the calibrated OD before any
    // baseline is subtracted) as its new baseline, ends the request and returns true; such a
    // point is not an experiment point.
    virtual bool CheckForMeasure(const std::string& ID, long double od) = 0;
};

// A unit's advanced measurement (its options window and the series it runs).
class IAdvancedMeasurement {
public:
    struct TSeries {
        bool running = false;      // a series has been started (or armed) and has not ended
        int32_t currentCount = 0;  // readings taken so far
        int32_t measureCount = 0;  // readings wanted
        long double threshold = 0; // the OD at or above which a new series starts
    };

    virtual ~IAdvancedMeasurement() = default;
    // The unit's advanced measurement as it stands; nullopt when the unit has no options window
    // or its enable box is not ticked.
    virtual std::optional<TSeries> Enabled(const std::string& ID) = 0;
    // Starts a series with point as its first reading; false when no series could be started.
    virtual bool StartSeries(const std::string& ID, const TODPoint& point) = 0;
    // Hands the running series its next point. When the point is the series' last reading,
    // gives the series' result, which the point then carries; otherwise the point is the
    // series' and is withheld from the experiment.
    virtual std::optional<long double> ResumeSeries(const std::string& ID,
                                                    const TODPoint& point) = 0;
};

// The calibration window, whose per-unit measurement waits for each new frequency.
class ICalibrationMeasurement {
public:
    virtual ~ICalibrationMeasurement() = default;
    // A packet of the unit carried the frequency hz (also a pending baseline point's); wakes the
    // unit's measurement when it is waiting.
    virtual void ThreadNextStep(const std::string& id, int32_t hz) = 0;
};

// The calibration editor, which takes the next frequency while a live reading is pending.
class ICalibrationEditor {
public:
    virtual ~ICalibrationEditor() = default;
    // A live reading is pending.
    virtual bool MeasureOD() const = 0;
    // A data packet of unit `id` carried `hz`; the editor takes it only from its own unit.
    virtual void MeasuredOD(const std::string& id, int32_t hz) = 0;
};

// Experiment control: what a unit that changed its run state by itself is told.
class IRunRequests {
public:
    virtual ~IRunRequests() = default;
    // A unit with no run request reported its run bit: its frame plays the run (or stop)
    // animation and the tool bar follows the units' status; the run requests are not touched.
    virtual void RunReportedByUnit(const std::string& ID, bool run) = 0;
};

// The setpoints of a status packet as a unit's setup frame shows them.
struct TSetpointTexts {
    std::string params;     // the 19-character setpoint signature
    std::string dseTemp;    // set temperature, "37.0"
    std::string seVelocity; // set speed, rpm
    std::string seTime;     // measurement interval, minutes
    std::string sereverse;  // reverse-spin period, s
    std::string dseVolume;  // volume, ml
};

// The units' setup frames.
class ISetupFrameEditors {
public:
    virtual ~ISetupFrameEditors() = default;
    // The setpoint signature the frame showed last ("" before the first).
    virtual const std::string& params(const TfrDevFrame& frame) = 0;
    // Writes the five editors and keeps texts.params as the frame's signature.
    virtual void SetSetpoints(TfrDevFrame& frame, const TSetpointTexts& texts) = 0;
};

// Everything the parser may call up to; null members are absent parties. The parties must
// outlive their use by the parser.
struct TParserHooks {
    IDeviceList* deviceFound = nullptr;
    IFirmwareWarning* firmwareWarning = nullptr;
    IBaselineMeasurement* baseline = nullptr;
    IAdvancedMeasurement* advancedMeasurement = nullptr;
    ICalibrationMeasurement* calibrationMeasurement = nullptr;
    ICalibrationEditor* calibrationEditor = nullptr;
    IRunRequests* runRequests = nullptr;
    ISetupFrameEditors* setupFrames = nullptr;
};

} // namespace kyt
