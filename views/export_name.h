#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kyt {

// The name an export offers for an experiment or document name: ".kyd (Loaded)" removed in any
// letter case, only the part after the last path separator kept, and made a safe file name
// (':' becomes '_'). "Run: 1" gives "Run_ 1", "/data/x.KYD (Loaded)" gives "x". The name is cut
// so that the `reservedBytes` the caller appends (a time, an extension) still fit in a file name.
std::string ExportBaseName(std::string_view name, size_t reservedBytes);

// The bytes of the longest extension an export dialog appends (".xlsx").
inline constexpr size_t ExportExtensionBytes = 5;

// The suffix of a save dialog's filter: ".xls" of "Excel 5-2003 (*.xls)"; "" when it has none.
std::string FilterSuffix(std::string_view filter);
// The file a save dialog chose, with the chosen filter's suffix added when its name ends in none
// of the filters' suffixes. `filters` as the dialog lists them, separated by ";;"; with no
// chosen filter, the first one's. "/a/run" with "Excel 5-2003 (*.xls)" chosen gives "/a/run.xls".
std::string WithFilterSuffix(std::string_view name, std::string_view filters,
                             std::string_view chosen);

} // namespace kyt
