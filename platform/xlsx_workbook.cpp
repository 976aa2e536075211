#include "platform/xlsx_workbook.h"

#include <cmath>

#include <xlsxwriter.h>

namespace kyt {

namespace {

void Check(lxw_error result, const char* what) {
    if (result != LXW_NO_ERROR)
        throw TWorkbookError(std::string(what) + ": " + lxw_strerror(result));
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const std::filesystem::path& path) : fFile(path) {
    if (!fFile.Ok())
        throw TWorkbookError(fFile.Error());
    // Rows go to temporary files as they are finished, so a sheet of a million rows does not
    // stay in memory; rows are written in order, which is how the export fills them.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    fBook = workbook_new_opt(fFile.TemporaryPath().c_str(), &options);
    if (!fBook)
        throw TWorkbookError("Cannot create the workbook " + path.string());
}

XlsxWorkbook::~XlsxWorkbook() {
    if (fBook) {
        // Nothing was saved: libxlsxwriter writes only on close, so close and throw the file away.
        workbook_close(fBook);
        fFile.Abandon();
    }
}

int XlsxWorkbook::AddBorderedFormat(uint32_t fill) {
    lxw_format* format = workbook_add_format(fBook);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_border_color(format, LXW_COLOR_BLACK);
    format_set_pattern(format, LXW_PATTERN_SOLID);
    format_set_bg_color(format, static_cast<lxw_color_t>(fill));
    fFormats.push_back(format);
    return static_cast<int>(fFormats.size()) - 1;
}

lxw_worksheet* XlsxWorkbook::Sheet() const {
    if (fSheets.empty())
        throw TWorkbookError("No sheet to write to");
    return fSheets.back();
}

lxw_format* XlsxWorkbook::Format(int format) const {
    return format >= 0 && size_t(format) < fFormats.size() ? fFormats[size_t(format)] : nullptr;
}

void XlsxWorkbook::AddSheet(std::string_view name) {
    lxw_worksheet* sheet = workbook_add_worksheet(fBook, std::string(name).c_str());
    if (!sheet)
        throw TWorkbookError("Cannot add the sheet " + std::string(name));
    fSheets.push_back(sheet);
}

void XlsxWorkbook::SetColumnWidth(uint32_t column, uint32_t width) {
    Check(
        worksheet_set_column(Sheet(), lxw_col_t(column), lxw_col_t(column), width / 256.0, nullptr),
        "Cannot set a column width");
}

void XlsxWorkbook::WriteText(uint32_t row, uint32_t column, std::string_view text, int format) {
    Check(worksheet_write_string(Sheet(), row, lxw_col_t(column), std::string(text).c_str(),
                                 Format(format)),
          "Cannot write a cell");
}

void XlsxWorkbook::WriteNumber(uint32_t row, uint32_t column, double value, int format) {
    // The format has no text for an infinity or NaN (readers refuse the whole file): the cell
    // stays empty, keeping its format.
    if (!std::isfinite(value)) {
        Check(worksheet_write_blank(Sheet(), row, lxw_col_t(column), Format(format)),
              "Cannot write a cell");
        return;
    }
    Check(worksheet_write_number(Sheet(), row, lxw_col_t(column), value, Format(format)),
          "Cannot write a cell");
}

void XlsxWorkbook::SetAutoFilter(uint32_t row, uint32_t firstColumn, uint32_t lastColumn) {
    Check(worksheet_autofilter(Sheet(), row, lxw_col_t(firstColumn), row, lxw_col_t(lastColumn)),
          "Cannot set the auto filter");
}

void XlsxWorkbook::SetActiveSheet(uint32_t index) {
    if (index >= fSheets.size())
        throw TWorkbookError("No such sheet");
    worksheet_activate(fSheets[index]);
}

void XlsxWorkbook::Save() {
    lxw_workbook* book = fBook;
    fBook = nullptr;
    if (const lxw_error result = workbook_close(book); result != LXW_NO_ERROR) {
        fFile.Abandon();
        throw TWorkbookError("Cannot write " + fFile.Target().string() + ": " +
                             lxw_strerror(result));
    }
    if (std::string error; !fFile.Commit(&error))
        throw TWorkbookError(error);
}

} // namespace kyt
