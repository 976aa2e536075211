/*
 * Checks how report data is built from a live session and from a loaded document, how its numbers
 * and durations read, and how report file names are made. Run7 and FlaskA give a one-unit baseline
 * that each test copies and varies. At places stamps by day offset from Dec10, so spans over
 * midnight or several days can be built. DocumentReport is fed a TXMLRec tree whose unit records
 * hold a queue of rows, and each box comes from its unit's last row.
 */
#include "link/xml_rec.h"
#include "views/report_data.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

constexpr int32_t Dec10 = 739960; // day number of 2026-12-10

// The stamp holds milliseconds since midnight plus a day number; for example, At(1, 0, 10, 0)
// gives {600000, Dec10 + 1}.
TTimeStamp At(int day, int h, int m, int s) {
    return {((h * 60 + m) * 60 + s) * 1000, Dec10 + day};
}

// Values follow the order of the box lines checked below: serial, port, name, temperature, RPM,
// measurement frequency, spin period, volume and wavelength, then one more value.
TReportUnit FlaskA() {
    return {"KYTA0000000001", "COM3", "Flask A", 37.0f, 2000, 1, 1, 10, 850, 0xFF0000};
}

TLiveReportInput Run7() {
    TLiveReportInput in;
    in.ExperimentName = "Run 7";
    in.Operator = "J. Doe";
    in.Caption = "KYT rack control";
    in.Start = At(0, 14, 5, 0);
    // Now minus Start is 2:30:10, which rounds to the "02:30" duration expected below.
    in.Now = At(0, 16, 35, 10);
    in.LogEmpty = false;
    in.LogUnits = 1;
    in.Ports = {FlaskA()};
    return in;
}

TEST(ReportData, LiveReportFillsEveryField) {
    const TReportData r = LiveReport(Run7());
    EXPECT_EQ(r.ExperimentName, "Run 7");
    EXPECT_EQ(r.Operator, "J. Doe");
    EXPECT_EQ(r.Duration, "02:30 hh:mm");
    EXPECT_EQ(r.Started, "10/12/26 14:05");
    EXPECT_EQ(r.Units, "1");
    EXPECT_EQ(r.Software, "KYT rack control");
    EXPECT_EQ(r.Date, "10/12/2026");
    ASSERT_EQ(r.Boxes.size(), 1u);
    // With at least one unit the report has four pages; only a report with no units gets the fifth
    // page.
    EXPECT_EQ(r.PageCount(), 4);
    EXPECT_EQ(UnitBoxLines(r.Boxes[0]),
              (std::array<std::string, 9>{"S/n: KYTA0000000001", "Port: COM3", "Name: Flask A",
                                          "Temperature: 37.00°C", "RPM: 2000 min ̄ ¹",
                                          "Measurement freq.: 1 min ̄ ¹", "Rev. Spin period: 1 sec",
                                          "Volume: 10 ml", "λ: 850 nm"}));
}

TEST(ReportData, NumbersKeepTheirShortestText) {
    // Single-precision settings read as typed, not as their double expansion.
    EXPECT_EQ(ReportNumber(12.3f), "12.3");
    EXPECT_EQ(ReportNumber(0.5f), "0.5");
    EXPECT_EQ(ReportNumber(2000.f), "2000");
    TReportUnit u = FlaskA();
    u.Temperature = 36.555f;
    u.Volume = 12.3f;
    const auto lines = UnitBoxLines(u);
    // Temperature always shows two decimals, so 36.555f reads 36.56, while volume keeps its
    // shortest text.
    EXPECT_EQ(lines[3], "Temperature: 36.56°C");
    EXPECT_EQ(lines[7], "Volume: 12.3 ml");
}

TEST(ReportData, Durations) {
    struct Case {
        TTimeStamp start, now;
        const char* text;
    } cases[] = {
        {At(0, 0, 0, 0), At(5, 5, 0, 0), "125:00"},
        {At(0, 10, 0, 0), At(0, 12, 59, 40), "03:00"}, // rounded first, never "02:60"
        {At(0, 10, 0, 0), At(0, 10, 0, 29), "00:00"},
        {At(0, 23, 50, 0), At(1, 0, 10, 0), "00:20"}, // over midnight
        {{0, 0}, At(0, 10, 0, 0), "00:00"},           // no start stamp
        {At(0, 10, 0, 0), At(0, 9, 0, 0), "00:00"},   // clock set back
    };
    // Hours are not wrapped at 24, so 5 days and 5 hours read 125:00. 2:59:40 rounds to 3:00
    // before hours and minutes are split. A zero start stamp or a now before the start gives
    // 00:00.
    for (const Case& c : cases)
        EXPECT_EQ(ReportDuration(c.start, c.now), c.text) << c.text;

    TLiveReportInput in = Run7();
    in.LogEmpty = true;
    EXPECT_EQ(LiveReport(in).Duration, "00:00 hh:mm");
    in.Start = {};
    EXPECT_EQ(LiveReport(in).Started, "10/12/26"); // today's date without a start stamp
}

TEST(ReportData, AtMostNineBoxesAndTheFifthPageOnlyWithoutOne) {
    TLiveReportInput in = Run7();
    // Of ten ports only the first nine become boxes, so the tenth (COM12) is dropped and the last
    // box is COM3.
    in.Ports.assign(10, FlaskA());
    in.Ports[9].Port = "COM12";
    in.LogUnits = 10;
    const TReportData ten = LiveReport(in);
    EXPECT_EQ(ten.Boxes.size(), 9u);
    EXPECT_EQ(ten.Boxes.back().Port, "COM3");
    EXPECT_EQ(ten.PageCount(), 4);
    // A later, smaller report shows only its own units.
    in.Ports.resize(2);
    EXPECT_EQ(LiveReport(in).Boxes.size(), 2u);
    in.Ports.clear();
    // With no ports the second parameters page appears and the count rises to five.
    EXPECT_TRUE(LiveReport(in).HasSecondParametersPage());
    EXPECT_EQ(LiveReport(in).PageCount(), 5);
}

TEST(ReportData, DocumentReportTakesEachUnitsLastRow) {
    TXMLRec doc;
    doc.SetFirstDataTimeStamp(At(0, 14, 5, 0));
    // The date stamp is day 3 after Dec10, which is why the report date reads 13/12/2026.
    TDocumentReportInput in{"Run 7", "J. Doe", "02:30", "KYT rack control", 1, At(3, 9, 0, 0)};
    EXPECT_FALSE(DocumentReport(doc, in)); // no units: no report

    auto header = std::make_unique<TXMLRec>();
    header->SetPortName("special");
    doc.Give(std::move(header));
    EXPECT_FALSE(DocumentReport(doc, in)); // the header is no unit

    auto unit = std::make_unique<TXMLRec>();
    unit->SetPortName("COM3");
    unit->SetIDDevice("KYTA0000000001");
    unit->SetNickName("Flask A");
    TXMLRec* rows = unit->NewRxQueue();
    // Two rows are queued, and the box must show 2000, the later one.
    for (float rpm : {1500.f, 2000.f}) {
        auto row = std::make_unique<TXMLRec>();
        row->SetVelocity(rpm);
        row->SetTemperature3(37);
        row->SetWaveLen(850);
        rows->Give(std::move(row));
    }
    doc.Give(std::move(unit));

    const auto r = DocumentReport(doc, in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Duration, "02:30 hh:mm");
    EXPECT_EQ(r->Started, "10/12/26 14:05");
    EXPECT_EQ(r->Date, "13/12/2026");
    ASSERT_EQ(r->Boxes.size(), 1u);
    const auto lines = UnitBoxLines(r->Boxes[0]);
    EXPECT_EQ(lines[0], "S/n: KYTA0000000001");
    EXPECT_EQ(lines[1], "Port: COM3");
    EXPECT_EQ(lines[4], "RPM: 2000 min ̄ ¹");
}

TEST(ReportData, FileNames) {
    EXPECT_EQ(OnlineReportName("New Experiment 10-12-2026 14:05", At(0, 16, 20, 33)),
              "New Experiment 10-12-2026 14_05(16_20).pdf");
    // The text up to the last '/' is dropped, ':' becomes '_', and the name ends before ".kyd
    // (Loaded)".
    EXPECT_EQ(ReportDialogName("a/b: c.kyd (Loaded)"), "b_ c");
}

} // namespace
} // namespace kyt
