/*
 * Copies a port's latest readings, settings and identity into one TDevDataRecord, field by field.
 * The OD is narrowed to float, and the event, device type and port state enums are stored as
 * int32_t.
 */
#include "experiment/port_record.h"

#include "link/dlq_port.h"

namespace kyt {

TDevDataRecord DevDataRecordOf(const TDLQPort& port) {
    TDevDataRecord r;
    r.Port = port.PortName();
    r.Time = port.LastActivity().Time;
    r.Date = port.LastActivity().Date;
    // RealValue is narrowed to float to fit the record's od field, so precision beyond a float's
    // is lost.
    r.od = static_cast<float>(port.RealValue());
    r.devstat = port.Status();
    r.Velocity = port.Velocity3();
    r.Period = port.Period();
    r.rsPeriod = port.DirChangeTime();
    r.Temperature = port.Temperature();
    r.event = static_cast<int32_t>(port.PortEvent());
    r.Color = port.Color();
    r.NickName = port.NickName();
    r.rtype = static_cast<int32_t>(port.DevType());
    r.WaveLen = port.WaveLen();
    r.Volume = port.Volume();
    r.Temperature3 = port.Temperature3();
    r.ID = port.IDDevice();
    r.PortState = static_cast<int32_t>(port.PortState());
    r.Hz = port.Hertz();
    r.Baseline = port.Baseline();
    return r;
}

} // namespace kyt
