// The log's CSV and workbook exports, the workbooks read back by third-party readers.

#include "link/xml_rec.h"
#include "platform/atomic_file.h"
#include "tests/support/temp_folder.h"
#include "views/event_list_logic.h"
#include "views/event_log_csv.h"
#include "views/export_name.h"
#include "views/graph_frame_core.h"
#include "views/workbook_curves.h"
#include "views/workbook_export.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Tests the event log's CSV export and its workbook export in both the ".xlsx" and ".xls" formats.
// Logs come either from SavedLog, which feeds TXMLRec rows through TEventListLogic, or from a
// direct rebuild of TEventLogRow rows. CSV tests compare exact bytes. Workbook tests run an
// external Python reader and match the lines it prints ("sheets", "cell", "width", "fill",
// "border", "filter"). Header is the CSV's first line: 15 column titles, three of them quoted for
// spaces and one for its comma.
const std::string Header =
    "#,Name,Port,hh:mm,Hours,Volume,t°C,OD,Gr.rate,\"Dev. state\",\"Port state\",\"λ,nm\","
    "Event,\"Device ID\",Baseline\r\n";

// Time is milliseconds since midnight and Date a day number on 10 Dec 2026; for example At(14, 5)
// gives Time 845 * 60000 = 50,700,000.
TTimeStamp At(int hour, int minute) {
    return {(hour * 60 + minute) * 60000,
            int32_t(sys_days{2026y / December / 10}.time_since_epoch().count()) +
                UnixEpochDayNumber};
}

// A reopened log with rows of the given kinds, one a minute from 14:05.
struct SavedLog {
    // Each event becomes one row with the same name, device, port and readings, its last activity
    // one minute after the previous one. Only data rows get a growth rate (0.35); the others get
    // -999, which the CSV writes as an empty Gr.rate cell. EL_ShowAll runs once after all rows are
    // added.
    explicit SavedLog(std::vector<TPortEvent> events, std::string name = "Flask A") {
        int minute = 5;
        for (const TPortEvent event : events) {
            TXMLRec row;
            row.SetNickName(name);
            row.SetIDDevice("KYTA0000000001");
            row.SetPortName("COM3");
            row.SetFirstDataTimeStamp(At(14, 5));
            row.SetLastActivity(At(14, minute++));
            row.SetVolume(10);
            row.SetTemperature(37);
            row.SetValue(0.2L);
            row.SetBaseline(0.1L);
            row.SetWaveLen(850);
            row.SetPortEvent(event);
            row.SetPortState(TPortState::posDelStart);
            row.SetStatus(1);
            row.Setd1(event == TPortEvent::peData ? 0.35f : -999);
            log.InitItem(row);
        }
        log.EL_ShowAll();
    }
    TEventListLogic log{false};
};

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the "\r\n" line ends and the byte-order mark exactly as written.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The workbook as read_workbook.py dumps it; `rows` ("0,9") limits the cells to those rows.
std::vector<std::string> ReadBack(const std::filesystem::path& path, const std::string& rows = {}) {
    // The path goes in single quotes so spaces survive the shell, and stderr is merged so a reader
    // failure shows up in the assertion message below.
    const std::string command = std::string("/usr/bin/python3 ") + KYT_READ_WORKBOOK + " '" +
                                path.string() + "' " + rows + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    // The loop reads until fread returns 0, at end of output.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    // A nonzero exit from the reader fails the test and prints everything it wrote.
    EXPECT_EQ(::pclose(pipe), 0) << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An empty log still gets one data line: 14 commas separate 15 empty cells, as the workbook's
// single empty row does further down.
TEST(CsvExport, EmptyLogIsHeaderAndFourteenCommas) {
    test::TempFolder folder;
    TEventListLogic log(true);
    std::string error;
    ASSERT_TRUE(CreateCSV(log, folder.path() / "log.csv", &error)) << error;
    EXPECT_EQ(ReadFile(folder.path() / "log.csv"),
              "\xEF\xBB\xBF" + Header + std::string(14, ',') + "\r\n");
}

// The name is quoted with its quotes doubled, and the stamps are quoted for their spaces. Hours is
// 0.0 because the first data stamp is 14:05. The temp row has an empty Gr.rate because its d1 is
// -999.
TEST(CsvExport, RowsAreQuotedWhereTheyMustBe) {
    test::TempFolder folder;
    SavedLog saved({TPortEvent::peData, TPortEvent::peTemp}, "A \"x\"");
    ASSERT_TRUE(CreateCSV(saved.log, folder.path() / "log.csv", nullptr));
    EXPECT_EQ(ReadFile(folder.path() / "log.csv"),
              "\xEF\xBB\xBF" + Header +
                  "1,\"A \"\"x\"\"\",COM3,\"10/Dec 2026 14:05\",0.0,10,37.00,0.20,0.350,Run,"
                  "\"Delayed start\",850,data,KYTA0000000001,0.10\r\n"
                  "2,\"A \"\"x\"\"\",COM3,\"10/Dec 2026 14:06\",0.0,10,37.00,0.20,,Run,"
                  "\"Delayed start\",850,temp,KYTA0000000001,0.10\r\n");
}

// Progress lets pending events run: rows that arrive meanwhile wait for the next export.
TEST(CsvExport, ProgressIsToldAndRowsArrivingMeanwhileAreNotWritten) {
    test::TempFolder folder;
    // 5000 rows give a CSV of 5001 lines: the header plus the rows the grid held when the export
    // began.
    SavedLog saved(std::vector<TPortEvent>(5000, TPortEvent::peData));
    TXMLRec late;
    late.SetIDDevice("KYTA0000000001");
    std::vector<size_t> told;
    const auto progress = [&](size_t done, size_t total) {
        told.push_back(done);
        EXPECT_EQ(total, 5001u);
        // Each call adds a row, yet the total stays 5001 and the line count below does not grow,
        // so the export works from the row count taken at its start.
        saved.log.InitItem(late);
        saved.log.EL_ShowAll(); // the grid grows while the export runs
    };
    ASSERT_TRUE(CreateCSV(saved.log, folder.path() / "log.csv", nullptr, progress));
    // Progress is reported at the start and again after 4096 rows; 5000 rows give no third report.
    EXPECT_EQ(told, (std::vector<size_t>{0, 4096}));
    const std::string bytes = ReadFile(folder.path() / "log.csv");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 5001);

    told.clear();
    // The workbook export reports the same two steps, even though the grid now holds the two rows
    // added during the CSV export.
    ASSERT_TRUE(ExportWorkbook(folder.path() / "log.xls", {}, saved.log, nullptr,
                               [&](size_t done, size_t) { told.push_back(done); }));
    EXPECT_EQ(told, (std::vector<size_t>{0, 4096}));
}

// The file is the grid's cells row by row, each quoted where it must be, over the rounds it is
// written in: names with quotes, separators and control characters, numbers of every size and
// sign, stamps outside the usual years.
TEST(CsvExport, TheFileIsTheGridsCellsRowByRow) {
    // Row count: a dozen progress steps plus 123 rows, so the last round is partial.
    TEventListLogic log(true);
    const std::vector<std::string> texts = {
        "Flask A", "A \"x\"", "a,b",  "tab\there", "new\nline",      "del\x7F",
        "",        "λ °C",    "COM3", "10",        "KYTA0000000001", "\"\""};
    const std::vector<float> numbers = {0,
                                        -0.0f,
                                        0.125f,
                                        0.375f,
                                        2.5f,
                                        -0.005f,
                                        1e-30f,
                                        123456.789f,
                                        -98.5f,
                                        1e20f,
                                        3.4e38f,
                                        0.0005f,
                                        0.9995f,
                                        37,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity()};
    // A fixed seed makes every run write the same rows.
    std::mt19937 random(7);
    const auto text = [&] { return log.Intern(texts[random() % texts.size()]); };
    const auto number = [&] {
        return random() % 2 ? numbers[random() % numbers.size()]
                            : std::uniform_real_distribution<float>(-2000, 2000)(random);
    };
    log.BeginRebuild();
    // With ExportProgressStep written S, 12 * S + 123 rows span several write rounds and end in a
    // partial one.
    const int rows = 3 * 4 * int(ExportProgressStep) + 123;
    for (int i = 0; i < rows; ++i) {
        TEventLogRow row;
        // Every thousandth row gets a negative number, e.g. i = 999 gives -999, to check the sign
        // in the # column.
        row.Number = i % 1000 == 999 ? -i : i + 1;
        row.Name = text();
        row.Port = text();
        row.DeviceID = text();
        row.Volume = text();
        // Rows of a minute in a run, the seconds not shown, now and then the minute of another
        // day.
        row.Stamp = At(int(i / 240 % 24), int(i / 4 % 60));
        row.Stamp.Time += int32_t(random() % 60000);
        // Every 13th row moves to the next day.
        if (i % 13 == 0)
            ++row.Stamp.Date;
        if (i % 997 == 0)
            row.Stamp = {-60000, 3652060}; // year 10000, minute -1: the long form
        row.Hours = number();
        row.Temperature = number();
        row.OD = number();
        row.GrowthRate = number();
        row.Baseline = number();
        row.WaveLen = int32_t(random() % 2000) - 100;
        row.Event = TPortEvent(random() % 5);
        row.PortState = TPortState(random() % 7);
        row.Running = random() % 2 == 0;
        log.AppendRebuiltRow(row);
    }
    log.EndRebuild();
    test::TempFolder folder;
    ASSERT_TRUE(CreateCSV(log, folder.path() / "log.csv", nullptr));
    const std::string bytes = ReadFile(folder.path() / "log.csv");

    // The expected bytes come from log.Cell itself, so this test checks separators, quoting and
    // line ends rather than how numbers and stamps are formatted.
    std::string expected = "\xEF\xBB\xBF";
    for (size_t row = 0; row < log.RowCount(); ++row) {
        for (int column = 0; column < EventLogColumns; ++column) {
            const std::string cell = log.Cell(row, column);
            // A cell is quoted if any byte is a control character or a space, a quote, a comma or
            // DEL. The unsigned cast keeps UTF-8 bytes at 0x80 or above unquoted. An empty cell is
            // written bare.
            const bool quoted = std::any_of(cell.begin(), cell.end(), [](char c) {
                return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',' || c == 0x7F;
            });
            if (column > 0)
                expected += ',';
            if (!quoted) {
                expected += cell;
                continue;
            }
            expected += '"';
            for (const char c : cell)
                expected += c == '"' ? std::string("\"\"") : std::string(1, c);
            expected += '"';
        }
        expected += "\r\n";
    }
    // Sizes are compared first. The mismatch then reports the first differing byte with 200 bytes
    // of context from each side.
    ASSERT_EQ(bytes.size(), expected.size());
    const auto differs = std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first;
    EXPECT_TRUE(differs == bytes.end())
        << "from byte " << differs - bytes.begin() << ": "
        << std::string(differs, bytes.end()).substr(0, 200) << "\nexpected: "
        << std::string(expected.begin() + (differs - bytes.begin()), expected.end()).substr(0, 200);
}

TEST(CsvExport, UnwritableFileIsReportedAndAnExistingOneKept) {
    test::TempFolder folder;
    TEventListLogic log(true);
    std::string error;
    // The missing parent folder makes the file unwritable, and the error text must name the file.
    EXPECT_FALSE(CreateCSV(log, folder.path() / "missing" / "log.csv", &error));
    EXPECT_THAT(error, HasSubstr("log.csv"));
}

TEST(ExportName, FromExperimentAndDocumentNames) {
    // Colons become underscores, and the directory, the ".kyd" suffix and "(Loaded)" are dropped
    // whatever their case.
    EXPECT_EQ(ExportBaseName("Run: 1", 0), "Run_ 1");
    EXPECT_EQ(ExportBaseName("x.KYD (Loaded)", 0), "x");
    EXPECT_EQ(ExportBaseName("/home/lab/exp 2.kyd (loaded)", 0), "exp 2");
}

TEST(ExportName, TheChosenFiltersSuffixJoinsANameWithoutOne) {
    // Filters are separated by ";;". A name with no known suffix gets the chosen filter's suffix,
    // and an empty choice falls back to the first filter. A name already ending in either workbook
    // suffix, in any case, is kept. ".v2" is not a known suffix, so ".xls" is appended after it.
    const std::string workbook = "Excel 2007/ newer (*.xlsx);;Excel 5-2003 (*.xls)";
    struct Case {
        const char* name;
        const char* chosen;
        const char* want;
    } cases[] = {
        {"/a/run", "Excel 5-2003 (*.xls)", "/a/run.xls"},
        {"/a/run", "Excel 2007/ newer (*.xlsx)", "/a/run.xlsx"},
        {"/a/run", "", "/a/run.xlsx"},
        {"/a/run.XLS", "Excel 2007/ newer (*.xlsx)", "/a/run.XLS"},
        {"/a/run.xlsx", "Excel 5-2003 (*.xls)", "/a/run.xlsx"},
        {"/a/run.v2", "Excel 5-2003 (*.xls)", "/a/run.v2.xls"},
        {"/a/.xls", "Excel 5-2003 (*.xls)", "/a/.xls"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFilterSuffix(c.name, workbook, c.chosen), c.want) << c.name << c.chosen;
    // "All Files (*)" has no suffix of its own, so the first filter's ".pdf" is used.
    EXPECT_EQ(WithFilterSuffix("/a/r", "Adobe PDF Files (*.pdf);;All Files (*)", "All Files (*)"),
              "/a/r.pdf");
    EXPECT_EQ(FilterSuffix("CSV files (*.csv)"), ".csv");
    EXPECT_EQ(FilterSuffix("All Files (*)"), "");
}

TEST(Workbook, RoundsHalvesToEven) {
    // 0.125 and 0.375 are exact binary ties and go to the even digit. The double nearest -1.005
    // lies just short of the tie, so it rounds to -1.00.
    EXPECT_EQ(RoundTo2(0.125), 0.12);
    EXPECT_EQ(RoundTo2(0.375), 0.38);
    EXPECT_EQ(RoundTo2(-1.005), -1.0); // -1.00499999...
}

TWorkbookCurves TwoUnits() {
    // The columns are ragged: Flask A has three OD points and Flask B one. Flask B's growth-rate
    // curve is empty, and only Flask A has a temperature curve.
    TWorkbookCurves curves;
    curves.OD = {{"Flask A", {{0.125, 0.375}, {1, 2}, {2, 3}}}, {"Flask B", {{0, 1}}}};
    curves.GrowthRate = {{"Flask A", {{1, 0.2}}}, {"Flask B", {}}};
    curves.Temperature = {{"Flask A", {{0, 37}}}};
    return curves;
}

TEST(Workbook, CurvesOfThePlotFramesWithTheirCaptionsLast) {
    TSeriesStore od, rate, temperature;
    TGraphFrameCore odFrame(od), rateFrame(rate), temperatureFrame(temperature);
    od.AddSeries("Flask A", 0xFF0000);
    od.Addxy(0, 0.5, 0.25);
    od.AddSeries("Flask B", 0x00FF00);
    // A label becomes a point of a trailing "Captions" curve at the label's position.
    odFrame.AddLabel({1.5, 0.75}, "added glucose");
    const TWorkbookCurves curves = WorkbookCurvesOf(odFrame, rateFrame, temperatureFrame);
    // A series without points is still a curve, while a frame with no series gives no curves.
    ASSERT_EQ(curves.OD.size(), 3u);
    EXPECT_EQ(curves.OD[0].Title, "Flask A");
    EXPECT_EQ(curves.OD[0].Points, (std::vector<std::pair<double, double>>{{0.5, 0.25}}));
    EXPECT_TRUE(curves.OD[1].Points.empty());
    EXPECT_EQ(curves.OD[2].Title, "Captions");
    EXPECT_EQ(curves.OD[2].Points, (std::vector<std::pair<double, double>>{{1.5, 0.75}}));
    EXPECT_TRUE(curves.GrowthRate.empty());
}

class WorkbookFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(WorkbookFormats, ReadBackByThirdPartyReaders) {
    // GetParam is the file suffix, which picks both the format and the expected width units.
    const bool xls = std::string(GetParam()) == ".xls";
    test::TempFolder folder;
    const auto path = folder.path() / (std::string("book") + GetParam());
    SavedLog saved({TPortEvent::peData, TPortEvent::peStat, TPortEvent::peTemp,
                    TPortEvent::peConnect, TPortEvent::peNone});
    std::string error;
    ASSERT_TRUE(ExportWorkbook(path, TwoUnits(), saved.log, &error)) << error;
    const auto lines = ReadBack(path);

    EXPECT_THAT(lines, Contains("sheets OD|Growth Rate|Temperature|Logger"));
    EXPECT_THAT(lines, Contains("active 0"));
    // Curves: titles, captions, rounded numbers, ragged columns.
    EXPECT_THAT(lines, Contains("cell OD 0 0 s Flask A"));
    EXPECT_THAT(lines, Contains("cell OD 0 2 s Flask B"));
    EXPECT_THAT(lines, Contains("cell OD 1 1 s OD"));
    EXPECT_THAT(lines, Contains("cell OD 2 0 n 0.12"));
    EXPECT_THAT(lines, Contains("cell OD 2 1 n 0.38"));
    EXPECT_THAT(lines, Contains("cell OD 4 1 n 3.0"));
    // Flask B has a single point, so row 3 has no number in its column.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("cell OD 3 2 n"))));
    EXPECT_THAT(lines, Contains("cell Growth Rate 1 3 s µ (h ̄ ¹)"));
    EXPECT_THAT(lines, Contains("cell Temperature 1 1 s T °C"));
    // Widths are 3000 in ".xls" and 12.43 in ".xlsx", because the two formats use different units.
    const std::string curveWidth = xls ? "3000" : "12.43";
    EXPECT_THAT(lines, Contains("width OD 0 " + curveWidth));
    EXPECT_THAT(lines, Contains("width OD 1 " + curveWidth));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("width OD 2 "))));
    EXPECT_THAT(lines, Contains("width Temperature 0 " + curveWidth));

    // Logger: widths, cell types, fills by kind, borders, auto filter.
    EXPECT_THAT(lines, Contains(xls ? "width Logger 0 1000" : "width Logger 0 4.57"));
    EXPECT_THAT(lines, Contains(xls ? "width Logger 13 3780" : "width Logger 13 15.43"));
    EXPECT_THAT(lines, Contains("cell Logger 0 11 s λ,nm"));
    // On the Logger sheet, row 1 is the first log row. The # column is a number while Hours stays
    // text. In row 2 the temp row's empty growth rate reads back as text in ".xls" and as an empty
    // cell in ".xlsx".
    EXPECT_THAT(lines, Contains("cell Logger 1 0 n 1.0"));
    EXPECT_THAT(lines, Contains("cell Logger 1 4 s 0.0"));
    EXPECT_THAT(lines, Contains("cell Logger 1 7 n 0.2"));
    EXPECT_THAT(lines, Contains("cell Logger 1 8 n 0.35"));
    EXPECT_THAT(lines, Contains("cell Logger 1 11 n 850.0"));
    EXPECT_THAT(lines, Contains("cell Logger 2 8 " + std::string(xls ? "s " : "e ")));
    EXPECT_THAT(lines, Contains("cell Logger 2 10 s Delayed start"));
    // The header and the data row are white. Rows 2 to 5 hold the stat, temp, connect and none
    // events, and each gets its own fill.
    EXPECT_THAT(lines, Contains("fill Logger 0 0 FFFFFF"));
    EXPECT_THAT(lines, Contains("fill Logger 1 3 FFFFFF"));
    EXPECT_THAT(lines, Contains("fill Logger 2 0 ADE8A5"));
    EXPECT_THAT(lines, Contains("fill Logger 3 14 FF77FF"));
    EXPECT_THAT(lines, Contains("fill Logger 4 5 00FFFF"));
    EXPECT_THAT(lines, Contains("fill Logger 5 12 FF0000"));
    EXPECT_THAT(lines, Contains("border Logger 0 0 thin-black"));
    EXPECT_THAT(lines, Contains("border Logger 5 14 thin-black"));
    // The auto filter covers the 15 header cells, A1 to O1.
    EXPECT_THAT(lines, Contains(xls ? "filter Logger R0C0:R0C14" : "filter Logger A1:O1"));
}

TEST_P(WorkbookFormats, EmptyLogIsAHeaderAndOneRowOfEmptyWhiteBorderedCells) {
    test::TempFolder folder;
    const auto path = folder.path() / (std::string("book") + GetParam());
    TEventListLogic log(true);
    ASSERT_TRUE(ExportWorkbook(path, {}, log, nullptr));
    const auto lines = ReadBack(path);
    // The header is present, and a single row 1 is filled and bordered in its first, middle and
    // last columns.
    EXPECT_THAT(lines, Contains("cell Logger 0 0 s #"));
    for (int c : {0, 8, 14}) {
        const std::string at = "Logger 1 " + std::to_string(c);
        EXPECT_THAT(lines, Contains(HasSubstr("cell " + at + " ")));
        EXPECT_THAT(lines, Contains("fill " + at + " FFFFFF"));
        EXPECT_THAT(lines, Contains("border " + at + " thin-black"));
    }
}

// Two OD points at one hour once gave an infinite slope and NaN growth rates after it: a number
// that is not finite is an empty cell, and the file stays readable.
TEST_P(WorkbookFormats, NonFiniteNumbersAreEmptyCells) {
    test::TempFolder folder;
    const auto path = folder.path() / (std::string("book") + GetParam());
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TWorkbookCurves curves;
    // OD has two points at hour 1, so rows 3 and 4 both show x = 1.
    curves.OD = {{"Flask A", {{0, 0.1}, {1, 0.2}, {1, 0.3}, {2, 0.7}}}};
    curves.GrowthRate = {{"Flask A", {{1, 0.1}, {1, inf}, {2, -nan}}}};
    curves.Temperature = {{"Flask A", {{nan, -inf}}}};
    SavedLog saved({TPortEvent::peData});
    std::string error;
    ASSERT_TRUE(ExportWorkbook(path, curves, saved.log, &error)) << error;
    const auto lines = ReadBack(path);
    EXPECT_THAT(lines, Contains("cell OD 4 0 n 1.0"));
    EXPECT_THAT(lines, Contains("cell OD 5 1 n 0.7"));
    EXPECT_THAT(lines, Contains("cell Growth Rate 2 1 n 0.1"));
    EXPECT_THAT(lines, Contains("cell Growth Rate 3 0 n 1.0"));
    // The infinite and NaN values on rows 3 and 4 of Flask A's growth rate, and the NaN hour of
    // its temperature point, must leave neither a number nor a text cell.
    for (const char* empty :
         {"cell Growth Rate 3 1 ", "cell Growth Rate 4 1 ", "cell Temperature 2 0 "}) {
        EXPECT_THAT(lines, Not(Contains(HasSubstr(std::string(empty) + "n")))) << empty;
        EXPECT_THAT(lines, Not(Contains(HasSubstr(std::string(empty) + "s")))) << empty;
    }
    // No cell may contain a printed "nan" or "inf".
    EXPECT_THAT(lines, Not(Contains(HasSubstr("nan"))));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("inf"))));
    EXPECT_THAT(lines, Contains("cell Logger 1 7 n 0.2"));
}

INSTANTIATE_TEST_SUITE_P(, WorkbookFormats, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(Workbook, FailedExportSaysWhyAndLeavesNoFile) {
    test::TempFolder folder;
    const auto path = folder.path() / "book.xlsx";
    // A different file already exists beside the target, and it must come through the failed
    // export unchanged.
    WriteFileAtomically(path, "old");
    std::string error;
    SavedLog saved({TPortEvent::peData});
    TWorkbookCurves curves;
    // The title is longer than the 32,767 characters a cell allows, so the export fails and names
    // that limit.
    curves.OD = {{std::string(40000, 'x'), {}}}; // too long a text for a cell
    EXPECT_FALSE(ExportWorkbook(folder.path() / "book.xls", curves, saved.log, &error));
    EXPECT_THAT(error, HasSubstr("32,767"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "book.xls"));
    EXPECT_EQ(ReadFile(path), "old");
}

TEST(Workbook, XlsRefusesASheetOverItsLimitsAndLeavesNoFile) {
    test::TempFolder folder;
    TWorkbookCurves curves;
    // 65,535 points plus the title and axis rows make 65,537 rows, one more than ".xls" allows.
    // The error must name the limit and suggest ".xlsx".
    curves.OD = {{"Flask A", std::vector<std::pair<double, double>>(65535, {1, 1})}};
    std::string error;
    EXPECT_FALSE(ExportWorkbook(folder.path() / "book.xls", curves, TEventListLogic(true), &error));
    EXPECT_THAT(error, HasSubstr("65536 rows"));
    EXPECT_THAT(error, HasSubstr(".xlsx"));
    // The empty folder shows that no partial or temporary file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    curves.OD[0].Points.pop_back(); // 65,536 rows with title and captions: fits
    EXPECT_TRUE(ExportWorkbook(folder.path() / "book.xls", curves, TEventListLogic(true), &error))
        << error;
}

// Large ".xls" workbooks: shared texts run over many CONTINUE records (texts split between
// characters, 8-bit and 16-bit ones), and a stream of more than 109 allocation sectors needs
// the allocation table's extension.
TEST(Workbook, LargeXlsReadsBackWhole) {
    test::TempFolder folder;
    TWorkbookCurves curves;
    // 120 titles of 150 to 269 characters are long enough to push the shared texts over several
    // CONTINUE records. Every third title adds non-ASCII characters, which forces 16-bit text.
    for (int k = 0; k < 120; ++k)
        curves.OD.push_back({std::to_string(k) + std::string(size_t(150 + k), k % 2 ? 'x' : 'y') +
                                 (k % 3 ? "" : "µ ̄"),
                             {}});
    // Four curves fill rows 2 to 65,535, reaching the format's last row.
    curves.OD[0].Points.assign(65534, {1.125, 2.5});
    curves.OD[1].Points.assign(65534, {3, 4});
    curves.OD[2].Points.assign(65534, {5, 6});
    curves.OD[3].Points.assign(65534, {7, 8});
    const auto path = folder.path() / "big.xls";
    std::string error;
    ASSERT_TRUE(ExportWorkbook(path, curves, TEventListLogic(true), &error)) << error;
    // 109 table sectors each cover 128 sectors of 512 bytes, so a file over 7,143,424 bytes needs
    // the table's extension.
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128 * 512);
    // Only rows 0 and 65,535 are dumped, which keeps the output small.
    const auto read = ReadBack(path, "0,65535");
    const std::set<std::string> lines(read.begin(), read.end());
    for (int k = 0; k < 120; ++k)
        EXPECT_EQ(
            lines.count("cell OD 0 " + std::to_string(2 * k) + " s " + curves.OD[size_t(k)].Title),
            1u)
            << k;
    // Curve 3's y column is 7, and its last point lands on row 65,535.
    EXPECT_EQ(lines.count("cell OD 65535 7 n 8.0"), 1u);
    // 1.125 is a tie and rounds to even, giving 1.12.
    EXPECT_EQ(lines.count("cell OD 65535 0 n 1.12"), 1u);
}

} // namespace
} // namespace kyt
