// The event log's live and reopened rows, its filters and the views' notifications.

#include "link/dlq_port.h"
#include "link/xml_rec.h"
#include "views/event_list_logic.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono;

TTimeStamp At(int hour, int minute) {
    return {(hour * 60 + minute) * 60000,
            int32_t(sys_days{2026y / December / 10}.time_since_epoch().count()) +
                UnixEpochDayNumber};
}

// Records what the log tells its frame.
struct FakeView final : IEventListView {
    void GridReset() override { calls.push_back("reset"); }
    void RowFilled(size_t row, bool added) override {
        calls.push_back((added ? "add " : "fill ") + std::to_string(row));
    }
    bool ScrolledToEnd() const override { return atEnd; }
    void SelectLastRow() override { calls.push_back("select"); }
    void FiltersChanged() override {}
    std::vector<std::string> calls;
    bool atEnd = true;
};

// Stands for the live table: counts the rebuilds a filter asks for.
struct FakeTable final : IEventLogTable {
    void LoadDataFromDBToLogger(TEventListLogic&, bool ShowAll) override {
        rebuilds.push_back(ShowAll);
    }
    std::vector<bool> rebuilds;
};

template <class Record>
void Fill(Record& r, std::string name, TPortEvent event) {
    r.SetNickName(std::move(name));
    r.SetIDDevice("KYTA0000000001");
    r.SetFirstDataTimeStamp(At(14, 5));
    r.SetLastActivity(At(15, 35));
    r.SetVolumeValue(10);
    r.SetTemperature(37.126f);
    r.SetValue(0.8L);
    r.SetBaseline(0.1f);
    r.SetWaveLen(850);
    r.SetPortEvent(event);
    r.SetPortState(TPortState::posDelStart);
    r.SetStatus(0);
}

struct SavedRow : TXMLRec {
    void SetVolumeValue(float v) { SetVolume(v); }
};

TEST(EventLog, LiveRowTexts) {
    TEventListLogic log(true);
    TDLQPort port;
    Fill(port, "Flask A", TPortEvent::peData);
    port.SetRawData(std::make_unique<TRawData>());
    port.RawData()->SetGrowthRateAndTime(0, 0.2f);
    log.InitItemDB(port);
    log.FillStringGridDB(port);
    ASSERT_EQ(log.RowCount(), 2u);
    EXPECT_EQ(log.Cell(1, 8), ""); // one growth update only
    port.RawData()->SetGrowthRateAndTime(1, 0.4f);
    log.FillStringGridDB(port);
    const std::vector<std::string> expected{
        "2",    "Flask A", "",     "10/Dec 2026 15:35", "1.5", "10",   "37.13",
        "0.80", "0.200",   "Stop", "Delayed start",     "850", "data", "KYTA0000000001",
        "0.10"};
    for (int c = 0; c < EventLogColumns; ++c)
        EXPECT_EQ(log.Cell(2, c), expected[size_t(c)]) << c;
}

TEST(EventLog, LiveRowsFollowTheEndOnlyWhenScrolledThere) {
    TEventListLogic log(true);
    FakeView view;
    log.SetView(&view);
    TDLQPort port;
    Fill(port, "Flask A", TPortEvent::peData);
    log.InitItemDB(port);
    log.FillStringGridDB(port);
    view.atEnd = false;
    log.FillStringGridDB(port);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"fill 0", "select", "add 1"}));
}

TEST(EventLog, RenamedUnitKeepsOneItem) {
    TEventListLogic log(true);
    TDLQPort port;
    Fill(port, "Flask A", TPortEvent::peData);
    log.InitItemDB(port);
    port.SetNickName("Flask B");
    log.InitItemDB(port);
    ASSERT_EQ(log.Units().size(), 1u);
    EXPECT_EQ(log.Units()[0].Name, "Flask B");
}

TEST(EventLog, HideAllThenLiveEventAddsNoRowAndShowAllRebuildsEverything) {
    TEventListLogic log(true);
    FakeTable table;
    log.SetTable(&table);
    TDLQPort port;
    Fill(port, "Flask A", TPortEvent::peData);
    log.InitItemDB(port);
    log.FillStringGridDB(port);
    log.EL_HideAll();
    EXPECT_TRUE(table.rebuilds.empty()); // Hide All reads no table
    log.InitItemDB(port);
    log.FillStringGridDB(port);
    EXPECT_EQ(log.RowCount(), 2u);
    EXPECT_EQ(log.Cell(1, 0), "");
    log.CheckBoxClick(TPortEvent::peData, true);
    log.EL_ShowAll();
    EXPECT_EQ(table.rebuilds, (std::vector<bool>{false, true}));
    EXPECT_TRUE(log.Units()[0].Checked);
    EXPECT_TRUE(log.KindChecked(TPortEvent::peTemp));
}

TEST(EventLog, LiveRowOfAnUncheckedKindIsNotAdded) {
    TEventListLogic log(true);
    TDLQPort port;
    Fill(port, "Flask A", TPortEvent::peTemp);
    log.InitItemDB(port);
    log.CheckBoxClick(TPortEvent::peTemp, false);
    log.FillStringGridDB(port);
    EXPECT_EQ(log.Cell(1, 0), "");
    port.SetPortEvent(TPortEvent::peNone); // nothing rows always go to the live log
    log.FillStringGridDB(port);
    EXPECT_EQ(log.Cell(1, 12), "nothing");
}

TEST(EventLog, ReopenedRowsAndTheirFilters) {
    TEventListLogic log(false);
    std::vector<std::unique_ptr<SavedRow>> rows;
    for (TPortEvent event : {TPortEvent::peNone, TPortEvent::peData, TPortEvent::peTemp}) {
        rows.push_back(std::make_unique<SavedRow>());
        Fill(*rows.back(), "Flask A", event);
        rows.back()->SetPortName("COM3");
        rows.back()->Setd1(event == TPortEvent::peNone ? -999 : 0.25f);
        log.InitItem(*rows.back());
    }
    rows[2]->SetNickName("Flask B");
    rows[2]->SetPortName("COM9");
    log.InitItem(*rows[2]);
    ASSERT_EQ(log.Units().size(), 1u);
    EXPECT_EQ(log.Units()[0].Name, "Flask B");
    EXPECT_EQ(log.Units()[0].Port, "COM9");

    log.EL_ShowAll();
    ASSERT_EQ(log.RowCount(), 5u);
    EXPECT_EQ(log.Cell(1, 12), "nothing");
    EXPECT_EQ(log.Cell(1, 8), "");
    EXPECT_EQ(log.Cell(2, 8), "0.250");
    EXPECT_EQ(log.Cell(2, 2), "COM3");

    // A kind click after Show All drops the nothing rows; the rows keep their numbers.
    log.CheckBoxClick(TPortEvent::peTemp, false);
    ASSERT_EQ(log.RowCount(), 2u);
    EXPECT_EQ(log.Cell(1, 0), "2");
    log.CheckBoxClick(TPortEvent::peTemp, true);
    EXPECT_EQ(log.RowCount(), 4u);
    EXPECT_EQ(log.Cell(3, 0), "4");

    log.EL_HideAll();
    EXPECT_EQ(log.RowCount(), 2u);
    log.Initialize();
    EXPECT_TRUE(log.Units().empty());
    EXPECT_FALSE(log.KindChecked(TPortEvent::peTemp)); // the boxes keep their state
}

// A reopened log keeps a row's texts by id: names, ports, IDs and volumes that change from row
// to row, come back, or differ in value but not in text, each show as the row has it, and each
// text is kept once.
TEST(EventLog, AReopenedRowShowsItsOwnTexts) {
    struct Case {
        const char* name;
        const char* port;
        const char* id;
        float volume;
        std::string volumeText;
    };
    const Case cases[] = {
        {"A", "COM3", "KYT1", 15, "15"},
        {"B", "COM4", "KYT2", 15.4f, "15"},
        {"A", "COM3", "KYT1", 15.6f, "16"},
        {"A2", "COM3", "KYT1", 15.6f, "16"},
        {"B", "COM5", "KYT2", 0, "0"},
        {"B", "COM5", "KYT2", -0.0f, "-0"},
        {"", "", "", 1e30f, FixedText(1e30f, 0)},
        {"A", "COM3", "KYT1", 15, "15"},
    };
    TEventListLogic log(false);
    std::vector<std::unique_ptr<SavedRow>> rows;
    for (const Case& c : cases) {
        rows.push_back(std::make_unique<SavedRow>());
        Fill(*rows.back(), c.name, TPortEvent::peData);
        rows.back()->SetPortName(c.port);
        rows.back()->SetIDDevice(c.id);
        rows.back()->SetVolumeValue(c.volume);
        log.InitItem(*rows.back());
    }
    log.EL_ShowAll();
    ASSERT_EQ(log.RowCount(), 1 + std::size(cases));
    std::set<std::string> texts{""};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(log.Cell(i + 1, EventLogColumn::Name), c.name) << i;
        EXPECT_EQ(log.Cell(i + 1, EventLogColumn::Port), c.port) << i;
        EXPECT_EQ(log.Cell(i + 1, EventLogColumn::DeviceID), c.id) << i;
        EXPECT_EQ(log.Cell(i + 1, EventLogColumn::Volume), c.volumeText) << i;
        texts.insert({c.name, c.port, c.id, FixedText(c.volume, 0)});
    }
    EXPECT_EQ(log.TextCount(), texts.size());
}

// A reopened grid is a view of the document's rows, not a copy: it shows what was shown when it
// was last filled or filtered, and a copy for an export keeps its cells when the log moves on.
TEST(EventLog, AReopenedGridShowsWhatItWasGivenAndACopyKeepsIt) {
    TEventListLogic log(false);
    std::vector<std::unique_ptr<SavedRow>> rows;
    const auto add = [&](const char* name, TPortEvent event) {
        rows.push_back(std::make_unique<SavedRow>());
        Fill(*rows.back(), name, event);
        rows.back()->SetIDDevice(name);
        log.InitItem(*rows.back());
    };
    log.ReserveItems(1);
    add("A", TPortEvent::peData);
    add("B", TPortEvent::peTemp);
    add("A", TPortEvent::peTemp);
    EXPECT_EQ(log.RowCount(), 2u); // rows wait for Show All
    EXPECT_EQ(log.Cell(1, 0), "");
    log.EL_ShowAll();
    add("B", TPortEvent::peData); // a row after Show All is not shown until the next fill
    ASSERT_EQ(log.RowCount(), 4u);
    EXPECT_EQ(log.Cell(3, 1), "A");

    log.slvCheckBItemChecked(0, false); // unit A off
    ASSERT_EQ(log.RowCount(), 3u);
    EXPECT_EQ(log.Cell(1, 0), "2");
    EXPECT_EQ(log.Cell(2, 0), "4");
    EXPECT_EQ(log.Cell(2, 12), "data");
    const std::unique_ptr<TEventListLogic> copy = log.Copy();
    log.EL_ShowAll();
    ASSERT_EQ(log.RowCount(), 5u);
    EXPECT_EQ(log.Cell(4, 0), "4");
    log.Initialize();
    ASSERT_EQ(copy->RowCount(), 3u);
    EXPECT_EQ(copy->Cell(2, 0), "4");
    EXPECT_EQ(copy->Cell(2, 1), "B");
    EXPECT_EQ(copy->DataRow(1).Event, TPortEvent::peTemp);
}

// A copy of a reopened log (the workbook export's, read on a worker) shares the document's rows
// instead of copying a million of them; rows the log takes afterwards, or a new document in it,
// leave the copy as it was.
TEST(EventLog, ACopyOfAReopenedLogSharesItsRowsUntilTheLogChangesThem) {
    TEventListLogic log(false);
    std::vector<std::unique_ptr<SavedRow>> rows;
    const auto add = [&](TEventListLogic& to, const char* name) {
        rows.push_back(std::make_unique<SavedRow>());
        Fill(*rows.back(), name, TPortEvent::peData);
        to.InitItem(*rows.back());
    };
    add(log, "A");
    add(log, "B");
    log.EL_ShowAll();
    const std::unique_ptr<TEventListLogic> copy = log.Copy();
    EXPECT_EQ(copy->DocumentRows().data(), log.DocumentRows().data());

    add(log, "C");
    EXPECT_NE(copy->DocumentRows().data(), log.DocumentRows().data());
    ASSERT_EQ(copy->DocumentRows().size(), 2u);
    EXPECT_EQ(log.DocumentRows().size(), 3u);
    EXPECT_EQ(copy->Cell(2, EventLogColumn::Name), "B");

    const std::unique_ptr<TEventListLogic> second = log.Copy();
    log.Initialize();
    add(log, "D");
    ASSERT_EQ(second->DocumentRows().size(), 3u);
    EXPECT_EQ(second->DocumentRows()[2].Number, 3);
    EXPECT_EQ(log.DocumentRows().size(), 1u);
    // A copy changed on its own leaves the log as it is.
    add(*second, "E");
    EXPECT_EQ(log.DocumentRows().size(), 1u);
    EXPECT_EQ(copy->DocumentRows().size(), 2u);
}

TEST(EventLog, StampIgnoresTheLocaleAndNonFiniteNumbersShowNothing) {
    EXPECT_EQ(EventLogStamp({0, 1}), "01/Jan 0001 00:00");
    EXPECT_EQ(FixedText(NAN, 2), "");
    EXPECT_EQ(FixedText(INFINITY, 2), "");
    EXPECT_EQ(FixedText(0.125, 2), "0.12");
    // Stamps written digit by digit read as the printf form did, at its edges too.
    const std::pair<TTimeStamp, const char*> stamps[] = {
        {{36000000 + 5 * 60000, 739000}, "24/Apr 2024 10:05"},
        {{86399999, 693595}, "31/Dec 1899 23:59"},
        {{90000000, 739000}, "24/Apr 2024 01:00"}, // past midnight wraps, as before
        {{-60000, 739000}, "24/Apr 2024 00:-1"},
        {{0, 3652060}, "01/Jan 10000 00:00"},
    };
    for (const auto& [stamp, text] : stamps)
        EXPECT_EQ(EventLogStamp(stamp), text);
}

// Numbers written in integer arithmetic read as std::to_chars writes them: the exact value
// rounded to the nearest, a tie to the even one, the sign of a negative zero kept.
TEST(EventLog, FixedTextIsTheStandardFixedNotation) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  0.375,
                                  2.5,
                                  3.5,
                                  -2.5,
                                  0.0005,
                                  0.9995,
                                  -0.004,
                                  1e-320,
                                  5e-324,
                                  1e-300,
                                  1e11 + 0.5,
                                  999999999999.9995,
                                  1e12,
                                  4503599627370496.0,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::max()};
    // Exact ties at one, two and three decimals, and numbers next to them.
    for (int k = -4000; k < 4000; ++k)
        for (const double v : {k / 8.0, k / 1024.0, (k + 0.5) / 1000})
            values.insert(values.end(), {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300)});
    // The cells hold floats; any double goes too.
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(double(std::bit_cast<float>(uint32_t(random()))));
        values.push_back(std::bit_cast<double>(uint64_t(random())));
    }
    for (const double v : values)
        for (int decimals = 0; decimals <= 4; ++decimals) {
            char text[400];
            const auto written =
                std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
            const std::string expected = std::isfinite(v) ? std::string(text, written.ptr) : "";
            ASSERT_EQ(FixedText(v, decimals), expected) << v << " with " << decimals;
        }
}

} // namespace
} // namespace kyt
