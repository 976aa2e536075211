#include "link/comm32.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kyt {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// For conditions that change on the component's threads without posting anything.
template <class Pred>
bool eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A component on one end of a pseudo-terminal, the test thread playing the GUI thread; every
// callback is recorded in order.
class Comm32OnPty : public ::testing::Test {
protected:
    struct Record {
        std::vector<std::string> events; // "notify <port>", "data <n>", "hangup"
        std::vector<Bytes> chunks;
        int hangups = 0;
    };

    std::unique_ptr<TComm32> makeComm(const test::PseudoTerminal& pty, int32_t rxTimeoutMs,
                                      const std::shared_ptr<Record>& record) {
        auto comm = std::make_unique<TComm32>(poster);
        comm->SetCommPort(pty.path());
        comm->SetRxTimeout(rxTimeoutMs);
        comm->SetOnPortNotify(
            [record](const std::string& port) { record->events.push_back("notify " + port); });
        comm->SetOnReceiveData([record](const uint8_t* data, uint16_t length) {
            record->events.push_back("data " + std::to_string(length));
            record->chunks.emplace_back(data, data + length);
        });
        comm->SetOnRequestHangup([record] {
            record->events.push_back("hangup");
            ++record->hangups;
        });
        return comm;
    }

    void start(int32_t rxTimeoutMs) {
        comm = makeComm(peer, rxTimeoutMs, rec);
        ASSERT_TRUE(comm->StartComm());
    }

    size_t receivedBytes() const {
        size_t total = 0;
        for (const Bytes& chunk : rec->chunks)
            total += chunk.size();
        return total;
    }

    bool waitForBytes(size_t count, std::chrono::milliseconds timeout = 5s) {
        return poster.drainUntil([&] { return receivedBytes() >= count; }, timeout);
    }

    test::QueuePoster poster;
    test::PseudoTerminal peer;
    std::shared_ptr<Record> rec = std::make_shared<Record>();
    std::unique_ptr<TComm32> comm;
};

// How the reader cuts by time is TRxChunker's test, on a clock of its own; on a real line a
// loaded machine may stretch any pause, so only what holds at every speed is checked here: the
// bytes arrive whole and in order, no chunk holds more than 64, and a chunk that never fills
// still goes once the line is silent.
TEST_F(Comm32OnPty, BytesArriveWholeAndInOrderInChunksOfAtMostSixtyFour) {
    start(100); // the device ports' gap
    struct Case {
        const char* what;
        size_t size;
        size_t piece; // bytes per write, 30 ms apart
        size_t minChunks;
    };
    const Case cases[] = {
        {"frame in pieces with short pauses", 57, 12, 1},
        {"burst longer than a chunk", 70, 70, 2},
        {"several chunks' worth in pieces", 300, 50, 5},
    };
    uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->chunks.clear();
        const Bytes sent = pattern(c.size, seed++);
        for (size_t at = 0; at < sent.size(); at += c.piece) {
            if (at > 0)
                std::this_thread::sleep_for(30ms);
            peer.send(Bytes(sent.begin() + at, sent.begin() + std::min(at + c.piece, sent.size())));
        }
        ASSERT_TRUE(waitForBytes(c.size, 10s));
        EXPECT_EQ(concat(rec->chunks), sent);
        EXPECT_GE(rec->chunks.size(), c.minChunks);
        for (const Bytes& chunk : rec->chunks)
            EXPECT_LE(chunk.size(), 64u);
    }
    EXPECT_EQ(rec->events.front(), "notify " + peer.path());
}

TEST(TComm32, NeverStartedComponentRefusesWritesAndStopsQuietly) {
    test::QueuePoster poster;
    TComm32 comm(poster);
    const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
    EXPECT_FALSE(comm.WriteCommData(frame, sizeof frame));
    comm.StopComm();
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_FALSE(comm.ReadCreated());
    EXPECT_FALSE(comm.WriteCreated());
    EXPECT_EQ(poster.pending(), 0u);
}

TEST_F(Comm32OnPty, StartCommRefusesWhatIsNotAFreeTerminal) {
    char fileName[] = "/tmp/kyt-comm32-XXXXXX";
    const int file = ::mkstemp(fileName);
    ASSERT_GE(file, 0);
    ::close(file);
    auto holder = makeComm(peer, 10, rec);
    ASSERT_TRUE(holder->StartComm());
    test::PseudoTerminal spare;

    struct Case {
        const char* what;
        std::string port;
        uint32_t baudRate;
        const char* error; // nullptr: StartComm returns False
    };
    const Case cases[] = {
        {"missing device", "/dev/ttyKYT-missing", 9600, nullptr},
        {"empty name", "", 9600, nullptr},
        {"held by another component", peer.path(), 9600, nullptr},
        {"unsupported baud rate", spare.path(), 12345, nullptr},
        {"null device", "/dev/null", 9600, "File handle is not a comm handle. "},
        {"plain file", fileName, 9600, "File handle is not a comm handle. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TComm32 comm(poster);
        comm.SetCommPort(c.port);
        comm.SetBaudRate(c.baudRate);
        if (c.error) {
            try {
                comm.StartComm();
                ADD_FAILURE() << "no ECommsError";
            } catch (const ECommsError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        } else {
            EXPECT_FALSE(comm.StartComm());
        }
        EXPECT_FALSE(comm.IsOpen());
        const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
        EXPECT_FALSE(comm.WriteCommData(frame, sizeof frame));
    }
    EXPECT_TRUE(spare.portClosed(0ms));
    ::unlink(fileName);
    EXPECT_EQ(poster.pending(), 0u);
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs StartComm with the address space capped at what the process maps now plus headroom:
// a thread whose stack does not fit cannot be created. Returns 0 when StartComm raised the
// expected error and left the port closed.
int startWithAddressSpaceHeadroom(size_t headroom, const char* expected) {
    test::QueuePoster poster;
    test::PseudoTerminal peer;
    TComm32 comm(poster);
    comm.SetCommPort(peer.path());
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlimit limit;
    if (pages == 0 || ::getrlimit(RLIMIT_AS, &limit) != 0)
        return 1;
    const rlimit unlimited = limit;
    limit.rlim_cur = pages * size_t(::sysconf(_SC_PAGESIZE)) + headroom;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    int outcome = 3;
    try {
        comm.StartComm();
    } catch (const ECommsError& e) {
        outcome = std::string(e.what()) == expected ? 0 : 4;
    }
    ::setrlimit(RLIMIT_AS, &unlimited);
    if (outcome == 0 && (comm.IsOpen() || !peer.portClosed(0ms)))
        outcome = 5; // a thread or the descriptor left behind
    return outcome;
}
#endif

TEST(TComm32DeathTest, ThreadThatCannotStartRaisesItsErrorAndClosesThePort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space cap";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pthread_attr_t attr;
    size_t stack = 0;
    ASSERT_EQ(::pthread_getattr_default_np(&attr), 0);
    ::pthread_attr_getstacksize(&attr, &stack);
    ::pthread_attr_destroy(&attr);
    constexpr size_t MiB = 1 << 20;
    // Room for no thread stack, then for one (the reader's) but not a second.
    EXPECT_EXIT(std::_Exit(startWithAddressSpaceHeadroom(MiB, "Unable to create Read thread")),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        std::_Exit(startWithAddressSpaceHeadroom(stack + 2 * MiB, "Unable to create Write thread")),
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Comm32OnPty, WritesFromSeveralThreadsArriveWholeAndInOrder) {
    start(10);
    // Each block: its thread, its sequence number, then a body up to 65535 bytes long in all,
    // large enough to fill the terminal's buffer and make the writer wait for room.
    auto block = [](uint8_t thread, uint16_t seq) {
        const size_t size = seq % 50 == 49 ? 65535 : 3 + (seq * 37) % 120;
        Bytes bytes(size, uint8_t(thread ^ seq));
        bytes[0] = thread;
        bytes[1] = uint8_t(seq >> 8);
        bytes[2] = uint8_t(seq);
        return bytes;
    };
    constexpr uint16_t BlocksPerThread = 200;
    size_t total = 0;
    for (uint16_t seq = 0; seq < BlocksPerThread; ++seq)
        total += 2 * block(0, seq).size();

    std::thread other([&] {
        for (uint16_t seq = 0; seq < BlocksPerThread; ++seq) {
            const Bytes bytes = block(1, seq);
            EXPECT_TRUE(comm->WriteCommData(bytes.data(), uint16_t(bytes.size())));
        }
    });
    for (uint16_t seq = 0; seq < BlocksPerThread; ++seq) {
        const Bytes bytes = block(0, seq);
        EXPECT_TRUE(comm->WriteCommData(bytes.data(), uint16_t(bytes.size())));
    }
    const Bytes got = peer.receive(total);
    other.join();
    ASSERT_EQ(got.size(), total);

    uint16_t next[2] = {0, 0};
    for (size_t at = 0; at < got.size();) {
        const uint8_t thread = got[at];
        ASSERT_LT(thread, 2) << "at byte " << at;
        const uint16_t seq = uint16_t(got[at + 1] << 8 | got[at + 2]);
        ASSERT_EQ(seq, next[thread]) << "at byte " << at;
        const Bytes expected = block(thread, seq);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + at))
            << "block " << int(thread) << "/" << seq << " not whole";
        at += expected.size();
        ++next[thread];
    }
    EXPECT_EQ(next[0], BlocksPerThread);
    EXPECT_EQ(next[1], BlocksPerThread);
}

TEST_F(Comm32OnPty, BlocksQueuedRightBeforeStopStillReachThePeer) {
    start(10);
    // More than the terminal buffers, so that the writer is still at work when StopComm comes,
    // and the peer only starts reading after that: the exit frame must wait its turn, not be
    // dropped.
    std::vector<Bytes> blocks;
    for (uint8_t i = 0; i < 4; ++i)
        blocks.push_back(pattern(65535, i));
    blocks.push_back({0xFF, 0x26, 0x00, 0x25}); // the program's exit frame
    for (const Bytes& block : blocks)
        ASSERT_TRUE(comm->WriteCommData(block.data(), uint16_t(block.size())));
    const Bytes all = concat(blocks);
    Bytes got;
    std::thread reader([&] {
        std::this_thread::sleep_for(100ms);
        got = peer.receive(all.size() + 1, 10s);
    });
    comm->StopComm();
    reader.join();

    EXPECT_TRUE(got == all) << got.size() << " of " << all.size() << " bytes";
    EXPECT_TRUE(peer.portClosed(0ms));
    EXPECT_FALSE(comm->IsOpen());
    const uint8_t late[] = {0x01};
    EXPECT_FALSE(comm->WriteCommData(late, 1));
}

TEST_F(Comm32OnPty, PeerClosingEndsTheReaderAndIsReportedOnceAfterTheLastBytes) {
    // A hang-up discards what is still in the terminal's buffer, so the test makes sure the
    // reader holds the last 5 bytes first: they come with a full chunk, which is posted at once,
    // and a second descriptor on the port shows when nothing is left unread.
    const int watch = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    start(2000); // a gap far longer than the test: only the hang-up can end the chunk
    peer.send(pattern(69, 0));
    ASSERT_TRUE(eventually([&] {
        int unread = -1;
        return poster.pending() == 1 && ::ioctl(watch, TIOCINQ, &unread) == 0 && unread == 0;
    }));
    peer.closeMaster();
    ::close(watch);

    ASSERT_TRUE(poster.drainUntil([&] { return rec->hangups > 0; }));
    const std::string notify = "notify " + peer.path();
    EXPECT_EQ(rec->events,
              (std::vector<std::string>{notify, "data 64", notify, "data 5", "hangup"}));
    EXPECT_FALSE(comm->ReadCreated());
    EXPECT_TRUE(comm->IsOpen()); // until the owner stops it

    // The writer fails on the dead line too, and then refuses further blocks; the GUI still
    // hears of the hang-up once.
    const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
    EXPECT_TRUE(eventually([&] { return !comm->WriteCommData(frame, sizeof frame); }));
    EXPECT_FALSE(comm->WriteCreated());
    poster.drain();
    EXPECT_EQ(rec->hangups, 1);

    comm->StopComm();
    EXPECT_FALSE(comm->IsOpen());
}

TEST_F(Comm32OnPty, StopReleasesThePortForAnotherStart) {
    start(10);
    auto other = makeComm(peer, 10, std::make_shared<Record>());
    EXPECT_FALSE(other->StartComm()) << "the port is held";

    peer.send({7, 8, 9});
    ASSERT_TRUE(waitForBytes(3));
    comm->StopComm();
    EXPECT_TRUE(peer.portClosed());
    EXPECT_FALSE(comm->ReadCreated());
    EXPECT_FALSE(comm->WriteCreated());

    EXPECT_TRUE(other->StartComm());
    other->StopComm();

    ASSERT_TRUE(comm->StartComm());
    EXPECT_TRUE(comm->ReadCreated());
    EXPECT_TRUE(comm->WriteCreated());
    peer.send({10, 11});
    ASSERT_TRUE(waitForBytes(5));
    EXPECT_EQ(rec->chunks.back(), (Bytes{10, 11}));
    const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
    ASSERT_TRUE(comm->WriteCommData(frame, sizeof frame));
    EXPECT_EQ(peer.receive(4), Bytes(frame, frame + 4));
}

TEST_F(Comm32OnPty, StartingAnOpenComponentClosesItsPreviousPort) {
    start(10);
    test::PseudoTerminal next;
    comm->SetCommPort(next.path());
    ASSERT_TRUE(comm->StartComm());
    EXPECT_TRUE(peer.portClosed());
    next.send({42});
    ASSERT_TRUE(waitForBytes(1));
    EXPECT_EQ(rec->events.front(), "notify " + next.path());
}

TEST_F(Comm32OnPty, DestroyingAStartedComponentSendsWhatWasQueuedClosesAndDropsItsChunks) {
    start(10);
    peer.send({1, 2, 3});
    ASSERT_TRUE(eventually([&] { return poster.pending() == 1; })); // posted, not yet run
    const uint8_t frame[] = {0xFF, 0x26, 0x00, 0x25};
    ASSERT_TRUE(comm->WriteCommData(frame, sizeof frame));

    comm.reset();
    EXPECT_EQ(peer.receive(5, 1s), Bytes(frame, frame + 4));
    EXPECT_TRUE(peer.portClosed(0ms));
    poster.drain(); // the posted chunk finds its component gone and does nothing
    EXPECT_TRUE(rec->events.empty());
}

} // namespace
} // namespace kyt
