/*
 * Measures the serial link class against pseudo-terminals: how many bytes per second reach the
 * receive callback, and how much CPU open but silent ports use. ThreadPoster plays the GUI thread,
 * running callbacks the link posts, in order, on a thread of its own. ByteCounter lets the
 * benchmark thread block until those callbacks have counted the bytes it sent. The poster is
 * declared before the links, so it outlives them, and each link is stopped before the figures are
 * reported.
 */
#include "link/comm32.h"
#include "tests/support/pseudo_terminal.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>

namespace kyt {
namespace {

// Plays the GUI thread: runs posted work on a thread of its own, in order.
class ThreadPoster final : public IPoster {
public:
    // thread_ is the last member declared, so it starts only after the mutex, the queue and done_
    // are initialized.
    ThreadPoster() : thread_([this] { run(); }) {}
    // Sets the flag under the lock and wakes run(). run() returns only once the queue is empty, so
    // work posted before destruction still runs before the join.
    ~ThreadPoster() override {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

private:
    // The lock is released while work runs, so post() from the work itself or from other threads
    // does not block until it finishes.
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool done_ = false;
    std::thread thread_;
};

// Counts the bytes that reached OnReceiveData; the benchmark thread waits for a total.
class ByteCounter {
public:
    void add(size_t count) {
        {
            std::lock_guard lock(mutex_);
            total_ += count;
        }
        changed_.notify_all();
    }
    // Totals build up across calls, so callers pass a running total, not a per-call count.
    void waitFor(size_t total) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return total_ >= total; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t total_ = 0;
};

// Bytes a unit side writes without pause, through reader thread, poster and callback. Whole
// 64-byte chunks only, so no iteration waits for the 100 ms gap at its end.
void BM_ReceiveThroughput(benchmark::State& state) {
    // With the registered argument this is 65536 bytes, exactly 1024 chunks of 64.
    const size_t perIteration = size_t(state.range(0));
    ThreadPoster poster;
    test::PseudoTerminal peer;
    ByteCounter counter;
    size_t chunks = 0;
    TComm32 comm(poster);
    comm.SetCommPort(peer.path());
    comm.SetRxTimeout(100);
    comm.SetOnReceiveData([&](const uint8_t*, uint16_t length) {
        ++chunks;
        counter.add(length);
    });
    if (!comm.StartComm()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const std::vector<uint8_t> block(perIteration, 0x5A);
    // Grows by perIteration each iteration, because the counter's total is never reset.
    size_t expected = 0;
    for (auto _ : state) {
        peer.send(block);
        expected += perIteration;
        counter.waitFor(expected);
    }
    comm.StopComm();
    state.SetBytesProcessed(int64_t(expected));
    // kIsRate divides the chunk count by the run time, giving chunks per second.
    state.counters["chunks"] = benchmark::Counter(double(chunks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveThroughput)->Arg(64 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);

// CPU seconds used by all threads of the process, including the links' readers and writers.
double processCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU time that open, silent ports cost the process: their readers and writers should sleep in
// poll() without a timeout.
void BM_IdlePortCpu(benchmark::State& state) {
    const int ports = int(state.range(0));
    ThreadPoster poster;
    std::vector<std::unique_ptr<test::PseudoTerminal>> peers;
    std::vector<std::unique_ptr<TComm32>> comms;
    // Each port gets its own pseudo-terminal; all of them share one poster.
    for (int i = 0; i < ports; ++i) {
        peers.push_back(std::make_unique<test::PseudoTerminal>());
        comms.push_back(std::make_unique<TComm32>(poster));
        comms.back()->SetCommPort(peers.back()->path());
        comms.back()->SetRxTimeout(100);
        if (!comms.back()->StartComm()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
    }
    double cpu = 0;
    double wall = 0;
    // Each iteration sleeps one second of wall time and records how much CPU the whole process
    // used over it.
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += processCpuSeconds() - cpuBefore;
    }
    comms.clear();
    // For example, 8 ports, 2.0 s of wall time and 0.0004 s of CPU give 0.0004e6 / 16 = 25 µs per
    // port per second.
    state.counters["cpu_us_per_port_per_s"] = cpu * 1e6 / (ports * wall);
}
// Two iterations mean two one-second samples per port count.
BENCHMARK(BM_IdlePortCpu)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
