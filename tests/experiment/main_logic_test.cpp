#include "experiment/data_folder.h"
#include "experiment/datapacket_reader.h"
#include "experiment/main_logic.h"
#include "experiment/system_critical.h"
#include "link/comm32.h"
#include "tests/experiment/fake_main_view.h"
#include "tests/support/manual_clock.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

using FakeView = test::FakeMainView;

// A machine without serial ports: no test opens a real one.
std::vector<std::string> NoPorts() {
    return {};
}

struct RecordingInhibitor final : IPowerInhibitor {
    std::vector<bool> calls;
    std::function<void(bool)> onCall;
    void setKeepAwake(bool keepAwake) override {
        if (onCall)
            onCall(keepAwake);
        calls.push_back(keepAwake);
    }
};

struct RecordingPictures final : IPagePictures {
    std::vector<fs::path> saved;
    TStoreResult SavePagePictures(const fs::path& mainPicture,
                                  const fs::path& plotsPicture) override {
        saved = {mainPicture, plotsPicture};
        return {};
    }
};

using Row = std::map<std::string, std::string>;

std::vector<Row> DocumentRows(const fs::path& file) {
    std::vector<Row> rows;
    const TStoreResult read =
        ReadDatapacket(file, [&](std::span<const TDatapacketAttribute> attributes) {
            Row& row = rows.emplace_back();
            for (const TDatapacketAttribute& a : attributes)
                row[std::string(a.Name)] = std::string(a.Value);
            return true;
        });
    EXPECT_TRUE(read) << read.Message;
    return rows;
}

size_t EntriesIn(const fs::path& folder) {
    std::error_code error;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        ++n;
    return n;
}

// 01-02-2024 10:30.
constexpr TTimeStamp StartTime{(10 * 60 + 30) * 60000, 738917};

class MainLogic : public ::testing::Test {
protected:
    // The hooks see what a test body holds; the logic outlives that body.
    void TearDown() override {
        view.onCall = nullptr;
        inhibitor.onCall = nullptr;
    }

    // An identified unit in PortList whose latest update is to be registered.
    TDLQPort& AddUnit(const std::string& id) {
        TDLQPort* port = Context().PortList.Give(std::make_unique<TDLQPort>());
        port->SetPort(poster, "/dev/ttyACM7", 9600, 100);
        port->SetIDDevice(id);
        port->SetDevType(TDevType::dtKYT);
        port->SetMustReg(true);
        return *port;
    }
    KytContext& Context() { return logic.Context(); }
    fs::path ApplDir() const { return documents / "KYT"; }

    test::TempFolder documents;
    test::ManualClock clock{StartTime};
    test::QueuePoster poster;
    FakeView view;
    RecordingInhibitor inhibitor;
    TSystemCritical critical{&inhibitor};
    TMainLogic logic{view, critical, clock, poster, documents.path(), NoPorts};
};

TEST_F(MainLogic, CreationMakesTheDataFolderAndKeepsTheMachineAwake) {
    EXPECT_EQ(logic.ApplDir(), ApplDir());
    EXPECT_TRUE(logic.DataFolderError().empty());
    for (const std::string_view name : DataSubfolders)
        EXPECT_TRUE(fs::is_directory(ApplDir() / name)) << name;
    EXPECT_THAT(inhibitor.calls, ElementsAre(true));
    EXPECT_EQ(Context().RunState, TPortState::posReady);
    EXPECT_TRUE(Context().PortList.Eof());
    EXPECT_TRUE(Context().UnknownPortList.Eof());
    EXPECT_EQ(logic.FirstDataTimeStampReal(), StartTime);
    EXPECT_FALSE(logic.FirstDataTimeStampRealStart());
    EXPECT_TRUE(logic.HertzFlag);
    EXPECT_EQ(logic.CommandList1.size(), 17u);
    EXPECT_EQ(logic.CommandList1[13], "Random t°C (1°C)");
    EXPECT_THAT(logic.CommandList2, ElementsAre(">", "<", ">=", "<=", "="));
    EXPECT_THAT(logic.CommandList3, ElementsAre("sec", "min", "hrs"));
    EXPECT_THAT(logic.CommandList5, ElementsAre("%", "10^-3%", "10^-6%", "10^-9%"));
}

TEST(DataFolder, WhatCannotBeCreatedIsNamedAndTheRestIsStillMade) {
    test::TempFolder documents;
    // A file where the "Log" folder belongs.
    fs::create_directories(documents / "KYT");
    test::WriteFile(documents / "KYT" / "Log", "x");
    const TStoreResult made = CreateDataFolder(documents / "KYT");
    EXPECT_FALSE(made);
    EXPECT_NE(made.Message.find((documents / "KYT" / "Log").string()), std::string::npos)
        << made.Message;
    EXPECT_TRUE(fs::is_directory(documents / "KYT" / "Temporary saves"));
    EXPECT_TRUE(fs::is_directory(documents / "KYT" / "Tmp random profiling saves"));

    // A file where the data folder itself belongs: the program still starts, and says why its
    // files will fail.
    test::TempFolder blocked;
    test::WriteFile(blocked / "KYT", "x");
    test::QueuePoster poster;
    test::ManualClock clock;
    FakeView view;
    TSystemCritical critical;
    TMainLogic logic(view, critical, clock, poster, blocked.path(), NoPorts);
    EXPECT_NE(logic.DataFolderError().find("Cannot create the folder \"" +
                                           (blocked / "KYT").string() + "\""),
              std::string::npos)
        << logic.DataFolderError();
    EXPECT_FALSE(logic.Activate(""));
}

TEST(DataFolder, LivesUnderTheDocumentsFolderNeverAtTheRoot) {
    // Nothing about the user is known: the documents folder still is not the file-system root.
    const fs::path documents = DocumentsFolder([](const char*) { return std::nullopt; });
    EXPECT_NE(DataFolderPath(documents), fs::path("/KYT"));
    EXPECT_EQ(DataFolderPath("/home/ann/Documents"), fs::path("/home/ann/Documents/KYT"));
}

TEST_F(MainLogic, ActivationRunsOnceInItsOrder) {
    // What is on disk and in the table at each step.
    std::vector<std::string> seen;
    view.onCall = [&](const std::string& call) {
        seen.push_back(call + (fs::exists(ApplDir() / "Presets.xml") ? " presets" : "") + " rows " +
                       std::to_string(Context().dm.DevData().RecordCount()));
    };
    test::WriteFile(ApplDir() / "TempData.xml", "left over by an earlier run");

    // The presets file of a first start waits for the first picture.
    view.holdAfterFirstPicture = true;
    ASSERT_TRUE(logic.Activate("/data/run 1.kyd"));
    EXPECT_THAT(seen, ElementsAre("RegisterFileAssociation rows 0", "CreateFrames rows 0",
                                  "ShowPage 2 rows 0", "AfterFirstPicture rows 0",
                                  "ShowExperimentName New Experiment 01-02-2024 10:30 rows 1"));
    EXPECT_FALSE(fs::exists(ApplDir() / "Presets.xml"));
    view.RunAfterFirstPicture();
    EXPECT_TRUE(fs::exists(ApplDir() / "Presets.xml"));
    EXPECT_FALSE(logic.FirstTime());
    EXPECT_EQ(logic.fActiveSheet, TMainPage::tsDevices);
    for (TRedrawFlag flag : {TRedrawFlag::fMainRedraw, TRedrawFlag::fPlotsRedraw,
                             TRedrawFlag::fSMainRedraw, TRedrawFlag::fSPlotsRedraw})
        EXPECT_TRUE(logic.Redraw(flag));
    EXPECT_GT(view.idleRequests, 0);

    // The leftover live table is gone; the fresh one holds the start's header row only. It could
    // not be read, so it may hold rows: it is kept as a temporary save, and the trace says so.
    EXPECT_FALSE(fs::exists(ApplDir() / "TempData.xml"));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(ApplDir() / "Temporary saves"))
        kept.push_back(test::ReadFile(entry.path()));
    EXPECT_THAT(kept, ElementsAre("left over by an earlier run"));
    const auto& trace = Context().Receiver.Tracer().Lines();
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("without its close") != std::string::npos &&
               line.find("Temporary saves") != std::string::npos;
    }));
    const TDataTable& table = Context().dm.DevData();
    ASSERT_EQ(table.RecordCount(), 1u);
    EXPECT_EQ(table.AsString(0, DevDataField::Experiment), "<empty>");
    EXPECT_EQ(table.AsString(0, DevDataField::NickName), "");
    EXPECT_EQ(table.AsInteger(0, DevDataField::rtype), HeaderRowType);

    // The presets file holds its one default row.
    const std::vector<Row> presets = DocumentRows(ApplDir() / "Presets.xml");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].at("Name"), "default");

    EXPECT_EQ(Context().CurrentExperiment.experiment, "New Experiment 01-02-2024 10:30");
    EXPECT_EQ(Context().CurrentExperiment.state, TPortState::posReady);
    EXPECT_THAT(logic.PendingDocuments(), ElementsAre("/data/run 1.kyd"));

    // A second call changes nothing.
    const auto calls = view.calls;
    clock.advanceMs(60000);
    EXPECT_TRUE(logic.Activate("/data/other.kyd"));
    EXPECT_EQ(view.calls, calls);
    EXPECT_EQ(Context().CurrentExperiment.experiment, "New Experiment 01-02-2024 10:30");
    EXPECT_THAT(logic.PendingDocuments(), ElementsAre("/data/run 1.kyd"));

    // A document handed over by a second start waits once.
    EXPECT_TRUE(logic.OnSecondInstanceofApplication("/data/b.kyd"));
    EXPECT_FALSE(logic.OnSecondInstanceofApplication("/data/run 1.kyd"));
    EXPECT_THAT(logic.PendingDocuments(), ElementsAre("/data/run 1.kyd", "/data/b.kyd"));
}

// A presets file that cannot be written is told with the activation's failures: in them when
// written at once, after them, all together, once the first picture is up.
TEST_F(MainLogic, APresetsFileThatCannotBeWrittenIsToldWithTheStartsFailures) {
    // A file where the data folder belongs: nothing of it can be written.
    test::TempFolder blocked;
    test::WriteFile(blocked / "KYT", "x");
    for (const bool held : {false, true}) {
        test::QueuePoster poster;
        FakeView view;
        view.holdAfterFirstPicture = held;
        TSystemCritical critical;
        TMainLogic logic(view, critical, clock, poster, blocked.path(), NoPorts);
        const TStoreResult activated = logic.Activate("");
        ASSERT_FALSE(activated);
        const bool presetsTold = activated.Message.find("Presets.xml") != std::string::npos;
        EXPECT_EQ(presetsTold, !held) << activated.Message;
        EXPECT_NE(activated.Message.find("TempData.xml"), std::string::npos) << activated.Message;
        view.RunAfterFirstPicture();
        std::vector<std::string> shown;
        for (const std::string& call : view.calls)
            if (call.rfind("ShowStoreFailure ", 0) == 0)
                shown.push_back(call);
        if (!held) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(logic.DataFolderError() + '\n' + activated.Message),
                  std::string::npos)
            << shown[0];
        EXPECT_GT(shown[0].find("Presets.xml"), shown[0].find(activated.Message)) << shown[0];
    }
}

TEST_F(MainLogic, ActivationLeavesExistingPresetsAsTheyAre) {
    const std::string presets = "<DATAPACKET><ROWDATA><ROW Name=\"mine\"/></ROWDATA></DATAPACKET>";
    test::WriteFile(ApplDir() / "Presets.xml", presets);
    ASSERT_TRUE(logic.Activate(""));
    EXPECT_EQ(test::ReadFile(ApplDir() / "Presets.xml"), presets);
    EXPECT_TRUE(logic.PendingDocuments().empty());
}

TEST(NewExperimentName, IsTheDateAndTimeInTheFixedFormat) {
    EXPECT_EQ(NewExperimentName(StartTime), "New Experiment 01-02-2024 10:30");
    // 31-12-1999 00:05, the seconds dropped.
    EXPECT_EQ(NewExperimentName({5 * 60000 + 59999, 730119}), "New Experiment 31-12-1999 00:05");
}

TEST_F(MainLogic, IdleRedrawsFlaggedPagesOnlyOnceTheyAreOnScreen) {
    using C = TMainChart;
    const auto refreshed = [&] {
        view.calls.clear();
        logic.AppIdle();
        return view.calls;
    };
    auto chart = [](C c) { return "RefreshChart " + std::to_string(int(c)); };

    logic.sPageControlChange(TMainPage::tsMain);
    logic.FormResize();
    EXPECT_THAT(refreshed(), ElementsAre(chart(C::fMainGraph)));
    EXPECT_TRUE(refreshed().empty()); // once per change

    // The Plots flag waited for its page.
    view.calls.clear();
    logic.sPageControlChange(TMainPage::tsPlots);
    EXPECT_THAT(view.calls, ElementsAre("Hide3D"));
    EXPECT_THAT(refreshed(),
                ElementsAre(chart(C::fPlotsOD), chart(C::fPlotsG1), chart(C::fPlotsG2)));

    // The 3D window follows the page whenever its flag is set.
    logic.sPageControlChange(TMainPage::ts3D);
    logic.SetRedraw(TRedrawFlag::f3DRedraw);
    EXPECT_THAT(refreshed(), ElementsAre("Show3D"));

    // Loaded Plots redraws while it is the active page of the hidden page control, too.
    logic.InvisiblePageChange(TMainPage::tsSavedPlots);
    EXPECT_THAT(refreshed(), ElementsAre(chart(C::fSavedPlotsOD), chart(C::fSavedPlotsG1),
                                         chart(C::fSavedTemp)));
    logic.sPageControlChange(TMainPage::tsSavedMain);
    EXPECT_THAT(refreshed(), ElementsAre(chart(C::fSavedOD)));
    logic.sPageControlChange(TMainPage::tsSavedTables);
    EXPECT_TRUE(refreshed().empty());
    EXPECT_FALSE(logic.Redraw(TRedrawFlag::fSTablesRedraw));

    logic.PageResized(TMainPage::tsSavedMain);
    EXPECT_TRUE(logic.Redraw(TRedrawFlag::fSMainRedraw));
}

TEST(PlotsPage, PanelsFormATwoColumnGridOfHalves) {
    EXPECT_EQ(PlotsPanelRect(0, 801, 601), (TPanelRect{0, 0, 400, 300}));
    EXPECT_EQ(PlotsPanelRect(1, 801, 601), (TPanelRect{400, 0, 400, 300}));
    EXPECT_EQ(PlotsPanelRect(2, 801, 601), (TPanelRect{0, 300, 400, 300}));
    EXPECT_FALSE(PlotsBoxScrolls(4));
    EXPECT_TRUE(PlotsBoxScrolls(5));
}

TEST_F(MainLogic, RegisteredEventsOfListedUnitsBecomeRowsAndASaveReadsBack) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    unit.SetLastActivity({36000123, 738917});
    unit.SetRealValue(0.75L);
    unit.SetBaseline(0.25f);
    unit.SetStatus(1);
    unit.SetVelocity3(2000.4f);
    unit.SetPeriodValue(2.5f); // halves go to the even neighbour
    unit.SetDirChangeTime(3.5f);
    unit.SetTemperature(36.75f);
    unit.SetTemperature3(37);
    unit.SetPortEvent(TPortEvent::peData);
    unit.SetColor(0x00FF8040);
    unit.SetNickName("Left tube");
    unit.SetWaveLen(600);
    unit.SetVolumeValue(10);
    unit.SetPortState(TPortState::posRunning);
    unit.SetHertz(123456);

    // Nothing for no port, a unit that left PortList, or an update not to be registered.
    EXPECT_TRUE(logic.AppendDBRecord(nullptr));
    TDLQPort gone;
    gone.SetIDDevice("KYT20240001ZZ9");
    gone.SetMustReg(true);
    EXPECT_TRUE(logic.AppendDBRecord(&gone));
    unit.SetMustReg(false);
    EXPECT_TRUE(logic.AppendDBRecord(&unit));
    EXPECT_EQ(Context().dm.DevData().RecordCount(), 1u);
    unit.SetMustReg(true);
    ASSERT_TRUE(logic.AppendDBRecord(&unit));

    logic.sedExpChange("Growth run 7");
    logic.sedStaffChange("Ann");
    EXPECT_EQ(logic.DefaultDocumentName(), "Growth run 7");
    RecordingPictures pictures;
    const fs::path target = documents / "out" / "run.1.kyd";
    fs::create_directories(target.parent_path());
    clock.advanceMs(60000);
    ASSERT_TRUE(logic.Save(target, &pictures));
    EXPECT_THAT(pictures.saved,
                ElementsAre(documents / "out" / "runMain.png", documents / "out" / "runPlots.png"));
    EXPECT_EQ(Context().Store.LastSaved(), target);
    EXPECT_FALSE(Context().Store.ModifiedSinceSave());

    const std::vector<Row> rows = DocumentRows(target);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("Experiment"), "<empty>");
    const Row expected = {
        {"Port", "/dev/ttyACM7"},
        {"Time", "36000123"},
        {"Date", "738917"},
        {"od", "0.75"},
        {"devstat", "1"},
        {"Velocity", "2000"},
        {"Period", "2"},
        {"rsPeriod", "4"},
        {"Temperature", "36.75"},
        {"event", "3"},
        {"Color", std::to_string(0x00FF8040)},
        {"NickName", "Left tube"},
        {"rtype", "1"},
        {"WaveLen", "600"},
        {"Volume", "10"},
        {"Temperature3", "37"},
        {"ID", "KYT20240001AB7"},
        {"PortState", "1"},
        {"Hz", "123456"},
        {"Baseline", "0.25"},
    };
    EXPECT_EQ(rows[1], expected);
    EXPECT_EQ(rows[2].at("Experiment"), "Growth run 7");
    EXPECT_EQ(rows[2].at("NickName"), "Ann");
    EXPECT_EQ(rows[2].at("rtype"), "3");
    EXPECT_EQ(rows[2].at("Time"), std::to_string(StartTime.Time + 60000));

    // A new baseline reaches every row of that unit, and only those.
    unit.SetBaseline(0.125f);
    ASSERT_TRUE(logic.AppendDBEBaseline(unit));
    const TDataTable& table = Context().dm.DevData();
    EXPECT_EQ(table.AsFloat(1, DevDataField::Baseline), 0.125f);
    EXPECT_TRUE(table.IsNull(2, DevDataField::Baseline));
}

TEST_F(MainLogic, TemporarySaveIsNamedAfterTheLiveExperiment) {
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(logic.TimerSaveTMPTimer());
    const fs::path saved = ApplDir() / "Temporary saves" / "New Experiment 01-02-2024 10_30.kyd";
    ASSERT_TRUE(poster.drainUntil([&] { return !Context().Store.Writing(); }, 60s));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(DocumentRows(saved).size(), 1u);

    // A write that fails is shown once it has ended, and keeps the previous file.
    const std::string previous = test::ReadFile(saved);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(logic.AppendDBRecord(&AddUnit("KYT2024000" + std::to_string(1000 + i))));
    view.calls.clear();
    {
        test::FileSizeLimit limit(previous.size() + 100);
        ASSERT_TRUE(logic.TimerSaveTMPTimer());
        ASSERT_TRUE(poster.drainUntil([&] { return !Context().Store.Writing(); }, 60s));
    }
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_NE(view.calls[0].find("ShowStoreFailure Cannot write"), std::string::npos);
    EXPECT_EQ(test::ReadFile(saved), previous);
}

TEST_F(MainLogic, CloseIsRefusedWhileTheRackRuns) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    unit.SetStatus(1);
    TCloseOutcome outcome = logic.FormCloseQuery();
    EXPECT_FALSE(outcome.CanClose);
    EXPECT_EQ(outcome.Message, "The experiment still is active. Stop it and try again");
    EXPECT_TRUE(logic.CanResize());

    // After Pause a running port keeps the window open while its unit reports running, but a
    // state that missed the unit's stop does not keep it open for ever.
    unit.SetPortState(TPortState::posRunning);
    Context().RunState = TPortState::posSuspended;
    EXPECT_FALSE(logic.FormCloseQuery().CanClose);
    EXPECT_EQ(EntriesIn(ApplDir() / "Temporary saves"), 0u);

    unit.SetStatus(0);
    EXPECT_TRUE(logic.FormCloseQuery().CanClose);
}

TEST_F(MainLogic, RowsNoDocumentHoldsGetATemporarySaveAtClose) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    ASSERT_TRUE(logic.AppendDBRecord(&unit));

    const TCloseOutcome outcome = logic.FormCloseQuery();
    EXPECT_TRUE(outcome.CanClose);
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_FALSE(logic.CanResize());
    const std::vector<Row> saved =
        DocumentRows(ApplDir() / "Temporary saves" / "New Experiment 01-02-2024 10_30.kyd");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].at("ID"), "KYT20240001AB7");
    EXPECT_EQ(DocumentRows(ApplDir() / "TempData.xml").size(), 2u);
}

// A signal writes what no saved document holds, whatever the close query would say (the end to
// end run is in the rack tests); a signal at a logout of an idle program fills "Temporary saves"
// with nothing.
TEST_F(MainLogic, ATerminationSignalSavesOnlyWhatNoDocumentHolds) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    unit.SetStatus(1); // runs: the window's close would be refused
    ASSERT_TRUE(logic.AppendDBRecord(&unit));
    ASSERT_TRUE(logic.Save(documents / "run.kyd", nullptr));
    bool pendingRan = false;
    ASSERT_TRUE(logic.Terminate([&] { pendingRan = true; }));
    EXPECT_TRUE(pendingRan);
    EXPECT_EQ(EntriesIn(ApplDir() / "Temporary saves"), 0u);
    EXPECT_FALSE(fs::exists(ApplDir() / "TempData.xml")) << "the document holds every row";
    EXPECT_FALSE(critical.IsCritical());
    EXPECT_EQ(Context().PortList.Next(), &Context().PortList);
}

// The signal comes while the 15-minute save is being written: its own save starts once that one
// has ended, and holds the rows appended meanwhile.
TEST_F(MainLogic, ATerminationSignalDuringATemporarySaveSavesAfterIt) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(logic.AppendDBRecord(&unit));
    ASSERT_TRUE(logic.TimerSaveTMPTimer());
    ASSERT_TRUE(logic.AppendDBRecord(&unit));
    ASSERT_TRUE(logic.Terminate({}));
    const fs::path save = ApplDir() / "Temporary saves" / "New Experiment 01-02-2024 10_30.kyd";
    EXPECT_EQ(DocumentRows(save).size(), 2002u) << "the header row and every unit row";
    EXPECT_EQ(DocumentRows(ApplDir() / "TempData.xml").size(), 2002u);
    poster.drain();
}

TEST_F(MainLogic, ClosingWithEverythingSavedLeavesNoWorkingFile) {
    ASSERT_TRUE(logic.Activate(""));
    // A fresh start holds only the header row.
    EXPECT_TRUE(logic.FormCloseQuery().CanClose);
    EXPECT_FALSE(fs::exists(ApplDir() / "TempData.xml"));

    // Right after a save with no new rows.
    ASSERT_TRUE(logic.AppendDBRecord(&AddUnit("KYT20240001AB7")));
    ASSERT_TRUE(logic.Save(documents / "run.kyd", nullptr));
    const TCloseOutcome outcome = logic.FormCloseQuery();
    EXPECT_TRUE(outcome.CanClose);
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_FALSE(fs::exists(ApplDir() / "TempData.xml"));
    EXPECT_EQ(EntriesIn(ApplDir() / "Temporary saves"), 0u);
}

TEST_F(MainLogic, CloseSaysWhatCouldNotBeWritten) {
    ASSERT_TRUE(logic.Activate(""));
    ASSERT_TRUE(logic.AppendDBRecord(&AddUnit("KYT20240001AB7")));
    fs::remove(ApplDir() / "Temporary saves");
    test::WriteFile(ApplDir() / "Temporary saves", "in the way");

    const TCloseOutcome outcome = logic.FormCloseQuery();
    EXPECT_TRUE(outcome.CanClose);
    EXPECT_NE(outcome.Failure.find("Temporary saves"), std::string::npos) << outcome.Failure;
    EXPECT_TRUE(logic.CanResize()); // the operator may keep the window open
    // The working file still holds the rows.
    EXPECT_EQ(DocumentRows(ApplDir() / "TempData.xml").size(), 2u);
}

TEST_F(MainLogic, ShutDownHandsEveryPortTheExitFrameBeforeItCloses) {
    test::PseudoTerminal identified;
    test::PseudoTerminal silent;
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    unit.SetPort(poster, identified.path(), 9600, 100);
    ASSERT_TRUE(unit.Port()->StartComm());
    TDLQPort* other = Context().PortList.Give(std::make_unique<TDLQPort>());
    other->SetPort(poster, silent.path(), 9600, 100);
    ASSERT_TRUE(other->Port()->StartComm());

    logic.TimerWatchDogTimer();
    bool closedBeforeSleepAllowed = false;
    inhibitor.onCall = [&](bool keepAwake) {
        if (!keepAwake)
            closedBeforeSleepAllowed = identified.portClosed(std::chrono::milliseconds(0)) &&
                                       silent.portClosed(std::chrono::milliseconds(0));
    };
    bool watchdogStoppedFirst = false;
    view.onCall = [&](const std::string& call) {
        if (call == "StopWatchDog")
            watchdogStoppedFirst = !identified.portClosed(std::chrono::milliseconds(0));
    };

    logic.FormDestroy();
    const Bytes expected = {0x23, 0xFF, 0x26, 0x00, 0x25};
    EXPECT_EQ(identified.receive(expected.size()), expected);
    EXPECT_EQ(silent.receive(expected.size()), expected);
    EXPECT_TRUE(watchdogStoppedFirst);
    EXPECT_TRUE(closedBeforeSleepAllowed);
    EXPECT_THAT(inhibitor.calls, ElementsAre(true, false));
    EXPECT_TRUE(Context().PortList.Eof());

    // Only once.
    logic.FormDestroy();
    EXPECT_THAT(inhibitor.calls, ElementsAre(true, false));
    poster.drain();
}

TEST_F(MainLogic, LiveThreeDPageRebuildsOncePerIdleAndKeepsItsView) {
    T3DView& f3d = Context().F3d;
    f3d.ActiveTabCaption = [] { return std::string("New Experiment"); };
    TDLQPort& unit = AddUnit("KYT20240001AB7");
    unit.SetNickName("Left");
    unit.SetValue(0.5L);
    auto registerPoint = [&] {
        TDLQPort packet;
        packet.SetIDDevice(unit.IDDevice());
        packet.SetDataAvailable(true);
        packet.SetValue(0.5L);
        logic.Merge().MergePortData(unit, packet, false);
    };
    registerPoint();
    EXPECT_EQ(view.idleRequests, 0); // the 3D page is not showing

    logic.sPageControlChange(TMainPage::ts3D);
    EXPECT_EQ(f3d.rowsCount(), 1);
    f3d.SetScaleX(20);
    const int idle = view.idleRequests;
    registerPoint();
    registerPoint();
    EXPECT_EQ(view.idleRequests, idle + 2);
    EXPECT_EQ(f3d.rowsCount(), 1);
    logic.AppIdle();
    EXPECT_EQ(f3d.rowsCount(), 3);

    // Leaving keeps the live view; coming back rebuilds and restores it.
    logic.sPageControlChange(TMainPage::tsMain);
    ASSERT_EQ(f3d.Position3D().size(), 1u);
    EXPECT_EQ(f3d.Position3D()[0].X, 20);
    f3d.SetScaleX(6);
    registerPoint();
    EXPECT_EQ(f3d.rowsCount(), 3);
    logic.sPageControlChange(TMainPage::ts3D);
    EXPECT_EQ(f3d.rowsCount(), 4);
    EXPECT_EQ(f3d.Options().X, 20);
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

// A point shows its own row, also where an OD came with a status change (the merge plots each
// new OD, whatever the row's event): deleting a later point must not count data rows.
TEST_F(MainLogic, ADeletedLivePointTakesItsOwnRowAndTheUnitsShownODFollows) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AA1");
    unit.SetCurveID(Context().Plots.CreateLiveSeries(unit.IDDevice(), "A", 0));
    TDataTable& table = Context().dm.DevData();
    auto row = [&](TPortEvent event, float od, int minutes) {
        unit.SetPortEvent(event);
        unit.SetRealValue(od);
        unit.SetLastActivity({StartTime.Time + minutes * 60000, StartTime.Date});
        uint64_t key = 0;
        EXPECT_TRUE(logic.AppendDBRecord(&unit, &key));
        return key;
    };
    row(TPortEvent::peData, 0.25f, 0);
    const uint64_t status = row(TPortEvent::peStat, 0.5f, 60);
    const uint64_t later = row(TPortEvent::peData, 0.75f, 120);
    TSeriesStore& od = Context().Plots.LiveOD;
    od.Addxy(unit.CurveID(), 0, 0.25, table.Key(1));
    od.Addxy(unit.CurveID(), 1, 0.5, status);
    od.Addxy(unit.CurveID(), 2, 0.75, later);
    const size_t rows = table.RecordCount();

    od.DeletePoint(unit.CurveID(), 2); // the frame has taken it off already
    logic.DeletePoint(2, unit.CurveID(), later);
    EXPECT_EQ(table.RecordCount(), rows - 1);
    EXPECT_EQ(table.RowOfKey(later), table.RecordCount());
    EXPECT_NE(table.RowOfKey(status), table.RecordCount());
    // The rebuild plots data rows only: the status row's point goes with it.
    EXPECT_EQ(od.Series(unit.CurveID()).Points, (std::vector<TPlotPoint>{{0, 0.25}}));
    EXPECT_DOUBLE_EQ(double(unit.Value()), 0.25);

    // A point whose row is not a data row leaves the table alone.
    logic.DeletePoint(1, unit.CurveID(), status);
    EXPECT_EQ(table.RecordCount(), rows - 1);

    logic.DeletePoint(0, unit.CurveID(), table.Key(1));
    EXPECT_TRUE(od.Series(unit.CurveID()).Points.empty());
    EXPECT_EQ(double(unit.Value()), 0.0);
    EXPECT_EQ(double(unit.RealValue()), 0.0);
}

TEST_F(MainLogic, TheLive3DGridLosesADeletedPointAndTakesTheRebuiltValues) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AA1");
    unit.SetCurveID(Context().Plots.CreateLiveSeries(unit.IDDevice(), "A", 0));
    std::vector<uint64_t> keys;
    for (int i = 0; i < 3; ++i) {
        unit.SetPortEvent(TPortEvent::peData);
        unit.SetRealValue(0.25f * float(i + 1));
        unit.SetValue(0.25f * float(i + 1));
        unit.SetLastActivity({StartTime.Time + i * 3600000, StartTime.Date});
        uint64_t key = 0;
        ASSERT_TRUE(logic.AppendDBRecord(&unit, &key));
        keys.push_back(key);
        Context().Plots.LiveOD.Addxy(unit.CurveID(), i, 0.25 * (i + 1), key);
        Context().F3d.SaveRealTimeData(unit);
    }
    ASSERT_EQ(Context().F3d.RealTimeArray().size(), 3u);

    Context().Plots.LiveOD.DeletePoint(unit.CurveID(), 1);
    logic.DeletePoint(1, unit.CurveID(), keys[1]);
    std::vector<double> values;
    for (const Tdevice& d : Context().F3d.RealTimeArray().Points())
        values.push_back(d.Value);
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.75}));
}

TEST_F(MainLogic, ANewBaselineShiftsTheRebuiltLiveCurve) {
    ASSERT_TRUE(logic.Activate(""));
    TDLQPort& unit = AddUnit("KYT20240001AA1");
    unit.SetCurveID(Context().Plots.CreateLiveSeries(unit.IDDevice(), "A", 0));
    unit.SetPortEvent(TPortEvent::peData);
    unit.SetRealValue(0.5f);
    unit.SetLastActivity({StartTime.Time + 3600000, StartTime.Date});
    ASSERT_TRUE(logic.AppendDBRecord(&unit));
    unit.SetBaseline(0.25f);
    ASSERT_TRUE(logic.AppendDBEBaseline(unit));
    // Hours from the experiment start, as the live points have them.
    EXPECT_EQ(Context().Plots.LiveOD.Series(unit.CurveID()).Points,
              (std::vector<TPlotPoint>{{1, 0.25}}));
}

} // namespace
} // namespace kyt

namespace kyt {
namespace {

TEST_F(MainLogic, WaitingDocumentsOpenOneAtATimeEachOnce) {
    const fs::path good = documents / "x" / "run.kyd";
    const fs::path nested = documents / "y" / "x" / "run.kyd";
    fs::create_directories(nested.parent_path());
    fs::create_directories(good.parent_path());
    const std::string packet = "<DATAPACKET><ROWDATA><ROW ID=\"K\" rtype=\"1\" event=\"3\"/>"
                               "</ROWDATA></DATAPACKET>";
    test::WriteFile(good, packet);
    test::WriteFile(nested, packet);
    test::WriteFile(documents / "bad.kyd", "<DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET>");

    logic.OpenDocument(good.string());
    logic.OpenDocument((documents / "bad.kyd").string());
    std::vector<std::string> outcomes;
    bool handedOver = false;
    logic.OpenPendingDocuments(
        [&](uint64_t, uint64_t) {
            // A second start hands over documents while the first is read.
            if (!std::exchange(handedOver, true)) {
                logic.OnSecondInstanceofApplication(nested.string());
                logic.OnSecondInstanceofApplication(
                    (documents / "x" / ".." / "x" / "run.kyd").string());
                logic.OpenPendingDocuments({}, [](const auto&) { FAIL() << "nested open"; });
            }
        },
        [&](const TMainLogic::TOpenedDocument& d) {
            outcomes.push_back(d.Caption.empty() ? d.Error : d.Caption);
        });
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0], good.string() + " (Loaded)");
    EXPECT_TRUE(outcomes[1].starts_with("Invalid data file format ")) << outcomes[1];
    EXPECT_EQ(outcomes[2], nested.string() + " (Loaded)"); // not taken for x/run.kyd
    EXPECT_EQ(outcomes[3], "");                            // the same file again: already open
    EXPECT_EQ(logic.fXMLDocs.StackCount(), 2);
    EXPECT_TRUE(logic.PendingDocuments().empty());
    EXPECT_FALSE(logic.OpeningDocuments());
    // A second start handing over a document that is open has nothing to do.
    EXPECT_FALSE(logic.OnSecondInstanceofApplication(good.string()));
    EXPECT_TRUE(logic.PendingDocuments().empty());

    // Closing a tab frees its own document.
    EXPECT_TRUE(logic.fXMLDocs.DeleteDoc(nested.string() + " (Loaded)"));
    EXPECT_EQ(logic.fXMLDocs.FindDoc(good.string())->FileName(), good.string());
}

} // namespace
} // namespace kyt
