#pragma once

#include "platform/clock.h"
#include "views/event_list_logic.h"

namespace kyt {

class TDataTable;
class TDLQPort;
struct KytContext;

// Rebuilds the live log from the live data table: every unit row (experiment header and
// baseline rows skipped) numbered in table order, shown as the log's filters allow (all of them
// with `ShowAll`), with each unit's growth rate recomputed from its data rows. Every open unit's
// live growth state is cleared at its first data row and fed each of its data rows, in hours
// from `experimentStart` (the base of the live points), so the table's edits carry into the live
// rate. An error in the table ends the walk quietly (said on stderr); the rows so far stay.
void LoadDataFromDBToLogger(TEventListLogic& log, const TDataTable& DevData,
                            const TDLQPort& PortList, TTimeStamp experimentStart, bool ShowAll);

// The live log's source: the walk over the context's table and ports.
class TEventLogTable final : public IEventLogTable {
public:
    explicit TEventLogTable(KytContext& context) : fContext(context) {}
    void LoadDataFromDBToLogger(TEventListLogic& log, bool ShowAll) override;

private:
    KytContext& fContext;
};

} // namespace kyt
