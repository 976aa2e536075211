/*
 * Checks `T3DView`, the grid behind the 3D chart. `Draw3D` takes one reading with its unit (port,
 * nickname and ID), picks a column by display name and advances that column's cycle count. It then
 * writes the OD and growth cells of a row-major grid of `rowsCount` by `columnsCount`, tracks
 * `zMin` and `zMax`, and sets the global period. `Set` applies a sort mode or typed positions to
 * `deviceDistance` and `deviceOrder`. Saved views keyed by tab caption pack the options, camera
 * and positions. Live readings go to `RealTimeArray` through `SaveRealTimeData` and are redrawn in
 * an idle pass, while document records go to `LoadedXMLArray`.
 */
#include "link/dlq_port.h"
#include "link/xml_rec.h"
#include "views/grid3d.h"
#include "views/grid3d_documents.h"
#include "views/plot_frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// One reading for `Feed`: the unit's name, its OD, its growth value and its period.
struct Meas {
    std::string unit;
    long double od;
    long double growth;
    uint16_t period;
};

// Draws each reading for unit `u` under port "port"+u, nickname u and ID "ID"+u, with growth in
// `d1`.
void Feed(T3DView& v, const std::vector<Meas>& ms) {
    for (const Meas& m : ms) {
        Tdevice d;
        d.Value = m.od;
        d.d1 = m.growth;
        d.Period = m.period;
        v.Draw3D(T3DUnit{"port" + m.unit, m.unit, "ID" + m.unit}, d);
    }
}

// A 0.104 0 2, B 0.5 0 3, A 0.21 0.1234 2, A 0.125 0.0625 2, B 0.004 0.05 3, C 0.7 0 5.
const std::vector<Meas> kWorked{{"A", 0.104L, 0, 2},      {"B", 0.5L, 0, 3},
                                {"A", 0.21L, 0.1234L, 2}, {"A", 0.125L, 0.0625L, 2},
                                {"B", 0.004L, 0.05L, 3},  {"C", 0.7L, 0, 5}};

// Splits a flat row-major array into rows of `columnsCount` cells, so grids can be compared as
// tables.
std::vector<std::vector<double>> Rows(const T3DView& v, const std::vector<long double>& g) {
    std::vector<std::vector<double>> out;
    const auto cols = size_t(v.columnsCount());
    for (int32_t r = 0; r < v.rowsCount(); ++r) {
        std::vector<double> row;
        for (size_t c = 0; c < cols; ++c)
            row.push_back(double(g[size_t(r) * cols + c]));
        out.push_back(row);
    }
    return out;
}

void ExpectGrid(const std::vector<std::vector<double>>& got,
                const std::vector<std::vector<double>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << "row " << r;
        for (size_t c = 0; c < want[r].size(); ++c)
            EXPECT_NEAR(got[r][c], want[r][c], 1e-9) << "row " << r << " column " << c;
    }
}

TEST(Grid3D, WorkedGridCarriesRoundsAndTakesShortestPeriod) {
    T3DView v;
    Feed(v, kWorked);
    // The cells show rounding: OD 0.104 gives 0.10 and 0.125 gives 0.12, growth 0.1234 gives 12.3
    // and 0.0625 gives 6.2. B's 0.50 fills the rows below it, while C, first seen in the third
    // row, has zeros above its 0.70.
    ExpectGrid(Rows(v, v.OpticalDensityArrayOL()),
               {{0.10, 0.50, 0}, {0.21, 0.50, 0}, {0.12, 0.50, 0.70}});
    ExpectGrid(Rows(v, v.GrowRateArrayOL()), {{0, 0, 0}, {12.3, 0, 0}, {6.2, 5.0, 0}});
    // A runs at period 2, B at 3 and C at 5, so the grid takes 2. Three rows at period 2 make the
    // duration 0:06.
    EXPECT_EQ(v.GlobalPeriod(), 2);
    EXPECT_EQ(v.DurationTime(), "0:06");
    EXPECT_NEAR(double(v.zMax()), 0.70, 1e-9);
    EXPECT_NEAR(double(v.zMin()), 0, 1e-9);
    EXPECT_EQ(v.ODGrowthrate(), "OD \u03bb=850");
    EXPECT_EQ(v.deviceOrder(), (std::vector<int32_t>{0, 1, 2}));

    // Switching to the growth view changes the axis title and the value range to the growth cells,
    // whose largest is 12.3. In the default order the C column reads position "2".
    v.SetRG3DView(1);
    EXPECT_EQ(v.ODGrowthrate(), "\u00b5 (h \u0304 \u00b9)");
    EXPECT_NEAR(double(v.zMax()), 12.3, 1e-9);
    ASSERT_EQ(v.VLEPosition().size(), 3u);
    EXPECT_EQ(v.VLEPosition()[2].name, "C");
    EXPECT_EQ(v.VLEPosition()[2].value, "2");
}

// An empty view reports these values as its marks, and name and ID lookups find nothing.
TEST(Grid3D, EmptyGridKeepsItsMarks) {
    T3DView v;
    EXPECT_EQ(v.rowsCount(), 0);
    EXPECT_EQ(v.GlobalPeriod(), 9999);
    EXPECT_EQ(v.CycleCountMax(), -3);
    EXPECT_EQ(double(v.zMax()), -99999);
    EXPECT_EQ(double(v.zMin()), 99999);
    EXPECT_EQ(v.CheckStrArrName("A"), -1);
    EXPECT_EQ(v.CheckStrArrID("IDA"), -1);
}

TEST(Grid3D, DisplayNames) {
    struct Case {
        std::string port, nick, want;
    } cases[] = {{"ttyUSB0", "", "ttyUSB0"},
                 {"ttyUSB0", "SPECIAL", "ttyUSB0"},
                 {"ttyUSB0", "Tube", "Tube"},
                 {"SPECIAL", "", ""},
                 {"SPECIAL", "SPECIAL", ""}};
    // The nickname is shown unless it is empty or "SPECIAL", in which case the port is shown. A
    // port named "SPECIAL" gives an empty name either way.
    for (const Case& c : cases)
        EXPECT_EQ(DisplayName({c.port, c.nick, "X"}), c.want) << c.port << "/" << c.nick;

    T3DView v;
    Tdevice d;
    d.Value = 1;
    // A reading whose display name is empty adds neither a column nor a row.
    v.Draw3D(T3DUnit{"SPECIAL", "", "X"}, d);
    EXPECT_EQ(v.columnsCount(), 0);
    EXPECT_EQ(v.rowsCount(), 0);
}

TEST(Grid3D, SameNameSharesTheFirstColumnForCountsAndValues) {
    T3DView v;
    Tdevice d;
    d.Value = 0.3L;
    v.Draw3D(T3DUnit{"p1", "Same", "ID1"}, d);
    d.Value = 0.6L;
    v.Draw3D(T3DUnit{"p2", "Same", "ID2"}, d);
    // The second unit named "Same" opens its own column (count 0), but its reading counts and
    // writes in the first "Same" column, which makes two rows.
    ASSERT_EQ(v.columnsCount(), 2);
    EXPECT_EQ(v.VLEPosition().size(), 2u);
    EXPECT_EQ(v.CycleCount()[0], 2);
    EXPECT_EQ(v.CycleCount()[1], 0);
    EXPECT_EQ(v.rowsCount(), 2);
    ExpectGrid(Rows(v, v.OpticalDensityArrayOL()), {{0.3, 0}, {0.6, 0}});

    // A unit whose column carries another name counts and writes in its own column.
    d.Value = 0.9L;
    v.Draw3D(T3DUnit{"p2", "Other", "ID2"}, d);
    EXPECT_EQ(v.strArr()[1].name, "Same");
    EXPECT_EQ(v.CycleCount()[1], 1);
    ExpectGrid(Rows(v, v.OpticalDensityArrayOL()), {{0.3, 0}, {0.6, 0.9}});
}

TEST(Grid3D, SortModesWritePositionsAndOrder) {
    struct Unit {
        std::string name;
        long double volume, speed;
    };
    const std::vector<Unit> units{{"U1", 10, 2000}, {"U2", 15, 2100}, {"U3", 15, 1000}};
    T3DView v;
    for (const Unit& u : units) {
        Tdevice d;
        d.Value = 0.5L;
        d.Volume = u.volume;
        d.Speed = u.speed;
        v.Draw3D(T3DUnit{"p" + u.name, u.name, u.name}, d);
    }
    // Volume mode places each unit at its volume minus the smallest volume: 10, 15, 15 give 0, 5,
    // 5, and the widest position 5 becomes `xMax`.
    v.SetCBSort(int32_t(TSortMode::Volume));
    v.Set();
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{0, 5, 5}));
    EXPECT_EQ(v.VLEPosition()[0].value, "10");
    EXPECT_EQ(v.EdtName, "Volume sort");
    EXPECT_EQ(double(v.xMax()), 5);

    // RPM mode orders the units by speed, 1000 then 2000 then 2100, and positions are then no
    // longer editable by hand.
    v.SetCBSort(int32_t(TSortMode::RPM));
    v.Set();
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{8, 8, 4}));
    EXPECT_EQ(v.VLEPosition()[1].value, "2100");
    EXPECT_EQ(v.deviceOrder(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_FALSE(v.PositionsEditable());

    v.SetCBSort(int32_t(TSortMode::Default));
    v.Set();
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(v.deviceOrder(), (std::vector<int32_t>{0, 1, 2}));
}

TEST(Grid3D, AverageSortOnTheWorkedGrid) {
    T3DView v;
    Feed(v, kWorked);
    v.SetCBSort(int32_t(TSortMode::Average));
    v.Set();
    // The average sort uses the cell averages of each column; A's 0.10, 0.21 and 0.12 average to
    // 0.14.
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(v.deviceOrder(), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_NEAR(double(v.strArr()[0].Average), 0.14, 1e-12);
    EXPECT_EQ(v.VLEPosition()[1].value, "0");
}

TEST(Grid3D, ManualCells) {
    T3DView v;
    Feed(v, {{"A", 1, 0, 2}, {"B", 1, 0, 2}, {"C", 1, 0, 2}, {"D", 1, 0, 2}});
    auto& rows = v.VLEPosition();
    rows[0].value = "-3";
    rows[1].value = "4 x";
    rows[2].value = " ";
    rows[3].value = "7";
    v.Set();
    // "-3" is read as 3 and the cell is rewritten to "3". "4 x" reads as 4, and a blank cell keeps
    // the unit's position 2.
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{3, 4, 2, 7}));
    EXPECT_EQ(rows[0].value, "3");

    // A cell that is no integer stops "Set" after the rows before it.
    rows[0].value = "1";
    rows[1].value = "12a";
    rows[2].value = "9";
    // The strict form throws at "12a" after applying row 0, so rows 2 and 3 keep their positions.
    EXPECT_THROW(v.Set(), TPositionError);
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{1, 4, 2, 7}));
    // The lenient form keeps that unit's position and applies the rest.
    v.Set(false);
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{1, 4, 9, 7}));
}

TEST(Grid3D, SavedViews) {
    T3DView v;
    std::string caption = "Live";
    v.ActiveTabCaption = [&] { return caption; };
    EXPECT_EQ(v.Position3DCheck("Live"), -1);
    EXPECT_EQ(v.Position3DCheck("a.kyd (Loaded)"), -1);

    // Packing and adding stores the current view under the active tab's caption, here "Live".
    v.Position3DAdd(v.Position3DPack());
    EXPECT_EQ(v.Position3DCheck("Live"), 0);
    EXPECT_EQ(v.Position3DCheck("a.kyd (Loaded)"), -1);

    caption = "a.kyd (Loaded)";
    v.Position3DStore(caption);
    caption = "b.kyd (Loaded)";
    v.Position3DStore(caption);
    EXPECT_EQ(v.Position3DCheck("b.kyd (Loaded)"), 2);
    // Deleting an entry shifts the ones after it down, so "b.kyd" moves from 2 to 0.
    v.Position3DDelete(0);
    ASSERT_EQ(v.Position3D().size(), 2u);
    EXPECT_EQ(v.Position3D()[0].name, "b.kyd (Loaded)");
    EXPECT_EQ(v.Position3DCheck("b.kyd (Loaded)"), 0);
    v.Position3DDelete(1);
    v.Position3DDelete(0);
    EXPECT_TRUE(v.Position3D().empty());
}

TEST(Grid3D, SavedViewRoundTripsStateAndPositions) {
    T3DView v;
    Feed(v, kWorked);
    v.SetRG3DView(1);
    v.Camera().Scale(1.1);
    const auto camera = v.Camera().Data();
    v.SetScaleX(12);
    v.SetScaleZ(1);
    v.SetTransparency(40);
    v.SetEffects(false, true, false, true, true);
    v.VLEPosition()[0].value = "5";
    v.Set();
    v.EdtName = "Tubes";
    v.Position3DStore("Live");

    // Loading the default view resets the view mode and options (X back to 6, outline on) but
    // leaves the unit positions alone.
    v.Position3DLoadDefault();
    EXPECT_EQ(v.RG3DView(), 0);
    EXPECT_EQ(v.Options().X, 6);
    EXPECT_TRUE(v.Options().outline);
    EXPECT_EQ(v.deviceDistance()[0], 5);

    v.VLEPosition()[0].value = "0";
    v.Set();
    // Unpacking entry 0 brings back everything stored: view mode, camera, scales, transparency 40
    // (alpha 0.4), effects, the typed position and the name.
    v.Position3DUnPack(0);
    EXPECT_EQ(v.RG3DView(), 1);
    EXPECT_EQ(v.Camera().Data(), camera);
    EXPECT_EQ(v.Options().X, 12);
    EXPECT_EQ(v.scaleWidth(), 12);
    EXPECT_EQ(v.Options().transparency, 40);
    EXPECT_NEAR(double(v.alpha()), 0.4, 1e-12);
    EXPECT_TRUE(v.Options().autocolor);
    EXPECT_EQ(v.deviceDistance()[0], 5);
    EXPECT_EQ(v.EdtName, "Tubes");
}

TEST(Grid3D, DurationTimeFormats) {
    T3DView v;
    // Forty-five rows at period 2 last 90 minutes, shown as 1:30.
    std::vector<Meas> ms(45, Meas{"A", 0.5L, 0, 2});
    Feed(v, ms);
    EXPECT_EQ(v.rowsCount(), 45);
    EXPECT_EQ(v.DurationTime(), "1:30");
}

// Hands the new port to `list` through `Give` and returns a reference to it, so the caller can
// keep setting values on the stored port.
TDLQPort& AddPort(TDLQPort& list, const std::string& id, const std::string& nick, int32_t curve) {
    auto p = std::make_unique<TDLQPort>();
    p->SetIDDevice(id);
    p->SetNickName(nick);
    p->SetCurveID(curve);
    auto& ref = *p;
    list.Give(std::move(p));
    return ref;
}

TEST(Grid3D, LivePointsStoreDeleteAndRename) {
    TDLQPort list;
    TDLQPort& a = AddPort(list, "ID-A-0123456789", "A", 0);
    TDLQPort& b = AddPort(list, "ID-B", "B", 1);
    T3DView v;
    // Every registered OD is stored, whatever event came with it.
    for (int i = 0; i < 3; ++i) {
        // The second reading comes with `peStat` instead of `peData`, and it is still stored.
        a.SetValue(0.1L * (i + 1));
        a.SetPortEvent(i == 1 ? TPortEvent::peStat : TPortEvent::peData);
        v.SaveRealTimeData(a);
        b.SetValue(1);
        v.SaveRealTimeData(b);
    }
    ASSERT_EQ(v.RealTimeArray().size(), 6u);
    // The stored unit keeps the port's ID cut to its first 14 characters.
    EXPECT_EQ(v.RealTimeArray().UnitOf(v.RealTimeArray().Points()[0]).IDDevice, "ID-A-012345678");

    v.DeletePoint(1, "ID-A-0123456789");
    // Index 7 is past the five stored points, so only the first delete removes one. A's rows
    // become 0.1 and 0.3, with 0.3 carried into the third row.
    v.DeletePoint(7, "ID-A-0123456789");
    ASSERT_EQ(v.RealTimeArray().size(), 5u);
    v.Draw3DRealTimeRefresh();
    ExpectGrid(Rows(v, v.OpticalDensityArrayOL()), {{0.1, 1}, {0.3, 1}, {0.3, 1}});

    // No saved view: the rename is dropped entirely.
    v.changeKYTnames3D("ID-A-0123456789", "Alpha");
    EXPECT_EQ(v.strArr()[0].name, "A");
    v.ActiveTabCaption = [] { return std::string("Live"); };
    v.Position3DStore("Live");
    // With a saved view present, the rename reaches the column, the saved "name=position" string
    // and the stored unit.
    v.changeKYTnames3D("ID-A-0123456789", "Alpha");
    EXPECT_EQ(v.strArr()[0].name, "Alpha");
    EXPECT_EQ(v.Position3D()[0].str[0], "Alpha=0");
    EXPECT_EQ(v.RealTimeArray().UnitOf(v.RealTimeArray().Points()[0]).NickName, "Alpha");
    // A new point of the port brings the port's nickname to all of the unit's points.
    a.SetNickName("A2");
    v.SaveRealTimeData(a);
    EXPECT_EQ(v.RealTimeArray().UnitOf(v.RealTimeArray().Points()[0]).NickName, "A2");
}

TEST(Grid3D, RecalculateBaselineTakesPlotValues) {
    TDLQPort list;
    TDLQPort& a = AddPort(list, "IDA", "A", 0);
    AddPort(list, "IDB", "B", 5); // no such series
    T3DView v;
    for (int i = 0; i < 3; ++i) {
        a.SetValue(1);
        v.SaveRealTimeData(a);
    }
    TPlotFrames plots;
    plots.CreateLiveSeries("IDA", "A", 0);
    plots.LiveOD.Addxy(0, 0, 0.25);
    plots.LiveOD.Addxy(0, 1, 0.5);
    plots.LiveGrowthRate.Addxy(0, 1, 0.2);
    // Each stored point of IDA takes the OD at the same index in its live series, and growth where
    // the growth series has a point (0.2, shown as 20). The point past the plot's two keeps its
    // value. Port IDB points at curve 5, which has no series.
    v.RecalculateBaseline(list, plots, true);
    const auto& pts = v.RealTimeArray().Points();
    EXPECT_EQ(double(pts[0].Value), 0.25);
    EXPECT_EQ(double(pts[1].Value), 0.5);
    EXPECT_FLOAT_EQ(pts[1].d1, 0.2f);
    EXPECT_EQ(double(pts[2].Value), 1); // beyond the plot's points
    ExpectGrid(Rows(v, v.OpticalDensityArrayOL()), {{0.25}, {0.5}, {1}});
    EXPECT_NEAR(double(v.GrowRateArrayOL()[1]), 20, 1e-9);
}

TEST(Grid3D, LiveRefreshCoalescesKeepsPositionsAndNeverThrows) {
    TDLQPort list;
    TDLQPort& a = AddPort(list, "IDA", "A", 0);
    TDLQPort& b = AddPort(list, "IDB", "B", 1);
    T3DView v;
    // Saves made while the live page is hidden do not mark a refresh as pending.
    v.SaveRealTimeData(a);
    v.SaveRealTimeData(b);
    EXPECT_FALSE(v.RefreshPending());
    v.SetLivePageShown(true);
    v.Draw3DRealTimeRefresh();
    v.VLEPosition()[0].value = "4";
    v.VLEPosition()[1].value = "oops";
    v.EdtName = "Rack";
    v.SaveRealTimeData(a);
    v.SaveRealTimeData(b);
    EXPECT_TRUE(v.RefreshPending());
    EXPECT_EQ(v.rowsCount(), 1); // nothing rebuilt before the idle pass
    // The idle pass rebuilds both rows once. It keeps the typed position 4 and the view name, and
    // an unreadable cell leaves that unit at 1 instead of throwing.
    EXPECT_NO_THROW(v.OnIdle());
    EXPECT_FALSE(v.RefreshPending());
    EXPECT_EQ(v.rowsCount(), 2);
    EXPECT_EQ(v.deviceDistance(), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(v.EdtName, "Rack");
}

TEST(Grid3D, ReopenedRecordsRenameColumnsAndTakeTheLastPeriod) {
    T3DView v;
    auto rec = [](std::string nick, float od, float d1, float period) {
        auto r = std::make_unique<TXMLRec>();
        r->SetPortName("ttyUSB0");
        r->SetNickName(std::move(nick));
        r->SetIDDevice("IDA");
        r->SetValue(od);
        r->Setd1(d1);
        r->SetPeriod(period);
        r->SetPortEvent(TPortEvent::peData);
        return r;
    };
    auto r1 = rec("A", 0.5f, -999, 5);
    auto r2 = rec("Renamed", 0.75f, -999, 10);
    auto r3 = rec("Renamed", 2, 0, 3);
    r3->SetPortEvent(TPortEvent::peTemp);
    for (auto* r : {r1.get(), r2.get(), r3.get()}) {
        // The later nickname renames the column. The `peTemp` record adds no row and is not
        // stored, and a `d1` of -999 is stored and drawn as 0.
        v.Draw3D(*r);
        v.SaveLoadedXMLData(*r);
    }
    EXPECT_EQ(v.strArr()[0].name, "Renamed");
    EXPECT_EQ(v.VLEPosition()[0].name, "Renamed");
    // For reopened records the period is the last one given, 10, not the shortest.
    EXPECT_EQ(v.GlobalPeriod(), 10);
    EXPECT_EQ(v.rowsCount(), 2);
    EXPECT_EQ(double(v.GrowRateArrayOL()[1]), 0);
    EXPECT_EQ(v.LoadedXMLArray().size(), 2u);
    EXPECT_EQ(double(v.LoadedXMLArray().Points()[0].d1), 0);

    // `ResetMeOnce` keeps the loaded points, so the off-time refresh can rebuild the same two
    // rows; `ResetMe` clears both the points and the grid.
    v.ResetMeOnce();
    EXPECT_EQ(v.LoadedXMLArray().size(), 2u);
    v.Draw3DOffTimeRefresh();
    EXPECT_EQ(v.rowsCount(), 2);
    v.ResetMe();
    EXPECT_EQ(v.LoadedXMLArray().size(), 0u);
    EXPECT_EQ(v.rowsCount(), 0);
}

// Units renamed mid-document, sharing names or IDs: each row finds the column and the stored
// unit the first match gives, as names change under it.
TEST(Grid3D, ReopenedRowsFindTheirColumnAndUnitAsNamesChange) {
    struct TRow {
        const char* port;
        const char* nick;
        const char* id;
        size_t column; // the column the row counts in
        int32_t unit;  // the stored unit it goes to
    };
    const std::vector<TRow> table{
        {"p0", "A", "ID1", 0, 0}, {"p1", "B", "ID2", 1, 1},
        {"p2", "A", "ID3", 0, 2}, // a second "A" writes in the first one's column
        {"p1", "A", "ID2", 0, 1}, // renamed to "A": the same
        {"p0", "C", "ID1", 0, 0}, // the first "A" renamed: the second is now the first
        {"p2", "A", "ID3", 1, 2}, {"p1", "A", "ID2", 1, 1},
        {"p3", "D", "ID1", 0, 3}, // a second port of ID1 renames the first
        {"p0", "E", "ID1", 0, 0}, // and the first the second
    };
    std::vector<std::unique_ptr<TXMLRec>> owned;
    std::vector<const TXMLRec*> rows;
    for (size_t i = 0; i < table.size(); ++i) {
        auto r = std::make_unique<TXMLRec>();
        r->SetPortName(table[i].port);
        r->SetNickName(table[i].nick);
        r->SetIDDevice(table[i].id);
        r->SetValue(0.125L * double(i + 1));
        r->SetPortEvent(TPortEvent::peData);
        rows.push_back(r.get());
        owned.push_back(std::move(r));
    }
    T3DView v;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The expected counts are the counts before this row plus one in the row's column, padded
        // to three columns so that columns not yet made compare as zero.
        std::vector<int32_t> counts = v.CycleCount();
        counts.resize(3, 0);
        ++counts[table[i].column];
        v.DrawAndSaveLoaded(*rows[i]);
        std::vector<int32_t> got = v.CycleCount();
        got.resize(3, 0);
        EXPECT_EQ(got, counts) << "row " << i;
        ASSERT_EQ(v.LoadedXMLArray().size(), i + 1);
        EXPECT_EQ(v.LoadedXMLArray().Points()[i].Unit, table[i].unit) << "row " << i;
    }
    EXPECT_EQ(v.strArr()[0].name, "E");
    const T3DPointArray& points = v.LoadedXMLArray();
    EXPECT_EQ(points.UnitOf(points.Points()[7]).PortName, "p3");
    EXPECT_EQ(points.UnitOf(points.Points()[7]).NickName, "E");
    EXPECT_EQ(points.UnitOf(points.Points()[0]).NickName, "E");

    // The two calls, each reading the row, give the same grid and points.
    T3DView direct;
    for (const TXMLRec* r : rows) {
        direct.Draw3D(*r);
        direct.SaveLoadedXMLData(*r);
    }
    EXPECT_EQ(direct.CycleCount(), v.CycleCount());
    ExpectGrid(Rows(direct, direct.OpticalDensityArrayOL()), Rows(v, v.OpticalDensityArrayOL()));
    ASSERT_EQ(direct.LoadedXMLArray().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(direct.LoadedXMLArray().UnitOf(direct.LoadedXMLArray().Points()[i]).NickName,
                  points.UnitOf(points.Points()[i]).NickName);
}

TEST(Grid3D, DocumentTabsKeepTheirViews) {
    T3DView v;
    std::vector<std::unique_ptr<TXMLRec>> rows;
    for (float od : {0.5f, 0.75f}) {
        auto r = std::make_unique<TXMLRec>();
        r->SetNickName("A");
        r->SetIDDevice("IDA");
        r->SetValue(od);
        r->SetPortEvent(TPortEvent::peData);
        rows.push_back(std::move(r));
    }
    const std::vector<const TXMLRec*> doc{rows[0].get(), rows[1].get()};
    const std::string live = "Live", loaded = "/d/run.kyd (Loaded)";

    // Leaving a tab stores its view under the caption. Entering returns the index of that tab's
    // saved view, or -1 when none exists, in which case the build uses the default view.
    Leave3DTab(&v, live);
    v.SetScaleX(9);
    Build3DFromDocument(&v, doc, Enter3DTab(&v, loaded));
    EXPECT_EQ(v.rowsCount(), 2);
    EXPECT_EQ(v.Options().X, 6); // no saved view: the default one
    EXPECT_EQ(v.LoadedXMLArray().size(), 2u);
    v.SetScaleX(15);
    Leave3DTab(&v, loaded);

    EXPECT_EQ(Enter3DTab(&v, live), 0);
    EXPECT_EQ(v.Options().X, 6);
    EXPECT_EQ(v.rowsCount(), 0); // the live grid, with no live points
    Leave3DTab(&v, live);
    EXPECT_EQ(Enter3DTab(&v, loaded), 1);
    EXPECT_EQ(v.Options().X, 15);

    // Closing the document tab drops its saved view, but the live tab's view outlives a close.
    Close3DTab(&v, loaded);
    EXPECT_EQ(v.Position3D().size(), 1u);
    Close3DTab(&v, live); // the live tab's view stays
    EXPECT_EQ(v.Position3D().size(), 1u);
    EXPECT_EQ(Enter3DTab(nullptr, live), -1);
}

TEST(Grid3D, ADocumentsGridIsShownOnceWhenWhole) {
    struct Window : I3DWindow {
        int told = 0;
        void ViewChanged() override { ++told; }
    } window;
    T3DView v;
    v.SetWindow(&window);
    std::vector<std::unique_ptr<TXMLRec>> rows;
    for (int i = 0; i < 40; ++i) {
        auto r = std::make_unique<TXMLRec>();
        r->SetNickName(i % 2 ? "A" : "B");
        r->SetIDDevice(i % 2 ? "IDA" : "IDB");
        r->SetValue(0.01f * float(i));
        r->SetPortEvent(TPortEvent::peData);
        rows.push_back(std::move(r));
    }
    std::vector<const TXMLRec*> doc;
    for (const auto& r : rows)
        doc.push_back(r.get());
    // Forty alternating records of two units make 20 rows, and the window is told of a change
    // once, after the whole build.
    Build3DFromDocument(&v, doc, -1);
    EXPECT_EQ(window.told, 1);
    EXPECT_EQ(v.rowsCount(), 20);
    // Changes after the build are told as before.
    v.SetScaleX(9);
    EXPECT_EQ(window.told, 2);
}

// The report's live picture while a document is shown: the live grid in the live tab's view, then
// the document's grid (with its handed-over growth values) and view exactly as they were.
TEST(Grid3D, LivePictureShowsTheLiveGridThenWhatWasShown) {
    TDLQPort list;
    TDLQPort& a = AddPort(list, "IDA", "A", 0);
    TDLQPort& b = AddPort(list, "IDB", "B", 1);
    T3DView v;
    for (int i = 0; i < 3; ++i) {
        a.SetValue(0.1L * (i + 1));
        v.SaveRealTimeData(a);
        v.SaveRealTimeData(b);
    }
    auto r = std::make_unique<TXMLRec>();
    r->SetNickName("D");
    r->SetIDDevice("IDD");
    r->SetValue(0.5f);
    r->SetPortEvent(TPortEvent::peData);
    const std::vector<const TXMLRec*> doc{r.get(), r.get()};
    const std::string live = "Live", loaded = "/d/run.kyd (Loaded)";

    // No saved view at all: the live grid in the default view, and nothing is stored.
    Build3DFromDocument(&v, doc, -1);
    v.SetScaleX(15);
    WithLive3DTab(&v, loaded, [&] {
        EXPECT_EQ(v.rowsCount(), 3);
        EXPECT_EQ(v.Options().X, 6);
    });
    EXPECT_TRUE(v.Position3D().empty());
    EXPECT_EQ(v.Options().X, 15);

    v.SetScaleX(9);
    Leave3DTab(&v, live); // the live tab's view 0
    Build3DFromDocument(&v, doc, Enter3DTab(&v, loaded));
    v.SetScaleX(15);
    v.SetRG3DView(1);
    // Growth cells written from outside must survive the live picture as well.
    v.EditGrowRateArrayOL()[1] = 0.42L; // handed over by the reopened curves
    std::array<float, 16> turned{};
    turned[0] = turned[5] = turned[10] = turned[15] = 0.5f;
    v.Camera() = TMatrix4(turned);
    const auto od = v.OpticalDensityArrayOL();
    const auto growth = v.GrowRateArrayOL();
    const auto positions = v.VLEPosition().size();

    int pictures = 0;
    // Inside the callback the view shows the live grid (three rows of A and B) with the live tab's
    // view: X 9, OD mode and a camera other than `turned`. Afterwards the document's grid, cells,
    // view, camera and position rows are all back.
    WithLive3DTab(&v, loaded, [&] {
        ++pictures;
        EXPECT_EQ(v.rowsCount(), 3);
        EXPECT_EQ(v.columnsCount(), 2);
        EXPECT_EQ(v.Options().X, 9);
        EXPECT_EQ(v.RG3DView(), 0);
        EXPECT_NE(v.Camera().Data(), turned);
    });
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(v.rowsCount(), 2);
    EXPECT_EQ(v.columnsCount(), 1);
    EXPECT_EQ(v.OpticalDensityArrayOL(), od);
    EXPECT_EQ(v.GrowRateArrayOL(), growth);
    EXPECT_EQ(v.Options().X, 15);
    EXPECT_EQ(v.RG3DView(), 1);
    EXPECT_EQ(v.Camera().Data(), turned);
    EXPECT_EQ(v.VLEPosition().size(), positions);
    EXPECT_EQ(v.Position3D().size(), 1u); // nothing stored for the document
    EXPECT_EQ(v.LoadedXMLArray().size(), 2u);

    // A picture that fails leaves what was shown too.
    EXPECT_THROW(WithLive3DTab(&v, loaded, [] { throw std::runtime_error("no GL"); }),
                 std::runtime_error);
    EXPECT_EQ(v.rowsCount(), 2);
    EXPECT_EQ(v.Camera().Data(), turned);

    // With the live tab shown, its view as it stands is stored as the live tab's first, and the
    // picture has the point that came since the grid was built.
    Enter3DTab(&v, live);
    v.SetScaleX(11);
    v.SaveRealTimeData(a);
    WithLive3DTab(&v, live, [&] {
        EXPECT_EQ(v.Options().X, 11);
        EXPECT_EQ(v.rowsCount(), 4);
    });
    EXPECT_EQ(v.Position3D()[0].X, 11);
}

TEST(Grid3D, LiveRefreshAddingNewPointsEqualsAFullRebuild) {
    TDLQPort list;
    std::vector<TDLQPort*> units;
    for (const char* id : {"IDA", "IDB", "IDC"})
        units.push_back(&AddPort(list, id, std::string("N") + id, 0));
    T3DView incremental, full;
    incremental.SetLivePageShown(true);
    incremental.SetCBSort(int32_t(TSortMode::Average));
    full.SetCBSort(int32_t(TSortMode::Average));
    for (int i = 0; i < 40; ++i) {
        // `i * 7 % 5 % 3` mixes the order in which the three units report.
        TDLQPort& p = *units[size_t(i * 7 % 5 % 3)];
        p.SetValue(0.05L * (i % 9));
        p.SetPeriodValue(float(2 + i % 3));
        if (i == 20)
            p.SetNickName("Renamed"); // a new nickname needs the full rebuild
        incremental.SaveRealTimeData(p);
        full.SaveRealTimeData(p);
        // The incremental view catches up on every fourth reading, and the full view rebuilds only
        // once at the end; both must agree on every result.
        if (i % 4 == 0)
            incremental.OnIdle();
    }
    incremental.DeletePoint(0, "IDB");
    full.DeletePoint(0, "IDB");
    incremental.OnIdle();
    incremental.SaveRealTimeData(*units[0]);
    full.SaveRealTimeData(*units[0]);
    incremental.OnIdle();
    full.Draw3DRealTimeRefresh1();

    EXPECT_EQ(Rows(incremental, incremental.OpticalDensityArrayOL()),
              Rows(full, full.OpticalDensityArrayOL()));
    EXPECT_EQ(Rows(incremental, incremental.GrowRateArrayOL()), Rows(full, full.GrowRateArrayOL()));
    EXPECT_EQ(incremental.deviceDistance(), full.deviceDistance());
    EXPECT_EQ(incremental.deviceOrder(), full.deviceOrder());
    EXPECT_EQ(incremental.GlobalPeriod(), full.GlobalPeriod());
    ASSERT_EQ(incremental.VLEPosition().size(), full.VLEPosition().size());
    for (size_t r = 0; r < full.VLEPosition().size(); ++r) {
        EXPECT_EQ(incremental.VLEPosition()[r].name, full.VLEPosition()[r].name);
        EXPECT_EQ(incremental.VLEPosition()[r].value, full.VLEPosition()[r].value);
    }
    EXPECT_EQ(incremental.strArr()[0].name, "Renamed");
}

// The live grid a rebuild takes is the one made from every stored live point, one by one, however
// the points came: appended while another grid shows, renamed, deleted, re-valued by a baseline,
// caught up a part at a time.
TEST(Grid3D, TheKeptLiveGridIsTheGridOfEveryLivePoint) {
    TDLQPort list;
    std::vector<TDLQPort*> units;
    for (const char* id : {"IDA", "IDB", "IDC"})
        units.push_back(&AddPort(list, id, std::string("N") + id, int32_t(units.size())));
    T3DView v;
    // Rebuilds a fresh view from the stored live points one by one. It then makes `v` show a
    // document's grid before the refresh, so the refresh must take the kept live grid over another
    // one.
    const auto expectRebuild = [&](const char* when) {
        SCOPED_TRACE(when);
        T3DView direct;
        for (const Tdevice& d : v.RealTimeArray().Points())
            direct.Draw3D(v.RealTimeArray().UnitOf(d), d);
        // A document's grid shows meanwhile; the live one is taken over it.
        Feed(v, {{"Doc", 0.5L, 0, 7}, {"Doc", 0.6L, 0, 7}});
        v.Draw3DRealTimeRefresh();
        EXPECT_EQ(v.KeptLivePoints(), v.RealTimeArray().size());
        EXPECT_EQ(Rows(v, v.OpticalDensityArrayOL()), Rows(direct, direct.OpticalDensityArrayOL()));
        EXPECT_EQ(Rows(v, v.GrowRateArrayOL()), Rows(direct, direct.GrowRateArrayOL()));
        // A reset keeps the counts' length (the document had a column more), at zero.
        std::vector<int32_t> counts = direct.CycleCount();
        counts.resize(std::max(counts.size(), v.CycleCount().size()), 0);
        EXPECT_EQ(v.CycleCount(), counts);
        EXPECT_EQ(v.CycleCountMax(), direct.CycleCountMax());
        EXPECT_EQ(v.GlobalPeriod(), direct.GlobalPeriod());
        EXPECT_EQ(v.xMax(), direct.xMax());
        EXPECT_EQ(v.deviceDistance(), direct.deviceDistance());
        EXPECT_EQ(v.deviceOrder(), direct.deviceOrder());
        ASSERT_EQ(v.strArr().size(), direct.strArr().size());
        for (size_t c = 0; c < direct.strArr().size(); ++c)
            EXPECT_EQ(v.strArr()[c].name, direct.strArr()[c].name);
        ASSERT_EQ(v.VLEPosition().size(), direct.VLEPosition().size());
        for (size_t r = 0; r < direct.VLEPosition().size(); ++r) {
            EXPECT_EQ(v.VLEPosition()[r].name, direct.VLEPosition()[r].name);
            EXPECT_EQ(v.VLEPosition()[r].value, direct.VLEPosition()[r].value);
        }
    };
    const auto feed = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            TDLQPort& p = *units[size_t(i * 7 % 5 % 3)];
            p.SetValue(0.05L * (i % 9));
            p.SetPeriodValue(float(2 + i % 3));
            v.SaveRealTimeData(p);
        }
    };
    feed(0, 30);
    // Kept as the points come: nothing left to catch up.
    EXPECT_EQ(v.KeptLivePoints(), 30u);
    expectRebuild("appended");
    feed(30, 40);
    expectRebuild("appended after a rebuild");

    units[1]->SetNickName("Renamed");
    feed(40, 50);
    // A new nickname leaves the later points out of the kept grid until the idle pass catches up.
    EXPECT_LT(v.KeptLivePoints(), v.RealTimeArray().size());
    v.OnIdle();
    EXPECT_EQ(v.KeptLivePoints(), v.RealTimeArray().size());
    feed(50, 55);
    expectRebuild("a nickname came, caught up when idle");

    v.DeletePoint(2, "IDA");
    feed(55, 60);
    expectRebuild("a point deleted");

    TPlotFrames plots;
    for (int c = 0; c < 3; ++c)
        plots.CreateLiveSeries(units[size_t(c)]->IDDevice(), "n", c);
    for (int j = 0; j < 8; ++j) {
        plots.LiveOD.Addxy(0, j, 0.3 + 0.01 * j);
        plots.LiveGrowthRate.Addxy(0, j, 0.02 * j);
    }
    v.RecalculateBaseline(list, plots, false);
    expectRebuild("a new baseline");

    v.ActiveTabCaption = [] { return std::string("Live"); };
    v.Position3DStore("Live");
    v.changeKYTnames3D("IDC", "Gamma");
    feed(60, 64);
    expectRebuild("renamed by the operator");
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// The value range is the one read from the whole grid, whatever changed it: readings one by one
// (a unit added midway, two units sharing a name), the view switched, cells written from outside,
// the grid rebuilt, what was shown put back.
TEST(Grid3D, ValueRangeIsTheWholeGridsAsItChanges) {
    T3DView v;
    // Recomputes the range from every cell of the shown array, starting from the same marks an
    // empty view reports.
    auto expectRange = [&](const char* step) {
        long double high = -99999, low = 99999;
        for (long double c : v.CoordArray()) {
            high = std::max(high, c);
            low = std::min(low, c);
        }
        EXPECT_EQ(v.zMax(), high) << step;
        EXPECT_EQ(v.zMin(), low) << step;
    };
    expectRange("empty");
    const char* units[] = {"A", "B", "A", "C", "B", "A", "C", "B"};
    for (int i = 0; i < 40; ++i) {
        Tdevice d;
        d.Value = i == 17 ? 7 : i == 23 ? -2 : 0.1L * (i % 9);
        d.d1 = float(0.01 * (i % 5));
        d.Period = 2;
        // During the first ten readings "C" is written as "A", so C first appears midway; reading
        // 30 carries a different ID under its name.
        const std::string u = i < 10 && units[i % 8][0] == 'C' ? "A" : units[i % 8];
        const std::string id = i == 30 ? "ID-other" : "ID" + u;
        v.Draw3D(T3DUnit{"p", u, id}, d);
        expectRange("reading");
        if (i == 20) {
            v.SetRG3DView(1);
            expectRange("growth view");
        }
        if (i == 25) {
            // A growth cell written from outside counts once `ViewChange` runs.
            v.EditGrowRateArrayOL()[1] = 50;
            v.ViewChange();
            expectRange("growth written");
            v.SetRG3DView(0);
            expectRange("OD view");
        }
    }
    // The grid shown is kept so that `RestoreShown` can put it back after the reset and the single
    // reading.
    const T3DView::TShown shown = v.SaveShown();
    v.ResetMeOnce();
    expectRange("reset");
    Tdevice d;
    d.Value = 0.5L;
    v.Draw3D(T3DUnit{"p", "A", "IDA"}, d);
    expectRange("one reading");
    v.RestoreShown(shown);
    expectRange("put back");
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// Readings round as nearbyint at the power of ten rounds them: ties to even, either sign, any
// size, values that are not numbers kept.
TEST(Grid3D, RoundToIsNearbyintAtAPowerOfTen) {
    const long double inf = std::numeric_limits<long double>::infinity();
    for (const long double v : {0.0L, 0.125L, 0.375L, -0.125L, 1.005L, -1.005L, 2.675L, 0.0049999L,
                                123456.785L, -9.99999L, 1e15L, 0.5e-3L, inf, -inf})
        for (const int decimals : {0, 1, 2, 3, 6, 18, 19, -1}) {
            // The scale is 10 to the power of `decimals`, so -1 rounds to tens; 18 and 19 decimals
            // and infinities must match the same formula.
            const long double f = std::pow(10.0L, decimals);
            EXPECT_EQ(RoundTo(v, decimals), std::nearbyint(v * f) / f)
                << double(v) << " " << decimals;
        }
    EXPECT_EQ(RoundTo(0.125L, 2), 0.12L);
    // A NaN reading stays NaN rather than turning into a number.
    EXPECT_TRUE(std::isnan(RoundTo(std::numeric_limits<long double>::quiet_NaN(), 2)));
}

} // namespace
} // namespace kyt
