#pragma once

#include <string>
#include <string_view>

namespace kyt {

// The name an export offers for an experiment or document name: ".kyd (Loaded)" removed in any
// letter case, only the part after the last path separator kept, and made a safe file name
// (':' becomes '_'). "Run: 1" gives "Run_ 1", "/data/x.KYD (Loaded)" gives "x".
std::string ExportBaseName(std::string_view name);

} // namespace kyt
