/*
 * Tests a sender that paces frames per unit on a manual scheduler. Frames for one unit leave at
 * least 50 ms apart, or further apart when a frame is queued with its own gap, and different units
 * never wait for each other. A unit that vanishes or is cancelled gets no more frames and leaves
 * no timer behind. Recorder connects the sender to a port lookup and logs each send with the
 * scheduler's time, so each test compares one ordered log.
 */
#include "link/dlq_port.h"
#include "link/paced_sender.h"
#include "tests/support/manual_scheduler.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Records which send ran at which moment of the manual scheduler.
struct Recorder {
    test::ManualScheduler scheduler;
    TDLQPort a, b;
    bool aPresent = true;
    std::vector<std::pair<std::int64_t, std::string>> sent;
    // The lookup runs per send: "A" can be made to vanish by clearing aPresent, "B" always
    // resolves, and any other ID yields nullptr.
    TPacedSender sender{scheduler, [this](const std::string& id) -> TDLQPort* {
                            if (id == "A")
                                return aPresent ? &a : nullptr;
                            return id == "B" ? &b : nullptr;
                        }};
    // The returned Send ignores the port it is given and only logs the current scheduler time with
    // the label.
    TPacedSender::Send send(std::string what) {
        return [this, what](TDLQPort&) { sent.emplace_back(scheduler.nowMs(), what); };
    }
};

TEST(PacedSender, FramesOfOneUnitLeaveAGapApartAndUnitsDoNotWaitForEachOther) {
    Recorder r;
    r.sender.Queue("A", r.send("run"));
    r.sender.Queue("A", r.send("measure"));
    r.sender.Queue("B", r.send("b run"));
    // The expected log shows that this 100 stretches the gap after this frame: "measure again"
    // leaves at 200 rather than 150.
    r.sender.Queue("A", r.send("run again"), 100);
    r.sender.Queue("A", r.send("measure again"));
    r.scheduler.advanceMs(1000);
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {0, "run"}, {0, "b run"}, {50, "measure"}, {100, "run again"}, {200, "measure again"}};
    EXPECT_EQ(r.sent, expected);
    EXPECT_TRUE(r.sender.Idle("A"));

    // The gap holds after the last send too: a frame queued 20 ms later waits 30 ms more.
    r.sender.Queue("B", r.send("b stop"));
    // "b stop" left at 1000, so the next B frame may leave at 1000 + 50 = 1050; queued at 1020, it
    // waits.
    r.scheduler.advanceMs(20);
    r.sender.Queue("B", r.send("b stop again"));
    r.scheduler.advanceMs(100);
    EXPECT_EQ(r.sent.back(), (std::pair<std::int64_t, std::string>{1050, "b stop again"}));
}

TEST(PacedSender, AUnitGoneOrCancelledGetsNothingMore) {
    Recorder r;
    std::vector<std::string> gone;
    r.sender.onGone = [&](const std::string& id) { gone.push_back(id); };
    r.sender.Queue("A", r.send("run"));
    r.sender.Queue("A", r.send("measure"));
    r.sender.Queue("A", r.send("stop"));
    // "run" is already logged at 0 here, before any time passes, so the first frame of an idle
    // unit goes out during Queue itself.
    r.aPresent = false; // unplugged after the first frame
    r.sender.Queue("B", r.send("b run"));
    r.sender.Queue("B", r.send("b measure"));
    // "b run" has already gone out; Cancel drops only "b measure", and B is not reported through
    // onGone.
    r.sender.Cancel("B");
    r.scheduler.advanceMs(1000);
    const std::vector<std::pair<std::int64_t, std::string>> expected{{0, "run"}, {0, "b run"}};
    EXPECT_EQ(r.sent, expected);
    // A is reported once, although two of its frames were still waiting.
    EXPECT_EQ(gone, std::vector<std::string>{"A"});
    EXPECT_TRUE(r.sender.Idle("A"));
    // Neither the gone unit nor the cancelled one leaves a timer on the scheduler.
    EXPECT_EQ(r.scheduler.pending(), 0u);
}

TEST(PacedSender, ASendThatQueuesMoreStillKeepsTheGap) {
    Recorder r;
    // This send queues another frame for its own unit while it runs; that frame still waits the
    // full 50 ms.
    r.sender.Queue("A", [&](TDLQPort&) {
        r.sent.emplace_back(r.scheduler.nowMs(), "first");
        r.sender.Queue("A", r.send("queued from inside"));
    });
    r.scheduler.advanceMs(1000);
    const std::vector<std::pair<std::int64_t, std::string>> expected{{0, "first"},
                                                                     {50, "queued from inside"}};
    EXPECT_EQ(r.sent, expected);
}

} // namespace
} // namespace kyt
