/*
 * Tests ReadDocument, which reads a DATAPACKET XML file into a document: a ring of TXMLRec units,
 * each holding a ring of rows. The tests also cover the functions that take such a document:
 * FillLoadedPlots into the saved plot stores, FillLoadedEvents into an event log, and the merges
 * of all rows in time order. Documents are built as strings from the Row, Packet and UnitRow
 * helpers, written to a temporary folder and read back. Checks cover header rows, attribute
 * variants, float exactness, files that are no document, text encodings, long documents, merge
 * order and which IDs count as one unit.
 */
#include "experiment/dm.h"
#include "experiment/document_reader.h"
#include "experiment/loaded_document.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Date number used on every row that carries a Date; Time values are milliseconds.
constexpr int32_t Day = 739000;
constexpr int32_t Ten = 36000000; // 10:00 in ms
constexpr int32_t Minute = 60000;

// One self-closing ROW element with the attributes given as raw text.
std::string Row(const std::string& attributes) {
    return "<ROW " + attributes + "/>";
}

// Wraps rows in the envelope the reader expects: a DATAPACKET with an empty METADATA and the rows
// inside ROWDATA.
std::string Packet(const std::string& rows) {
    return "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA/>"
           "<ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
}

// Row of unit KYT01 on ttyUSB0 at the given minute after 10:00, always with Baseline 0.125 and
// WaveLen 600. The extra attributes come after those, so a repeated Baseline or WaveLen in extra
// is the later one.
std::string UnitRow(int event, int minutes, const std::string& extra) {
    return Row("ID=\"KYT01\" Port=\"ttyUSB0\" rtype=\"1\" event=\"" + std::to_string(event) +
               "\" Date=\"" + std::to_string(Day) + "\" Time=\"" +
               std::to_string(Ten + minutes * Minute) + "\" Baseline=\"0.125\" WaveLen=\"600\" " +
               extra);
}

// "<empty>" header, one unit (connect, data, temperature, data), a save header.
std::string Fixture() {
    // The first header stands 60 minutes before the unit's first row. The event 1 row has no Date,
    // Port or od and sits at 45.5 minutes. The closing header comes at 80 minutes.
    return Packet(
        Row("Experiment=\"&lt;empty&gt;\" rtype=\"3\" Date=\"" + std::to_string(Day) +
            "\" Time=\"" + std::to_string(Ten - 60 * Minute) + "\"") +
        UnitRow(4, 0, "NickName=\"A\" Color=\"255\" Temperature=\"30\"") +
        UnitRow(3, 15, "od=\"0.625\" NickName=\"A\" Color=\"255\" Temperature=\"31\"") +
        Row("ID=\"KYT01\" rtype=\"1\" event=\"1\" Time=\"" +
            std::to_string(Ten + 45 * Minute + 30000) + "\" Temperature=\"32\" NickName=\"A\"") +
        UnitRow(3, 75, "od=\"0.875\" NickName=\"Bee\" Color=\"65280\" Temperature=\"33\"") +
        Row("Experiment=\"Run 7\" NickName=\"R&amp;D group\" rtype=\"3\" Date=\"" +
            std::to_string(Day) + "\" Time=\"" + std::to_string(Ten + 80 * Minute) + "\""));
}

// Equal to the last bit, the sign of a zero included, in the type of the value kept.
template <class T>
bool SameBits(T kept, float read) {
    // The float read is converted to the kept type first, so a double is compared with the float's
    // exact value. Equal values must also share a sign, which tells -0 from 0, and unequal ones
    // pass only when both are NaN.
    const T expected = static_cast<T>(read);
    return kept == expected ? std::signbit(kept) == std::signbit(expected)
                            : std::isnan(kept) && std::isnan(expected);
}

class DocumentReader : public ::testing::Test {
protected:
    // Defaults to doc.kyd, the name the error tests then look for in the message.
    TDocumentReadResult Read(const std::string& text, const std::string& name = "doc.kyd") {
        test::WriteFile(folder / name, text);
        return ReadDocument(folder / name);
    }
    // A document is the sentinel of its own unit ring, so the walk stops when it comes back to
    // doc.
    static std::vector<const TXMLRec*> Units(const TXMLRec& doc) {
        std::vector<const TXMLRec*> units;
        for (const TXMLRec* u = doc.Next(); u != &doc; u = u->Next())
            units.push_back(u);
        return units;
    }
    static std::vector<const TXMLRec*> Rows(const TXMLRec& unit) {
        std::vector<const TXMLRec*> rows;
        // A unit's rxqueue is the sentinel of its row ring.
        for (const TXMLRec* r = unit.rxqueue()->Next(); r != unit.rxqueue(); r = r->Next())
            rows.push_back(r);
        return rows;
    }
    test::TempFolder folder;
};

TEST_F(DocumentReader, ReadsUnitsHeadersTimesAndFillsPlotsAndLog) {
    TDocumentReadResult read = Read(Fixture());
    ASSERT_TRUE(read.Document) << read.Error;
    TXMLRec& doc = *read.Document;
    EXPECT_EQ(doc.FileName(), (folder / "doc.kyd").string());
    const auto units = Units(doc);
    // The two rtype 3 header rows each become a unit of their own, in file order around the data
    // unit.
    ASSERT_EQ(units.size(), 3u); // header, unit, header
    // A header without an ID is given the port name "SPECIAL".
    EXPECT_EQ(units[0]->PortName(), "SPECIAL");
    EXPECT_EQ(units[0]->IDDevice(), "");
    EXPECT_EQ(units[1]->IDDevice(), "KYT01");
    EXPECT_EQ(units[1]->PortName(), "ttyUSB0");
    // XML entities are decoded: "R&amp;D group" reads as "R&D group".
    EXPECT_EQ(units[2]->NickName(), "R&D group");
    EXPECT_EQ(units[2]->experiment(), "Run 7");
    // The start stamp is the first unit row with an ID, not the earlier header.
    const TTimeStamp start{Ten, Day};
    EXPECT_EQ(units[1]->FirstDataTimeStamp(), start);
    EXPECT_EQ(doc.FirstDataTimeStamp(), start);

    const auto rows = Rows(*units[1]);
    ASSERT_EQ(rows.size(), 4u);
    // Minutes count from the start stamp: the event 1 row at Ten plus 45 minutes and 30000 ms is
    // 45.5.
    const float minutes[] = {0, 15, 45.5f, 75};
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_FLOAT_EQ(rows[i]->Minutes(), minutes[i]) << i;
    EXPECT_EQ(rows[2]->LastActivity().Date, Day);    // a row without Date keeps the one before
    // 0.625 - 0.125 = 0.5.
    EXPECT_DOUBLE_EQ(double(rows[1]->Value()), 0.5); // od - Baseline
    EXPECT_DOUBLE_EQ(double(rows[1]->Baseline()), 0.125);

    TPlotFrames frames;
    const std::vector<TLoadedUnit> plotted = FillLoadedPlots(doc, frames);
    ASSERT_EQ(plotted.size(), 1u);
    EXPECT_EQ(plotted[0].FirstRow, rows[0]);
    // Rows with no earlier OD to compare against carry -999. rows[2] is the temperature row.
    EXPECT_FLOAT_EQ(rows[1]->d1(), -999);
    EXPECT_FLOAT_EQ(rows[2]->d1(), -999);
    // Row 3's value is 0.875 - 0.125 = 0.75. Against 0.5 at minute 15, that is a rise of 0.25 over
    // the 60 minutes to minute 75.
    EXPECT_FLOAT_EQ(rows[3]->d1(), 0.25f); // (0.75 - 0.5) per hour
    const TPlotSeries& od = frames.SavedODStore.Series(plotted[0].Curve);
    // Only the two data rows become OD points, as (hours, value): 15 minutes is 0.25 h and 75
    // minutes is 1.25 h.
    EXPECT_EQ(od.Points, (std::vector<TPlotPoint>{{0.25, 0.5}, {1.25, 0.75}}));
    EXPECT_EQ(frames.SavedPlotsODStore.Series(0).Points, od.Points);
    // The growth store gets only the one rate that is not -999.
    EXPECT_EQ(frames.SavedPlotsG1Store.Series(0).Points.size(), 1u);
    EXPECT_EQ(frames.SavedTempStore.Series(0).Points.size(), 3u); // two data, one temperature
    EXPECT_EQ(od.Title, "Bee"); // the last row names and colours the curve
    EXPECT_EQ(od.Color, 65280u);

    TEventListLogic log(false);
    std::string experiment, staff;
    // The experiment and staff come from the header that carries "Run 7", its NickName being the
    // staff.
    FillLoadedEvents(doc, log, nullptr, experiment, staff);
    EXPECT_EQ(experiment, "Run 7");
    EXPECT_EQ(staff, "R&D group");
    EXPECT_EQ(log.RowCount(), 1u + 4u);
}

TEST_F(DocumentReader, RowVariants) {
    // Attributes shared by the cases: unit K, a data row type and a stamp. Each case adds its own.
    const std::string unit = "ID=\"K\" rtype=\"1\" Date=\"739000\" Time=\"0\" ";
    struct Case {
        const char* what;
        std::string rows;
        std::string error; // part of the message; "" for a document
        size_t rowsRead = 0;
        double value = 0;
        int status = 0;
    };
    // Each case lists the expected error text, or, for a document, the rows read and the first
    // row's value and status. A missing WaveLen keeps the OD as it is, so "od=1" reads 1.
    const Case cases[] = {
        {"rtype 4 skipped", Row(unit + "event=\"3\" od=\"1\"") + Row("ID=\"K\" rtype=\"4\""), "", 1,
         1},
        {"no rtype", Row(unit) + Row("ID=\"K\" od=\"1\""), "Invalid data file format", 0},
        {"od NAN reads 0", Row(unit + "od=\"NAN\" WaveLen=\"600\" Baseline=\"0.5\""), "", 1, -0.5},
        {"bad temperature", Row(unit + "Temperature=\"abc\""), "'abc'", 0},
        {"bad temperature names attribute", Row(unit + "Temperature=\"abc\""), "Temperature", 0},
        {"devstat 01", Row(unit + "devstat=\"01\""), "", 1, 0, 0},
        {"devstat 1", Row(unit + "devstat=\"1\""), "", 1, 0, 1},
        {"WaveLen 0 keeps od", Row(unit + "od=\"0.75\" WaveLen=\"0\" Baseline=\"0.5\""), "", 1,
         0.75},
    };
    for (const Case& c : cases) {
        TDocumentReadResult read = Read(Packet(c.rows));
        // A failing case must give no document and a message containing the expected text.
        if (!c.error.empty()) {
            EXPECT_FALSE(read.Document) << c.what;
            EXPECT_NE(read.Error.find(c.error), std::string::npos) << c.what << ": " << read.Error;
            continue;
        }
        ASSERT_TRUE(read.Document) << c.what << ": " << read.Error;
        const auto units = Units(*read.Document);
        ASSERT_EQ(units.size(), 1u) << c.what;
        const auto rows = Rows(*units[0]);
        ASSERT_EQ(rows.size(), c.rowsRead) << c.what;
        // For the NAN case this is 0 - 0.5 = -0.5. For devstat, "01" reads as status 0 while "1"
        // reads as 1.
        EXPECT_DOUBLE_EQ(double(rows[0]->Value()), c.value) << c.what;
        EXPECT_EQ(rows[0]->Status(), c.status) << c.what;
    }
}

// Rows need not name their attributes in the same order, nor the same ones: each row of a unit
// here turns its attributes one place further round, with values of its own.
TEST_F(DocumentReader, EveryRowIsReadByItsOwnAttributeNames) {
    std::string rows;
    const int count = 9;
    for (int i = 0; i < count; ++i) {
        // Ten attributes, including one the reader does not know. Each row gets its own time, OD,
        // temperature, velocity and nickname.
        std::vector<std::string> attributes = {
            "rtype=\"1\"",
            "ID=\"K\"",
            "event=\"3\"",
            "Date=\"" + std::to_string(Day) + "\"",
            "Time=\"" + std::to_string(Ten + i * Minute) + "\"",
            "od=\"" + std::to_string(i + 1) + ".5\"",
            "Temperature=\"" + std::to_string(30 + i) + "\"",
            "Velocity=\"" + std::to_string(100 + i) + "\"",
            "NickName=\"N" + std::to_string(i) + "\"",
            "Unknown=\"" + std::to_string(i) + "\"",
        };
        // Every other row goes without its velocity.
        if (i % 2)
            attributes.erase(attributes.begin() + 7);
        // Rotating by i modulo the count (10, or 9 without velocity) starts each row at a
        // different attribute.
        std::rotate(attributes.begin(), attributes.begin() + i % int(attributes.size()),
                    attributes.end());
        std::string text;
        for (const std::string& a : attributes)
            text += a + " ";
        rows += Row(text);
    }
    TDocumentReadResult read = Read(Packet(rows));
    ASSERT_TRUE(read.Document) << read.Error;
    const auto units = Units(*read.Document);
    ASSERT_EQ(units.size(), 1u);
    const auto read_rows = Rows(*units[0]);
    ASSERT_EQ(read_rows.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        const TXMLRec& row = *read_rows[size_t(i)];
        EXPECT_EQ(row.LastActivity(), (TTimeStamp{Ten + i * Minute, Day})) << i;
        // With no WaveLen the value is the OD itself. Each i + 1.5 is exact in float, so plain
        // equality holds.
        EXPECT_EQ(double(row.Value()), i + 1.5) << i;
        EXPECT_EQ(row.Temperature(), float(30 + i)) << i;
        // A row without Velocity reads 0, not the previous row's value.
        EXPECT_EQ(row.Velocity(), i % 2 ? 0.0f : float(100 + i)) << i;
        EXPECT_EQ(row.NickName(), "N" + std::to_string(i)) << i;
        // event 3 reads as a data row.
        EXPECT_EQ(row.PortEvent(), TPortEvent::peData) << i;
    }
}

// A document holds its measurements as floats, and a row keeps exactly those: the OD less the
// baseline is the float difference, and what the plots and the log take from a row are the
// values the file holds, at the ends of the float range too.
TEST_F(DocumentReader, ARowKeepsTheFloatsTheFileHolds) {
    const struct {
        const char* od;
        const char* baseline;
        int waveLen;
    } cases[] = {
        {"0.1", "0.05", 600},
        {"3.4028235e+38", "-3.4028235e+38", 600}, // the difference overflows to infinity
        {"-3.4028235e+38", "0", 600},
        {"1e-45", "1.1754944e-38", 600},
        {"16777217", "0.5", 600}, // rounds in the float difference
        {"-0", "0", 600},
        {"0.333333343", "0.1", 0}, // no wavelength: the OD as it is
        {"inf", "0.25", 600},      // an OD that is no number reads 0
    };
    // One row per case, a minute apart, so each case has its own point in the plot and line in the
    // log.
    std::string rows;
    int minute = 0;
    for (const auto& c : cases)
        rows += UnitRow(3, minute++,
                        std::string("od=\"") + c.od + "\" Baseline=\"" + c.baseline +
                            "\" WaveLen=\"" + std::to_string(c.waveLen) + "\"");
    // UnitRow names its own baseline and wavelength first; the later ones count.
    TDocumentReadResult read = Read(Packet(rows));
    ASSERT_TRUE(read.Document) << read.Error;
    const auto units = Units(*read.Document);
    ASSERT_EQ(units.size(), 1u);
    const auto got = Rows(*units[0]);
    ASSERT_EQ(got.size(), std::size(cases));

    TPlotFrames frames;
    FillLoadedPlots(*read.Document, frames);
    TEventListLogic log(false);
    std::string experiment, staff;
    FillLoadedEvents(*read.Document, log, nullptr, experiment, staff);
    const std::vector<TPlotPoint>& points = frames.SavedODStore.Series(0).Points;
    ASSERT_EQ(points.size(), std::size(cases));
    ASSERT_EQ(log.DocumentRows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The expectation is computed the reader's way in single precision. An OD that is not
        // finite becomes 0, and the baseline is subtracted only when the wavelength is non-zero.
        // Only the OD is checked for finiteness, so the max-float minus negative max-float case
        // keeps its infinity.
        const float parsedOd = std::strtof(cases[i].od, nullptr);
        const float od = std::isfinite(parsedOd) ? parsedOd : 0.0f;
        const float baseline = std::strtof(cases[i].baseline, nullptr);
        const float value = cases[i].waveLen ? od - baseline : od;
        const TXMLRec& row = *got[i];
        // RealValue is the OD as read, before the baseline is taken off.
        EXPECT_TRUE(SameBits(row.RealValue(), od)) << cases[i].od;
        EXPECT_TRUE(SameBits(row.Baseline(), baseline)) << cases[i].od;
        EXPECT_TRUE(SameBits(row.Value(), value)) << cases[i].od;
        // The plot point and the log line must carry the same bits as the row, with no rounding
        // through another type.
        EXPECT_TRUE(SameBits(points[i].Y, value)) << cases[i].od;
        EXPECT_TRUE(SameBits(log.DocumentRows()[i].OD, value)) << cases[i].od;
        EXPECT_TRUE(SameBits(log.DocumentRows()[i].Baseline, baseline)) << cases[i].od;
    }
}

TEST_F(DocumentReader, FilesThatAreNoDocument) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Unclosed XML cannot be opened at all. Well-formed XML without ROWDATA opens but is refused
    // as a format.
    const Case cases[] = {
        {"not XML", "<DATAPACKET><ROWDATA>", "Can not open document"},
        {"no ROWDATA", "<DATAPACKET><METADATA/></DATAPACKET>", "Invalid data file format"},
    };
    for (const Case& c : cases) {
        TDocumentReadResult read = Read(c.text);
        EXPECT_FALSE(read.Document) << c.what;
        EXPECT_NE(read.Error.find(c.error), std::string::npos) << c.what << ": " << read.Error;
        // Each message names the file it failed on.
        EXPECT_NE(read.Error.find("doc.kyd"), std::string::npos) << c.what;
    }
    // A file that does not exist gives the same message as one that is not XML.
    EXPECT_NE(ReadDocument(folder / "missing.kyd").Error.find("Can not open document"),
              std::string::npos);
    // An empty ROWDATA opens as a document without units.
    TDocumentReadResult empty = Read(Packet(""));
    ASSERT_TRUE(empty.Document);
    EXPECT_TRUE(Units(*empty.Document).empty());
    TPlotFrames frames;
    EXPECT_TRUE(FillLoadedPlots(*empty.Document, frames).empty());
}

TEST_F(DocumentReader, ReadsWindows1252TextsAndOurOwnWriter) {
    TDocumentReadResult old =
        Read(Packet(Row("ID=\"K\" rtype=\"1\" event=\"3\" NickName=\"Gr\xfcn\"")));
    ASSERT_TRUE(old.Document) << old.Error;
    // It comes back as UTF-8 "ü" (C3 BC).
    EXPECT_EQ(Rows(*old.Document->Next())[0]->NickName(), "Gr\xc3\xbcn");

    // Writes one record through the data module's table and saves it, so the reader is checked on
    // what the program itself writes.
    Tdm dm;
    TDataTable& table = dm.DevData();
    table.CreateDataSet();
    TDevDataRecord record;
    record.ID = "KYT02";
    record.Port = "ttyUSB1";
    record.NickName = "Grün";
    record.rtype = 1;
    record.event = 3;
    record.od = 0.5f;
    record.WaveLen = 600;
    record.Baseline = 0.25f;
    record.Date = Day;
    record.Time = Ten;
    dm.AppendDevDataRecord(record);
    ASSERT_TRUE(table.SaveToFile(folder / "ours.kyd"));
    TDocumentReadResult ours = ReadDocument(folder / "ours.kyd");
    ASSERT_TRUE(ours.Document) << ours.Error;
    const TXMLRec& row = *Rows(*ours.Document->Next())[0];
    EXPECT_EQ(row.NickName(), "Grün");
    EXPECT_EQ(row.PortName(), "ttyUSB1");
    // 0.5 - 0.25, the WaveLen being non-zero.
    EXPECT_DOUBLE_EQ(double(row.Value()), 0.25);
}

TEST_F(DocumentReader, TheGrowthCurveTakesEveryPointOfALongDocument) {
    std::string rows;
    constexpr int Points = 25000;
    // One row per second (Time i * 1000 ms), with od equal to i.
    for (int i = 0; i < Points; ++i)
        rows += Row("ID=\"K\" rtype=\"1\" event=\"3\" Date=\"739000\" Time=\"" +
                    std::to_string(i * 1000) + "\" od=\"" + std::to_string(i) + "\"");
    TDocumentReadResult read = Read(Packet(rows));
    ASSERT_TRUE(read.Document) << read.Error;
    TPlotFrames frames;
    // The charts read each series once, when it is whole, not once per point.
    struct Counter : ISeriesStoreListener {
        int told = 0;
        void StoreChanged(const TStoreChange&) override { ++told; }
    } counters[4];
    TSeriesStore* stores[] = {&frames.SavedODStore, &frames.SavedPlotsODStore,
                              &frames.SavedPlotsG1Store, &frames.SavedTempStore};
    for (int i = 0; i < 4; ++i)
        stores[i]->AddListener(&counters[i]);
    FillLoadedPlots(*read.Document, frames);
    for (int i = 0; i < 4; ++i) {
        // At most two notices per store while 25000 points arrive.
        EXPECT_LE(counters[i].told, 2) << i;
        stores[i]->RemoveListener(&counters[i]);
    }
    // Every point but the first has an earlier one to give a rate.
    EXPECT_EQ(frames.SavedPlotsG1Store.Series(0).Points.size(), size_t(Points - 1));
    // One OD per second: 3600 per hour (the minutes are single precision).
    EXPECT_NEAR(frames.SavedPlotsG1Store.Series(0).Points.back().Y, 3600.0, 2.0);
}

TEST_F(DocumentReader, MergesUnitsInTimeOrderKeepingEqualTimesInOrder) {
    auto row = [](const char* id, int minutes) {
        return Row(std::string("ID=\"") + id +
                   "\" rtype=\"1\" event=\"3\" Date=\"739000\" Time=\"" +
                   std::to_string(minutes * Minute) + "\" od=\"" + std::to_string(minutes) + "\"");
    };
    TDocumentReadResult read =
        Read(Packet(row("A", 0) + row("A", 10) + row("B", 5) + row("B", 10) + row("A", 20)));
    ASSERT_TRUE(read.Document) << read.Error;
    // Returns its own ring of rows. The walk ends back at the returned sentinel.
    const auto merged = MergeDocumentRows(*read.Document, nullptr, nullptr);
    std::vector<std::string> order;
    for (const TXMLRec* r = merged->Next(); r != merged.get(); r = r->Next())
        order.push_back(r->IDDevice() + std::to_string(int(r->Minutes())));
    // A10 and B10 share a time and keep A first, A being the unit read first.
    EXPECT_EQ(order, (std::vector<std::string>{"A0", "B5", "A10", "B10", "A20"}));
    // The same rows in place, not copied.
    order.clear();
    for (const TXMLRec* r : DocumentRowsInTimeOrder(*read.Document, nullptr, nullptr)) {
        // Each row still links into its unit's ring, so these are the document's own rows.
        EXPECT_NE(r->Next(), nullptr);
        order.push_back(r->IDDevice() + std::to_string(int(r->Minutes())));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A0", "B5", "A10", "B10", "A20"}));
}

TEST_F(DocumentReader, IDsThatDifferOnlyInCaseOrEncodingAreOneUnit) {
    auto row = [](const char* id, int minutes) {
        return Row(std::string("ID=\"") + id +
                   "\" rtype=\"1\" event=\"3\" Date=\"739000\" Time=\"" +
                   std::to_string(minutes * Minute) + "\"");
    };
    // Two byte spellings of one text (Windows-1252 and UTF-8) are one unit too.
    TDocumentReadResult read =
        Read(Packet(row("Kyt1", 0) + row("B", 1) + row("KYT1", 2) + row("kyt1", 3) +
                    row("KYT1", 4) + row("Caf\xE9", 5) + row("Caf\xC3\xA9", 6) + row("B", 7)));
    ASSERT_TRUE(read.Document) << read.Error;
    std::vector<std::string> units;
    for (const TXMLRec* unit = read.Document->Next(); unit != read.Document.get();
         unit = unit->Next())
        units.push_back(unit->IDDevice() + " " + std::to_string(Rows(*unit).size()));
    // Units come in order of their first row and keep the first row's ID spelling, except that
    // Windows-1252 text comes back as UTF-8. "Kyt1" gathers all four case variants, and both
    // spellings of "Café" count as one unit.
    EXPECT_EQ(units, (std::vector<std::string>{"Kyt1 4", "B 2", "Caf\xC3\xA9 2"}));
}

} // namespace
} // namespace kyt
