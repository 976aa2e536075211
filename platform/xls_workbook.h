#pragma once

#include "platform/workbook_writer.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace kyt {

// The Excel 97-2003 binary workbook (BIFF8 in a compound file). Sheets are kept as their record
// streams while they are filled; Save lays out the workbook globals (fonts, cell formats with
// their colours in the palette, sheet list, shared strings) before them and writes the compound
// file through the atomic writer in blocks.
class XlsWorkbook final : public IWorkbookWriter {
public:
    explicit XlsWorkbook(std::filesystem::path path);

    uint32_t MaxRows() const override { return 65536; }
    uint32_t MaxColumns() const override { return 256; }
    int AddBorderedFormat(uint32_t fill) override;
    void AddSheet(std::string_view name) override;
    void SetColumnWidth(uint32_t column, uint32_t width) override;
    void WriteText(uint32_t row, uint32_t column, std::string_view text, int format) override;
    void WriteNumber(uint32_t row, uint32_t column, double value, int format) override;
    void SetAutoFilter(uint32_t row, uint32_t firstColumn, uint32_t lastColumn) override;
    void SetActiveSheet(uint32_t index) override;
    void Save() override;

private:
    struct TSheet {
        std::string Name;
        std::string Cells; // LABELSST and NUMBER records
        std::vector<std::pair<uint32_t, uint32_t>> Widths;
        bool HasFilter = false;
        uint32_t FilterRow = 0, FilterFirst = 0, FilterLast = 0;
        uint32_t Rows = 0, FirstColumn = UINT32_MAX, Columns = 0; // used range, exclusive ends
    };

    TSheet& Sheet();
    void CellHeader(uint16_t type, uint16_t size, uint32_t row, uint32_t column, int format);
    std::string Globals(const std::vector<uint32_t>& sheetOffsets) const;
    std::string SheetStream(const TSheet& sheet, size_t index) const;

    std::filesystem::path fPath;
    std::vector<uint32_t> fFills; // per format
    std::vector<TSheet> fSheets;
    std::vector<std::string> fStrings; // shared strings in first-use order
    std::unordered_map<std::string, uint32_t> fStringIds;
    uint64_t fStringUses = 0;
    uint32_t fActive = 0;
};

} // namespace kyt
