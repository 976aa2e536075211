#pragma once

#include "experiment/data_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kyt {

// A table's rows and texts at one moment, for writing them out on another thread while the table
// goes on changing. It shares the table's chunks of records (the table copies a chunk before it
// changes one that a snapshot holds) and copies the distinct texts, so making one costs little
// even at a million rows.
//
// Make and destroy snapshots on the thread that changes the table; another thread may read one
// meanwhile.
class TTableSnapshot {
public:
    explicit TTableSnapshot(const TDataTable& table);
    TTableSnapshot(TTableSnapshot&&) noexcept = default;
    TTableSnapshot& operator=(TTableSnapshot&&) noexcept = default;
    TTableSnapshot(const TTableSnapshot&) = delete;
    TTableSnapshot& operator=(const TTableSnapshot&) = delete;

    size_t RecordCount() const { return count_; }
    // The table's Version() when the copy was made.
    uint64_t Version() const { return version_; }
    // The rows as the table held them; valid as long as the snapshot.
    TTableRows Rows() const;

private:
    std::vector<TFieldDef> fields_;
    std::vector<std::shared_ptr<const TDataTable::TChunk>> chunks_;
    size_t count_ = 0;
    std::vector<std::vector<std::string>> texts_;
    uint64_t version_ = 0;
};

} // namespace kyt
