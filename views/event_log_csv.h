#pragma once

#include "views/export_progress.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kyt {

class TEventListLogic;

// One CSV field: unchanged, or quoted with inner quotes doubled when it holds a space, a control
// character, a double quote or a comma.
void AppendCsvField(std::string& line, std::string_view cell);

// Writes the log's grid as shown (header and rows, 15 fields a line) as UTF-8 with a byte-order
// mark, every line ending in CR LF. The file is replaced whole or not at all; false with the
// reason in `error` when it cannot be written.
bool CreateCSV(const TEventListLogic& log, const std::filesystem::path& name, std::string* error,
               const TExportProgress& progress = {});

} // namespace kyt
