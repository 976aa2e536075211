#include "views/event_log_csv.h"

#include "platform/atomic_file.h"
#include "views/event_list_logic.h"

namespace kyt {

void AppendCsvField(std::string& line, std::string_view cell) {
    bool quote = false;
    for (const char c : cell)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',' || c == 0x7F) {
            quote = true;
            break;
        }
    if (!quote) {
        line += cell;
        return;
    }
    line += '"';
    for (const char c : cell) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

bool CreateCSV(const TEventListLogic& log, const std::filesystem::path& name, std::string* error,
               const TExportProgress& progress) {
    AtomicFileWriter file(name);
    std::string line = "\xEF\xBB\xBF";
    const size_t rows = log.RowCount();
    for (size_t row = 0; row < rows && file.Ok(); ++row) {
        if (progress && row % ExportProgressStep == 0)
            progress(row, rows);
        for (int column = 0; column < EventLogColumns; ++column) {
            if (column > 0)
                line += ',';
            AppendCsvField(line, log.Cell(row, column));
        }
        line += "\r\n";
        file.Write(line);
        line.clear();
    }
    return file.Commit(error);
}

} // namespace kyt
