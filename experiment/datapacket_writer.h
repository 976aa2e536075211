#pragma once

#include "experiment/data_table.h"
#include "experiment/store_result.h"

#include <filesystem>
#include <string>

namespace kyt {

// The table's rows as an XML datapacket: a DATAPACKET root whose METADATA describes the fields
// (names, types and widths) and whose ROWDATA holds one ROW per row, in table order, with one
// attribute per non-empty field named as the field. Numbers are written without regard to the
// locale; text is UTF-8 with the characters XML 1.0 cannot carry replaced by U+FFFD.
std::string DatapacketText(const TDataTable& table);

// Writes DatapacketText(table) to `path`, replacing the file whole or not at all.
TStoreResult WriteDatapacketFile(const std::filesystem::path& path, const TDataTable& table);

} // namespace kyt
