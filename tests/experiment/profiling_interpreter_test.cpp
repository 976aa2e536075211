// A unit's profiling program run on a manual clock against a port that records its frames.
#include "experiment/profiling_interpreter.h"
#include "experiment/profiling_logic.h"
#include "experiment/profiling_random.h"
#include "platform/sound.h"
#include "tests/experiment/profiling_vocabulary.h"
#include "tests/experiment/unit_run_fixture.h"
#include "tests/support/temp_folder.h"

#include <deque>
#include <optional>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Col = TProfilingProgram::Column;
using test::TimedFrames;

// Implements both view interfaces by recording what is shown: selections, questions, errors, unit
// on/off toggles and alarms; Confirm returns answer, and AskRandomFile offers no file.
struct FakeViews final : IProfilingView, IProfilingRunView {
    std::vector<int> selected;
    std::vector<std::string> questions, errors, cellErrors, working, alarms;
    std::string timeLeft = "0:00:00", randomTemperature = "OFF", unit;
    bool answer = false;

    // Both views select rows.
    void SelectRow(int row) override { selected.push_back(row); }
    void ShowProgram() override {}
    void ShowLocked(bool) override {}
    void ShowPrograms(const std::vector<std::string>&) override {}
    void ShowProgramName(const std::string&) override {}
    void ShowError(const std::string& message) override { errors.push_back(message); }
    bool Confirm(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    std::optional<std::filesystem::path> AskRandomFile(const std::filesystem::path&,
                                                       const std::string&) override {
        return std::nullopt;
    }
    void ShowUnit(const std::string& ID, const std::string& name) override {
        unit = ID + " " + name;
    }
    void ShowTimeLeft(const std::string& text) override { timeLeft = text; }
    void ShowRandomTemperature(const std::string& text) override { randomTemperature = text; }
    void ShowWorking(const std::string& ID, bool on) override {
        working.push_back(ID + (on ? " on" : " off"));
    }
    void AnimateAlarm(const std::string& ID) override { alarms.push_back(ID); }
    void ShowCellError(const std::string& message) override { cellErrors.push_back(message); }
};

// Draws given by the test, in order; every range asked for is kept.
struct ScriptedRandom final : IProfilingRandom {
    // Integer records the range it was asked for, then pops the next queued value without checking
    // for empty, so each test must queue at least as many draws as the program makes.
    std::deque<int64_t> integers;
    std::deque<double> uniforms;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    int64_t Integer(int64_t lo, int64_t hi) override {
        ranges.emplace_back(lo, hi);
        const int64_t k = integers.front();
        integers.pop_front();
        return k;
    }
    double Uniform() override {
        const double r = uniforms.front();
        uniforms.pop_front();
        return r;
    }
};

// Checks the sound file's name and records the scheduler's time of each play; run is set in the
// fixture's constructor, before any step can play.
struct FakeSound final : ISound {
    test::UnitRun* run = nullptr;
    std::vector<int64_t> played; // ms
    void Play(const std::string& file) override {
        EXPECT_EQ(file, "doorbell-1.WAV");
        played.push_back(run->scheduler.nowMs());
    }
};

class ProfilingInterpreterTest : public ::testing::Test {
protected:
    ProfilingInterpreterTest() { sound.run = &run; }

    // Row r: command, value, unit, go to, repeat, true, else.
    void Row(int r, std::vector<std::string> cells) {
        // Copies the program, writes the cells from Col::Command onward in column order, and puts
        // the copy back through CloneProfiling so currentStep is kept.
        TProfilingProgram program = logic.Program();
        for (size_t i = 0; i < cells.size(); ++i)
            program.SetCell(int(i) + Col::Command, r, cells[i]);
        logic.CloneProfiling(program, logic.currentStep);
    }
    // A state of the unit: measured temperature, and an OD when given.
    void State(float temperature, std::optional<long double> od = std::nullopt) {
        run.port->SetTemperature(temperature);
        if (od)
            run.port->SetValue(*od);
        // The second argument tells the interpreter whether this state carries a new OD, which
        // decides whether OD steps may complete or compare.
        interpreter.OnGetNewData(*run.port, od.has_value());
        run.Stamp();
    }
    std::vector<std::string> FrameNames() {
        std::vector<std::string> names;
        for (const auto& [ms, name] : run.Take())
            names.push_back(name);
        return names;
    }
    const std::string& Cell(int col, int row) { return logic.Program().Cell(col, row); }

    test::TempFolder applDir;
    TExperiment experiment{"Run", "", TPortState::posIdle};
    test::UnitRun run;
    FakeViews views;
    ScriptedRandom random;
    FakeSound sound;
    // Built after everything it uses: logic needs views and applDir, and interpreter takes logic,
    // views, run, random and sound, all declared above.
    TProfilingLogic logic{views, test::Vocabulary(), applDir.path(), experiment, test::UnitRun::ID};
    TProfilingInterpreter interpreter{
        logic, views,
        TProfilingParties{run, run.clock, run.sender,
                          [this](const std::string& id) { return run.ports.FindID(id); }, random,
                          sound}};
};

TEST_F(ProfilingInterpreterTest, TemperatureStepsDriveTheUnitUntilItIsThere) {
    struct Case {
        const char* command;
        float measured;
        TimedFrames frames; // the unit is given, the state's moment being 0
        int next;
    };
    // From these cases: Fast set temperature below the target sends 70, above it sends 4, and near
    // it sends 37 twice, 50 ms apart, moving on; Set temperature sends 37 and moves on at 36.7 but
    // not at 36.6.
    const Case cases[] = {
        {"Fast set temperature", 30.0f, {{0, "T(70)"}}, 1},
        {"Fast set temperature", 40.0f, {{0, "T(4)"}}, 1},
        {"Fast set temperature", 36.6f, {{0, "T(37)"}, {50, "T(37)"}}, 2},
        {"Set temperature", 36.6f, {{0, "T(37)"}}, 1},
        {"Set temperature", 36.7f, {{0, "T(37)"}}, 2},
    };
    for (const Case& c : cases) {
        Row(1, {c.command, "37"});
        logic.currentStep = 1;
        interpreter.Start();
        // Frame times are made relative to the state's moment, so every case compares the same
        // way.
        const int64_t start = run.scheduler.nowMs();
        State(c.measured);
        run.Advance(1000);
        TimedFrames frames = run.Take();
        for (auto& [ms, name] : frames)
            ms -= start;
        EXPECT_EQ(frames, c.frames) << c.command << " at " << c.measured;
        EXPECT_EQ(logic.currentStep, c.next) << c.command << " at " << c.measured;
        // Stopped between cases so each case starts its row anew.
        interpreter.Stop();
    }
    // The extreme goes out with every state until the unit is near the target.
    Row(1, {"Fast set temperature", "37"});
    logic.currentStep = 1;
    interpreter.Start();
    State(30.0f);
    run.Advance(1000);
    State(31.0f);
    EXPECT_EQ(FrameNames(), (std::vector<std::string>{"T(70)", "T(70)"}));
}

TEST_F(ProfilingInterpreterTest, GoToWithRepeatJumpsBackAndRestoresItsCount) {
    Row(1, {"Set speed", "1000"});
    Row(2, {"Set volume", "10"});
    Row(3, {"Set speed", "2000"});
    // Row 4 holds 10 minutes, then goes to row 2 with a repeat of 3.
    Row(4, {"Hold for", "10", "min", "2", "3"});
    Row(5, {"Stop"});
    logic.currentStep = 4;
    interpreter.Start();
    std::vector<std::string> repeats;
    for (int pass = 0; pass < 3; ++pass) {
        State(37.0f); // row 4: the hold
        ASSERT_TRUE(interpreter.Holding());
        repeats.push_back(Cell(Col::Repeat, 4));
        run.Advance(10 * 60000); // row 2 runs at the hold's end
        if (pass < 2) {
            EXPECT_EQ(logic.currentStep, 3);
            State(37.0f); // row 3
        }
    }
    // Each pass counts the repeat down, 3 to 2 to 1; at zero the text 3 is restored and the jump
    // is not taken, so the third hold's end falls through to row 5.
    EXPECT_EQ(repeats, (std::vector<std::string>{"2", "1", "3"}));
    EXPECT_EQ(logic.currentStep, 6) << "row 5 ran at the last hold's end";
}

TEST_F(ProfilingInterpreterTest, MeasureODAsksOnceAndCompletesOnTheNextNewOD) {
    Row(1, {"Measure OD"});
    Row(2, {"Measure OD"});
    Row(3, {"Set speed", "1500"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f);
    run.Advance(1000);
    State(37.0f); // no OD: nothing more is asked
    run.Advance(1000);
    // Until a new OD arrives the step stays on row 1, and the frames are only RUN and MEAS1 pairs,
    // 50 ms apart.
    EXPECT_EQ(run.Take(), (TimedFrames{{0, "RUN"}, {50, "MEAS1"}, {100, "RUN"}, {150, "MEAS1"}}));
    EXPECT_EQ(logic.currentStep, 1);

    // One new OD completes both rows, each having asked, and runs row 3 in the same call.
    State(37.0f, 0.8L);
    run.Advance(1000);
    // The expected name is built from SetVelocityFrame itself rather than written out.
    const std::string speed = test::FrameName(SetVelocityFrame(1500));
    EXPECT_EQ(FrameNames(),
              (std::vector<std::string>{"RUN", "MEAS1", "RUN", "MEAS1", speed, speed}));
    EXPECT_EQ(logic.currentStep, 4);
    // firstTimeMeasure is set again once the measurements complete.
    EXPECT_TRUE(interpreter.firstTimeMeasure);
}

TEST_F(ProfilingInterpreterTest, IfODComparesOnlyNewODs) {
    Row(1, {"If OD", ">=", "1.5"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f, 1.2L);
    EXPECT_EQ(logic.currentStep, 1) << "Else empty: the row stays";
    State(37.0f);
    EXPECT_EQ(logic.currentStep, 1) << "a state without OD is not compared";
    // 1.5 >= 1.5 holds, so the row passes to step 2.
    State(37.0f, 1.5L);
    EXPECT_EQ(logic.currentStep, 2);
}

TEST_F(ProfilingInterpreterTest, EachGrowthRateIsTestedOnce) {
    Row(1, {"Hold for", "5", "sec"});
    Row(2, {"If Growth rate", ">=", "0.1", "", "", "", "1"});
    logic.currentStep = 1;
    interpreter.Start();
    TRawData& raw = *run.port->RawData();
    // A length of 2 gives the update a rate to test; after the test GRGlobal goes back to
    // Sentinel, so the same rate is not tested again.
    raw.SetGrowthRateLength(2);
    raw.SetGrowthRate(0.05f);
    State(37.0f, 0.5L); // the hold; the rate 0.05 is kept
    run.Advance(5000);  // row 2: 0.05 < 0.1, Else 1
    EXPECT_EQ(logic.currentStep, 1);
    EXPECT_EQ(interpreter.GRGlobal, TProfilingInterpreter::Sentinel);

    // The first update has no rate: nothing to test.
    raw.SetGrowthRateLength(1);
    State(37.0f, 0.6L);
    EXPECT_EQ(interpreter.GRGlobal, TProfilingInterpreter::Sentinel);
}

TEST_F(ProfilingInterpreterTest, RandomStepsDrawAndLogTheirDecisions) {
    // The literal is split after each \xB0 because a hex escape takes every following hex digit,
    // and C is one.
    Row(1, {"Random t\xC2\xB0"
            "C (1\xC2\xB0"
            "C)",
            "40", "35"});
    Row(2, {"Random time (min)", "2", "2"});
    Row(3, {"Random <=X, Goto", "50", "%", "", "", "1"});
    Row(4, {"Random <=X, Goto", "100", "%", "", "", "3", "1"});
    logic.currentStep = 1;
    interpreter.Start();
    // Queued draws: 38 for the temperature, 2 for the time; uniforms 0.3 and 0.999999 for the two
    // percentage rows.
    random.integers = {38, 2};
    random.uniforms = {0.3, 0.999999};

    State(30.0f);
    State(31.0f);
    // The temperature is drawn once, on the first state, and shown until the unit reaches it, when
    // the display returns to OFF.
    EXPECT_EQ(views.randomTemperature, "38");
    EXPECT_EQ(random.ranges.size(), 1u) << "drawn once";
    State(38.0f);
    EXPECT_EQ(views.randomTemperature, "OFF");
    run.Advance(1000);
    EXPECT_EQ(FrameNames(), (std::vector<std::string>{"T(38)", "T(38)", "T(38)"}));

    State(38.0f); // row 2: a hold of 2 minutes
    EXPECT_EQ(views.timeLeft, "0:02:00");
    run.Advance(120000); // row 3 at its end: 0.5 >= 0.3
    EXPECT_EQ(logic.currentStep, 1);
    logic.currentStep = 4;
    State(38.0f); // 100 % holds for any draw
    EXPECT_EQ(logic.currentStep, 3);
    // The range 40..35 is asked as {35, 40}, low value first.
    EXPECT_EQ(random.ranges, (std::vector<std::pair<int64_t, int64_t>>{{35, 40}, {2, 2}}));
    EXPECT_EQ(
        logic.RandomList,
        (std::vector<std::string>{"temp-->38 next step=2", "minutes -->120 next step=3",
                                  "Random%-->0.3 next step=1", "Random%-->0.999999 next step=3"}));

    // Stop offers the decisions for saving.
    interpreter.Stop();
    EXPECT_EQ(views.questions.size(), 1u);
}

TEST_F(ProfilingInterpreterTest, HoldsCountDownAndStopEndsThem) {
    Row(1, {"Hold for", "2", "hrs"});
    Row(2, {"Hold for", "0", "sec"});
    Row(3, {"Random time (min)", "0", "0"});
    Row(4, {"Set speed", "1000"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f);
    run.Advance(1000);
    // After one second of a two-hour hold, the display counts down to 1:59:59; while holding,
    // currentStep already names the next row.
    EXPECT_EQ(views.timeLeft, "1:59:59");
    State(37.0f);
    EXPECT_EQ(logic.currentStep, 2) << "a hold lets states only update";

    interpreter.Stop();
    EXPECT_EQ(views.timeLeft, "0:00:00");
    EXPECT_FALSE(interpreter.Holding());
    run.Advance(3 * 3600000);
    // Stop clears the display and the hold, so no later time ends it.
    EXPECT_EQ(logic.currentStep, 2) << "the stopped hold never ends";

    // Start resumes below the hold; a zero hold and a zero random time last 1 ms each.
    random.integers = {0};
    interpreter.Start();
    State(37.0f);
    run.Advance(1);
    // Each zero-length wait ends after 1 ms: the hold on row 2, then the zero random time on row
    // 3.
    EXPECT_EQ(logic.currentStep, 4);
    run.Advance(1);
    EXPECT_EQ(logic.currentStep, 5);
    run.Advance(1000);
    EXPECT_EQ(FrameNames().size(), 2u) << "row 4 ran at the end of the second hold";
}

TEST_F(ProfilingInterpreterTest, TheAlarmRepeatsDoublingUntilItsPictureIsClicked) {
    Row(1, {"Sound Alarm!"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f);
    interpreter.Stop(); // Stop leaves the alarm sounding
    run.Advance(110000);
    // Plays at 0, 15 s, 45 s and 105 s: the gap doubles, 15, 30 then 60 seconds, and Stop does not
    // end it.
    EXPECT_EQ(sound.played, (std::vector<int64_t>{0, 15000, 45000, 105000}));
    EXPECT_EQ(views.alarms, std::vector<std::string>{test::UnitRun::ID});

    // The interval stops doubling at the longest a timer takes.
    for (int i = 0; i < 20; ++i)
        run.Advance(interpreter.AlarmIntervalMsNow());
    // After twenty more gaps the doubling has reached LongestAlarmIntervalMs and stays there.
    EXPECT_EQ(interpreter.AlarmIntervalMsNow(), TProfilingInterpreter::LongestAlarmIntervalMs);

    interpreter.StopSound();
    const size_t played = sound.played.size();
    // After StopSound, even 2^33 ms passing plays nothing more.
    run.Advance(int64_t(1) << 33);
    EXPECT_EQ(sound.played.size(), played);
}

TEST_F(ProfilingInterpreterTest, StartDropsEmptyRowsAndTheJumpsFollow) {
    Row(1, {"Set speed", "1000"});
    Row(3, {"Set volume", "10"});
    Row(4, {"If OD", ">=", "1.0", "", "", "6", "3"});
    Row(5, {"Stop"});
    Row(6, {"Sound Alarm!"});
    logic.currentStep = 1;
    interpreter.Start();
    // Start removed the empty row 2, so If OD moved from row 4 to 3 and its targets 6 and 3 became
    // 5 and 2.
    EXPECT_EQ(Cell(Col::Command, 3), "If OD");
    EXPECT_EQ(Cell(Col::True, 3), "5");
    EXPECT_EQ(Cell(Col::Else, 3), "2");
    State(37.0f);      // 1 Set speed
    State(37.0f);      // 2 Set volume
    State(37.0f, 1.5); // 3 If OD: True 5
    State(37.0f);      // 5 Sound Alarm!
    EXPECT_EQ(sound.played.size(), 1u);
}

TEST_F(ProfilingInterpreterTest, StartOnARunningProgramChangesNothing) {
    Row(1, {"Set speed", "1000", "", "1", "3"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f);
    // The repeat of 3 was counted down to 2 when row 1 ran and jumped to itself.
    EXPECT_EQ(Cell(Col::Repeat, 1), "2");
    interpreter.Start(); // Run after Pause
    State(37.0f);
    State(37.0f);
    // The second Start neither resets the count nor shows the unit on again; two more passes run
    // the count down to zero, which restores 3.
    EXPECT_EQ(Cell(Col::Repeat, 1), "3") << "restored from the text at the first Start";
    EXPECT_EQ(views.working, std::vector<std::string>{std::string(test::UnitRun::ID) + " on"});
}

TEST_F(ProfilingInterpreterTest, AnUnreadableCellIsReportedOnceAndTheRowStays) {
    Row(1, {"Set speed", "fast"});
    logic.currentStep = 1;
    interpreter.Start();
    State(37.0f);
    State(37.0f);
    // The same bad cell read twice is reported once; the row neither advances nor sends a frame.
    EXPECT_EQ(views.cellErrors,
              std::vector<std::string>{"Step 1: the Value cell \"fast\" is not a valid number"});
    EXPECT_EQ(logic.currentStep, 1);
    EXPECT_TRUE(FrameNames().empty());
    interpreter.Stop();
    interpreter.Start();
    State(37.0f);
    // Stop and Start begin a new run, so the error is reported again.
    EXPECT_EQ(views.cellErrors.size(), 2u) << "once per run";
}

TEST_F(ProfilingInterpreterTest, AUnitGoneMakesStepsDoNothing) {
    Row(1, {"Set speed", "1000"});
    logic.currentStep = 1;
    interpreter.Start();
    interpreter.OnGetNewData(*run.port, false);
    EXPECT_EQ(views.unit, std::string(test::UnitRun::ID) + " KYT1");
    EXPECT_EQ(logic.currentStep, 2);
    run.Unplug();
    // With the unit unplugged, NextStep neither selects a row nor moves currentStep.
    interpreter.NextStep(1);
    EXPECT_EQ(logic.currentStep, 2);
    EXPECT_EQ(views.selected, std::vector<int>{1}) << "nothing happened at all";
}

} // namespace
} // namespace kyt
