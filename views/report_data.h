#pragma once

#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class TDLQPort;
class TXMLRec;

// A place on a report page in 1/96 inch from the printable area's top left corner.
struct TReportPlace {
    double X = 0, Y = 0, W = 0, H = 0;
};

// The report template's layout: US Letter, 10 mm margins, places in 1/96 inch.
namespace report_layout {
inline constexpr double PageWidthMm = 215.9, PageHeightMm = 279.4, MarginMm = 10;
inline constexpr double TextPx = 17, HeadingPx = 27;
inline constexpr uint32_t TitleColor = 0x3500C1; // RGB(53,0,193)
inline constexpr uint32_t RuleColor = 0xACD1FB;  // RGB(172,209,251)
inline constexpr uint32_t FrameColor = 0x97BDFD; // RGB(151,189,253)
inline constexpr double RuleWidth = 742, RuleThickness = 4;
inline constexpr TReportPlace Header{0, 0, 751, 44};
inline constexpr TReportPlace Logo{632, -4, 119.5, 74.9};
// The footer at the foot of the printable area (259.4 mm = 980.4 px high), at its right edge.
inline constexpr TReportPlace PageNumber{551, 955, 75.6, 18.9}; // "Page n of N"
inline constexpr TReportPlace FooterDate{632, 955, 94.5, 18.9};
// Title page.
inline constexpr TReportPlace Memo2{20, 3, 102, 34};        // "Report"
inline constexpr TReportPlace Memo3{10, 50.6, 481.5, 37.9}; // title line
inline constexpr TReportPlace Memo4{7, 132, 207.5, 21.9};   // "Experiment information:"
inline constexpr double TitleRule1 = 164;
inline constexpr TReportPlace Memo5{11, 176.4, 162.5, 138.6}; // the seven captions
inline constexpr TReportPlace Memo6{213.8, 174.4, 520.9, 37.8};
inline constexpr TReportPlace Memo7{213.8, 214.3, 373.5, 22.7};
inline constexpr TReportPlace Memo8{213.8, 234.3, 373.5, 18.9};
inline constexpr TReportPlace Memo9{213.8, 254.3, 373.5, 18.9};
inline constexpr TReportPlace Memo10{213.8, 272.3, 373.5, 18.9};
inline constexpr TReportPlace Memo11{213.8, 291.3, 373.5, 22.7};
inline constexpr TReportPlace Memo12{7, 319.4, 60, 22.7};   // "Graph:"
inline constexpr TReportPlace Memo13{73, 319.4, 120, 22.7}; // "Main"
inline constexpr double TitleRule2 = 349.4;
inline constexpr TReportPlace Picture3{8, 371.4, 707.1, 395};
inline constexpr TReportPlace Memo14{8, 780.4, 100, 22.7};
inline constexpr TReportPlace Shape1{10, 814, 707, 83};
// Charts page.
inline constexpr TReportPlace GraphCaption{10, 65, 60, 22.7}, GraphName{75, 65, 120, 22.7};
inline constexpr double PageRule = 95;
inline constexpr TReportPlace Picture6{9, 101, 709, 299};
inline constexpr TReportPlace Notes6{9, 405, 100, 22.7};
inline constexpr TReportPlace Shape2{10, 430, 708, 75};
inline constexpr TReportPlace Picture7{12, 528, 706, 298};
inline constexpr TReportPlace Notes7{12, 831, 100, 22.7};
inline constexpr TReportPlace Shape3{14, 856, 704, 75};
// 3D page.
inline constexpr TReportPlace Picture14{10, 102, 707, 529};
inline constexpr TReportPlace Notes14{10, 640, 100, 22.7};
inline constexpr TReportPlace Shape6{10, 671, 707, 75};
// Parameters pages.
inline constexpr TReportPlace Parameters{8.2, 66, 120, 22.7};
inline constexpr double ParametersRule = 96;
inline constexpr std::array<double, 3> BoxRows{120.9, 400.6, 684.1};
inline constexpr std::array<double, 3> BoxSquareColumns{7.6, 249.4, 502.7};
inline constexpr std::array<double, 3> BoxTextColumns{45.4, 287.2, 540.5};
inline constexpr double BoxSquare = 18.9, BoxLineWidth = 170.1, BoxWideLineWidth = 211.7;
inline constexpr std::array<double, 9> BoxLineOffsets{0,     30.2,  60.5,  90.7, 117.2,
                                                      147.4, 177.6, 207.9, 234.3};
inline constexpr size_t BoxCount = 9;
} // namespace report_layout

// One unit box of the parameters page.
struct TReportUnit {
    std::string ID, Port, Name;
    float Temperature = 0, Speed = 0, Period = 0, RevSpin = 0, Volume = 0;
    int32_t WaveLen = 0;
    uint32_t Color = 0; // 24-bit RGB
};

// The report as data: what the pages show besides their fixed texts and charts.
struct TReportData {
    std::string ExperimentName;     // Memo6
    std::string Operator;           // Memo7
    std::string Duration;           // Memo8, "hh:mm hh:mm"
    std::string Started;            // Memo9
    std::string Units;              // Memo10
    std::string Software;           // Memo11
    std::string Date;               // the footer's "dd/mm/yyyy"
    std::vector<TReportUnit> Boxes; // units 1 to 9
    // The second parameters page is in the report only while no box is shown.
    bool HasSecondParametersPage() const { return Boxes.empty(); }
    int PageCount() const { return HasSecondParametersPage() ? 5 : 4; }
};

// A single-precision setting in the shortest general form that reads back as the same value
// ("12.3", "2000", "0.5").
std::string ReportNumber(float value);
// The nine lines of a unit box.
std::array<std::string, 9> UnitBoxLines(const TReportUnit& unit);
// The elapsed time rounded to whole minutes, then as hours (at least two digits) and minutes.
std::string ReportDuration(TTimeStamp start, TTimeStamp now);
// "dd/mm/yy hh:nn" of a valid stamp, else today's "dd/mm/yy".
std::string ReportStartText(TTimeStamp start, TTimeStamp now);
// "dd/mm/yyyy".
std::string ReportDate(TTimeStamp now);
bool IsValidStamp(TTimeStamp stamp);

// The live experiment, as the main window knows it.
struct TLiveReportInput {
    std::string ExperimentName, Operator, Caption;
    TTimeStamp Start; // FirstDataTimeStampReal
    TTimeStamp Now;
    bool LogEmpty = true;           // the live log's first data row is empty
    size_t LogUnits = 0;            // units in the live log's unit list
    std::vector<TReportUnit> Ports; // every open port, in list order
};
TReportData LiveReport(const TLiveReportInput& input);
TReportUnit ReportUnitOf(const TDLQPort& port);

// A reopened document: nothing when it has no unit. `durationTime` is the 3D view's
// duration text.
struct TDocumentReportInput {
    std::string SavedExp, SavedStaff, DurationTime, Caption;
    size_t LogUnits = 0;
    TTimeStamp Now;
};
std::optional<TReportData> DocumentReport(const TXMLRec& doc, const TDocumentReportInput& input);

// The online report's file name: "Run: 7" at 16:20:33 gives "Run_ 7(16_20).pdf".
std::string OnlineReportName(std::string_view experimentName, TTimeStamp now);
// The save dialog's default name for an experiment or document name.
std::string ReportDialogName(std::string_view name);

} // namespace kyt
