#pragma once

#include "views/report_data.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QCustomPlot;

namespace kyt {

// The pictures of a report: the three charts draw themselves into their places (vector), the 3D
// view's picture is scaled into its place. A missing one leaves its place empty. `MakeThreeD`,
// when given, makes the 3D picture as the report starts, in a step of its own, after
// `PrepareThreeD` (if given) in the step before.
struct TReportPictures {
    QCustomPlot* OD = nullptr;
    QCustomPlot* GrowthRate = nullptr;
    QCustomPlot* Temperature = nullptr;
    QImage ThreeD;
    std::function<QImage()> MakeThreeD;
    std::function<void()> PrepareThreeD;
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

// The same report written a part at a time (the 3D picture, the text, each chart, each page, the
// file's end), so that a caller may let events run between the parts: each Step paints the next
// one. A chart that is gone before its part ends the report unwritten. Destroyed before its end,
// it leaves no file and an existing one as it was.
class TReportPdf {
public:
    TReportPdf(TReportData report, TReportPictures pictures, std::filesystem::path target);
    ~TReportPdf();
    TReportPdf(const TReportPdf&) = delete;
    TReportPdf& operator=(const TReportPdf&) = delete;

    // Paints the next part; false once the report has ended, written or not.
    bool Step();
    // How long a step draws of a plot frame's chart at most (at least one of its parts).
    static void SetChartPartMs(int ms);
    bool Ended() const;
    // After the end: whether the file was written, else why not.
    bool Written() const;
    const std::string& Error() const;

private:
    struct TState;
    std::unique_ptr<TState> f;
};

} // namespace kyt
