#pragma once

#include "experiment/data_table.h"
#include "experiment/store_result.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kyt {

// The rows as an XML datapacket: a DATAPACKET root whose METADATA describes the fields (names,
// types and widths) and whose ROWDATA holds one ROW per row, in order, with one attribute per
// non-empty field named as the field. Numbers are written without regard to the locale; text is
// UTF-8 with the characters XML 1.0 cannot carry replaced by U+FFFD.
//
// Formats the packet in one pass and hands it to `sink` in blocks of about `blockSize` bytes;
// stops (returning false) when the sink returns false.
bool WriteDatapacket(const TTableRows& rows, size_t blockSize,
                     const std::function<bool(std::string_view block)>& sink);

// The whole packet of the table as one text.
std::string DatapacketText(const TDataTable& table);

// Writes the packet once to every target, each replaced whole or not at all. The files are
// committed in the order given, stopping at the first that fails, whose reason comes back.
TStoreResult WriteDatapacketFiles(const TTableRows& rows,
                                  std::span<const std::filesystem::path> targets);

// Writes the table's packet to `path`, replacing the file whole or not at all.
TStoreResult WriteDatapacketFile(const std::filesystem::path& path, const TDataTable& table);

} // namespace kyt
