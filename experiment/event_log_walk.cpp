#include "experiment/event_log_walk.h"

#include "experiment/device_growth_rate.h"
#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "experiment/kyt_context.h"
#include "link/dlq_port.h"
#include "link/kyt_helpers.h"

#include <cstdio>
#include <map>

namespace kyt {

void LoadDataFromDBToLogger(TEventListLogic& log, const TDataTable& DevData,
                            const TDLQPort& PortList, TTimeStamp experimentStart, bool ShowAll) {
    namespace F = DevDataField;
    std::map<std::string, TDeviceGrowthRate, std::less<>> rates;
    log.BeginRebuild();
    int64_t counter = 0;
    try {
        for (size_t i = 0; i < DevData.RecordCount(); ++i) {
            if (DevData.AsInteger(i, F::rtype) >= HeaderRowType)
                continue;
            ++counter;
            const TTimeStamp stamp{DevData.AsInteger(i, F::Time), DevData.AsInteger(i, F::Date)};
            const auto event = static_cast<TPortEvent>(DevData.AsInteger(i, F::event));
            const std::string_view id = DevData.Text(i, F::ID);
            const float od = DevData.AsFloat(i, F::od);
            const float baseline = DevData.AsFloat(i, F::Baseline);
            // The hours every view and file gives the row.
            const float hours = static_cast<float>(HoursSinceStart(experimentStart, stamp));

            TDeviceGrowthRate* rate = nullptr;
            if (auto found = rates.find(id); found != rates.end())
                rate = &found->second;
            if (event == TPortEvent::peData) {
                const long double v = static_cast<long double>(od) - baseline;
                TDLQPort* port = PortList.FindID(id);
                TRawData* raw = port ? port->RawData() : nullptr;
                if (!rate) {
                    rate =
                        &rates.emplace(std::string(id), TDeviceGrowthRate(v, hours)).first->second;
                    if (raw)
                        raw->ClearGrowthRate();
                } else {
                    rate->Add(v, hours);
                }
                if (raw)
                    raw->SetGrowthRateAndTime(hours, static_cast<float>(v));
            }

            if (!ShowAll && (event == TPortEvent::peNone || !log.Shows(id, event)))
                continue;
            TEventLogRow row;
            row.Number = counter;
            row.Name = log.Intern(DevData.Text(i, F::NickName));
            row.Port = log.Intern(DevData.Text(i, F::Port));
            row.DeviceID = log.Intern(id);
            row.Volume = log.Intern(DevData.AsString(i, F::Volume));
            row.Stamp = stamp;
            row.Hours = hours;
            row.Temperature = DevData.AsFloat(i, F::Temperature);
            const bool noWaveLen = DevData.AsString(i, F::WaveLen) == "0";
            row.OD = noWaveLen ? od : static_cast<float>(static_cast<long double>(od) - baseline);
            if (rate && rate->Count >= 2)
                row.GrowthRate = static_cast<float>(rate->gr);
            row.Running = DevData.AsInteger(i, F::devstat) == 1;
            row.PortState = static_cast<TPortState>(DevData.AsInteger(i, F::PortState));
            row.WaveLen = DevData.AsInteger(i, F::WaveLen);
            row.Event = event;
            row.Baseline = baseline;
            log.AppendRebuiltRow(row);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Event log: the live table could not be read to its end: %s\n",
                     e.what());
    }
    log.EndRebuild();
}

void TEventLogTable::LoadDataFromDBToLogger(TEventListLogic& log, bool ShowAll) {
    kyt::LoadDataFromDBToLogger(log, fContext.dm.DevData(), fContext.PortList,
                                fContext.Receiver.FirstDataTimeStampReal(), ShowAll);
}

} // namespace kyt
