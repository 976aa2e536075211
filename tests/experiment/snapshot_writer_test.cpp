#include "experiment/datapacket_writer.h"
#include "experiment/snapshot_writer.h"
#include "platform/thread_priority.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using enum TFieldType;

TDataTable Table(int rows) {
    TDataTable table({{"Time", ftInteger}, {"ID", ftString, 20}});
    table.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        const size_t row = table.Append();
        table.SetInteger(row, 0, i);
        table.SetString(row, 1, "KYT" + std::to_string(i % 3));
    }
    return table;
}

// A write that holds the worker until the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool entered = false;

    TSnapshotWriter::TWrite Write() {
        return [this](const TTableRows& rows, std::span<const fs::path> targets) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            return WriteDatapacketFiles(rows, targets);
        };
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(SnapshotWriter, OneWriteAtATimeWithItsOutcomeHandedOverOnce) {
    test::TempFolder folder;
    test::QueuePoster poster;
    Gate gate;
    TSnapshotWriter writer(poster, gate.Write());
    TDataTable table = Table(3);

    int doneCalls = 0;
    std::optional<TStoreResult> outcome;
    ASSERT_TRUE(writer.Start(TTableSnapshot(table), {folder / "a.xml"}, [&](const TStoreResult& r) {
        ++doneCalls;
        outcome = r;
    }));
    table.SetInteger(table.Append(), 0, 99); // after the snapshot: not written
    EXPECT_TRUE(writer.Running());
    EXPECT_FALSE(writer.Ready());
    EXPECT_FALSE(writer.Start(TTableSnapshot(table), {folder / "b.xml"}));

    // Waiting lets events run; the write ends once the gate opens.
    int slices = 0;
    const TStoreResult waited = writer.Wait([&] {
        if (++slices == 3)
            gate.Open();
        EXPECT_FALSE(writer.Ready()); // nothing starts while a save waits
    });
    EXPECT_TRUE(waited) << waited.Message;
    EXPECT_GE(slices, 3);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(writer.Running());
    poster.drain(); // the worker's own hand-over finds nothing left to do
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(test::ReadFile(folder / "a.xml"), DatapacketText(Table(3)));
    EXPECT_FALSE(fs::exists(folder / "b.xml"));

    // Without a wait the outcome comes through the poster, on the draining thread.
    outcome.reset();
    ASSERT_TRUE(writer.Start(TTableSnapshot(table), {folder / "missing" / "c.xml"},
                             [&](const TStoreResult& r) { outcome = r; }));
    ASSERT_TRUE(poster.drainUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(*outcome);
    EXPECT_NE(outcome->Message.find("c.xml"), std::string::npos) << outcome->Message;
    EXPECT_TRUE(writer.Ready());
}

TEST(SnapshotWriter, GoingAwayWaitsForTheRunningWrite) {
    test::TempFolder folder;
    test::QueuePoster poster;
    Gate gate;
    bool done = false;
    {
        TSnapshotWriter writer(poster, gate.Write());
        ASSERT_TRUE(writer.Start(TTableSnapshot(Table(5)), {folder / "a.xml"},
                                 [&](const TStoreResult&) { done = true; }));
        {
            std::unique_lock lock(gate.mutex);
            gate.changed.wait(lock, [&] { return gate.entered; });
        }
        gate.Open();
    }
    EXPECT_EQ(test::ReadFile(folder / "a.xml"), DatapacketText(Table(5)));
    poster.drain(); // a hand-over posted by the ended worker does nothing
    EXPECT_FALSE(done);
}

// The worker must not take the GUI thread's time slices on a busy machine, and lowering its own
// priority must leave the caller's as it was.
TEST(SnapshotWriter, WritesBelowTheCallersPriority) {
    test::TempFolder folder;
    test::QueuePoster poster;
    const int caller = ThreadNiceness();
    int worker = caller;
    TSnapshotWriter writer(poster, [&](const TTableRows& rows, std::span<const fs::path> targets) {
        worker = ThreadNiceness();
        return WriteDatapacketFiles(rows, targets);
    });
    ASSERT_TRUE(writer.Start(TTableSnapshot(Table(4)), {folder / "a.xml"}));
    EXPECT_TRUE(writer.Wait());
    EXPECT_GT(worker, caller);
    EXPECT_EQ(ThreadNiceness(), caller);
    EXPECT_EQ(test::ReadFile(folder / "a.xml"), DatapacketText(Table(4)));
}

} // namespace
} // namespace kyt
