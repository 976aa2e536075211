#pragma once

#include <cstddef>
#include <functional>

namespace kyt {

// Called now and then while an export writes the log's rows: rows written, rows in all. The
// shell answers it by showing progress and letting pending events run; the export writes the
// rows the log had when it began, whatever arrives meanwhile.
using TExportProgress = std::function<void(size_t done, size_t total)>;

// Rows between two progress calls.
inline constexpr size_t ExportProgressStep = 4096;

} // namespace kyt
