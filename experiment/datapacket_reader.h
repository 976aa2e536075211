#pragma once

#include "experiment/data_table.h"
#include "experiment/store_result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace kyt {

// One attribute of a ROW element, its value decoded; both views last until the visitor returns.
struct TDatapacketAttribute {
    std::string_view Name;
    std::string_view Value;
};

// Called for every ROW element of the datapacket's ROWDATA, in file order, with its attributes in
// file order; returning false stops the reading (successfully).
using TDatapacketRowVisitor = std::function<bool(std::span<const TDatapacketAttribute> row)>;
// Called between batches of rows with the bytes read so far and the size of the file.
using TDatapacketProgress = std::function<void(uint64_t bytesRead, uint64_t bytesTotal)>;

// Reads the XML datapacket in `path`: any well-formed XML document whose root element has a
// ROWDATA child; its ROW children are the rows. Other elements and the metadata are not looked at.
// Large packets are parsed a batch of rows at a time, so memory stays small whatever the row
// count. A failure (unreadable file, malformed XML, no ROWDATA) is reported only after the rows
// before the fault were visited: a caller that must not keep part of a file discards them then.
TStoreResult ReadDatapacket(const std::filesystem::path& path, const TDatapacketRowVisitor& visitor,
                            const TDatapacketProgress& progress = {});
// The same for a packet held in memory; `name` stands for the file in messages.
TStoreResult ReadDatapacketText(std::string_view text, const TDatapacketRowVisitor& visitor,
                                std::string_view name = "data packet");

// Appends the rows of the datapacket in `path` to the open `table`: each attribute goes to the
// field of that name (ASCII case ignored; unknown attributes are skipped), converted to its type.
// A value that does not fit its field fails the load, naming the row and the field.
TStoreResult LoadDatapacket(const std::filesystem::path& path, TDataTable& table,
                            const TDatapacketProgress& progress = {});

} // namespace kyt
