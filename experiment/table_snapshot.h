#pragma once

#include "experiment/data_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kyt {

// A copy of a table's rows and texts at one moment, for writing them out on another thread while
// the table goes on changing. Making one costs a copy of the row records (tens of milliseconds
// at a million rows) and of the distinct texts; nothing of the table is shared afterwards.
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
    std::vector<uint32_t> cells_;
    size_t count_ = 0;
    std::vector<std::vector<std::string>> texts_;
    uint64_t version_ = 0;
};

} // namespace kyt
