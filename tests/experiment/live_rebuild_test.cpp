/*
 * Tests the rebuild of the live OD, growth-rate and temperature curves from the device table, the
 * hour count those curves are plotted against, and the deletion of a unit's data row. The fixture
 * connects KYT01 on curve 0, remembers KYT02 on curve 1, and gives every live store a series for
 * each. Rows go in through Add, whose times are hours after midnight of Day.
 */
#include "experiment/dm.h"
#include "experiment/experiment_start.h"
#include "experiment/live_rebuild.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace F = DevDataField;
constexpr int32_t Day = 739000;
constexpr int32_t Hour = 3600000;

class LiveRebuild : public ::testing::Test {
protected:
    LiveRebuild() {
        table.CreateDataSet();
        TDLQPort* port = ports.Give(std::make_unique<TDLQPort>());
        port->SetIDDevice("KYT01");
        port->SetCurveID(0);
        TSavedKYTData gone;
        gone.sIDDevice = "KYT02";
        gone.sCurveID = 1;
        saved.Add(gone);
        for (const char* id : {"KYT01", "KYT02"})
            for (TSeriesStore* store : frames.LiveStores)
                store->AddSeries(id, 0);
    }
    // Time is stored in milliseconds (hours times Hour) and Hz as od times 1000, so an OD of 0.3
    // gives 300.
    size_t Add(const std::string& id, TPortEvent event, double hours, float od,
               float temperature = 30, int rtype = 1) {
        const size_t row = table.Append();
        table.SetString(row, F::ID, id);
        table.SetInteger(row, F::rtype, rtype);
        table.SetInteger(row, F::event, int32_t(event));
        table.SetInteger(row, F::Date, Day);
        table.SetInteger(row, F::Time, int32_t(hours * Hour));
        table.SetFloat(row, F::od, od);
        table.SetFloat(row, F::Temperature, temperature);
        table.SetInteger(row, F::Hz, int32_t(od * 1000));
        table.SetInteger(row, F::WaveLen, 600);
        return row;
    }
    // The start is {0, Day}, midnight of the rows' day, so each point's X equals the hours passed
    // to Add.
    void Rebuild() { RebuildLivePlots(table, TCurveMap::Build(ports, saved), frames, {0, Day}); }

    Tdm dm;
    TDataTable& table = dm.DevData();
    TDLQPort ports;
    TSavedKYT saved;
    TPlotFrames frames;
};

TEST_F(LiveRebuild, RefillsODGrowthAndTemperatureFromTheTable) {
    Add("KYT01", TPortEvent::peData, 0, 0.375f, 20);
    Add("KYT01", TPortEvent::peTemp, 0.5, 0, 21);
    Add("KYT01", TPortEvent::peData, 1, 0.5f, 22);
    Add("KYT01", TPortEvent::peData, 2, 0.75f, 23);
    Add("KYT09", TPortEvent::peData, 1, 0.5f);   // neither connected nor remembered
    Add("KYT02", TPortEvent::peData, 1.5, 0.5f); // remembered
    Add("", TPortEvent::peNone, 3, 0, 0, HeaderRowType);
    for (size_t row = 0; row < table.RecordCount(); ++row)
        if (table.Text(row, F::ID) == "KYT01")
            table.SetFloat(row, F::Baseline, 0.25);
    frames.LiveOD.Addxy(0, 9, 9); // stale points go

    Rebuild();
    // The baseline of 0.25 is taken off each data row's OD, so 0.375, 0.5 and 0.75 become 0.125,
    // 0.25 and 0.5; the peTemp row and the header row give no OD point.
    EXPECT_EQ(frames.LiveOD.Series(0).Points,
              (std::vector<TPlotPoint>{{0, 0.125}, {1, 0.25}, {2, 0.5}}));
    EXPECT_EQ(frames.LiveOD.Series(0).Points[1].Key, table.Key(2));
    // The first growth point, 0.125 at hour 1, is the rise from 0.125 to 0.25 over one hour; there
    // is no point at hour 0 because it has no earlier point.
    EXPECT_EQ(frames.LiveGrowthRate.Series(0).Points,
              (std::vector<TPlotPoint>{{1, 0.125}, {2, 0.15625}}));
    EXPECT_EQ(frames.LiveTemperature.Series(0).Points,
              (std::vector<TPlotPoint>{{0, 20}, {0.5, 21}, {1, 22}, {2, 23}}));
    // KYT02 has no connected port but is remembered, so its row goes to curve 1; KYT09 is neither,
    // so its row is dropped.
    EXPECT_EQ(frames.LiveOD.Series(1).Points, (std::vector<TPlotPoint>{{1.5, 0.5}}));
    EXPECT_TRUE(frames.LiveGrowthRate.Series(1).Points.empty());
}

TEST_F(LiveRebuild, EachStoreIsToldOnceWhenWhole) {
    struct Counter : ISeriesStoreListener {
        int told = 0;
        void StoreChanged(const TStoreChange&) override { ++told; }
    };
    for (int i = 0; i < 100; ++i) {
        Add("KYT01", TPortEvent::peData, 0.1 * i, 0.01f * float(i));
        Add("KYT02", TPortEvent::peTemp, 0.1 * i, 0, 30);
    }
    Counter counters[3];
    for (int i = 0; i < 3; ++i)
        frames.LiveStores[i]->AddListener(&counters[i]);
    Rebuild();
    for (const Counter& c : counters)
        EXPECT_LE(c.told, 2); // a rebuild, then the append that auto scale follows
    EXPECT_EQ(frames.LiveOD.Series(0).Points.size(), 100u);
    for (int i = 0; i < 3; ++i)
        frames.LiveStores[i]->RemoveListener(&counters[i]);
}

TEST_F(LiveRebuild, ZeroTimeStepsTakeNoSlope) {
    Add("KYT01", TPortEvent::peData, 0, 0.5f);
    Add("KYT01", TPortEvent::peData, 0, 0.75f);
    Add("KYT01", TPortEvent::peData, 1, 1.0f);
    Rebuild();
    // The two rows at hour 0 give no slope, so the only growth point is (1.0 - 0.75) / 1 = 0.25.
    EXPECT_EQ(frames.LiveGrowthRate.Series(0).Points, (std::vector<TPlotPoint>{{1, 0.25}}));
}

TEST(HoursSinceStart, CountsWholeMillisecondsAcrossDays) {
    // From 23:00 of Day to 01:00 of Day + 1 is two hours; a time before the start gives a negative
    // count.
    EXPECT_DOUBLE_EQ(HoursSinceStart({Hour * 23, Day}, {Hour, Day + 1}), 2.0);
    EXPECT_DOUBLE_EQ(HoursSinceStart({Hour, Day}, {0, Day}), -1.0);
}

TEST_F(LiveRebuild, DeletingADataRowCarriesThePreviousODToTheRowsAfterIt) {
    // C, D0, T1, D1, T2, D2, T3, D3 of one unit, with another unit's rows between.
    Add("KYT01", TPortEvent::peConnect, 0, 0.1f);
    Add("KYT01", TPortEvent::peData, 0.1, 0.2f);
    Add("KYT01", TPortEvent::peTemp, 0.2, 0.2f);
    Add("KYT01", TPortEvent::peData, 0.3, 0.3f);
    Add("KYT01", TPortEvent::peTemp, 0.4, 0.3f);
    const size_t d2 = Add("KYT01", TPortEvent::peData, 0.5, 0.4f);
    Add("KYT02", TPortEvent::peTemp, 0.55, 0.9f);
    Add("KYT01", TPortEvent::peTemp, 0.6, 0.4f);
    Add("KYT01", TPortEvent::peData, 0.7, 0.5f);
    const uint64_t key = table.Key(d2);

    EXPECT_FALSE(DeleteDataRow(table, key, "KYT02"));          // not that unit's row
    EXPECT_FALSE(DeleteDataRow(table, table.Key(2), "KYT01")); // not a data row
    ASSERT_EQ(table.RecordCount(), 9u);
    ASSERT_TRUE(DeleteDataRow(table, key, "KYT01"));
    ASSERT_EQ(table.RecordCount(), 8u);
    // A key that is no longer in the table maps to RecordCount.
    EXPECT_EQ(table.RowOfKey(key), table.RecordCount());
    // Deleting D2 (0.4) gives the KYT01 temperature row after it the previous data OD of 0.3;
    // KYT02's 0.9 and D3's 0.5 are untouched.
    const float od[] = {0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.9f, 0.3f, 0.5f};
    for (size_t row = 0; row < table.RecordCount(); ++row)
        EXPECT_FLOAT_EQ(table.AsFloat(row, F::od), od[row]) << row;
    EXPECT_EQ(table.AsInteger(6, F::Hz), 300);
    EXPECT_FALSE(DeleteDataRow(table, key, "KYT01")); // gone already
}

TEST_F(LiveRebuild, DeletingTheFirstDataRowZeroesTheRowsAfterIt) {
    const size_t d0 = Add("KYT01", TPortEvent::peData, 0, 0.2f);
    Add("KYT01", TPortEvent::peTemp, 0.1, 0.2f);
    ASSERT_TRUE(DeleteDataRow(table, table.Key(d0), "KYT01"));
    // With no earlier data row to carry forward, the following row's od, Hz and WaveLen are set to
    // zero.
    EXPECT_EQ(table.AsFloat(0, F::od), 0.0f);
    EXPECT_EQ(table.AsInteger(0, F::Hz), 0);
    EXPECT_EQ(table.AsInteger(0, F::WaveLen), 0);
}

} // namespace
} // namespace kyt
