#include "link/comm32.h"

#include "link/rx_chunker.h"
#include "platform/serial_device.h"
#include "platform/wake_event.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace kyt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds ThreadStopWait{10000};
// Long enough for a few frames at 9600 baud, short enough not to hold up a closing program.
constexpr milliseconds DrainWait{500};

SerialParity lineParity(TParity parity) {
    switch (parity) {
    case TParity::pOdd:
        return SerialParity::Odd;
    case TParity::pEven:
        return SerialParity::Even;
    case TParity::pMark:
        return SerialParity::Mark;
    case TParity::pSpace:
        return SerialParity::Space;
    case TParity::pNone:
        break;
    }
    return SerialParity::None;
}

SerialStopBits lineStopBits(TStopBits bits) {
    switch (bits) {
    case TStopBits::sb1_5:
        return SerialStopBits::OneAndHalf;
    case TStopBits::sb2_0:
        return SerialStopBits::Two;
    case TStopBits::sb1_0:
        break;
    }
    return SerialStopBits::One;
}

// Whole milliseconds rounded up, so that a poll never returns before the deadline it waits for.
int pollTimeout(Clock::duration left) {
    if (left <= Clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<milliseconds>(left).count();
    return int(std::min<decltype(ms)>(ms, std::numeric_limits<int>::max()));
}

enum class WriteResult { Sent, GaveUp, Failed };

} // namespace

struct TComm32::Impl {
    Impl(IPoster& poster, TComm32& owner, int32_t gapMs, uint32_t baudRate)
        : gap(milliseconds(std::max(gapMs, 0))), baudRate(std::max<uint32_t>(baudRate, 1)),
          poster(&poster), owner(&owner), alive(owner.alive_) {}

    SerialDevice device;
    const Clock::duration gap;
    const uint32_t baudRate;
    WakeEvent readerStop;
    WakeEvent writerWake; // a block was queued or the writer is asked to stop

    std::mutex mutex; // guards the writer's side below
    std::deque<std::vector<uint8_t>> queue;
    bool accepting = true;
    bool writerStop = false;
    Clock::time_point drainDeadline;

    // The poster is only used while the component still counts on this port: a thread given up
    // on at StopComm must not reach a poster that may be gone.
    std::mutex postMutex;
    IPoster* poster;
    TComm32* const owner;
    const std::weak_ptr<Liveness> alive;

    std::atomic<bool> readerRunning{false};
    std::atomic<bool> writerRunning{false};
    std::atomic<bool> hangupPosted{false};

    std::thread reader;
    std::thread writer;
    std::future<void> readerDone;
    std::future<void> writerDone;

    void post(std::function<void()> work) {
        std::lock_guard lock(postMutex);
        if (poster)
            poster->post(std::move(work));
    }

    void postChunk(std::vector<uint8_t> block) {
        post([owner = owner, alive = alive, block = std::move(block)] {
            // A handler may drop the component; check again before each call.
            if (alive.expired())
                return;
            if (owner->FOnPortNotify)
                owner->FOnPortNotify(owner->FCommPort);
            if (alive.expired())
                return;
            if (owner->FOnReceiveData)
                owner->FOnReceiveData(block.data(), uint16_t(block.size()));
        });
    }

    // Reader and writer may both notice a lost line; the GUI hears of it once.
    void postHangup() {
        if (hangupPosted.exchange(true))
            return;
        post([owner = owner, alive = alive] {
            if (!alive.expired() && owner->FOnRequestHangup)
                owner->FOnRequestHangup();
        });
    }

    // Starts body on a thread of its own that shares this state; throws when the thread cannot
    // be created.
    static void start(const std::shared_ptr<Impl>& impl, void (Impl::*body)(), std::thread& thread,
                      std::future<void>& done, std::atomic<bool>& running) {
        std::promise<void> finished;
        done = finished.get_future();
        running = true;
        try {
            thread = std::thread([impl, body, &running, finished = std::move(finished)]() mutable {
                ((*impl).*body)();
                running = false;
                finished.set_value();
            });
        } catch (...) {
            running = false;
            throw;
        }
    }

    void readerMain();
    void writerMain();
    WriteResult writeBlock(const std::vector<uint8_t>& block);
    void waitOutputSent();
};

// Gathers bytes into a chunk until it holds 64 or the line has been silent for the gap since
// its last byte. The poll sleeps without a timeout while no chunk is open, so an idle port costs
// nothing. Only a closed line or an I/O error ends the thread early.
void TComm32::Impl::readerMain() {
    TRxChunker chunker(gap);
    bool lineLost = false;
    pollfd fds[2] = {{device.fd(), POLLIN, 0}, {readerStop.fd(), POLLIN, 0}};
    for (;;) {
        int timeout = -1;
        if (!chunker.Empty()) {
            const Clock::duration left = chunker.Left(Clock::now());
            if (left <= Clock::duration::zero()) {
                postChunk(chunker.Take());
                continue;
            }
            timeout = pollTimeout(left);
        }
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            lineLost = true;
            break;
        }
        if (fds[1].revents != 0)
            break;
        const short lineEvents = fds[0].revents;
        if (lineEvents == 0)
            continue;
        const ssize_t got = ::read(device.fd(), chunker.Tail(), chunker.Room());
        if (got > 0) {
            if (chunker.Added(size_t(got), Clock::now()))
                postChunk(chunker.Take());
            continue;
        }
        const bool nothingYet = got < 0 && (errno == EAGAIN || errno == EINTR);
        if (nothingYet && !(lineEvents & (POLLHUP | POLLERR | POLLNVAL)))
            continue;
        // End of file or an I/O error: the device went away or the far end closed.
        lineLost = true;
        break;
    }
    if (!chunker.Empty())
        postChunk(chunker.Take());
    if (lineLost) {
        // Whoever handles the hang-up must already see the reader as gone.
        readerRunning = false;
        postHangup();
    }
}

// Sends the queued blocks one by one, each whole. After the stop request it goes on with what
// is queued until the drain deadline, then waits (within the same deadline) for the driver to
// put the bytes on the line, so that a frame queued just before closing is not lost.
void TComm32::Impl::writerMain() {
    WriteResult result = WriteResult::Sent;
    for (;;) {
        std::vector<uint8_t> block;
        {
            std::lock_guard lock(mutex);
            if (!queue.empty()) {
                block = std::move(queue.front());
                queue.pop_front();
            } else if (writerStop) {
                break;
            }
        }
        if (block.empty()) {
            pollfd wake = {writerWake.fd(), POLLIN, 0};
            if (::poll(&wake, 1, -1) < 0 && errno != EINTR) {
                result = WriteResult::Failed;
                break;
            }
            writerWake.clear();
            continue;
        }
        result = writeBlock(block);
        if (result != WriteResult::Sent)
            break;
    }
    if (result == WriteResult::Sent)
        waitOutputSent();
    {
        std::lock_guard lock(mutex);
        accepting = false;
        queue.clear();
    }
    if (result == WriteResult::Failed) {
        writerRunning = false;
        postHangup();
    }
}

WriteResult TComm32::Impl::writeBlock(const std::vector<uint8_t>& block) {
    size_t sent = 0;
    bool lineTrouble = false;
    while (sent < block.size()) {
        const ssize_t put = ::write(device.fd(), block.data() + sent, block.size() - sent);
        if (put > 0) {
            sent += size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if ((put < 0 && errno != EAGAIN) || lineTrouble)
            return WriteResult::Failed;
        // The driver's buffer is full: wait for room, a stop request or the drain deadline.
        int timeout = -1;
        {
            std::lock_guard lock(mutex);
            if (writerStop) {
                const Clock::duration left = drainDeadline - Clock::now();
                if (left <= Clock::duration::zero())
                    return WriteResult::GaveUp;
                timeout = pollTimeout(left);
            }
        }
        pollfd fds[2] = {{device.fd(), POLLOUT, 0}, {writerWake.fd(), POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            return WriteResult::Failed;
        }
        if (fds[1].revents & POLLIN)
            writerWake.clear(); // queued blocks are picked up after this one
        lineTrouble = (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return WriteResult::Sent;
}

void TComm32::Impl::waitOutputSent() {
    Clock::time_point deadline;
    {
        std::lock_guard lock(mutex);
        deadline = drainDeadline;
    }
    for (int pending = device.pendingOutput(); pending > 0; pending = device.pendingOutput()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        // Sleep about as long as the line needs for what is left (10 bits per byte).
        const auto lineTime =
            std::chrono::microseconds(int64_t(pending) * 10 * 1000000 / int64_t(baudRate));
        std::this_thread::sleep_for(
            std::clamp<Clock::duration>(lineTime, std::chrono::milliseconds(1), deadline - now));
    }
}

namespace {

// Waits for a thread that was asked to end; one that does not end in time is left to finish on
// its own (it holds its share of the port's state, so nothing it touches is freed under it).
void finishThread(std::thread& thread, std::future<void>& done) {
    if (!thread.joinable())
        return;
    if (done.wait_for(ThreadStopWait) == std::future_status::ready)
        thread.join();
    else
        thread.detach();
}

} // namespace

TComm32::TComm32(IPoster& poster) : poster_(poster) {}

TComm32::~TComm32() {
    alive_.reset();
    StopComm();
}

std::shared_ptr<TComm32::Impl> TComm32::current() const {
    std::lock_guard lock(implMutex_);
    return impl_;
}

bool TComm32::StartComm() {
    StopComm();
    std::shared_ptr<Impl> impl;
    try {
        impl = std::make_shared<Impl>(poster_, *this, fto, FBaudRate);
    } catch (const std::system_error& e) {
        lastOpenError_ = e.code().value(); // no descriptor left for the wake events
        return false;
    }
    const SerialLineSettings settings{FBaudRate, lineParity(FParity), FByteSize,
                                      lineStopBits(FStopBits)};
    const SerialDevice::OpenResult opened = impl->device.open(FCommPort, settings);
    lastOpenError_ = impl->device.error();
    switch (opened) {
    case SerialDevice::OpenResult::Opened:
        break;
    case SerialDevice::OpenResult::NotATerminal:
        throw ECommsError("File handle is not a comm handle. ");
    case SerialDevice::OpenResult::Unavailable:
    case SerialDevice::OpenResult::BadSettings:
        return false;
    }
    try {
        Impl::start(impl, &Impl::readerMain, impl->reader, impl->readerDone, impl->readerRunning);
    } catch (const std::exception&) {
        throw ECommsError("Unable to create Read thread");
    }
    try {
        Impl::start(impl, &Impl::writerMain, impl->writer, impl->writerDone, impl->writerRunning);
    } catch (const std::exception&) {
        {
            std::lock_guard lock(impl->postMutex);
            impl->poster = nullptr;
        }
        impl->readerStop.signal();
        finishThread(impl->reader, impl->readerDone);
        throw ECommsError("Unable to create Write thread");
    }
    std::lock_guard lock(implMutex_);
    impl_ = std::move(impl);
    return true;
}

void TComm32::StopComm() {
    std::shared_ptr<Impl> impl;
    {
        std::lock_guard lock(implMutex_);
        impl = std::move(impl_);
    }
    if (!impl)
        return;
    {
        std::lock_guard lock(impl->mutex);
        impl->accepting = false;
        impl->drainDeadline = Clock::now() + DrainWait;
    }
    impl->readerStop.signal();
    finishThread(impl->reader, impl->readerDone);
    {
        std::lock_guard lock(impl->mutex);
        impl->writerStop = true;
    }
    impl->writerWake.signal();
    finishThread(impl->writer, impl->writerDone);
    std::lock_guard lock(impl->postMutex);
    impl->poster = nullptr;
    // The port closes with the last share of its state: here, or in a thread given up on.
}

bool TComm32::WriteCommData(const uint8_t* data, uint16_t count) {
    const std::shared_ptr<Impl> impl = current();
    if (!impl || (count > 0 && !data))
        return false;
    {
        std::lock_guard lock(impl->mutex);
        if (!impl->accepting)
            return false;
        if (count == 0)
            return true;
        impl->queue.emplace_back(data, data + count);
    }
    impl->writerWake.signal();
    return true;
}

bool TComm32::IsOpen() const {
    return current() != nullptr;
}

bool TComm32::ReadCreated() const {
    const std::shared_ptr<Impl> impl = current();
    return impl && impl->readerRunning;
}

bool TComm32::WriteCreated() const {
    const std::shared_ptr<Impl> impl = current();
    return impl && impl->writerRunning;
}

} // namespace kyt
