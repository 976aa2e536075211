/*
 * Rebuilds the event log by walking the live data table row by row: each unit row is numbered,
 * each unit's growth rate is recomputed from its data rows, and the rows the log's filters allow
 * are appended. TEventLogWalk keeps its position (fNext) and its per-unit growth state between
 * calls, so Walk can be called again over a table that has grown, and Rebind lets it carry on into
 * another log and table. LoadDataFromDBToLogger wraps a single walk between the log's BeginRebuild
 * and EndRebuild. TEventLogTable chooses between that walk and the live reload when the filters
 * change.
 */
#include "experiment/event_log_walk.h"

#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "experiment/kyt_context.h"
#include "experiment/live_reload.h"
#include "link/dlq_port.h"
#include "link/kyt_helpers.h"

#include <cstdio>

namespace kyt {

TEventLogWalk::TEventLogWalk(TEventListLogic& log, TTimeStamp start, bool ShowAll,
                             TGrowthOf growthOf)
    : fLog(&log), fStart(start), fShowAll(ShowAll), fGrowthOf(std::move(growthOf)) {}

// The units' growth rates stay, since the walk carries on with the same units. Only the port
// lookups (rawKnown) and the text-number caches are reset, because text numbers belong to one
// table object and one log.
void TEventLogWalk::Rebind(TEventListLogic& log, TGrowthOf growthOf) {
    fLog = &log;
    fGrowthOf = std::move(growthOf);
    for (auto& [id, unit] : fUnits)
        unit.rawKnown = false;
    fUnitOfText.clear();
    fNames.clear();
    fPorts.clear();
    fIDs.clear();
    fVolumes.clear();
}

// Units are keyed by ID string in fUnits, and fUnitOfText maps the row's ID text number to that
// unit. The pointers stay valid as fUnits grows, because unordered_map does not move its nodes on
// rehash.
TEventLogWalk::TUnit& TEventLogWalk::UnitOf(const TTableRows& rows, size_t row,
                                            std::string_view id) {
    namespace F = DevDataField;
    // Rows of one unit share the text's number: one lookup by text per unit, not per row.
    const uint32_t text = rows.IsNull(row, F::ID) ? UINT32_MAX : rows.Record(row)[F::ID];
    if (text != UINT32_MAX && text < fUnitOfText.size() && fUnitOfText[text])
        return *fUnitOfText[text];
    TUnit& unit = fUnits[std::string(id)];
    if (text != UINT32_MAX) {
        // The cache grows to text + 1 slots; for example, text 7 on an empty cache gives 8 slots,
        // null where no unit is known yet.
        if (text >= fUnitOfText.size())
            fUnitOfText.resize(size_t(text) + 1, nullptr);
        fUnitOfText[text] = &unit;
    }
    return unit;
}

// Turns a table text number into the log's interned number, interning each text only once per
// cache; UINT32_MAX marks a text not interned yet. A null field interns the empty text and is not
// cached.
uint32_t TEventLogWalk::LogText(std::vector<uint32_t>& cache, const TTableRows& rows, size_t row,
                                int field) {
    if (rows.IsNull(row, field))
        return fLog->Intern({});
    const uint32_t text = rows.Record(row)[field];
    if (text >= cache.size())
        cache.resize(size_t(text) + 1, UINT32_MAX);
    if (cache[text] == UINT32_MAX)
        cache[text] = fLog->Intern(rows.Text(row, field));
    return cache[text];
}

void TEventLogWalk::Walk(const TTableRows& rows) {
    namespace F = DevDataField;
    // Worked out once per call: only an integer or byte Volume column can be cached by its numeric
    // value.
    const bool volumeIsNumber = size_t(F::Volume) < rows.Fields.size() &&
                                (rows.Fields[F::Volume].DataType == TFieldType::ftInteger ||
                                 rows.Fields[F::Volume].DataType == TFieldType::ftByte);
    for (; fNext < rows.Count; ++fNext) {
        const size_t i = fNext;
        // Header rows are skipped before fCounter counts, so row numbers count unit rows only.
        if (rows.AsInteger(i, F::rtype) >= HeaderRowType)
            continue;
        ++fCounter;
        const TTimeStamp stamp{rows.AsInteger(i, F::Time), rows.AsInteger(i, F::Date)};
        const auto event = static_cast<TPortEvent>(rows.AsInteger(i, F::event));
        const std::string_view id = rows.Text(i, F::ID);
        const float od = rows.AsFloat(i, F::od);
        const float baseline = rows.AsFloat(i, F::Baseline);
        // The hours every view and file gives the row.
        const float hours = static_cast<float>(HoursSinceStart(fStart, stamp));

        TUnit& unit = UnitOf(rows, i, id);
        // Growth is fed for every data row, shown or not, so the filters never change a unit's
        // rate.
        if (event == TPortEvent::peData) {
            const long double v = static_cast<long double>(od) - baseline;
            if (!unit.rawKnown) {
                unit.raw = fGrowthOf ? fGrowthOf(id) : nullptr;
                unit.rawKnown = true;
            }
            // The unit's first data row starts its rate and clears the port's growth state. For
            // example, od 0.5 with baseline 0.1 gives 0.4 as the first point.
            if (!unit.rate) {
                unit.rate = std::make_unique<TDeviceGrowthRate>(v, hours);
                if (unit.raw)
                    unit.raw->ClearGrowthRate();
            } else {
                unit.rate->Add(v, hours);
            }
            if (unit.raw)
                unit.raw->SetGrowthRateAndTime(hours, static_cast<float>(v));
        }

        // Rows filtered out here have already been counted, so the shown numbers keep their table
        // positions.
        if (!fShowAll && (event == TPortEvent::peNone || !fLog->Shows(id, event)))
            continue;
        TEventLogRow row;
        row.Number = fCounter;
        row.Name = LogText(fNames, rows, i, F::NickName);
        row.Port = LogText(fPorts, rows, i, F::Port);
        row.DeviceID = LogText(fIDs, rows, i, F::ID);
        if (volumeIsNumber) {
            // A null volume is keyed as INT64_MIN in fVolumes.
            const int64_t word =
                rows.IsNull(i, F::Volume) ? INT64_MIN : rows.AsInteger(i, F::Volume);
            auto [volume, fresh] = fVolumes.try_emplace(word, 0);
            if (fresh)
                volume->second = fLog->Intern(rows.AsString(i, F::Volume));
            row.Volume = volume->second;
        } else {
            row.Volume = fLog->Intern(rows.AsString(i, F::Volume));
        }
        row.Stamp = stamp;
        row.Hours = hours;
        row.Temperature = rows.AsFloat(i, F::Temperature);
        // When WaveLen reads "0", the raw OD is shown; otherwise the baseline is subtracted.
        const bool noWaveLen = rows.AsString(i, F::WaveLen) == "0";
        row.OD = noWaveLen ? od : static_cast<float>(static_cast<long double>(od) - baseline);
        // A rate is shown only once the unit has at least two data points.
        if (unit.rate && unit.rate->Count >= 2)
            row.GrowthRate = static_cast<float>(unit.rate->gr);
        row.Running = rows.AsInteger(i, F::devstat) == 1;
        row.PortState = static_cast<TPortState>(rows.AsInteger(i, F::PortState));
        row.WaveLen = rows.AsInteger(i, F::WaveLen);
        row.Event = event;
        row.Baseline = baseline;
        fLog->AppendRebuiltRow(row);
    }
}

void LoadDataFromDBToLogger(TEventListLogic& log, const TDataTable& DevData,
                            const TDLQPort& PortList, TTimeStamp experimentStart, bool ShowAll) {
    log.BeginRebuild();
    // The growth state comes from the port with the row's ID; a unit without a port feeds no live
    // growth.
    TEventLogWalk walk(log, experimentStart, ShowAll, [&PortList](std::string_view id) {
        TDLQPort* port = PortList.FindID(id);
        return port ? port->RawData() : nullptr;
    });
    // On an error, the rows appended so far stay, and EndRebuild still runs.
    try {
        walk.Walk(DevData.Rows());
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

// The reload path serves only the context's own live log once a reload is set; any other log is
// walked at once.
void TEventLogTable::ReloadForFilters(TEventListLogic& log, bool ShowAll) {
    if (fReload && &log == &fContext.Events)
        fReload->Start({}, false, ShowAll);
    else
        LoadDataFromDBToLogger(log, ShowAll);
}

} // namespace kyt
