// The main window's logic with the device link joined to it: received chunks handed to the
// receive path as the serial components hand them, parsed and merged into their ports, and the
// registered events written to the live data table. The serial components record what they are
// given (tests/link/fake_comm32.cpp), so every frame a packet causes can be read back.
#include "experiment/dm.h"
#include "experiment/document_reader.h"
#include "experiment/loaded_document.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/host_frames.h"
#include "link/unit_packet.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_clock.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"
#include "views/event_list_logic.h"
#include "views/event_log_csv.h"
#include "views/event_log_row.h"
#include "views/grid3d.h"
#include "views/plot_frames.h"
#include "views/workbook_curves.h"
#include "views/workbook_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;

const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";
const std::string LineA = "/dev/ttyKYT1";
const std::string LineB = "/dev/ttyKYT2";

// A 57-byte status packet: measured 37.0 °C at the set 37.0 °C, run digit as given.
std::vector<uint8_t> Status(const std::string& id, char run = '0',
                            const std::string& firmware = "9H") {
    return BuildUnitPacket({"T370", "V2000", "P10", "v2000", std::string("s") + run, "t370", "d12",
                            "o20", "I?" + id + firmware});
}

// A 47-byte data packet: a measurement at `frequency` Hz.
std::vector<uint8_t> Data(const std::string& id, int frequency, char run = '0') {
    std::string f = std::to_string(frequency);
    f.insert(0, 5 - f.size(), '0');
    return BuildUnitPacket(
        {"GL600", "T370", "V2000", std::string("s") + run, "F" + f, "I?" + id + "9H"});
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> packets) {
    std::vector<uint8_t> stream;
    for (const auto& p : packets)
        stream.insert(stream.end(), p.begin(), p.end());
    return stream;
}

struct FakeWarning final : IFirmwareWarning {
    std::function<void()> onRejected;
    void FirmwareRejected(const std::string&) override {
        if (onRejected)
            onRejected();
    }
};

class MainLogicLink : public ::testing::Test {
protected:
    MainLogicLink() {
        EXPECT_TRUE(logic.Activate(""));
        logic.SetFirmwareWarning(&warning);
    }

    // A chunk as the port's serial component hands it to the GUI thread.
    void Receive(const std::string& line, const std::vector<uint8_t>& chunk) {
        ReceivePath& path = logic.Context().Receiver;
        path.commPortNotify(line);
        path.commReceiveData(chunk.data(), uint16_t(chunk.size()));
    }
    TDLQPort* Port(const std::string& line) { return logic.Context().PortList.FindPort(line); }

    // The live table's unit rows: device ID and event.
    std::vector<std::pair<std::string, int>> Rows() const {
        const TDataTable& table = logic.Context().dm.DevData();
        std::vector<std::pair<std::string, int>> rows;
        for (size_t row = 0; row < table.RecordCount(); ++row)
            if (table.AsInteger(row, DevDataField::rtype) != HeaderRowType)
                rows.emplace_back(std::string(table.Text(row, DevDataField::ID)),
                                  table.AsInteger(row, DevDataField::event));
        return rows;
    }
    static size_t Watchdogs(const TDLQPort& port) {
        const auto writes = test::FakeWritesOf(*port.Port());
        return size_t(std::count_if(writes.begin(), writes.end(), [](const test::FakeWrite& w) {
            return w.bytes == WatchdogFrame();
        }));
    }

    test::TempFolder documents;
    test::ManualClock clock;
    test::QueuePoster poster;
    test::FakeMainView view;
    TSystemCritical critical;
    FakeWarning warning;
    std::vector<std::string> present{LineA, LineB};
    TMainLogic logic{view, critical, clock, poster, documents.path(), [this] { return present; }};
};

TEST_F(MainLogicLink, UnitsFoundByTheirFirstPacketsHaveTheirEventsInTheLiveTable) {
    Receive(LineA, Status(UnitA));
    Receive(LineB, Status(UnitB));
    poster.drain();
    ASSERT_EQ(view.devList.size(), 2u);
    for (const TDevListItem& item : view.devList)
        EXPECT_EQ(item, (TDevListItem{item.Caption, "Vornalix", true}));
    EXPECT_EQ(Port(LineA)->IDDevice(), UnitA);
    EXPECT_EQ(Port(LineA)->PortState(), TPortState::posReady);
    EXPECT_EQ(Port(LineB)->CurveID(), 1);

    // Nothing new is not registered; the run bit is.
    Receive(LineA, Status(UnitA));
    Receive(LineB, Status(UnitB, '1'));
    poster.drain();
    using E = TPortEvent;
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int>>{{UnitA, int(E::peConnect)},
                                                                {UnitB, int(E::peConnect)},
                                                                {UnitB, int(E::peStat)}}));
    EXPECT_EQ(Port(LineB)->Status(), 1);
    EXPECT_TRUE(std::none_of(view.calls.begin(), view.calls.end(), [](const std::string& c) {
        return c.starts_with("ShowStoreFailure");
    }));
}

// The packet that identifies a unit carries a measurement too: its OD is computed once "unit
// found" has loaded the calibration, and registered as a data row timed by that packet.
TEST_F(MainLogicLink, TheFirstPacketAfterAConnectionGetsItsODOnceTheUnitIsFound) {
    const auto measured = [](const std::string& id) {
        return BuildUnitPacket({"T370", "V2000", "P10", "s1", "t370", "F20000", "I?" + id + "9H"});
    };
    // Stands in for the calibration "unit found" loads: OD = 2 · log10(blank / frequency).
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{10, 1, 200000, 0, 2}}); };
    Port(LineA)->SetVolumeValue(10);
    const TTimeStamp packetTime = clock.now();
    Receive(LineA, measured(UnitA));
    clock.advanceMs(5000); // the data message and "unit found" run later
    poster.drain();

    const TDataTable& table = logic.Context().dm.DevData();
    std::vector<size_t> unitRows;
    for (size_t row = 0; row < table.RecordCount(); ++row)
        if (table.Text(row, DevDataField::ID) == UnitA)
            unitRows.push_back(row);
    ASSERT_EQ(unitRows.size(), 2u);
    EXPECT_EQ(table.AsInteger(unitRows[0], DevDataField::event), int(TPortEvent::peConnect));
    const size_t data = unitRows[1];
    EXPECT_EQ(table.AsInteger(data, DevDataField::event), int(TPortEvent::peData));
    EXPECT_FLOAT_EQ(table.AsFloat(data, DevDataField::od), 2.0f);
    EXPECT_EQ(table.AsInteger(data, DevDataField::Time), packetTime.Time);
    EXPECT_EQ(Port(LineA)->LastActivity(), packetTime);

    // Later packets compute their OD at once; the first packet's is not registered twice.
    Receive(LineA, measured(UnitA));
    poster.drain();
    size_t dataRows = 0;
    for (size_t row = 0; row < table.RecordCount(); ++row)
        dataRows += table.Text(row, DevDataField::ID) == UnitA &&
                    table.AsInteger(row, DevDataField::event) == int(TPortEvent::peData);
    EXPECT_EQ(dataRows, 2u);
}

// A reader held up on a busy machine hands on what piled up: several packets, or parts of them,
// in one chunk. Each packet is still registered, wherever the stream was cut.
TEST(MainLogicLinkStream, PacketsHandedOnTogetherOrInPiecesAreEachRegistered) {
    struct Core {
        test::TempFolder documents;
        test::ManualClock clock;
        test::QueuePoster poster;
        test::FakeMainView view;
        TSystemCritical critical;
        TMainLogic logic{view,   critical,         clock,
                         poster, documents.path(), [] { return std::vector<std::string>{LineA}; }};
        Core() {
            EXPECT_TRUE(logic.Activate(""));
            view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 20000, 0, 1}}); };
            Receive(Status(UnitA));
            poster.drain();
        }
        void Receive(std::span<const uint8_t> chunk) {
            ReceivePath& path = logic.Context().Receiver;
            path.commPortNotify(LineA);
            path.commReceiveData(chunk.data(), uint16_t(chunk.size()));
        }
        // Event and OD (hundredths) of the unit's rows after the first.
        std::vector<std::pair<int, int>> Rows() {
            poster.drain();
            const TDataTable& table = logic.Context().dm.DevData();
            std::vector<std::pair<int, int>> rows;
            for (size_t row = 0; row < table.RecordCount(); ++row)
                if (table.Text(row, DevDataField::ID) == UnitA)
                    rows.emplace_back(table.AsInteger(row, DevDataField::event),
                                      int(std::lround(table.AsFloat(row, DevDataField::od) * 100)));
            if (!rows.empty())
                rows.erase(rows.begin()); // the connection
            return rows;
        }
    };
    const int data = int(TPortEvent::peData), stat = int(TPortEvent::peStat);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<std::pair<int, int>> rows;
    };
    const Case cases[] = {
        {"a data and a status packet",
         Joined({Data(UnitA, 10000), Status(UnitA, '1')}),
         {{data, 30}, {stat, 30}}},
        {"two data packets",
         Joined({Data(UnitA, 10000), Data(UnitA, 2000)}),
         {{data, 30}, {data, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Core one;
            one.Receive(c.stream);
            EXPECT_EQ(one.Rows(), c.rows) << "in one chunk";
        }
        for (size_t cut = 1; cut < c.stream.size(); ++cut) {
            Core core;
            const std::span<const uint8_t> all(c.stream);
            core.Receive(all.first(cut));
            core.Receive(all.subspan(cut));
            EXPECT_EQ(core.Rows(), c.rows) << "cut at " << cut;
        }
        Core reader; // as the reader cuts a stream that piled up: 64 bytes at most
        for (size_t at = 0; at < c.stream.size(); at += 64)
            reader.Receive(std::span<const uint8_t>(c.stream).subspan(
                at, std::min<size_t>(64, c.stream.size() - at)));
        EXPECT_EQ(reader.Rows(), c.rows) << "64-byte reads";
    }
}

// A reading that came with a run change is a point of its own everywhere: rebuilt, reopened, and
// in the 3D view, which a deletion keeps in step with the plot.
TEST_F(MainLogicLink, AReadingThatCameWithARunChangeStaysThroughRebuildReopenAndDeletion) {
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 20000, 0, 1}}); };
    Receive(LineA, Status(UnitA));
    poster.drain();
    // The shell makes the unit's live series when it is found.
    ASSERT_EQ(logic.Context().Plots.CreateLiveSeries(UnitA, "A", 0), Port(LineA)->CurveID());
    // ODs 0.30, 0.60 (with the run bit), 0.90 and 1.20, a minute apart.
    for (const auto& [frequency, run] :
         {std::pair{10000, '0'}, {5000, '1'}, {2500, '1'}, {1250, '1'}}) {
        clock.advanceMs(60000);
        Receive(LineA, Data(UnitA, frequency, run));
        poster.drain();
    }
    const int32_t curve = Port(LineA)->CurveID();
    const auto hundredths = [](const std::vector<TPlotPoint>& points) {
        std::vector<long> ods;
        for (const TPlotPoint& p : points)
            ods.push_back(std::lround(p.Y * 100));
        return ods;
    };
    const TSeriesStore& od = logic.Context().Plots.LiveOD;
    EXPECT_EQ(hundredths(od.Series(curve).Points), (std::vector<long>{30, 60, 90, 120}));
    logic.RebuildLivePlots();
    EXPECT_EQ(hundredths(od.Series(curve).Points), (std::vector<long>{30, 60, 90, 120}));

    const fs::path target = documents.path() / "run.kyd";
    ASSERT_TRUE(logic.Save(target, nullptr));
    TDocumentReadResult reopened = ReadDocument(target);
    ASSERT_TRUE(reopened.Document) << reopened.Error;
    TPlotFrames frames;
    const std::vector<TLoadedUnit> units = FillLoadedPlots(*reopened.Document, frames);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(hundredths(frames.SavedODStore.Series(units[0].Curve).Points),
              (std::vector<long>{30, 60, 90, 120}));

    // After the rebuild, deleting the third point takes the same reading from both views.
    const uint64_t key = od.Series(curve).Points[2].Key;
    logic.Context().Plots.LiveOD.DeletePoint(curve, 2);
    logic.DeletePoint(2, curve, key);
    std::vector<long> threeD;
    for (const Tdevice& d : logic.Context().F3d.RealTimeArray().Points())
        threeD.push_back(std::lround(double(d.Value) * 100));
    EXPECT_EQ(hundredths(od.Series(curve).Points), (std::vector<long>{30, 60, 120}));
    EXPECT_EQ(threeD, (std::vector<long>{30, 60, 120}));
}

// A reading has one hour value, counted from Run: live, rebuilt, in the event log the exports
// write, and reopened.
TEST_F(MainLogicLink, AReadingHasOneHourValueFromRunLiveRebuiltLoggedAndReopened) {
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 20000, 0, 1}}); };
    Receive(LineA, Status(UnitA));
    poster.drain();
    ASSERT_EQ(logic.Context().Plots.CreateLiveSeries(UnitA, "A", 0), Port(LineA)->CurveID());
    clock.advanceMs(120000); // the units sat idle for two minutes
    logic.Control().tbRunClick();
    clock.advanceMs(400); // the first reading comes with the unit's first running status
    Receive(LineA, Data(UnitA, 10000, '1'));
    poster.drain();

    const double expected = 0.4 / 3600;
    const int32_t curve = Port(LineA)->CurveID();
    const TSeriesStore& od = logic.Context().Plots.LiveOD;
    ASSERT_EQ(od.Series(curve).Points.size(), 1u);
    EXPECT_NEAR(od.Series(curve).Points[0].X, expected, 1e-9) << "live";
    logic.RebuildLivePlots();
    ASSERT_EQ(od.Series(curve).Points.size(), 1u);
    EXPECT_NEAR(od.Series(curve).Points[0].X, expected, 1e-9) << "rebuilt";

    // The workbook and CSV exports write the log's rows.
    TEventListLogic& log = logic.Context().Events;
    log.LoadDataFromDBToLogger(true);
    bool logged = false;
    for (size_t row = 0; row < log.RowCount(); ++row)
        if (log.IsDataRow(row) && log.DataRow(row).Event == TPortEvent::peData) {
            EXPECT_NEAR(log.DataRow(row).Hours, expected, 1e-7) << "event log";
            logged = true;
        }
    EXPECT_TRUE(logged);

    const fs::path target = documents.path() / "run.kyd";
    ASSERT_TRUE(logic.Save(target, nullptr));
    TDocumentReadResult reopened = ReadDocument(target);
    ASSERT_TRUE(reopened.Document) << reopened.Error;
    TPlotFrames frames;
    const std::vector<TLoadedUnit> units = FillLoadedPlots(*reopened.Document, frames);
    ASSERT_EQ(units.size(), 1u);
    ASSERT_EQ(frames.SavedODStore.Series(units[0].Curve).Points.size(), 1u);
    EXPECT_NEAR(frames.SavedODStore.Series(units[0].Curve).Points[0].X, expected, 1e-7)
        << "reopened";
}

// The exports give a reading's true hours from Run, not from the program's start: 1.5 h after a
// Run six minutes into the session is 1.5 in the workbook's curve and log sheets and in the CSV.
TEST_F(MainLogicLink, TheExportsHoursCellsCountFromRun) {
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 20000, 0, 1}}); };
    Receive(LineA, Status(UnitA));
    poster.drain();
    ASSERT_EQ(logic.Context().Plots.CreateLiveSeries(UnitA, "A", 0), Port(LineA)->CurveID());
    clock.advanceMs(6 * 60000);
    logic.Control().tbRunClick();
    clock.advanceMs(400);
    Receive(LineA, Data(UnitA, 10000, '1'));
    poster.drain();
    clock.advanceMs(5400000 - 400);
    Receive(LineA, Data(UnitA, 12000, '1'));
    poster.drain();

    TEventListLogic& log = logic.Context().Events;
    log.LoadDataFromDBToLogger(true);
    TPlotFrames& plots = logic.Context().Plots;
    const TWorkbookCurves curves = WorkbookCurvesOf(plots.fPlotsOD, plots.fPlotsG1, plots.fPlotsG2);

    std::string error;
    const fs::path csv = documents.path() / "log.csv";
    ASSERT_TRUE(CreateCSV(log, csv, &error)) << error;
    std::ifstream in(csv, std::ios::binary);
    std::vector<std::string> csvHours;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, ',');)
            fields.push_back(field);
        if (fields.size() > size_t(EventLogColumn::Event) &&
            fields[size_t(EventLogColumn::Event)] == "data")
            csvHours.push_back(fields[size_t(EventLogColumn::Hours)]);
    }
    EXPECT_EQ(csvHours, (std::vector<std::string>{"0.0", "1.5"}));

    for (const char* suffix : {".xlsx", ".xls"}) {
        SCOPED_TRACE(suffix);
        const fs::path book = documents.path() / (std::string("book") + suffix);
        ASSERT_TRUE(ExportWorkbook(book, curves, log, &error)) << error;
        const std::string command =
            std::string("/usr/bin/python3 ") + KYT_READ_WORKBOOK + " '" + book.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string text;
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ASSERT_EQ(::pclose(pipe), 0) << text;
        std::vector<std::string> lines;
        std::istringstream dump(text);
        for (std::string line; std::getline(dump, line);)
            lines.push_back(line);
        auto has = [&](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_TRUE(has("cell OD 2 0 n 0.0")) << text;
        EXPECT_TRUE(has("cell OD 3 0 n 1.5")) << text;
        std::vector<std::string> loggerHours;
        for (size_t row = 1; row < log.RowCount(); ++row)
            if (has("cell Logger " + std::to_string(row) + " 12 s data"))
                for (const std::string& line : lines)
                    if (line.starts_with("cell Logger " + std::to_string(row) + " 4 "))
                        loggerHours.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(loggerHours, (std::vector<std::string>{"0.0", "1.5"})) << text;
    }
}

// Stop and Run again continue the same experiment and document: the second run's reading counts
// from the experiment's one start, live, logged and reopened.
TEST_F(MainLogicLink, ASecondRunAfterStopCountsFromTheExperimentsStart) {
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 20000, 0, 1}}); };
    Receive(LineA, Status(UnitA));
    poster.drain();
    ASSERT_EQ(logic.Context().Plots.CreateLiveSeries(UnitA, "A", 0), Port(LineA)->CurveID());
    clock.advanceMs(120000);
    logic.Control().tbRunClick();
    clock.advanceMs(400);
    Receive(LineA, Data(UnitA, 10000, '1'));
    poster.drain();
    clock.advanceMs(3600000 - 400);
    logic.Control().tbStopClick();
    Receive(LineA, Status(UnitA, '0'));
    poster.drain();
    clock.advanceMs(1800000);
    logic.Control().tbRunClick();
    clock.advanceMs(400);
    Receive(LineA, Data(UnitA, 12000, '1'));
    poster.drain();

    const double expected[] = {0.4 / 3600, 1.5 + 0.4 / 3600};
    const int32_t curve = Port(LineA)->CurveID();
    const auto& live = logic.Context().Plots.LiveOD.Series(curve).Points;
    ASSERT_EQ(live.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(live[i].X, expected[i], 1e-7) << "live " << i;
    TEventListLogic& log = logic.Context().Events;
    log.LoadDataFromDBToLogger(true);
    std::vector<float> logged;
    for (size_t row = 0; row < log.RowCount(); ++row)
        if (log.IsDataRow(row) && log.DataRow(row).Event == TPortEvent::peData)
            logged.push_back(log.DataRow(row).Hours);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NEAR(logged[1], expected[1], 1e-5);

    const fs::path target = documents.path() / "two-runs.kyd";
    ASSERT_TRUE(logic.Save(target, nullptr));
    TDocumentReadResult reopened = ReadDocument(target);
    ASSERT_TRUE(reopened.Document) << reopened.Error;
    TPlotFrames frames;
    const std::vector<TLoadedUnit> units = FillLoadedPlots(*reopened.Document, frames);
    ASSERT_EQ(units.size(), 1u);
    const auto& saved = frames.SavedODStore.Series(units[0].Curve).Points;
    ASSERT_EQ(saved.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(saved[i].X, expected[i], 1e-5) << "reopened " << i;
}

// The unit goes on talking before "unit found" runs: its first reading waits for it all the same.
TEST_F(MainLogicLink, TheFirstPacketsODOutlivesTheUnitsNextPacketsBeforeItIsFound) {
    // The status packet reports 20 ml.
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{20, 1, 200000, 0, 2}}); };
    Port(LineA)->SetVolumeValue(20);
    Receive(LineA,
            BuildUnitPacket({"T370", "V2000", "P10", "s1", "t370", "F20000", "I?" + UnitA + "9H"}));
    Receive(LineA, Status(UnitA, '1'));
    poster.drain();

    const TDataTable& table = logic.Context().dm.DevData();
    std::vector<float> ods;
    for (size_t row = 0; row < table.RecordCount(); ++row)
        if (table.Text(row, DevDataField::ID) == UnitA &&
            table.AsInteger(row, DevDataField::event) == int(TPortEvent::peData))
            ods.push_back(table.AsFloat(row, DevDataField::od));
    EXPECT_EQ(ods, std::vector<float>{2.0f});
}

// A unit calling itself by a path never becomes a unit of the rack; the trace says why.
TEST_F(MainLogicLink, APacketWithAPathForAnIDIsRefusedAndTraced) {
    Receive(LineA, Status("../../../../zz"));
    Receive(LineB, Status("/var/lib/abcde"));
    poster.drain();
    EXPECT_TRUE(view.unitsFound.empty());
    EXPECT_EQ(Rows().size(), 0u);
    EXPECT_EQ(Port(LineA)->IDDevice(), "");
    size_t refused = 0;
    for (const std::string& line : logic.Context().Receiver.Tracer().Lines())
        refused += line.find("Packet refused: the unit ID") != std::string::npos &&
                   line.ends_with("holds a path separator");
    EXPECT_EQ(refused, 2u);
}

// The operator stops and closes at once: the close waits for the units to report the stop.
TEST_F(MainLogicLink, ACloseRightAfterStopWaitsForTheUnitsToConfirmIt) {
    Receive(LineA, Status(UnitA, '1'));
    Receive(LineB, Status(UnitB, '1'));
    poster.drain();
    int waits = 0;
    // Units that run without having been asked to stop: nothing to wait for.
    TCloseOutcome outcome = logic.FormCloseQueryAfterStop([&] { return ++waits > 0; });
    EXPECT_FALSE(outcome.CanClose);
    EXPECT_EQ(waits, 0);

    logic.Control().tbStopClick();
    // No confirmation within the wait: refused as before.
    outcome = logic.FormCloseQueryAfterStop([&] { return ++waits < 3; });
    EXPECT_FALSE(outcome.CanClose);
    EXPECT_EQ(outcome.Message, "The experiment still is active. Stop it and try again");
    EXPECT_EQ(waits, 3);

    // The units confirm one after the other while the close waits.
    waits = 0;
    outcome = logic.FormCloseQueryAfterStop([&] {
        ++waits;
        Receive(LineA, Status(UnitA, '0'));
        Receive(LineB, Status(UnitB, waits > 1 ? '0' : '1'));
        poster.drain();
        return true;
    });
    EXPECT_TRUE(outcome.CanClose) << outcome.Message;
    EXPECT_EQ(waits, 2);
}

TEST_F(MainLogicLink, APortHasNoCurveUntilItsUnitIsFoundSoItsFirstPointsGoNowhere) {
    Receive(LineA, Status(UnitA));
    poster.drain();
    TPlotFrames& plots = logic.Context().Plots;
    ASSERT_EQ(plots.CreateLiveSeries(UnitA, "KYT 0001", 0xFF0000), Port(LineA)->CurveID());
    // Unit B's first packets are merged before "unit found" has been handled.
    Receive(LineB, Status(UnitB, '1'));
    Receive(LineB, Status(UnitB, '0'));
    EXPECT_EQ(Port(LineB)->CurveID(), -1);
    for (TSeriesStore* store : plots.LiveStores)
        EXPECT_TRUE(store->Series(0).Points.empty());
    poster.drain();
    EXPECT_EQ(Port(LineB)->CurveID(), 1);
}

TEST_F(MainLogicLink, OnlyTheWatchdogTimerSendsTheWatchdogByte) {
    Receive(LineA, Status(UnitA));
    poster.drain();
    for (int i = 0; i < 3; ++i)
        Receive(LineA, Status(UnitA));
    poster.drain();
    EXPECT_EQ(Watchdogs(*Port(LineA)), 0u) << "packets bring none";

    for (size_t tick = 1; tick <= 2; ++tick) {
        logic.TimerWatchDogTimer();
        EXPECT_EQ(Watchdogs(*Port(LineA)), tick);
        EXPECT_EQ(Watchdogs(*Port(LineB)), tick) << "silent ports get it as well";
    }
    EXPECT_EQ(WatchDogIntervalMs, 30000);
}

TEST_F(MainLogicLink, APortThatGoesWhileTheMergeHoldsItIsDroppedOnceTheMergeIsDone) {
    Receive(LineA, Status(UnitA));
    Receive(LineB, Status(UnitB));
    poster.drain();

    // A's next packet brings up the firmware warning, in whose event loop the notice that A's
    // line went is handled; B's packet waits behind it in the same drain.
    bool heldThroughTheScan = false;
    warning.onRejected = [&] {
        present = {LineB};
        logic.ScanPorts();
        heldThroughTheScan = Port(LineA) != nullptr;
    };
    Receive(LineA, Status(UnitA, '1', "9K"));
    Receive(LineB, Status(UnitB, '1'));
    poster.drain();

    EXPECT_TRUE(heldThroughTheScan);
    EXPECT_FALSE(Port(LineA)) << "dropped when the merge was done";
    EXPECT_FALSE(logic.Discovery().ScanPending());
    EXPECT_EQ(Port(LineB)->Status(), 1) << "the packet behind it was merged";
    ASSERT_TRUE(logic.SavedStates().SavedState(UnitA));
    EXPECT_EQ(logic.SavedStates().SavedState(UnitA)->sCurveID, 1);
    EXPECT_EQ(Port(LineB)->CurveID(), 0);
    EXPECT_EQ(view.devList.size(), 1u);
}

TEST_F(MainLogicLink, ARowThatCannotBeWrittenIsReportedAndTheMergeGoesOn) {
    Receive(LineA, Status(UnitA));
    poster.drain();
    // The live table was closed and its file cannot be read back.
    TDataTable& table = logic.Context().dm.DevData();
    ASSERT_TRUE(table.Close());
    const fs::path file = logic.ApplDir() / "TempData.xml";
    fs::remove(file);
    fs::create_directory(file);

    Receive(LineA, Status(UnitA, '1'));
    poster.drain();
    EXPECT_EQ(Port(LineA)->Status(), 1);
    ASSERT_FALSE(view.calls.empty());
    EXPECT_TRUE(view.calls.back().starts_with("ShowStoreFailure ")) << view.calls.back();
    EXPECT_NE(view.calls.back().find("TempData.xml"), std::string::npos) << view.calls.back();
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// The calibration editor set on the main logic takes each packet's frequency with its unit; the
// unit's own point comes all the same.
struct RecordingEditor final : ICalibrationEditor {
    bool pending = true;
    std::vector<std::pair<std::string, int32_t>> readings;
    bool MeasureOD() const override { return pending; }
    void MeasuredOD(const std::string& id, int32_t hz) override { readings.emplace_back(id, hz); }
};

TEST_F(MainLogicLink, TheCalibrationEditorGetsThePacketsFrequencyWithItsUnit) {
    RecordingEditor editor;
    logic.SetCalibrationEditor(&editor);
    view.onUnitFound = [](TDLQPort& port) { port.SetCoefficients({{10, 1, 200000, 0, 2}}); };
    Port(LineA)->SetVolumeValue(10);
    const auto measured =
        BuildUnitPacket({"T370", "V2000", "P10", "s1", "t370", "F20000", "I?" + UnitA + "9H"});
    Receive(LineA, measured);
    poster.drain();
    Receive(LineA, measured);
    poster.drain();
    ASSERT_FALSE(editor.readings.empty());
    EXPECT_EQ(editor.readings.back(), (std::pair<std::string, int32_t>{UnitA, 20000}));
    EXPECT_FLOAT_EQ(float(Port(LineA)->RealValue()), 2.0f);

    logic.SetCalibrationEditor(nullptr);
    const size_t before = editor.readings.size();
    Receive(LineA, measured);
    poster.drain();
    EXPECT_EQ(editor.readings.size(), before);
}

} // namespace
} // namespace kyt
