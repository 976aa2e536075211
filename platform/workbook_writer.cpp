/*
 * Chooses the workbook writer from the path's extension alone, ignoring letter case: ".XLS" gives
 * the binary writer, and any other extension, or none, gives the XML one.
 */
#include "platform/workbook_writer.h"

#include "platform/xls_workbook.h"
#include "platform/xlsx_workbook.h"

#include <cctype>

namespace kyt {

bool IsXlsPath(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".xls";
}

std::unique_ptr<IWorkbookWriter> MakeWorkbookWriter(const std::filesystem::path& path) {
    if (IsXlsPath(path))
        return std::make_unique<XlsWorkbook>(path);
    return std::make_unique<XlsxWorkbook>(path);
}

} // namespace kyt
