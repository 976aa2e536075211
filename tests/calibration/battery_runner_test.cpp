/*
 * Tests TBatteryRunner with a battery the test holds shut: runs for one unit go one after another
 * while different units run at once, results reach their callbacks only when the test drains the
 * queue poster, and destroying the runner waits for the running battery and posts nothing.
 * GatedBattery counts the calls running together under a mutex and blocks each one until Open, so
 * the test can see how many overlap.
 */
#include "calibration/battery_runner.h"
#include "tests/support/queue_poster.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;

// A battery that waits until the test opens its gate and names its fit after its first x.
struct GatedBattery {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // maxRunning keeps the peak of running, so a later check sees whether more than two calls ever
    // overlapped.
    int running = 0, maxRunning = 0;

    std::vector<TFormulaClass> operator()(const std::vector<double>& x,
                                          const std::vector<double>&) {
        std::unique_lock lock(mutex);
        maxRunning = std::max(maxRunning, ++running);
        // Notified before blocking so that WaitRunning sees the new count; every call then waits
        // for Open.
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        // Names the fit after x[0], e.g. x {2} gives "fit 2", so each result shows which request
        // made it.
        return {{"", "fit " + std::to_string(int(x.at(0))), {}, {}}};
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool WaitRunning(int n) {
        std::unique_lock lock(mutex);
        // False when the count is not reached within 60 s.
        return changed.wait_for(lock, 60s, [&] { return running == n; });
    }
};

TEST(BatteryRunner, OneUnitInTurnUnitsAtOnceResultsNumberedOnTheGuiThread) {
    test::QueuePoster poster;
    GatedBattery gate;
    TBatteryRunner runner(poster, [&](const auto& x, const auto& y) { return gate(x, y); });
    std::vector<std::pair<std::uint64_t, std::string>> done;
    const auto record = [&](std::uint64_t request, std::vector<TFormulaClass> fits) {
        done.emplace_back(request, fits.at(0).FormulaName);
    };
    // Request numbers count from 1 in order of Start.
    EXPECT_EQ(runner.Start("A", {1}, {0}, record), 1u);
    EXPECT_EQ(runner.Start("A", {2}, {0}, record), 2u);
    EXPECT_EQ(runner.Start("B", {3}, {0}, record), 3u);
    // A's first and B's run together; A's second waits for A's first.
    ASSERT_TRUE(gate.WaitRunning(2));
    EXPECT_TRUE(runner.Busy());
    // Nothing is posted while the gate is shut.
    EXPECT_EQ(poster.pending(), 0u);
    gate.Open();
    ASSERT_TRUE(poster.drainUntil([&] { return done.size() == 3; }, 60s));
    EXPECT_EQ(gate.maxRunning, 2);
    // A's results in request order.
    std::vector<std::string> a;
    // Request 3 is B's; the rest are A's, which must arrive as 1 then 2.
    for (const auto& [request, name] : done)
        if (request != 3)
            a.push_back(name);
    EXPECT_EQ(a, (std::vector<std::string>{"fit 1", "fit 2"}));
    EXPECT_FALSE(runner.Busy());
}

TEST(BatteryRunner, DestructionWaitsForTheRunningBatteryAndPostsNothingMore) {
    test::QueuePoster poster;
    GatedBattery gate;
    std::optional<TBatteryRunner> runner;
    runner.emplace(poster, [&](const auto& x, const auto& y) { return gate(x, y); });
    int calls = 0;
    runner->Start("A", {1}, {0}, [&](auto, auto) { ++calls; });
    runner->Start("A", {2}, {0}, [&](auto, auto) { ++calls; });
    // A's second request waits behind the first, which is blocked in the gate.
    ASSERT_TRUE(gate.WaitRunning(1));
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.Open();
    });
    runner.reset(); // returns only once the running battery has ended
    opener.join();
    // Neither the finished first run nor the waiting second reaches the callback.
    EXPECT_EQ(gate.running, 0);
    EXPECT_EQ(poster.drain(), 0);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace kyt
