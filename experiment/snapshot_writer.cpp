#include "experiment/snapshot_writer.h"

#include "experiment/datapacket_writer.h"
#include "platform/thread_priority.h"

#include <exception>

namespace kyt {

TSnapshotWriter::TSnapshotWriter(IPoster& poster, TWrite write)
    : poster_(poster), write_(std::move(write)), shared_(std::make_shared<TShared>()) {
    if (!write_)
        write_ = [](const TTableRows& rows, std::span<const std::filesystem::path> targets) {
            return WriteDatapacketFiles(rows, targets);
        };
}

TSnapshotWriter::~TSnapshotWriter() {
    if (thread_.joinable())
        thread_.join();
    snapshot_.reset();
    std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
}

bool TSnapshotWriter::Ready() {
    if (Running())
        Deliver(); // an ended write whose hand-over is still on its way
    return waiting_ == 0 && !Running();
}

bool TSnapshotWriter::Start(TTableSnapshot snapshot, std::vector<std::filesystem::path> targets,
                            TDone done, TWrite write) {
    if (!Ready())
        return false;
    const uint64_t job = ++started_;
    done_ = std::move(done);
    // The snapshot stays here and goes on this thread, after the worker has ended: the table
    // copies a chunk it shares only while a snapshot holds it.
    snapshot_.emplace(std::move(snapshot));
    if (!write)
        write = write_;
    thread_ = std::thread([this, job, shared = shared_, snapshot = &*snapshot_,
                           targets = std::move(targets), write = std::move(write)] {
        // A write of a month's table takes seconds of CPU; the GUI thread must not wait for it.
        LowerThreadPriority();
        TStoreResult result;
        try {
            result = write(snapshot->Rows(), targets);
        } catch (const std::exception& e) {
            result = TStoreResult::Failure(
                "Cannot write \"" + (targets.empty() ? std::string() : targets.front().string()) +
                "\": " + e.what());
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
            shared->finished = job;
        }
        shared->ended.notify_all();
        // The writer is alive as long as the worker runs: its destructor joins first.
        poster_.post([this, shared] {
            bool alive;
            {
                std::lock_guard lock(shared->mutex);
                alive = shared->alive;
            }
            if (alive)
                Deliver();
        });
    });
    return true;
}

void TSnapshotWriter::Deliver() {
    TStoreResult result;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->finished == delivered_)
            return;
        result = shared_->result;
        delivered_ = shared_->finished;
    }
    thread_.join();
    snapshot_.reset();
    lastResult_ = result;
    const TDone done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(result);
}

TStoreResult TSnapshotWriter::Wait(const TWhileWaiting& whileWaiting) {
    if (!Running())
        return TStoreResult::Success();
    const uint64_t job = started_;
    ++waiting_;
    for (;;) {
        {
            std::unique_lock lock(shared_->mutex);
            const auto ended = [&] { return shared_->finished >= job; };
            if (!whileWaiting) {
                shared_->ended.wait(lock, ended);
                break;
            }
            if (shared_->ended.wait_for(lock, WaitSlice, ended))
                break;
        }
        try {
            whileWaiting();
        } catch (...) {
            --waiting_;
            throw;
        }
    }
    --waiting_;
    // The hand-over may already have run from within whileWaiting.
    Deliver();
    return lastResult_;
}

} // namespace kyt
