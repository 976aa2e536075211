// The live event log rebuilt from the live data table: texts, filters, growth rates and the
// feed of the open units' live growth state.

#include "experiment/device_growth_rate.h"
#include "experiment/dm.h"
#include "experiment/event_log_walk.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "tests/support/temp_folder.h"
#include "views/event_list_logic.h"
#include "views/event_log_csv.h"

#include <chrono>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono;

// Days since the Unix epoch from chrono, shifted by UnixEpochDayNumber into the day numbering the
// records use.
int32_t Day(year_month_day date) {
    return int32_t(sys_days{date}.time_since_epoch().count()) + UnixEpochDayNumber;
}

// Time is milliseconds since midnight. Example: At(14, 5) gives (14*60 + 5) * 60000 = 50700000 on
// 10 December 2026.
TTimeStamp At(int hour, int minute) {
    return {(hour * 60 + minute) * 60000, Day(2026y / December / 10)};
}

struct LogFixture : ::testing::Test {
    // The data set must exist before any record is appended.
    LogFixture() { dm.DevData().CreateDataSet(); }

    // A HeaderRowType row on the SPECIAL port, which the walk skips.
    void Header() {
        TDevDataRecord r;
        r.rtype = HeaderRowType;
        r.Port = "SPECIAL";
        dm.AppendDevDataRecord(r);
    }
    // The port follows the name: "Flask A" goes on COM3 and any other name on COM4. Volume,
    // baseline, temperature and running state are fixed, and the wavelength defaults to 850.
    void Row(std::string name, std::string id, TTimeStamp at, TPortEvent event, float od,
             int32_t waveLen = 850) {
        TDevDataRecord r;
        r.Port = name == "Flask A" ? "COM3" : "COM4";
        r.NickName = std::move(name);
        r.ID = std::move(id);
        r.Time = at.Time;
        r.Date = at.Date;
        r.event = int32_t(event);
        r.od = od;
        r.Volume = 10;
        r.WaveLen = waveLen;
        r.Baseline = 0.10f;
        r.Temperature = 37;
        r.devstat = 1;
        r.PortState = int32_t(TPortState::posRunning);
        r.rtype = 1;
        dm.AppendDevDataRecord(r);
    }
    // The one-unit experiment: three data rows and a temperature row.
    void FlaskA() {
        Header();
        Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peData, 0.30f);
        Row("Flask A", "KYTA0000000001", At(14, 35), TPortEvent::peTemp, 0.30f);
        Row("Flask A", "KYTA0000000001", At(15, 5), TPortEvent::peData, 0.50f);
        Row("Flask A", "KYTA0000000001", At(15, 35), TPortEvent::peData, 0.90f);
    }
    // 13:35 is passed as the experiment start, so the hours column counts from it; 14:05 gives
    // 0.5.
    void Rebuild(bool showAll) {
        LoadDataFromDBToLogger(log, dm.DevData(), globs.PortList, At(13, 35), showAll);
    }
    // Starts at row 1 because row 0 is the grid's header, for example Cell(0, 6) is "t°C".
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (size_t row = 1; row < log.RowCount(); ++row)
            texts.push_back(log.Cell(row, column));
        return texts;
    }
    // Lists the units as live events would.
    void ListUnit(std::string name, std::string id) {
        TDLQPort port;
        port.SetNickName(std::move(name));
        port.SetIDDevice(std::move(id));
        log.InitItemDB(port);
    }

    Tdm dm;
    KytGlobs globs;
    TEventListLogic log{true};
};

using V = std::vector<std::string>;

TEST_F(LogFixture, ShowAllGivesTheTextsOfEveryUnitRow) {
    FlaskA();
    Rebuild(true);
    // Five rows are the grid header plus four unit rows; the header record adds no row.
    ASSERT_EQ(log.RowCount(), 5u);
    EXPECT_EQ(log.Cell(0, 6), "t°C");
    // Hours count from the experiment's start, half an hour before the first row.
    const V first{"1",    "Flask A", "COM3", "10/Dec 2026 14:05", "0.5", "10",   "37.00",
                  "0.20", "",        "Run",  "Running",           "850", "data", "KYTA0000000001",
                  "0.10"};
    for (int c = 0; c < EventLogColumns; ++c)
        EXPECT_EQ(log.Cell(1, c), first[size_t(c)]) << c;
    EXPECT_EQ(Column(0), (V{"1", "2", "3", "4"}));
    // OD here is the reading less the 0.10 baseline: 0.30 gives 0.20 and 0.90 gives 0.80.
    EXPECT_EQ(Column(4), (V{"0.5", "1.0", "1.5", "2.0"}));
    EXPECT_EQ(Column(7), (V{"0.20", "0.20", "0.40", "0.80"}));
    // The temperature row adds no slope. Row 3 gives (0.40 - 0.20) / 1 h = 0.200. Row 4 slopes
    // (0.80 - 0.40) / 0.5 h = 0.8, smoothed to 0.75*0.2 + 0.25*0.8 = 0.350.
    EXPECT_EQ(Column(8), (V{"", "", "0.200", "0.350"}));
    EXPECT_EQ(Column(12), (V{"data", "temp", "data", "data"}));
}

TEST_F(LogFixture, CsvOfTheRebuiltLog) {
    FlaskA();
    ListUnit("Flask A", "KYTA0000000001");
    // Unticking the temperature kind leaves data rows only.
    log.CheckBoxClick(TPortEvent::peTemp, false);
    Rebuild(false);
    test::TempFolder folder;
    ASSERT_TRUE(CreateCSV(log, folder.path() / "log.csv", nullptr));
    std::ifstream in(folder.path() / "log.csv", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The file starts with a UTF-8 byte order mark and uses CRLF line ends. Row numbers 1, 3 and 4
    // keep the gap left by the filtered temperature row.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF#,Name,Port,hh:mm,Hours,Volume,t°C,OD,Gr.rate,\"Dev. state\","
                     "\"Port state\",\"λ,nm\",Event,\"Device ID\",Baseline\r\n"
                     "1,\"Flask A\",COM3,\"10/Dec 2026 14:05\",0.5,10,37.00,0.20,,Run,Running,850,"
                     "data,KYTA0000000001,0.10\r\n"
                     "3,\"Flask A\",COM3,\"10/Dec 2026 15:05\",1.5,10,37.00,0.40,0.200,Run,Running,"
                     "850,data,KYTA0000000001,0.10\r\n"
                     "4,\"Flask A\",COM3,\"10/Dec 2026 15:35\",2.0,10,37.00,0.80,0.350,Run,Running,"
                     "850,data,KYTA0000000001,0.10\r\n");
}

// A stored infinity or NaN is no number: its cell stays empty on screen and in the CSV file.
TEST_F(LogFixture, NonFiniteFieldsAreEmptyCellsInTheCsv) {
    Header();
    Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peData, 0.30f);
    TDevDataRecord r;
    r.Port = "COM3";
    r.NickName = "Flask A";
    r.ID = "KYTA0000000001";
    r.Time = At(14, 35).Time;
    r.Date = At(14, 35).Date;
    r.event = int32_t(TPortEvent::peTemp);
    // A NaN OD, a negative infinite temperature and a NaN baseline on one row.
    r.od = std::numeric_limits<float>::quiet_NaN();
    r.Volume = 10;
    r.Temperature = -std::numeric_limits<float>::infinity();
    r.Baseline = std::numeric_limits<float>::quiet_NaN();
    r.WaveLen = 850;
    r.rtype = 1;
    dm.AppendDevDataRecord(r);
    Rebuild(true);
    test::TempFolder folder;
    ASSERT_TRUE(CreateCSV(log, folder.path() / "log.csv", nullptr));
    std::ifstream in(folder.path() / "log.csv", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Temperature, OD, growth rate and baseline cells are all empty on row 2.
    EXPECT_NE(
        bytes.find("\r\n2,\"Flask A\",COM3,\"10/Dec 2026 14:35\",1.0,10,,,,Stop,Idle,850,temp,"
                   "KYTA0000000001,\r\n"),
        std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    EXPECT_EQ(bytes.find("inf"), std::string::npos);
}

TEST_F(LogFixture, KindBoxFiltersKeepTheTableNumbers) {
    FlaskA();
    ListUnit("Flask A", "KYTA0000000001");
    log.CheckBoxClick(TPortEvent::peTemp, false); // no table behind this log: nothing rebuilt
    Rebuild(false);
    // Row numbers stay those of the table, so the filtered row 2 leaves a gap.
    EXPECT_EQ(Column(0), (V{"1", "3", "4"}));
    EXPECT_EQ(Column(8), (V{"", "0.200", "0.350"}));
}

TEST_F(LogFixture, RowWithoutWaveLengthShowsTheRawOD) {
    Header();
    // Wavelength 0 shows the OD as read, with no baseline taken off.
    Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peData, 0.30f, 0);
    Rebuild(true);
    EXPECT_EQ(log.Cell(1, 7), "0.30");
}

TEST_F(LogFixture, EmptyTableGivesHeaderAndOneEmptyRow) {
    Header();
    Rebuild(true);
    // A table holding only a header still yields the grid header and one empty row.
    ASSERT_EQ(log.RowCount(), 2u);
    for (int c = 0; c < EventLogColumns; ++c)
        EXPECT_EQ(log.Cell(1, c), "");
}

TEST_F(LogFixture, ZeroTimeStepTakesNoSlope) {
    Header();
    Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peData, 0.30f);
    Row("Flask A", "KYTA0000000001", At(15, 5), TPortEvent::peData, 0.50f);
    Row("Flask A", "KYTA0000000001", At(15, 5), TPortEvent::peData, 0.70f);
    Row("Flask A", "KYTA0000000001", At(16, 5), TPortEvent::peData, 0.90f);
    Rebuild(true);
    // The repeated time keeps the rate and becomes the latest point: the next slope is 0.2.
    EXPECT_EQ(Column(8), (V{"", "0.200", "0.200", "0.200"}));
}

TEST_F(LogFixture, OpenUnitsGrowthStateIsFedInHoursFromTheExperimentStart) {
    FlaskA();
    // Give takes ownership and returns the port it now holds.
    TDLQPort* port = globs.PortList.Give(std::make_unique<TDLQPort>());
    port->SetIDDevice("KYTA0000000001");
    port->SetRawData(std::make_unique<TRawData>());
    // Five stale pairs that the rebuild must replace.
    for (float t : {1.f, 2.f, 3.f, 4.f, 5.f})
        port->RawData()->SetGrowthRateAndTime(t, t * 7); // a state the table knows nothing of
    Rebuild(true);
    const TRawData& raw = *port->RawData();
    // Three data rows give three entries. The last is at 2.0 h, its value is 0.90 - 0.10 = 0.8,
    // and its smoothed rate is 0.35, as in the log.
    EXPECT_EQ(raw.GetGrowthRateLength(), 3);
    EXPECT_FLOAT_EQ(raw.GetGrowthRateTime(), 2.0f); // 15:35 from the 13:35 start
    EXPECT_FLOAT_EQ(raw.Value(), 0.8f);
    EXPECT_NEAR(raw.GetGrowthRate(), 0.35, 1e-5);
}

TEST_F(LogFixture, HeaderAndBaselineRowsAreSkipped) {
    FlaskA();
    TDevDataRecord baseline;
    baseline.rtype = BaselineRowType;
    baseline.ID = "KYTA0000000001";
    // A baseline row and a second header both follow the data; neither adds a grid row.
    dm.AppendDevDataRecord(baseline);
    Header();
    Rebuild(true);
    EXPECT_EQ(log.RowCount(), 5u);
}

TEST_F(LogFixture, UntickedUnitLeavesGapsInTheNumbers) {
    Header();
    Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peData, 0.30f);
    Row("Flask B", "KYTB0000000002", At(14, 6), TPortEvent::peData, 0.30f);
    Row("Flask A", "KYTA0000000001", At(14, 35), TPortEvent::peData, 0.40f);
    ListUnit("Flask A", "KYTA0000000001");
    ListUnit("Flask B", "KYTB0000000002");
    // Index 1 is Flask B, listed second, so only Flask A's rows remain under table numbers 1 and
    // 3.
    log.slvCheckBItemChecked(1, false);
    Rebuild(false);
    EXPECT_EQ(Column(0), (V{"1", "3"}));
    EXPECT_EQ(Column(1), (V{"Flask A", "Flask A"}));
}

TEST_F(LogFixture, ShowAllShowsNothingRowsAFilterDoesNot) {
    Header();
    Row("Flask A", "KYTA0000000001", At(14, 5), TPortEvent::peNone, 0.30f);
    Row("Flask A", "KYTA0000000001", At(14, 6), TPortEvent::peConnect, 0.30f);
    ListUnit("Flask A", "KYTA0000000001");
    // With show-all on, a peNone row appears as "nothing"; a filtered rebuild drops it.
    Rebuild(true);
    EXPECT_EQ(Column(12), (V{"nothing", "connect"}));
    Rebuild(false);
    EXPECT_EQ(Column(12), (V{"connect"}));
}

TEST_F(LogFixture, BadTableEndsTheWalkWithTheRowsSoFar) {
    // A table without the fields the walk reads: it stops at the first row, the grid is finished.
    TDataTable broken({{"rtype", TFieldType::ftInteger, 0}});
    broken.CreateDataSet();
    broken.Append();
    LoadDataFromDBToLogger(log, broken, globs.PortList, At(13, 35), true);
    // The header row plus one row, so the grid is still finished.
    EXPECT_EQ(log.RowCount(), 2u);
}

TEST(DeviceGrowthRate, SmoothsSlopesAndSkipsSteps) {
    // Starts with a point of 0.2 at time 0.
    TDeviceGrowthRate r(0.2L, 0);
    r.Add(0.3L, 0); // no step yet: replaces the first point
    EXPECT_EQ(r.Count, 1);
    // (0.5 - 0.3) / 1 = 0.2 is the first slope, taken as it is.
    r.Add(0.5L, 1);
    EXPECT_NEAR(double(r.gr), 0.2, 1e-12);
    // (0.9 - 0.5) / 0.5 = 0.8 is blended as three quarters old rate and one quarter new slope.
    r.Add(0.9L, 1.5L);
    EXPECT_NEAR(double(r.gr), 0.75 * 0.2 + 0.25 * 0.8, 1e-12);
}

} // namespace
} // namespace kyt
