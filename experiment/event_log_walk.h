#pragma once

#include "experiment/device_growth_rate.h"
#include "link/raw_data.h"
#include "platform/clock.h"
#include "views/event_list_logic.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kyt {

class TDataTable;
class TDLQPort;
class TLiveReload;
struct KytContext;
struct TTableRows;

// The rebuild of the live log from the live data table, one row after the other, so that it
// can run over a snapshot of the table on a worker and then go on over the rows that came
// since on the GUI thread: every unit row (experiment header and baseline rows skipped)
// numbered in table order, shown as the log's filters allow (all of them with `ShowAll`), with
// each unit's growth rate recomputed from its data rows. The growth state of the unit's port
// (`GrowthOf`) is cleared at the unit's first data row and fed each of its data rows, in hours
// from `start` (the base of the live points).
class TEventLogWalk {
public:
    // The growth state a device ID's data rows feed; null: none.
    using TGrowthOf = std::function<TRawData*(std::string_view id)>;
    // `log` takes the rows; it must have begun its rebuild.
    TEventLogWalk(TEventListLogic& log, TTimeStamp start, bool ShowAll, TGrowthOf growthOf);

    // The rows from the next one not yet walked to the end of `rows`, which hold the rows
    // walked so far unchanged. Rows of another table object: call Rebind first.
    void Walk(const TTableRows& rows);
    size_t RowsWalked() const { return fNext; }
    // From now on the rows go to `log` (which has taken over the rows so far) and the growth
    // updates to `growthOf`; the walk goes on from where it was. The text numbers of the next
    // rows may differ from the last ones'.
    void Rebind(TEventListLogic& log, TGrowthOf growthOf);

private:
    struct TUnit {
        std::unique_ptr<TDeviceGrowthRate> rate; // from the unit's first data row on
        TRawData* raw = nullptr;
        bool rawKnown = false;
    };
    TUnit& UnitOf(const TTableRows& rows, size_t row, std::string_view id);
    uint32_t LogText(std::vector<uint32_t>& cache, const TTableRows& rows, size_t row, int field);

    TEventListLogic* fLog;
    TTimeStamp fStart;
    bool fShowAll;
    TGrowthOf fGrowthOf;
    size_t fNext = 0;
    int64_t fCounter = 0;
    std::unordered_map<std::string, TUnit> fUnits;
    // By the table's text number: the unit, and the log's number of the same text.
    std::vector<TUnit*> fUnitOfText;
    std::vector<uint32_t> fNames, fPorts, fIDs;
    std::unordered_map<int64_t, uint32_t> fVolumes;
};

// Rebuilds the live log from the live data table in one walk (see TEventLogWalk): every open
// unit's live growth state follows the table. An error in the table ends the walk quietly
// (said on stderr); the rows so far stay.
void LoadDataFromDBToLogger(TEventListLogic& log, const TDataTable& DevData,
                            const TDLQPort& PortList, TTimeStamp experimentStart, bool ShowAll);

// The live log's source: the walk over the context's table and ports. The context's live log
// takes its filters' rows through `reload` once one is set (a worker's walk for a large table).
class TEventLogTable final : public IEventLogTable {
public:
    explicit TEventLogTable(KytContext& context) : fContext(context) {}
    void LoadDataFromDBToLogger(TEventListLogic& log, bool ShowAll) override;
    void ReloadForFilters(TEventListLogic& log, bool ShowAll) override;
    void SetReload(TLiveReload* reload) { fReload = reload; }

private:
    KytContext& fContext;
    TLiveReload* fReload = nullptr;
};

} // namespace kyt
