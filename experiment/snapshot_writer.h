#pragma once

#include "experiment/store_result.h"
#include "experiment/table_snapshot.h"
#include "platform/poster.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace kyt {

// Writes snapshots of a table as datapackets on a worker thread, one write at a time, so that
// the GUI thread goes on while a large table is written; the worker runs at a lower priority
// than the GUI thread. Every method is called on the GUI
// thread; the outcome of a write comes back there through the poster.
class TSnapshotWriter {
public:
    using TDone = std::function<void(const TStoreResult& result)>;
    // Called on the waiting thread while Wait waits (the shell lets pending events run).
    using TWhileWaiting = std::function<void()>;
    // What runs on the worker: by default WriteDatapacketFiles.
    using TWrite = std::function<TStoreResult(const TTableRows& rows,
                                              std::span<const std::filesystem::path> targets)>;
    static constexpr std::chrono::milliseconds WaitSlice{20};

    // The poster must outlive the writer.
    explicit TSnapshotWriter(IPoster& poster, TWrite write = {});
    // Waits for a running write to end; its `done` is not called any more.
    ~TSnapshotWriter();
    TSnapshotWriter(const TSnapshotWriter&) = delete;
    TSnapshotWriter& operator=(const TSnapshotWriter&) = delete;

    // True from Start until the write's outcome was handed over.
    bool Running() const { return started_ != delivered_; }

    // Hands over the outcome of a write that has ended; true when a write may start now.
    bool Ready();

    // Writes `snapshot` to `targets` on the worker, by `write` when given, else by the writer's
    // own (see WriteDatapacketFiles); `done` (when given) receives the outcome on the GUI thread,
    // through the poster or from Wait. Returns false, starting nothing, while another write runs.
    bool Start(TTableSnapshot snapshot, std::vector<std::filesystem::path> targets, TDone done = {},
               TWrite write = {});
    // Blocks until the write running now (if any) has ended, hands its outcome to its `done`
    // and returns it; success when nothing runs. With `whileWaiting`, that is called every
    // WaitSlice meanwhile; no write can start until Wait returns.
    TStoreResult Wait(const TWhileWaiting& whileWaiting = {});

private:
    // Hands the outcome of an ended write to its `done`.
    void Deliver();

    IPoster& poster_;
    TWrite write_;
    std::thread thread_;
    TDone done_;
    std::optional<TTableSnapshot> snapshot_; // of the running write
    uint64_t started_ = 0;                   // writes started
    uint64_t delivered_ = 0;                 // writes whose outcome was handed over
    TStoreResult lastResult_;
    int waiting_ = 0; // Waits in progress (one may wait within another's whileWaiting)
    // Shared with the worker and the posted hand-over, which may outlive the writer.
    struct TShared {
        std::mutex mutex;
        std::condition_variable ended;
        uint64_t finished = 0;
        TStoreResult result;
        bool alive = true;
    };
    std::shared_ptr<TShared> shared_;
};

} // namespace kyt
