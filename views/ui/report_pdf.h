#pragma once

#include "views/report_data.h"

#include <QImage>

#include <filesystem>
#include <string>

class QCustomPlot;

namespace kyt {

// The pictures of a report: the three charts draw themselves into their places (vector), the 3D
// view's picture is scaled into its place. A missing one leaves its place empty.
struct TReportPictures {
    QCustomPlot* OD = nullptr;
    QCustomPlot* GrowthRate = nullptr;
    QCustomPlot* Temperature = nullptr;
    QImage ThreeD;
};

// One report to write: its data and its pictures.
struct TReportJob {
    TReportData Data;
    TReportPictures Pictures;
};

// The report's own title line.
inline constexpr const char* ReportTitleLine = "KYT rack control: experiment report";

// Writes the report as PDF (US Letter, 10 mm margins, 96 dpi, Arial as Liberation Sans, fonts
// embedded, streams compressed) to `target`, whole or not at all: it is painted into a temporary
// file that replaces the target only when complete. False with the reason in `error`; an existing
// file then stays as it was.
bool WriteReportPdf(const TReportData& report, const TReportPictures& pictures,
                    const std::filesystem::path& target, std::string* error);

} // namespace kyt
