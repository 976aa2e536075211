/*
 * Builds a workbook from the plot curves and the event log. AddData first checks every sheet
 * against the writer's row and column limits, so an oversized export throws before any cell is
 * written. It then writes the three curve sheets through WriteCurves and the "Logger" sheet cell
 * by cell, converting numeric log columns through Parse. ExportWorkbook creates the writer for the
 * path, runs AddData and saves, and turns any exception into a false return with its message.
 */
#include "views/workbook_export.h"

#include "views/event_list_logic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kyt {

namespace {

// Indexed by log column number; sizing the array by EventLogColumns makes a mismatch in the number
// of widths fail to compile.
constexpr std::array<uint32_t, EventLogColumns> LoggerWidths{
    1000, 3600, 2000, 4140, 2000, 2000, 1600, 1600, 1600, 2300, 2500, 1300, 2000, 3780, 2300};
constexpr uint32_t CurveWidth = 3000;

std::string LimitMessage(const IWorkbookWriter& book, std::string_view sheet) {
    return "The sheet \"" + std::string(sheet) + "\" does not fit: this format holds " +
           std::to_string(book.MaxRows()) + " rows and " + std::to_string(book.MaxColumns()) +
           " columns per sheet. Save it as \".xlsx\".";
}

// Each series takes two columns, and the two header rows sit above the longest series; for
// example, series of 10 and 40 points need 42 rows and 4 columns, and an empty list still needs 2
// rows.
void CheckCurves(const IWorkbookWriter& book, std::string_view name,
                 const std::vector<TCurveSeries>& series) {
    size_t rows = 2;
    for (const TCurveSeries& s : series)
        rows = std::max(rows, 2 + s.Points.size());
    if (rows > book.MaxRows() || 2 * series.size() > book.MaxColumns())
        throw TWorkbookError(LimitMessage(book, name));
}

// Series k fills columns 2k (hours) and 2k+1 (value): row 0 holds its title, row 1 the captions
// and data starts at row 2. A shorter series leaves the cells below its end unwritten.
void WriteCurves(IWorkbookWriter& book, std::string_view name, std::string_view valueCaption,
                 const std::vector<TCurveSeries>& series) {
    book.AddSheet(name);
    for (size_t k = 0; k < series.size(); ++k)
        book.SetColumnWidth(uint32_t(k), CurveWidth);
    size_t rows = 0;
    for (const TCurveSeries& s : series)
        rows = std::max(rows, s.Points.size());
    for (size_t k = 0; k < series.size(); ++k)
        book.WriteText(0, uint32_t(2 * k), series[k].Title, -1);
    for (size_t k = 0; k < series.size(); ++k) {
        book.WriteText(1, uint32_t(2 * k), "Hours", -1);
        book.WriteText(1, uint32_t(2 * k + 1), valueCaption, -1);
    }
    // Row by row, so that a writer that streams its rows gets them in order.
    for (size_t i = 0; i < rows; ++i)
        for (size_t k = 0; k < series.size(); ++k)
            if (i < series[k].Points.size()) {
                const auto [x, y] = series[k].Points[i];
                book.WriteNumber(uint32_t(i + 2), uint32_t(2 * k), RoundTo2(x), -1);
                book.WriteNumber(uint32_t(i + 2), uint32_t(2 * k + 1), RoundTo2(y), -1);
            }
}

// The whole text must convert, so trailing characters or an out-of-range value throw; row + 1
// gives the sheet's one-based row number, and the column is named by its header.
template <class T>
T Parse(const std::string& text, size_t row, int column) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw TWorkbookError("The cell \"" + text + "\" in row " + std::to_string(row + 1) +
                             ", column \"" + std::string(EventLogHeaders[size_t(column)]) +
                             "\" of the log is not a number");
    return value;
}

} // namespace

// Any kind not listed, including the empty text, gets white.
uint32_t WorkbookFill(std::string_view kindText) {
    if (kindText == "nothing")
        return 0xFF0000;
    if (kindText == "status")
        return 0xADE8A5;
    if (kindText == "temp")
        return 0xFF77FF;
    if (kindText == "connect")
        return 0x00FFFF;
    return 0xFFFFFF;
}

// With the default rounding mode, nearbyint rounds halves to even; for example, 1.234 becomes
// 123.4, then 123, then 1.23.
double RoundTo2(double value) {
    return std::nearbyint(value * 100) / 100;
}

void AddData(IWorkbookWriter& book, const TWorkbookCurves& curves, const TEventListLogic& log,
             const TExportProgress& progress) {
    const size_t rows = log.RowCount();
    // Refuse before anything is written.
    CheckCurves(book, "OD", curves.OD);
    CheckCurves(book, "Growth Rate", curves.GrowthRate);
    CheckCurves(book, "Temperature", curves.Temperature);
    // The log's row count already includes header row 0, so it is compared directly.
    if (rows > book.MaxRows() || size_t(EventLogColumns) > book.MaxColumns())
        throw TWorkbookError(LimitMessage(book, "Logger"));

    WriteCurves(book, "OD", "OD", curves.OD);
    WriteCurves(book, "Growth Rate", "µ (h ̄ ¹)", curves.GrowthRate);
    WriteCurves(book, "Temperature", "T °C", curves.Temperature);

    book.AddSheet("Logger");
    // Before the rows: a writer that streams its rows takes no setting of a row it has passed.
    book.SetAutoFilter(0, 0, EventLogColumns - 1);
    for (int c = 0; c < EventLogColumns; ++c)
        book.SetColumnWidth(uint32_t(c), LoggerWidths[size_t(c)]);
    // The empty last entry is the fallback: find skips it, so an unmatched kind yields index 4 and
    // the white format, while "temp" yields 2.
    const std::array<std::string_view, 5> kinds{"nothing", "status", "temp", "connect", ""};
    std::array<int, kinds.size()> formats{};
    for (size_t k = 0; k < kinds.size(); ++k)
        formats[k] = book.AddBorderedFormat(WorkbookFill(kinds[k]));
    namespace C = EventLogColumn;
    for (size_t row = 0; row < rows; ++row) {
        // Reports at row 0 and then every ExportProgressStep rows.
        if (progress && row % ExportProgressStep == 0)
            progress(row, rows);
        const std::string kind = log.Cell(row, C::Event);
        const size_t k = size_t(std::find(kinds.begin(), kinds.end() - 1, kind) - kinds.begin());
        const int format = formats[k];
        for (int column = 0; column < EventLogColumns; ++column) {
            const std::string text = log.Cell(row, column);
            const auto r = uint32_t(row), c = uint32_t(column);
            // An empty cell (the spare row of an empty log, an empty growth rate) stays text.
            if (row == 0 || text.empty()) {
                book.WriteText(r, c, text, format);
                continue;
            }
            // Number and WaveLen parse as integers, so a text such as "12.5" throws instead of
            // being truncated.
            switch (column) {
            case C::Number:
            case C::WaveLen:
                book.WriteNumber(r, c, double(Parse<int64_t>(text, row, column)), format);
                break;
            case C::Volume:
            case C::Temperature:
            case C::OD:
            case C::GrowthRate:
            case C::Baseline:
                book.WriteNumber(r, c, Parse<double>(text, row, column), format);
                break;
            default:
                book.WriteText(r, c, text, format);
            }
        }
    }
    // Sheet 0 is "OD", the first one added.
    book.SetActiveSheet(0);
}

bool ExportWorkbook(const std::filesystem::path& path, const TWorkbookCurves& curves,
                    const TEventListLogic& log, std::string* error,
                    const TExportProgress& progress) {
    // An exception from creating, filling or saving lands in the catch; the message is stored only
    // when error is non-null.
    try {
        const std::unique_ptr<IWorkbookWriter> book = MakeWorkbookWriter(path);
        AddData(*book, curves, log, progress);
        book->Save();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace kyt
