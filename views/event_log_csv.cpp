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
    // Lines gather into blocks of about the writer's size: one write a block, no string a cell.
    std::string block = "\xEF\xBB\xBF";
    block.reserve(AtomicFileWriter::BlockSize + 4096);
    std::string cell;
    const size_t rows = log.RowCount();
    for (size_t row = 0; row < rows && file.Ok(); ++row) {
        if (progress && row % ExportProgressStep == 0)
            progress(row, rows);
        for (int column = 0; column < EventLogColumns; ++column) {
            if (column > 0)
                block += ',';
            cell.clear();
            log.AppendCell(cell, row, column);
            AppendCsvField(block, cell);
        }
        block += "\r\n";
        if (block.size() >= AtomicFileWriter::BlockSize) {
            file.Write(block);
            block.clear();
        }
    }
    if (!block.empty())
        file.Write(block);
    return file.Commit(error);
}

} // namespace kyt
