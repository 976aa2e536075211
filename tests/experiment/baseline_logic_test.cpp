// The baseline window's logic on the recording stand-in for the serial component
// (tests/link/fake_comm32.cpp) and a manual scheduler: every frame and when it left.
#include "experiment/baseline_logic.h"
#include "link/comm32.h"
#include "link/host_frames.h"
#include "link/od_models.h"
#include "tests/calibration/fake_experiment_units.h"
#include "tests/link/fake_comm32.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The last character of each ID names the device path (/dev/ttyACM1) and the nickname (N1).
const std::string UnitA = "KYT00000000001";
const std::string UnitB = "KYT00000000002";

// Adds "error: " in front of error messages and answers each confirmation with answer, recording
// the question asked.
struct RecordingView final : IBaselineView {
    void RowsChanged() override {}
    void ShowMessage(const std::string& text, bool error) override {
        messages.push_back((error ? "error: " : "") + text);
    }
    void ShowProgress(size_t position, size_t maximum) override {
        progress.emplace_back(position, maximum);
    }
    bool Confirm(const std::string& q) override {
        questions.push_back(q);
        return answer;
    }
    std::vector<std::string> questions;
    bool answer = true;
    std::vector<std::string> messages;
    std::vector<std::pair<size_t, size_t>> progress;
};

class BaselineLogic : public ::testing::Test {
protected:
    // Gives both units a started port on the fake serial component, an ID, a nickname and
    // wavelength 600, then lists them in the logic. The rows follow this order, A then B.
    BaselineLogic() {
        for (const std::string& id : {UnitA, UnitB}) {
            TDLQPort* port = ports.Give(std::make_unique<TDLQPort>());
            port->SetPort(poster, "/dev/ttyACM" + id.substr(id.size() - 1), 9600, 100);
            port->SetActive(port->Port()->StartComm());
            port->SetIDDevice(id);
            port->SetNickName("N" + id.substr(id.size() - 1));
            port->SetWaveLen(600);
            logic.Add(*port);
        }
    }
    TDLQPort& Port(const std::string& id) { return *ports.FindID(id); }
    // The frames the unit was sent since the last look, each with the time it left.
    std::vector<std::pair<int64_t, std::string>> Sent(const std::string& id) {
        std::vector<std::pair<int64_t, std::string>> sent;
        const auto writes = test::FakeWritesOf(*Port(id).Port());
        for (size_t i = seen[id]; i < writes.size(); ++i)
            sent.emplace_back(times[id][i], Name(writes[i].bytes));
        seen[id] = writes.size();
        return sent;
    }
    static std::string Name(const std::vector<uint8_t>& frame) {
        // Frames are named by comparing their bytes with the host frame builders; anything else
        // becomes "?".
        if (frame == RunDeviceFrame())
            return "Run";
        if (frame == StopDeviceFrame())
            return "Stop";
        if (frame == MeasureFrames()[1])
            return "Measure"; // its first frame is Run
        return "?";
    }
    // Steps the clock 10 ms at a time, noting when each frame left.
    void Advance(int64_t ms) {
        // After each 10 ms step, resize gives only the new writes the current time and keeps
        // earlier stamps. Times are therefore exact to 10 ms, so a pair of frames shows as {0, 50}
        // rather than finer.
        for (int64_t t = 0; t < ms; t += 10) {
            scheduler.advanceMs(10);
            for (const std::string& id : {UnitA, UnitB}) {
                const size_t n = test::FakeWritesOf(*Port(id).Port()).size();
                times[id].resize(n, scheduler.nowMs());
            }
        }
    }
    // Calls the button through a member pointer, then stamps the frames it wrote synchronously
    // with the current time.
    void Click(void (TBaselineLogic::*button)()) {
        (logic.*button)();
        for (const std::string& id : {UnitA, UnitB})
            times[id].resize(test::FakeWritesOf(*Port(id).Port()).size(), scheduler.nowMs());
    }
    void Select(const std::string& id) {
        // The OR keeps earlier selections, so Select(A) followed by Select(B) leaves both ticked.
        for (TBaselineRow& row : logic.Rows())
            row.Selected = row.Selected || row.ID == id;
    }
    const TBaselineRow& Row(const std::string& id) {
        for (const TBaselineRow& row : logic.Rows())
            if (row.ID == id)
                return row;
        // An unknown ID throws, so a missing row fails the test instead of yielding a dangling
        // reference.
        throw std::logic_error("no row");
    }

    test::QueuePoster poster;
    test::ManualScheduler scheduler;
    TDLQPort ports;
    RecordingView view;
    std::vector<std::string> rewritten;
    std::string rewriteFailsFor; // this unit's rows cannot be rewritten
    int applied = 0;
    // The third callback rewrites a unit's rows and fails with a message for rewriteFailsFor. The
    // fourth counts how often the rebuild is applied and runs the given function right away.
    TBaselineLogic logic{ports, scheduler, view,
                         [this](const TDLQPort& port) {
                             if (port.IDDevice() == rewriteFailsFor)
                                 return TStoreResult::Failure("the live table is unreadable");
                             rewritten.push_back(port.IDDevice());
                             return TStoreResult::Success();
                         },
                         [this](std::function<void()> shown) {
                             ++applied;
                             shown();
                         }};
    std::map<std::string, size_t> seen;
    std::map<std::string, std::vector<int64_t>> times;
};

using Frames = std::vector<std::pair<int64_t, std::string>>;

TEST_F(BaselineLogic, MeasuringAUnitOfTheRunningExperimentAsksFirst) {
    test::FakeExperimentUnits experiment;
    experiment.running = {{UnitA, "NA"}};
    logic.SetExperiment(&experiment);
    Select(UnitA);
    Select(UnitB);
    // A is in the running experiment, so a refusal leaves it not pending, while B is never asked
    // and becomes pending.
    view.answer = false;
    Click(&TBaselineLogic::btnMeasureClick);
    EXPECT_EQ(view.questions, std::vector<std::string>{StopPartQuestion("NA", UnitA)});
    EXPECT_FALSE(logic.Pending(UnitA));
    EXPECT_TRUE(logic.Pending(UnitB)) << "B takes no part: not asked";
    Advance(100);
    EXPECT_TRUE(Sent(UnitA).empty());
    EXPECT_TRUE(experiment.stopped.empty());

    view.answer = true;
    // Once the answer is yes, A is stopped in the experiment first. Its two Run frames leave at
    // 100 and 150, because the clock already stood at 100.
    Click(&TBaselineLogic::btnMeasureClick);
    EXPECT_EQ(experiment.stopped, std::vector<std::string>{UnitA});
    EXPECT_TRUE(logic.Pending(UnitA));
    Advance(100);
    EXPECT_EQ(Sent(UnitA), (Frames{{100, "Run"}, {150, "Run"}}));
}

TEST_F(BaselineLogic, MeasureSpinsAsksAfterTenSecondsAndTheAnswerFillsTheCell) {
    ASSERT_EQ(logic.Rows().size(), 2u);
    EXPECT_EQ(Row(UnitA).Baseline, "0.00");
    Select(UnitA);
    Click(&TBaselineLogic::btnMeasureClick);
    EXPECT_TRUE(logic.CheckForBaselineMeasuring(UnitA));
    EXPECT_FALSE(logic.CheckForBaselineMeasuring(UnitB));
    Advance(10100);
    // Run at 0 and 50 spins the unit, and after 10 s a Run at 10000 and Measure at 10050 ask for
    // the reading. B was not selected and gets nothing.
    EXPECT_EQ(Sent(UnitA), (Frames{{0, "Run"}, {50, "Run"}, {10000, "Run"}, {10050, "Measure"}}));
    EXPECT_TRUE(Sent(UnitB).empty());

    EXPECT_FALSE(logic.CheckForMeasure(UnitB, 0.5)); // not pending: an experiment point
    // Only a pending unit's point is taken as its baseline. 0.1234 shows as "0.12", two decimals,
    // and A's pending state ends, so Stop has only A to stop.
    EXPECT_TRUE(logic.CheckForMeasure(UnitA, 0.1234L));
    Click(&TBaselineLogic::btnStopClick); // nothing pending any more
    Advance(100);
    EXPECT_EQ(Row(UnitA).Baseline, "0.12");
    EXPECT_EQ(Sent(UnitA), (Frames{{10100, "Stop"}, {10150, "Stop"}}));
    EXPECT_FALSE(logic.CheckForBaselineMeasuring(UnitA));
    EXPECT_TRUE(rewritten.empty()); // nothing applied until Set Baseline
}

TEST_F(BaselineLogic, MeasureTwiceWithinTenSecondsRestartsTheOneTimer) {
    Select(UnitA);
    Click(&TBaselineLogic::btnMeasureClick);
    Advance(5000);
    // The second Measure at 5000 sends its own Run pair and restarts the single timer, so Measure
    // leaves at 15050 instead of 10050.
    Click(&TBaselineLogic::btnMeasureClick);
    Advance(14000);
    EXPECT_EQ(Sent(UnitA), (Frames{{0, "Run"},
                                   {50, "Run"},
                                   {5000, "Run"},
                                   {5050, "Run"},
                                   {15000, "Run"},
                                   {15050, "Measure"}}));
}

TEST_F(BaselineLogic, StopEndsAPendingRequest) {
    Select(UnitA);
    Click(&TBaselineLogic::btnMeasureClick);
    Advance(1000);
    Click(&TBaselineLogic::btnStopClick);
    Advance(20000);
    // A Stop during the 10 s wait sends one Stop at 1000, and nothing follows for the next 20 s.
    EXPECT_EQ(Sent(UnitA), (Frames{{0, "Run"}, {50, "Run"}, {1000, "Stop"}}));
    EXPECT_FALSE(logic.CheckForBaselineMeasuring(UnitA));
}

TEST_F(BaselineLogic, ARequestWithoutAnswerOrWithoutODFails) {
    Select(UnitA);
    Select(UnitB);
    Click(&TBaselineLogic::btnMeasureClick);
    Advance(10100);
    Sent(UnitA);
    Sent(UnitB);
    // Unit B could not read its OD: no baseline, the row fails, the unit stops.
    EXPECT_TRUE(logic.CheckForMeasure(UnitB, NoOD));
    EXPECT_EQ(Row(UnitB).Baseline, "0.00");
    EXPECT_EQ(Row(UnitB).Mark, TBaselineMark::Failed);
    // Unit A never answers: 60 s after its reading was asked for, it stops and is an experiment
    // unit again.
    Advance(60000);
    EXPECT_FALSE(logic.CheckForBaselineMeasuring(UnitA));
    EXPECT_EQ(Row(UnitA).Mark, TBaselineMark::Failed);
    EXPECT_EQ(Sent(UnitA), (Frames{{70000, "Stop"}, {70050, "Stop"}}));
    EXPECT_EQ(Row(UnitA).Baseline, "0.00");
}

TEST_F(BaselineLogic, SetBaselineAppliesEveryConnectedRowThenRebuildsOnce) {
    TDLQPort& a = Port(UnitA);
    // For A, a real OD of 0.75 with baseline 0.25 gives a shown OD of 0.5. For B, wavelength 0
    // leaves its shown OD at 0.5 though the baseline is stored.
    a.SetRealValue(0.75);
    a.SetValue(0.75);
    TDLQPort& b = Port(UnitB);
    b.SetWaveLen(0);
    b.SetRealValue(0.5);
    b.SetValue(0.5);
    logic.Rows()[0].Baseline = "0.25";
    logic.Rows()[1].Baseline = "0.25";
    Click(&TBaselineLogic::btnSetBaselineClick);
    EXPECT_FLOAT_EQ(a.Baseline(), 0.25f);
    EXPECT_DOUBLE_EQ(double(a.Value()), 0.5);
    EXPECT_FLOAT_EQ(b.Baseline(), 0.25f);
    EXPECT_DOUBLE_EQ(double(b.Value()), 0.5); // wavelength 0: the shown OD stays
    EXPECT_EQ(rewritten, (std::vector<std::string>{UnitA, UnitB}));
    // Both rows are rewritten, but the rebuild runs once. Progress goes 0/2, 1/2, 2/2, and a
    // single success message is shown.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Row(UnitA).Mark, TBaselineMark::Set);
    EXPECT_EQ(view.messages, std::vector<std::string>{"Baseline for all devices is set."});
    EXPECT_EQ(view.progress, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {1, 2}, {2, 2}}));

    // Reset sets the baseline back to 0, restores A's shown OD to its real 0.75, shows "0.00" in
    // the cells and applies a second rebuild.
    Click(&TBaselineLogic::btnResetClick);
    EXPECT_FLOAT_EQ(a.Baseline(), 0.0f);
    EXPECT_DOUBLE_EQ(double(a.Value()), 0.75);
    EXPECT_EQ(Row(UnitB).Baseline, "0.00");
    EXPECT_EQ(Row(UnitB).Mark, TBaselineMark::Reset);
    EXPECT_EQ(applied, 2);
}

TEST_F(BaselineLogic, ABaselineThatIsNoNumberStopsAtItsRow) {
    logic.Rows()[0].Baseline = "0.25";
    logic.Rows()[1].Baseline = "x";
    // Rows are applied in order until B's "x" fails to parse. A keeps 0.25, B stays 0, and the
    // error message quotes the bad text.
    Click(&TBaselineLogic::btnSetBaselineClick);
    EXPECT_FLOAT_EQ(Port(UnitA).Baseline(), 0.25f);
    EXPECT_FLOAT_EQ(Port(UnitB).Baseline(), 0.0f);
    EXPECT_EQ(applied, 1); // the rows before it are applied and rebuilt
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(view.messages[0].starts_with("error: 'x'"));
}

// Rows that could not be rewritten are never reported as set.
TEST_F(BaselineLogic, ARewriteThatFailsStopsAndIsShownInsteadOfSuccess) {
    // B's rewrite fails after A's succeeded. A is marked Set and rebuilt once, B is Failed,
    // progress stops at 1/2, and the failure message replaces the success one.
    rewriteFailsFor = UnitB;
    logic.Rows()[0].Baseline = "0.25";
    logic.Rows()[1].Baseline = "0.5";
    Click(&TBaselineLogic::btnSetBaselineClick);
    EXPECT_EQ(rewritten, std::vector<std::string>{UnitA});
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Row(UnitA).Mark, TBaselineMark::Set);
    EXPECT_EQ(Row(UnitB).Mark, TBaselineMark::Failed);
    EXPECT_EQ(view.messages, std::vector<std::string>{"error: the live table is unreadable"});
    EXPECT_EQ(view.progress.back(), (std::pair<size_t, size_t>{1, 2}));
}

TEST_F(BaselineLogic, AddListsAUnitOnceAndSelectAllTicksEveryRow) {
    // Adding a unit that is already listed leaves two rows.
    logic.Add(Port(UnitA));
    EXPECT_EQ(logic.Rows().size(), 2u);
    EXPECT_EQ(Row(UnitB).Name, "N2");
    logic.btnSelectAllClick();
    EXPECT_TRUE(Row(UnitA).Selected && Row(UnitB).Selected);
    logic.btnDeselectAllClick();
    EXPECT_FALSE(Row(UnitA).Selected || Row(UnitB).Selected);
}

} // namespace
} // namespace kyt
