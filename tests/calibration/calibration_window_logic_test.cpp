// The "Calibration" window's behaviour, headless: calibrations, templates and the unit frames.
#include "calibration/calibration_text.h"
#include "calibration/calibration_window_logic.h"
#include "calibration/form_curve_logic.h"
#include "link/host_frames.h"
#include "tests/calibration/calibration_window_fakes.h"
#include "tests/calibration/fake_curve.h"
#include "tests/calibration/fake_experiment_units.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using test::CountingSound;
using test::FakeTrash;
using test::FakeWindow;

// Each ID gets a port in the fixture, so C has a port even in tests that give it no frame.
const std::string A = "KYT00000000001", B = "KYT00000000002", C = "KYT00000000003";

class CalibrationWindow : public ::testing::Test {
protected:
    // Every port is inserted into globs.PortList, bound to the queue poster and started before the
    // logic exists, so frames created later find an open fake link for their ID.
    CalibrationWindow() {
        for (const std::string& id : {A, B, C}) {
            TDLQPort* port = globs.PortList.Insert(std::make_unique<TDLQPort>());
            port->SetIDDevice(id);
            port->SetPort(poster, "/dev/tty" + id, 9600, 100);
            EXPECT_TRUE(port->Port()->StartComm());
        }
    }
    // PortList is a ring whose head is the list itself, so the walk ends on returning to
    // &globs.PortList.
    ~CalibrationWindow() override {
        for (TDLQPort* p = globs.PortList.Next(); p != &globs.PortList; p = p->Next())
            p->Port()->StopComm();
    }
    std::filesystem::path Calibrations() const { return folder.path() / "Calibrations"; }
    // A saved calibration with every OD filled.
    void Saved(const std::string& name, const char* volumes = "10 15 20") {
        // Every stdOD is filled so the saved file passes the save checks. The template file sits
        // in a folder of the same name under Calibrations.
        TTemplate t = BuildTemplate(volumes, 3);
        for (TTemplateVolume& v : t)
            v.stdOD = {"0", "1", "2"};
        std::string error;
        ASSERT_TRUE(WriteTemplateFile(Calibrations() / name / name, t, &error)) << error;
    }
    // The logic is built lazily, so files placed by Saved already exist when it first reads the
    // folder.
    TCalibrationWindowLogic& Logic() {
        if (!logic)
            logic = std::make_unique<TCalibrationWindowLogic>(view, globs, folder.path(), trash,
                                                              sound, scheduler);
        return *logic;
    }
    // Acts like a user's pick. It refreshes the fake list from the store, selects the name (or -1
    // if absent), then calls ShowOnlyConnectedDevices, which the tests use to switch calibrations.
    void Choose(const std::string& name) {
        Logic();
        view.list = logic->Store().Names(); // the list as the folder holds it now
        view.Select(name);
        Logic().ShowOnlyConnectedDevices();
    }
    // Counts the stop frames written to the port of id, so a test can compare counts before and
    // after an action.
    std::size_t Stops(const std::string& id) {
        std::size_t n = 0;
        for (const auto& w : test::FakeWritesOf(*globs.PortList.FindID(id)->Port()))
            n += w.bytes == StopDeviceFrame();
        return n;
    }

    test::TempFolder folder;
    test::QueuePoster poster;
    test::ManualScheduler scheduler;
    KytGlobs globs;
    FakeWindow view;
    FakeTrash trash;
    CountingSound sound;
    std::unique_ptr<TCalibrationWindowLogic> logic;
};

TEST_F(CalibrationWindow, AddRefusesBadAndExistingNamesAndAbandonmentTrashesTheNewOne) {
    Saved("Other");
    Logic().Activated();
    EXPECT_TRUE(view.locked);
    // The messages show the order of the checks. Empty or blank names ask for a name, ".." and a
    // slash are bad names, and OTHER clashes with Other whatever the case.
    for (const char* name : {"", "  ", "..", "a/b", "OTHER"}) {
        view.nameText = name;
        Logic().AddClicked();
    }
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{EnterNameMessage, EnterNameMessage, BadNameMessage,
                                        BadNameMessage, NameExistsMessage}));
    EXPECT_EQ(view.list, std::vector<std::string>{"Other"});

    view.nameText = " Demo ";
    Logic().AddClicked();
    EXPECT_EQ(view.label, "") << "the units are calibrated for what they were";
    EXPECT_EQ(view.list, (std::vector<std::string>{"Demo", "Other"}));
    EXPECT_EQ(view.SelectedCalibration().value_or(""), "Demo");
    EXPECT_FALSE(view.locked);
    EXPECT_TRUE(Logic().CalibrationChanged());
    const TTemplate first = ReadTemplateFile(Calibrations() / "Demo" / "Demo");
    EXPECT_EQ(TemplateLines(first).size(), 16u);
    // Leaving the tab is refused while the new calibration is still unsaved.
    EXPECT_FALSE(Logic().TabLeaving());
    EXPECT_EQ(view.messages.back(), SaveTemplateFirstMessage);

    // Another calibration chosen, "save changes?" answered No: the new one goes to the trash.
    view.answer = false;
    Choose("Other");
    EXPECT_EQ(view.questions.back(), SaveChangesQuestion);
    // Declining the save sends the new calibration's whole folder to the trash and drops it from
    // the list.
    EXPECT_EQ(trash.trashed, std::vector<std::filesystem::path>{Calibrations() / "Demo"});
    EXPECT_EQ(view.list, std::vector<std::string>{"Other"});
    EXPECT_EQ(Logic().SelectedCalibrationName(), "Other");
    EXPECT_EQ(view.label, "Other");
    EXPECT_EQ(view.volumesText, "10 15 20");
}

TEST_F(CalibrationWindow, SaveChecksTheODsAndSaveAsNeverOverwritesAnotherCalibration) {
    Saved("Demo");
    Saved("Taken");
    Choose("Demo");
    // Emptying an OD blocks Save. After that, a changed name makes Save act as save-as: a name
    // taken in any case is refused with nothing trashed, while a free name asks first, writes the
    // new folder and trashes the old one.
    Logic().CellEdited(1, 2, "");
    Logic().SaveClicked();
    EXPECT_EQ(view.messages.back(), FillAllStandardsMessage);
    Logic().CellEdited(1, 2, "2.5");

    view.nameText = "taken";
    Logic().SaveClicked();
    EXPECT_EQ(view.messages.back(), NameExistsMessage);
    EXPECT_TRUE(trash.trashed.empty());

    view.nameText = "Demo 2";
    Logic().SaveClicked();
    EXPECT_EQ(view.questions.back(), "Change calibration name \"Demo\" to \"Demo 2\" ?");
    EXPECT_EQ(view.messages.back(), SavedMessage);
    EXPECT_EQ(trash.trashed, std::vector<std::filesystem::path>{Calibrations() / "Demo"});
    EXPECT_EQ(ReadTemplateFile(Calibrations() / "Demo 2" / "Demo 2")[1].stdOD[2], "2.5");
    EXPECT_EQ(Logic().SelectedCalibrationName(), "Demo 2");
    EXPECT_FALSE(Logic().CalibrationChanged());
}

TEST_F(CalibrationWindow, SavingOnTheWayToAnotherCalibrationLoadsTheChosenOne) {
    Saved("Demo");
    Saved("Other", "30 40");
    Logic().AddDevice(A);
    Choose("Demo");
    Logic().CellEdited(0, 1, "0.5");
    view.answer = true;
    // Answering Yes saves the edited Demo first. Then Other loads in full: its name, volumes,
    // template, the unit frame's volume list and the frame's curves all follow the new two-volume
    // calibration.
    Choose("Other");
    EXPECT_EQ(view.questions.back(), SaveChangesQuestion);
    EXPECT_EQ(ReadTemplateFile(Calibrations() / "Demo" / "Demo")[0].stdOD[1], "0.5");

    EXPECT_EQ(view.SelectedCalibration().value_or(""), "Other");
    EXPECT_EQ(Logic().SelectedCalibrationName(), "Other");
    EXPECT_EQ(view.label, "Other");
    EXPECT_EQ(view.nameText, "Other");
    EXPECT_EQ(view.volumesText, "30 40");
    ASSERT_EQ(Logic().Template().size(), 2u);
    EXPECT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.units[A]->volumes, (std::vector<std::string>{"30", "40"}));
    EXPECT_EQ(Logic().Frame(A)->Curves()[0].ml, 30);
    EXPECT_FALSE(Logic().CalibrationChanged());
}

TEST_F(CalibrationWindow, RenameMovesTheFolderTheFrequenciesAndTheLabel) {
    Saved("Demo");
    Saved("Taken");
    Logic().AddDevice(A);
    Choose("Demo");
    Logic().ThreadNextStep(A, 1); // no run: nothing
    std::ofstream(Calibrations() / "Demo" / (A + ".stdb")) << "x";
    std::filesystem::create_directories(folder.path() / "Tmp" / "Demo");
    // One line of frequencies gives the first volume 20000 Hz at standard 0. The rename below must
    // carry it, along with the .stdb, into the new folders.
    std::ofstream(folder.path() / "Tmp" / "Demo" / (A + ".txt")) << "20000,0,0\r\n";

    view.input = "Taken";
    Logic().RenameClicked();
    EXPECT_EQ(view.messages.back(), NameExistsMessage);
    view.input = "New";
    Logic().RenameClicked();
    EXPECT_TRUE(std::filesystem::exists(Calibrations() / "New" / "New"));
    EXPECT_TRUE(std::filesystem::exists(Calibrations() / "New" / (A + ".stdb")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Tmp" / "New" / (A + ".txt")));
    EXPECT_EQ(view.label, "New");
    EXPECT_EQ(view.nameText, "New");
    TDeviceCalibrationLogic* frame = Logic().Frame(A);
    EXPECT_EQ(frame->HertzFile(), folder.path() / "Tmp" / "New" / (A + ".txt"));
    // The frame's HertzFile now points into the new Tmp folder, and the value read earlier is
    // still held.
    EXPECT_EQ(frame->Curves()[0].HertzArr[0], 20000) << "the frequencies stay";
    EXPECT_EQ(view.units[A]->calibrated, true);
    EXPECT_TRUE(trash.trashed.empty());
}

TEST_F(CalibrationWindow, WhileAUnitMeasuresTheCalibrationStaysAndRemoveDeviceStopsTheRun) {
    Saved("Demo");
    Saved("Other");
    for (const std::string& id : {A, B})
        Logic().AddDevice(id);
    Choose("Demo");
    Logic().Frame(A)->MeasureClicked();
    ASSERT_TRUE(Logic().AnyBusy());

    // Choosing, adding, deleting and renaming are each refused with DevicesBusyMessage while A
    // measures, which gives four messages for four actions, and nothing on disk changes.
    view.messages.clear();
    Choose("Other");
    view.nameText = "Fresh";
    Logic().AddClicked();
    Logic().DeleteClicked();
    view.input = "Renamed";
    Logic().RenameClicked();
    EXPECT_EQ(view.messages, std::vector<std::string>(4, DevicesBusyMessage));
    EXPECT_EQ(Logic().SelectedCalibrationName(), "Demo");
    EXPECT_TRUE(std::filesystem::exists(Calibrations() / "Demo" / "Demo"));
    EXPECT_FALSE(std::filesystem::exists(Calibrations() / "Fresh"));

    // Swap is refused too.
    Logic().SwapClicked();
    EXPECT_EQ(view.messages.back(), DevicesBusyMessage);

    // Two seconds into the run, removing A must send one more stop frame within 100 ms, drop the
    // frame and leave nothing busy. A late step for A is then ignored, and its frequency file is
    // never written.
    scheduler.advanceMs(2000);
    const std::size_t stops = Stops(A);
    Logic().RemoveDevice(A);
    scheduler.advanceMs(100);
    EXPECT_EQ(Stops(A), stops + 1);
    EXPECT_FALSE(Logic().Frame(A));
    EXPECT_FALSE(Logic().AnyBusy());
    Logic().ThreadNextStep(A, 1000); // gone: nothing
    scheduler.advanceMs(60000);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Tmp" / "Demo" / (A + ".txt")));
    EXPECT_EQ(view.order, std::vector<std::string>{B});
}

// Every standard of A measured for "Demo" (10 15 20 ml, three standards each).
void MeasuredFrequencies(const std::filesystem::path& folder) {
    // Binary mode keeps the CR LF bytes exactly as written on every platform.
    std::filesystem::create_directories(folder / "Tmp" / "Demo");
    std::ofstream(folder / "Tmp" / "Demo" / (A + ".txt"), std::ios::binary)
        << "20000,2000,200\r\n20000,2000,200\r\n20000,2000,200\r\n";
}

// Ignores the points and returns one fixed linear formula, so every battery gives the same single
// result.
std::vector<TFormulaClass> OneLinearFit(const std::vector<double>&, const std::vector<double>&) {
    return {{"y = a + b.x", "Linear Gauss", {"a=0", "b=1"}, {"n=3", "s=0"}}};
}

// Counts the battery results that reached the GUI thread.
struct CountingPoster final : IPoster {
    explicit CountingPoster(test::QueuePoster& queue) : queue(queue) {}
    // Each job is wrapped so that ran rises only after the work has run on the queue, which lets
    // drainUntil wait for a given number of finished results.
    void post(std::function<void()> work) override {
        queue.post([this, work = std::move(work)] {
            work();
            ++ran;
        });
    }
    test::QueuePoster& queue;
    int ran = 0;
};

TEST_F(CalibrationWindow, AUnitThatGoesWhileBestFitWorksForItIsLeftAlone) {
    using namespace std::chrono_literals;
    Saved("Demo");
    MeasuredFrequencies(folder.path());
    test::FakeCurveView curveView;
    CountingPoster results(poster);
    TFormCurveLogic curve(curveView, results, OneLinearFit);
    Logic().SetCurveLogic(&curve);
    for (const std::string& id : {A, B})
        Logic().AddDevice(id);
    Choose("Demo");

    // Gone while its battery runs: the window closes, the late result and the closing touch
    // nothing of it and write nothing.
    Logic().CurveClicked(A);
    ASSERT_EQ(view.curveShown, 1);
    ASSERT_TRUE(curve.Busy());
    // Removing A while the battery is busy closes the curve window at once. The later result must
    // then fill no list, and Save must write no .stdb.
    Logic().RemoveDevice(A);
    EXPECT_EQ(curveView.closed, 1);
    curve.Closing();
    // drainUntil runs queued jobs until the first result has reached the GUI thread, waiting up to
    // 120 s for the worker.
    ASSERT_TRUE(poster.drainUntil([&] { return results.ran == 1; }, 120s));
    scheduler.advanceMs(10);
    EXPECT_TRUE(curve.List().empty());
    curve.SaveClicked();
    EXPECT_FALSE(std::filesystem::exists(Calibrations() / "Demo" / (A + ".stdb")));

    // Gone during Autocalibration: it stops without writing.
    Logic().AddDevice(A);
    // A comes back, and a second battery runs to completion before Autocalibration starts.
    Logic().CurveClicked(A);
    ASSERT_TRUE(poster.drainUntil([&] { return results.ran == 2; }, 120s));
    curve.AutocalibrationClicked();
    Logic().RemoveDevice(A);
    ASSERT_TRUE(poster.drainUntil([&] { return results.ran == 3; }, 120s));
    curve.Closing();
    scheduler.advanceMs(10);
    EXPECT_FALSE(std::filesystem::exists(Calibrations() / "Demo" / (A + ".stdb")));
    // Only the .stdb stays unwritten; the measured frequency file is kept.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Tmp" / "Demo" / (A + ".txt")));
    Logic().SetCurveLogic(nullptr);
}

TEST_F(CalibrationWindow, AUnitThatGoesWhileItsFrameAsksStartsNothing) {
    Saved("Demo");
    MeasuredFrequencies(folder.path()); // standard 0 is measured: Measure asks first
    Logic().AddDevice(A);
    Choose("Demo");
    TDeviceCalibrationLogic* frame = Logic().Frame(A);
    const std::size_t before = test::FakeWritesOf(*globs.PortList.FindID(A)->Port()).size();
    // The hook removes A while its frame's Confirm is still on the stack. MeasureClicked must then
    // start no run, write nothing to the port and leave no timer pending.
    view.units[A]->whileAsked = [&] { Logic().RemoveDevice(A); };
    frame->MeasureClicked();
    EXPECT_FALSE(Logic().Frame(A));
    EXPECT_FALSE(Logic().AnyBusy());
    scheduler.advanceMs(60000);
    EXPECT_EQ(test::FakeWritesOf(*globs.PortList.FindID(A)->Port()).size(), before);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(CalibrationWindow, MeasuringAUnitOfTheRunningExperimentAsksFirstAndTakesItOut) {
    Saved("Demo");
    test::FakeExperimentUnits experiment;
    experiment.running = {{A, "Alpha"}};
    Logic().SetExperiment(&experiment);
    for (const std::string& id : {A, B})
        Logic().AddDevice(id);
    Choose("Demo");
    const std::size_t before = test::FakeWritesOf(*globs.PortList.FindID(A)->Port()).size();

    // A belongs to the running experiment as Alpha, so A is asked first. Declining leaves A idle
    // and the experiment untouched, while B, outside the experiment, starts without a question.
    view.units[A]->answer = false;
    Logic().MeasureAllClicked();
    ASSERT_EQ(view.units[A]->questions.size(), 1u);
    EXPECT_EQ(view.units[A]->questions[0], StopPartQuestion("Alpha", A));
    EXPECT_TRUE(view.units[B]->questions.empty()) << "B takes no part";
    EXPECT_FALSE(Logic().Frame(A)->Busy());
    EXPECT_TRUE(Logic().Frame(B)->Busy());
    scheduler.advanceMs(1000);
    EXPECT_EQ(test::FakeWritesOf(*globs.PortList.FindID(A)->Port()).size(), before);
    EXPECT_TRUE(experiment.stopped.empty());

    view.units[A]->answer = true;
    // Yes takes A out of the experiment and starts it. Each unit's measuring count is 1 during the
    // run and drops back to 0 after StopAll.
    Logic().Frame(A)->MeasureClicked();
    EXPECT_EQ(experiment.stopped, std::vector<std::string>{A});
    ASSERT_TRUE(Logic().Frame(A)->Busy());
    EXPECT_EQ(experiment.measuring[A], 1);
    EXPECT_EQ(experiment.measuring[B], 1);
    Logic().StopAllClicked();
    EXPECT_EQ(experiment.measuring[A], 0);
    EXPECT_EQ(experiment.measuring[B], 0);
}

TEST_F(CalibrationWindow, AUnitsFrameIsFoundWhateverTheCaseOfItsID) {
    for (const std::string& id : {A, B})
        Logic().AddDevice(id);
    // The lookup ignores case: a lower-case copy of A finds A's frame, adding it creates no second
    // frame, and removing it removes A's frame.
    std::string lower = A;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    ASSERT_NE(Logic().Frame(A), nullptr);
    EXPECT_EQ(Logic().Frame(lower), Logic().Frame(A));
    EXPECT_NE(Logic().Frame(B), Logic().Frame(A));
    EXPECT_EQ(Logic().Frame(C), nullptr);
    Logic().AddDevice(lower);
    EXPECT_EQ(view.units.size(), 2u) << "the same unit gets no second frame";
    Logic().RemoveDevice(lower);
    EXPECT_EQ(Logic().Frame(A), nullptr);
    EXPECT_NE(Logic().Frame(B), nullptr);
}

TEST_F(CalibrationWindow, MeasureAllRunsEveryUnitAndEachStoresItsOwnMean) {
    Saved("Demo");
    for (const std::string& id : {A, B})
        Logic().AddDevice(id);
    Choose("Demo");
    // B measures its second standard, while A measures its first.
    view.units[B]->standard = 1;
    Logic().MeasureAllClicked();
    // Three rounds 2 s apart each feed one reading per unit. A's readings 100, 101 and 102 give a
    // mean of 101, stored at standard 0; B's 200 to 202 give 201 at standard 1. Each unit plays
    // the chime once when it finishes.
    for (int i = 0; i < 3; ++i) {
        scheduler.advanceMs(2000);
        Logic().ThreadNextStep(A, 100 + i);
        Logic().ThreadNextStep(B, 200 + i);
    }
    scheduler.advanceMs(500);
    EXPECT_EQ(Logic().Frame(A)->Curves()[0].HertzArr, (std::vector<long double>{101, 0, 0}));
    EXPECT_EQ(Logic().Frame(B)->Curves()[0].HertzArr, (std::vector<long double>{0, 201, 0}));
    EXPECT_EQ(sound.played, (std::vector<std::string>{ChimeFile, ChimeFile}));

    // The same-shaped template of another calibration does not inherit them.
    Saved("Other");
    Choose("Other");
    EXPECT_EQ(Logic().Frame(A)->Curves()[0].HertzArr, (std::vector<long double>{0, 0, 0}));
    Choose("Demo");
    EXPECT_EQ(Logic().Frame(A)->Curves()[0].HertzArr[0], 101) << "read back from its file";
}

TEST_F(CalibrationWindow, SwapRotatesTheSelectionsForward) {
    Saved("Demo");
    for (const std::string& id : {A, B, C})
        Logic().AddDevice(id);
    Choose("Demo");
    const std::pair<std::size_t, std::size_t> picks[] = {{0, 1}, {1, 2}, {2, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        view.units[view.order[i]]->volume = picks[i].first;
        view.units[view.order[i]]->standard = picks[i].second;
    }
    Logic().SwapClicked();
    // Each unit takes the volume and standard of the unit before it in frame order, and the first
    // takes those of the last: {0,1},{1,2},{2,0} become {2,0},{0,1},{1,2}.
    const std::pair<std::size_t, std::size_t> expected[] = {{2, 0}, {0, 1}, {1, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view.units[view.order[i]]->volume, expected[i].first) << i;
        EXPECT_EQ(view.units[view.order[i]]->standard, expected[i].second) << i;
    }
}

TEST_F(CalibrationWindow, OnlyConnectedUnitFilesAreListedAndABrokenTemplateKeepsTheFrame) {
    Saved("Demo");
    // KYT99999999999 has no port, so while only connected units are shown, its file is hidden and
    // A's alone is listed.
    for (const std::string& id : {A, std::string("KYT99999999999")})
        std::ofstream(Calibrations() / "Demo" / (id + ".stdb")) << "x";
    Choose("Demo");
    EXPECT_EQ(view.unitFiles, std::vector<std::string>{A + ".stdb"});
    view.showOnlyConnected = false;
    Logic().ShowOnlyConnectedDevices();
    EXPECT_EQ(view.unitFiles.size(), 2u);

    // Even with an unreadable template, adding B must still give B a frame and report a message
    // naming the template's path.
    std::ofstream(Calibrations() / "Demo" / "Demo", std::ios::binary) << "garbage\r\n";
    Logic().AddDevice(B);
    EXPECT_TRUE(Logic().Frame(B));
    EXPECT_NE(view.messages.back().find((Calibrations() / "Demo" / "Demo").string()),
              std::string::npos);
}

} // namespace
} // namespace kyt
