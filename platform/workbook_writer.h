#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kyt {

// A workbook being written: sheets appended one after another, each filled row by row (cells of
// a row in any order, rows in increasing order), then saved once. Rows and columns count from 0;
// widths are in 1/256 of a character. Every failure throws TWorkbookError with its reason.
class IWorkbookWriter {
public:
    virtual ~IWorkbookWriter() = default;
    // The most rows and columns a sheet of this format holds.
    virtual uint32_t MaxRows() const = 0;
    virtual uint32_t MaxColumns() const = 0;
    // A cell format of thin black borders all round and a solid fill of 24-bit RGB `fill`.
    virtual int AddBorderedFormat(uint32_t fill) = 0;
    // Appends a sheet; the cells written next go to it.
    virtual void AddSheet(std::string_view name) = 0;
    virtual void SetColumnWidth(uint32_t column, uint32_t width) = 0;
    // `format` -1: the default format.
    virtual void WriteText(uint32_t row, uint32_t column, std::string_view text, int format) = 0;
    // An infinity or NaN leaves the cell empty (with its format).
    virtual void WriteNumber(uint32_t row, uint32_t column, double value, int format) = 0;
    virtual void SetAutoFilter(uint32_t row, uint32_t firstColumn, uint32_t lastColumn) = 0;
    virtual void SetActiveSheet(uint32_t index) = 0;
    // Writes the file whole, replacing `path`, or leaves nothing behind.
    virtual void Save() = 0;
};

struct TWorkbookError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The writer for `path`'s extension: ".xls" the Excel 97-2003 binary workbook, anything else
// the Office Open XML workbook.
std::unique_ptr<IWorkbookWriter> MakeWorkbookWriter(const std::filesystem::path& path);
bool IsXlsPath(const std::filesystem::path& path);

} // namespace kyt
