#include "link/gathered_poster.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/queue_poster.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The GUI thread is the test: `gui` holds what is posted to it, `timers` its timers.
class GatheredPosterTest : public ::testing::Test {
protected:
    GatheredPosterTest() {
        poster.Connect(&gui, &clock);
        poster.SetGathering(&timers, 250);
    }

    // Work that notes its name and the arrival it runs with.
    std::function<void()> Note(std::string name) {
        return [this, name] { ran.push_back({name, poster.Arrival()}); };
    }
    // One pass of the GUI thread: what is posted to it, then the timers that fall due.
    void Pass(int64_t ms) {
        gui.drain();
        timers.advanceMs(ms);
        gui.drain();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : ran)
            names.push_back(r.first);
        return names;
    }

    test::ManualClock clock;
    test::ManualScheduler timers{&clock};
    test::QueuePoster gui;
    TGatheredPoster poster;
    std::vector<std::pair<std::string, TTimeStamp>> ran;
};

// A batch runs the interval after the GUI thread woke for its first item, everything in posting
// order with the moment each was posted; the GUI thread is woken once for it.
TEST_F(GatheredPosterTest, ABatchRunsItsItemsOnceInPostingOrderWithTheirArrival) {
    const TTimeStamp first = clock.now();
    poster.post(Note("a"));
    clock.advanceMs(40);
    poster.post(Note("b"));
    clock.advanceMs(60);
    poster.post(Note("c"));
    EXPECT_EQ(gui.drain(), 1); // the one wake-up
    timers.advanceMs(249);
    EXPECT_TRUE(ran.empty());
    timers.advanceMs(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ran[0].second, first);
    EXPECT_EQ(ran[1].second.Time, first.Time + 40);
    EXPECT_EQ(ran[2].second.Time, first.Time + 100);
    // Outside an item the arrival is now.
    EXPECT_EQ(poster.Arrival(), clock.now());
    Pass(1000);
    EXPECT_EQ(ran.size(), 3u);
}

// Work posted while a batch runs, from the batch itself or from a thread, goes to the next
// batch; many threads posting at once lose and double nothing, and each thread's work keeps its
// order.
TEST_F(GatheredPosterTest, WorkPostedMeanwhileGoesToTheNextBatchAndNothingIsLost) {
    poster.post([this] {
        ran.push_back({"a", {}});
        poster.post(Note("later"));
    });
    poster.post(Note("b"));
    Pass(250);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    Pass(250);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "later"}));

    ran.clear();
    constexpr int Threads = 4, Each = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < Each; ++n)
                poster.post([&, t, n] {
                    ran.push_back({std::to_string(t) + ":" + std::to_string(n), {}});
                });
        });
    for (std::thread& thread : threads)
        thread.join();
    Pass(250);
    ASSERT_EQ(ran.size(), size_t(Threads * Each));
    std::vector<int> next(Threads, 0);
    for (const auto& r : ran) {
        const int t = std::stoi(r.first);
        EXPECT_EQ(r.first, std::to_string(t) + ":" + std::to_string(next[size_t(t)]++));
    }
}

// A batch that runs inside an item's nested event loop runs the rest of the outer batch first;
// an item that throws lets the error go to the event loop, and the rest of its batch runs in the
// next pass, ahead of work posted since.
TEST_F(GatheredPosterTest, NestedLoopsAndFailuresNeitherReorderNorLoseWork) {
    poster.post([this] {
        ran.push_back({"a", {}});
        poster.post(Note("d"));
        Pass(250); // a nested event loop
    });
    poster.post(Note("b"));
    poster.post(Note("c"));
    Pass(250);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d"}));

    // What is held around a batch is let go however the batch ends.
    ran.clear();
    int begun = 0, ended = 0;
    poster.SetAroundBatch([&] { ++begun; }, [&] { ++ended; });
    poster.post(Note("e"));
    poster.post([] { throw std::runtime_error("bad"); });
    poster.post(Note("f"));
    gui.drain();
    EXPECT_THROW(timers.advanceMs(250), std::runtime_error);
    EXPECT_EQ(Names(), (std::vector<std::string>{"e"}));
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    poster.post(Note("g"));
    gui.drain();
    EXPECT_EQ(Names(), (std::vector<std::string>{"e", "f", "g"}));
    Pass(1000);
    EXPECT_EQ(Names(), (std::vector<std::string>{"e", "f", "g"}));
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);
}

// Without gathering each item is posted to the GUI thread as it comes and runs at its now, as a
// plain poster's; switching gathering off hands on what was gathered first. Disconnected, or
// gone, the poster runs nothing.
TEST_F(GatheredPosterTest, WithoutGatheringEachItemGoesOnAsPosted) {
    poster.post(Note("a"));
    gui.drain();
    poster.SetGathering(nullptr, 0);
    poster.post(Note("b"));
    clock.advanceMs(500);
    EXPECT_EQ(gui.drain(), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ran[1].second, clock.now());
    EXPECT_EQ(timers.pending(), 1u);
    timers.advanceMs(250);
    EXPECT_EQ(ran.size(), 2u);

    poster.Connect(nullptr, nullptr);
    poster.post(Note("lost"));
    EXPECT_EQ(gui.drain(), 0);

    auto gone = std::make_unique<TGatheredPoster>();
    gone->Connect(&gui, &clock);
    gone->SetGathering(&timers, 250);
    gone->post(Note("never"));
    gone.reset();
    Pass(1000);
    EXPECT_EQ(ran.size(), 2u);
}

} // namespace
} // namespace kyt
