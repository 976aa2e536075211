#pragma once

#include "platform/workbook_writer.h"
#include "views/export_progress.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kyt {

class TEventListLogic;

// One curve of a plot as the workbook takes it: its title and its points (hours, value).
struct TCurveSeries {
    std::string Title;
    std::vector<std::pair<double, double>> Points;
};

// The three plots of the Plots page, series in series order.
struct TWorkbookCurves {
    std::vector<TCurveSeries> OD, GrowthRate, Temperature;
};

// The Logger sheet's fill of a kind text on the workbook (the status green differs from the
// screen's).
uint32_t WorkbookFill(std::string_view kindText);
// Rounded to two decimals, halves to the even neighbour.
double RoundTo2(double value);

// Fills `book` with the sheets "OD", "Growth Rate", "Temperature" and "Logger", "OD" active.
// A sheet larger than the format holds, or a log cell that does not convert to its number, throws
// TWorkbookError naming it; nothing is cut.
void AddData(IWorkbookWriter& book, const TWorkbookCurves& curves, const TEventListLogic& log,
             const TExportProgress& progress = {});

// Writes the workbook to `path`, its format by the extension. False with the reason in `error`
// when it fails; the file is then left as it was.
bool ExportWorkbook(const std::filesystem::path& path, const TWorkbookCurves& curves,
                    const TEventListLogic& log, std::string* error,
                    const TExportProgress& progress = {});

} // namespace kyt
