/*
 * Wraps libxlsxwriter behind the workbook writer interface. The constructor opens the book on the
 * atomic writer's temporary file, and Save closes the book and commits that file. If the object is
 * destroyed without Save, the book is closed and the file abandoned. Cells always go to the most
 * recently added sheet.
 */
#pragma once

#include "platform/atomic_file.h"
#include "platform/workbook_writer.h"

#include <vector>

// Declared here so this header does not need xlsxwriter.h.
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kyt {

// The Office Open XML workbook, written by libxlsxwriter to the atomic writer's temporary file.
class XlsxWorkbook final : public IWorkbookWriter {
public:
    explicit XlsxWorkbook(const std::filesystem::path& path);
    ~XlsxWorkbook() override;

    uint32_t MaxRows() const override { return 1048576; }
    uint32_t MaxColumns() const override { return 16384; }
    int AddBorderedFormat(uint32_t fill) override;
    void AddSheet(std::string_view name) override;
    void SetColumnWidth(uint32_t column, uint32_t width) override;
    void WriteText(uint32_t row, uint32_t column, std::string_view text, int format) override;
    void WriteNumber(uint32_t row, uint32_t column, double value, int format) override;
    void SetAutoFilter(uint32_t row, uint32_t firstColumn, uint32_t lastColumn) override;
    void SetActiveSheet(uint32_t index) override;
    void Save() override;

private:
    lxw_worksheet* Sheet() const;
    lxw_format* Format(int format) const;

    AtomicFileWriter fFile;
    // Save sets this to null, so afterwards the destructor does nothing.
    lxw_workbook* fBook = nullptr;
    std::vector<lxw_worksheet*> fSheets;
    // Indexed by the numbers AddBorderedFormat returns; an index outside this range writes the
    // cell with no format.
    std::vector<lxw_format*> fFormats;
};

} // namespace kyt
