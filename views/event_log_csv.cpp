#include "views/event_log_csv.h"

#include "platform/atomic_file.h"
#include "views/event_list_logic.h"

#include <algorithm>
#include <thread>
#include <vector>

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

namespace {

// Rows [first, last) of the log as CSV lines, appended to `out`.
void AppendRows(const TEventListLogic& log, size_t first, size_t last, std::string& out) {
    std::string cell;
    for (size_t row = first; row < last; ++row) {
        for (int column = 0; column < EventLogColumns; ++column) {
            if (column > 0)
                out += ',';
            cell.clear();
            log.AppendCell(cell, row, column);
            AppendCsvField(out, cell);
        }
        out += "\r\n";
    }
}

} // namespace

bool CreateCSV(const TEventListLogic& log, const std::filesystem::path& name, std::string* error,
               const TExportProgress& progress) {
    AtomicFileWriter file(name);
    file.Write("\xEF\xBB\xBF");
    const size_t rows = log.RowCount();
    // Steps of rows are formatted on a few threads at once and written in order. The progress
    // callback may let events run that change the log, so it runs only while no thread reads it.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::string> parts(threads);
    for (size_t first = 0; first < rows && file.Ok();) {
        const size_t last = std::min(rows, first + threads * ExportProgressStep);
        if (progress)
            for (size_t row = first; row < last; row += ExportProgressStep)
                progress(row, rows);
        std::vector<std::thread> workers;
        for (size_t t = 1; t < threads && first + t * ExportProgressStep < last; ++t)
            workers.emplace_back([&, t] {
                const size_t from = first + t * ExportProgressStep;
                parts[t].clear();
                AppendRows(log, from, std::min(last, from + ExportProgressStep), parts[t]);
            });
        parts[0].clear();
        AppendRows(log, first, std::min(last, first + ExportProgressStep), parts[0]);
        for (std::thread& worker : workers)
            worker.join();
        for (size_t t = 0; t < threads && first + t * ExportProgressStep < last; ++t)
            file.Write(parts[t]);
        first = last;
    }
    return file.Commit(error);
}

} // namespace kyt
