/*
 * Tests ReceivePath, which takes the chunks a port's serial component hands it and runs each
 * through the packet gate. For each accepted packet it writes a trace line, queues the packet on
 * the named port with an arrival stamp, counts it and posts a data message to a poster. Before
 * each chunk, commPortNotify names its port, and commReceiveData then finds that port in
 * globs.PortList, ignoring case. Bytes that fail the gate may be held until they are known to be a
 * packet cut short, while other refusals are traced and counted per port at once. Trace lines go
 * to a log folder for the experiment under the data folder, and they stay in memory while that
 * folder cannot be made.
 */
#include "link/comm32.h"
#include "link/dlq_port.h"
#include "link/kyt_globs.h"
#include "link/receive_path.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The body, its checksum and '#'.
Bytes Packet(const std::string& body) {
    // The checksum byte is the low byte of the sum of the body's bytes. For example, "AB" gives 65
    // + 66 = 131, so 0x83 comes before the closing '#'.
    Bytes bytes(body.begin(), body.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(uint8_t(sum & 0xFF));
    bytes.push_back('#');
    return bytes;
}

std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ChunkGate, LengthAndChecksum) {
    Bytes bad = Packet("T37.5#S1#");
    // Flipping the low bit of the checksum byte makes the sum wrong.
    bad[bad.size() - 2] ^= 0x01;
    Bytes noHash = Packet("AB");
    noHash.back() = 'x'; // the last byte is not looked at
    struct Case {
        const char* name;
        Bytes chunk;
        bool passes;
    };
    // The cases together mark out the gate. A chunk must be 4 to 512 bytes long, and the byte
    // before the last must equal the low byte of the sum of all bytes before it; the last byte
    // itself is not checked. In the 4-byte pass, 0xFF + 0x26 = 0x125, whose low byte 0x25 is byte
    // 2. A 510-byte body makes 512 bytes and passes, while 511 makes 513 and fails.
    const Case cases[] = {
        {"empty", {}, false},
        {"3 bytes with a right sum", {0x01, 0x01, 0x23}, false},
        {"4 bytes, byte 2 the sum of 0 and 1", {0xFF, 0x26, 0x25, 0x00}, true},
        {"4 bytes, wrong sum", {0xFF, 0x26, 0x26, 0x23}, false},
        {"unit packet", Packet("T37.5#S1#"), true},
        {"bad checksum", bad, false},
        {"no closing #", noHash, true},
        {"512 bytes", Packet(std::string(510, 'a')), true},
        {"513 bytes", Packet(std::string(511, 'a')), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChunkPassesGate(c.chunk), c.passes) << c.name;
}

// Builds one ReceivePath over the fixture's globals, manual clock, queue poster and temporary data
// folder. Its data message only counts, and trace-log errors are collected, so each test can check
// how many messages ran and how many errors were reported.
class ReceivePathTest : public ::testing::Test {
protected:
    ReceivePathTest() {
        // The ':' in this name becomes '_' in the log folder that the log test looks for.
        globs.CurrentExperiment.experiment = "Run 12:30";
        path = std::make_unique<ReceivePath>(globs, clock, poster, data.path());
        path->SetOnDataMessage([this] { ++dataMessages; });
        path->Tracer().SetOnError(
            [this](const std::string& message) { errors.push_back(message); });
    }

    // PortList takes ownership through Give and hands back the port so the test can inspect its
    // queue and counters.
    TDLQPort* AddPort(const std::string& name) {
        auto port = std::make_unique<TDLQPort>();
        port->SetPort(poster, name, 9600, 100);
        return globs.PortList.Give(std::move(port));
    }

    // What the serial component does with one chunk of the named port.
    void Deliver(const std::string& portName, const Bytes& chunk) {
        // commPortNotify must come first, because it names the port for the one chunk that
        // follows; a chunk with no notify before it is refused with "no port".
        path->commPortNotify(portName);
        path->commReceiveData(chunk.data(), uint16_t(chunk.size()));
    }

    static std::vector<Bytes> Queued(const TDLQPort& port) {
        std::vector<Bytes> packets;
        // The receive queue is a ring whose head is rxqueue() itself. Walking Next until it comes
        // back to the head lists the packets oldest first and leaves them queued.
        for (TDLQPort* h = port.rxqueue()->Next(); h != port.rxqueue(); h = h->Next())
            packets.emplace_back(h->GetDataP().begin(), h->GetDataP().end());
        return packets;
    }

    test::TempFolder data;
    // Time counts milliseconds since midnight, 14:03:07 here, as the trace prefix shows; the
    // second field is the day.
    test::ManualClock clock{{14 * 3600000 + 3 * 60000 + 7000, 739000}}; // 24.04.2024 14:03:07
    test::QueuePoster poster;
    KytGlobs globs;
    std::unique_ptr<ReceivePath> path;
    int dataMessages = 0;
    std::vector<std::string> errors;
};

TEST_F(ReceivePathTest, AcceptedChunkIsTracedQueuedCountedAndAnnounced) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    const Bytes packet = Packet("T37.5#S1#");
    Deliver("/dev/ttyusb0", packet); // port names compare ignoring case

    // The port is found even though the case differs. CurrPortName keeps the name as it was
    // notified, while the trace line uses the listed port's own spelling.
    EXPECT_EQ(path->CurrPortName(), "/dev/ttyusb0");
    EXPECT_EQ(port->LastActivity(), clock.now());
    EXPECT_EQ(port->RXEventCounter(), 1);
    ASSERT_EQ(path->Tracer().Lines().size(), 1u);
    // A trace line holds the stamp, the port name, the chunk length in brackets (9 body bytes +
    // checksum + '#' = 11) and the bytes as text.
    EXPECT_EQ(path->Tracer().Lines()[0], "24.04.24 14:03:07 /dev/ttyUSB0 [11] " + AsText(packet));
    EXPECT_EQ(Queued(*port), std::vector<Bytes>{packet});
    EXPECT_EQ(port->rxqueue()->Next()->LastActivity(), clock.now());
    EXPECT_TRUE(path->DataAvailable());

    EXPECT_EQ(dataMessages, 0); // the parser runs later, on the posted message
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 1);
}

// One message stands for every packet queued before it runs (its handler drains every queue);
// a packet taken after it ran, or while it runs, gets a message of its own.
TEST_F(ReceivePathTest, ChunksQueueInArrivalOrderAndOneMessageDrainsThemAll) {
    TDLQPort* a = AddPort("/dev/ttyUSB0");
    TDLQPort* b = AddPort("/dev/ttyUSB1");
    const Bytes first = Packet("G123#"), second = Packet("S0#"), third = Packet("T20.0#");
    Deliver("/dev/ttyUSB0", first);
    clock.advanceMs(1500);
    Deliver("/dev/ttyUSB1", second);
    Deliver("/dev/ttyUSB0", third);

    // Each port keeps its own queue in arrival order. The 1500 ms advance shows that each packet
    // carries the clock of its own delivery: 14:03:07.000 for the first and 14:03:08.500 for the
    // third.
    EXPECT_EQ(Queued(*a), (std::vector<Bytes>{first, third}));
    EXPECT_EQ(Queued(*b), std::vector<Bytes>{second});
    EXPECT_EQ(a->rxqueue()->Next()->LastActivity().Time, 14 * 3600000 + 3 * 60000 + 7000);
    EXPECT_EQ(a->rxqueue()->Prev()->LastActivity().Time, 14 * 3600000 + 3 * 60000 + 8500);
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 1);

    // The first message has already run, so this packet gets a new one.
    Deliver("/dev/ttyUSB1", second);
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 2);

    // The handler takes a packet while it runs: that one is announced again.
    path->SetOnDataMessage([this, third] {
        if (++dataMessages == 3)
            Deliver("/dev/ttyUSB0", third);
    });
    Deliver("/dev/ttyUSB1", second);
    // Two messages ran: the one for this delivery and the one posted from inside it. The ttyUSB0
    // queue now holds first, third and third again.
    EXPECT_EQ(poster.drain(), 2);
    EXPECT_EQ(dataMessages, 4);
    EXPECT_EQ(Queued(*a).size(), 3u);
}

// A drop is never silent: every refused chunk has its trace line and is counted on its port.
TEST_F(ReceivePathTest, RefusedChunksAreTracedAndCountedPerPort) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    Bytes bad = Packet("T37.5#");
    // Raising the checksum byte by one makes this 8-byte chunk fail the gate.
    bad[bad.size() - 2] += 1;
    Deliver("/dev/ttyUSB0", bad);
    // These 3 bytes are below the gate's minimum. Together with the 8 before them, they are held
    // as 11 bytes.
    Deliver("/dev/ttyUSB0", {0x01, 0x01, 0x23});
    EXPECT_TRUE(path->Tracer().Lines().empty()) << "held: they may still become a packet";
    // An unlisted port is refused at once with its own trace line and count, and the bytes held
    // for ttyUSB0 stay held.
    Deliver("/dev/ttyUSB9", Packet("T37.5#")); // no such port
    // A chunk that stands on its own: what was held was a packet cut short.
    path->commPortNotify("/dev/ttyUSB0");
    const Bytes good = Packet("S1#");
    // This chunk passes on its own, so the 11 held bytes are refused as one chunk, "a packet cut
    // short", before this one is queued.
    path->commReceiveData(good.data(), uint16_t(good.size()));
    // A chunk without its own announcement has no port.
    path->commReceiveData(good.data(), uint16_t(good.size()));

    // Once the unannounced chunk has been refused, no port is current.
    EXPECT_EQ(path->CurrPort(), nullptr);
    EXPECT_EQ(port->RXEventCounter(), 1);
    EXPECT_EQ(Queued(*port), std::vector<Bytes>{good});
    const std::string at = "24.04.24 14:03:07 ";
    const auto& lines = path->Tracer().Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{at + "/dev/ttyUSB9 refused [8] no port",
                                        at + "/dev/ttyUSB0 refused [11] a packet cut short",
                                        at + "/dev/ttyUSB0 [5] " + AsText(good),
                                        at + "/dev/ttyUSB0 refused [5] no port"}));
    // The two refusals charged to ttyUSB0 are the cut-short bytes and the unannounced chunk, which
    // is traced under the last port named.
    EXPECT_EQ(path->RefusedChunks("/dev/ttyUSB0"), 2u);
    EXPECT_EQ(path->RefusedChunks("/dev/ttyUSB9"), 1u);
    EXPECT_EQ(path->RefusedChunks("/dev/ttyUSB1"), 0u);
    // Only the good chunk posted a message.
    EXPECT_EQ(poster.drain(), 1);
}

// Bytes from which no packet can start are refused up to where one does.
TEST_F(ReceivePathTest, NoiseBeforeAPacketIsRefusedAndThePacketTaken) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    // The five 'x' bytes cannot start a packet. They are refused as one piece of 5, and the
    // 57-byte packet behind them in the same chunk is queued; the second trace line belongs to
    // that packet.
    Bytes status = Packet(std::string(55, 'a')); // a status packet's length
    Bytes chunk(5, 'x');
    chunk.insert(chunk.end(), status.begin(), status.end());
    Deliver("/dev/ttyUSB0", chunk);
    EXPECT_EQ(Queued(*port), std::vector<Bytes>{status});
    ASSERT_EQ(path->Tracer().Lines().size(), 2u);
    EXPECT_EQ(path->Tracer().Lines()[0],
              "24.04.24 14:03:07 /dev/ttyUSB0 refused [5] no packet starts here");
    EXPECT_EQ(path->RefusedChunks("/dev/ttyUSB0"), 1u);
}

TEST_F(ReceivePathTest, FirstChunkOfAPortTakesTheExperimentStart) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    const TTimeStamp start{8 * 3600000, 738999};
    // A port copies the path's experiment start into its first-data stamp on its first accepted
    // chunk only. Changing the start afterwards leaves that port's stamp as it was.
    path->SetFirstDataTimeStampReal(start);
    Deliver("/dev/ttyUSB0", Packet("S0#"));
    EXPECT_EQ(port->FirstDataTimeStamp(), start);

    path->SetFirstDataTimeStampReal({9 * 3600000, 739000});
    Deliver("/dev/ttyUSB0", Packet("S0#"));
    EXPECT_EQ(port->FirstDataTimeStamp(), start);
    EXPECT_EQ(port->RXEventCounter(), 2);
}

TEST_F(ReceivePathTest, SetupFrameCheckSeesOnlyPortsWithAFrame) {
    TDLQPort* plain = AddPort("/dev/ttyUSB0");
    TDLQPort* framed = AddPort("/dev/ttyUSB1");
    // Only a port with a frame set gets the parameter check, and the check receives the whole
    // chunk, 9 body bytes + 2 = 11. The plain port still counts its chunk.
    framed->SetDevFrame(reinterpret_cast<TfrDevFrame*>(framed)); // any frame will do
    std::vector<std::pair<TDLQPort*, size_t>> checked;
    path->SetOnCheckParameters([&](TDLQPort& port, std::span<const uint8_t> chunk) {
        checked.emplace_back(&port, chunk.size());
    });
    Deliver("/dev/ttyUSB0", Packet("S0#"));
    Deliver("/dev/ttyUSB1", Packet("S1#T37.0#"));
    EXPECT_EQ(checked, (std::vector<std::pair<TDLQPort*, size_t>>{{framed, 11}}));
    EXPECT_EQ(plain->RXEventCounter(), 1);
}

TEST_F(ReceivePathTest, AFailingStepStillQueuesAndPostsThenReportsTheError) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    port->SetDevFrame(reinterpret_cast<TfrDevFrame*>(port));
    path->SetOnCheckParameters(
        [](TDLQPort&, std::span<const uint8_t>) { throw std::runtime_error("setpoint check"); });
    path->Tracer().SetOnLineAdded(
        [](const std::string&) { throw std::runtime_error("trace window"); });

    EXPECT_THROW(Deliver("/dev/ttyUSB0", Packet("S1#")), std::runtime_error);
    EXPECT_EQ(Queued(*port).size(), 1u);
    EXPECT_EQ(port->RXEventCounter(), 1);
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 1);
}

TEST_F(ReceivePathTest, UnwritableLogLosesNoPacketAndIsReportedOnce) {
    TDLQPort* port = AddPort("/dev/ttyUSB0");
    const fs::path log = data.path() / "Log";
    // A plain file named Log stands where the log folder has to be made, so writing fails.
    std::ofstream(log) << "a file where the log folder belongs";

    const Bytes packet = Packet("G100#");
    // More than RollLines packets, 1 ms apart: the error is reported once, and every packet is
    // still queued, counted and covered by a single message.
    for (size_t i = 0; i < TTraceLog::RollLines + 10; ++i) {
        Deliver("/dev/ttyUSB0", packet);
        clock.advanceMs(1);
    }
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(port->rxqueue()->NumOfEntries(), int32_t(TTraceLog::RollLines + 10));
    EXPECT_EQ(port->RXEventCounter(), int32_t(TTraceLog::RollLines + 10));
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 1);
    EXPECT_EQ(path->Tracer().Lines().size(), TTraceLog::RollLines + 10); // held, not lost

    // Once the folder can be made again, the next try a minute on writes everything held.
    fs::remove(log);
    // Right after the removal the retry interval has not passed, so this line is only held as
    // well.
    Deliver("/dev/ttyUSB0", packet);
    EXPECT_EQ(path->Tracer().Lines().size(), TTraceLog::RollLines + 11);
    // After RetryMs the next delivery writes every held line along with its own, leaving none in
    // memory.
    clock.advanceMs(TTraceLog::RetryMs);
    Deliver("/dev/ttyUSB0", packet);
    EXPECT_TRUE(path->Tracer().Lines().empty());
    const fs::path folder = log / "Run 12_30";
    ASSERT_TRUE(fs::is_directory(folder));
    size_t lines = 0;
    // Lines are summed over all files in the folder, so the count does not depend on how the log
    // split them into files.
    for (const auto& file : fs::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        for (std::string line; std::getline(in, line);)
            ++lines;
    }
    // The RollLines + 10 held lines, the one held after the removal, and the last delivery's own
    // line.
    EXPECT_EQ(lines, TTraceLog::RollLines + 12);
    EXPECT_EQ(errors.size(), 1u);
}

// Chunks that the ports' components post, handled one by one as they come or gathered into a
// batch, hand the data message the same packets in the same order across the ports, with the
// same arrival stamps and trace lines: a batch only moves when they are handled. A packet cut
// across two chunks, a refused chunk and a port that is dropped and listed again under its name
// are among them.
TEST(ReceivePathGathered, AGatheredBatchLeavesWhatChunksHandledAsTheyComeLeave) {
    struct Chunk {
        int64_t atMs;
        std::string port;
        Bytes bytes;
    };
    const Bytes cut = Packet("T37.5#S1#");
    const std::vector<Chunk> chunks = {
        {0, "/dev/ttyUSB0", Packet("G123#")},
        {15, "/dev/ttyUSB1", Packet("S0#")},
        {30, "/dev/ttyUSB0", Bytes(cut.begin(), cut.begin() + 4)},
        {45, "/dev/ttyUSB2", Packet("S1#")},
        {60, "/dev/ttyUSB0", Bytes(cut.begin() + 4, cut.end())},
        {75, "/dev/ttyUSB9", Packet("S1#")}, // no such port
        {90, "/dev/ttyUSB1", Packet("T20.0#")},
        {105, "drop /dev/ttyUSB2", {}},
        {120, "/dev/ttyUSB2", Packet("S0#")}, // gone
        {135, "list /dev/ttyUSB2", {}},
        {150, "/dev/ttyUSB2", Packet("T30.0#")},
    };
    struct Outcome {
        std::vector<std::pair<Bytes, int32_t>> handled; // as drained, with arrival
        std::vector<std::string> trace;
        int messages = 0;
    };
    // Builds a fresh set of globals, poster, timers and path for each run, so the two runs share
    // nothing but the chunk list.
    auto run = [&](bool gathered) {
        test::TempFolder data;
        test::ManualClock clock{{14 * 3600000, 739000}};
        test::ManualScheduler timers;
        test::QueuePoster poster;
        KytGlobs globs;
        ReceivePath path{globs, clock, poster, data.path()};
        Outcome outcome;
        TTimeStamp start = clock.now();
        // The message drains every queue, as the frame parser does.
        path.SetOnDataMessage([&] {
            ++outcome.messages;
            for (TDLQPort* port = globs.PortList.Next(); port != &globs.PortList;
                 port = port->Next())
                while (std::unique_ptr<TDLQPort> h = port->rxqueue()->Take())
                    outcome.handled.push_back({Bytes(h->GetDataP().begin(), h->GetDataP().end()),
                                               h->LastActivity().Time - start.Time});
        });
        // With gathering on, PortPoster collects posted chunks and releases them on the manual
        // timer's 250 ms, which the run advances by hand.
        if (gathered)
            globs.PortPoster.SetGathering(&timers, 250);
        auto list = [&](const std::string& name) {
            auto port = std::make_unique<TDLQPort>();
            port->SetPort(poster, name, 9600, 100);
            globs.PortList.Give(std::move(port));
        };
        for (const char* name : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"})
            list(name);
        start = clock.now();
        for (const Chunk& chunk : chunks) {
            // The clock is set to the chunk's time before it is posted. In the gathered run the
            // chunks are handled only after the timer fires, when the clock has moved on, yet the
            // stamps must still come out equal.
            clock.set({start.Time + int32_t(chunk.atMs), start.Date});
            std::function<void()> work;
            if (chunk.port.rfind("drop ", 0) == 0)
                work = [&, name = chunk.port.substr(5)] {
                    globs.PortList.FindPort(name)->RemoveAndFree();
                };
            else if (chunk.port.rfind("list ", 0) == 0)
                work = [&, name = chunk.port.substr(5)] { list(name); };
            else
                work = [&, chunk] {
                    path.commPortNotify(chunk.port);
                    path.commReceiveData(chunk.bytes.data(), uint16_t(chunk.bytes.size()));
                };
            // The port list changes on the GUI thread; chunks come through the ports' poster.
            if (chunk.bytes.empty()) {
                // A port list change first lets every posted chunk and message be handled, so the
                // change meets the same queues in both runs.
                poster.drain();
                timers.advanceMs(250);
                work();
            } else {
                globs.PortPoster.post(std::move(work));
                if (!gathered)
                    poster.drain();
            }
        }
        // The closing drains, at a clock 1000 ms on, flush the last batch and then the data
        // message it posted.
        clock.set({start.Time + 1000, start.Date});
        poster.drain();
        timers.advanceMs(250);
        poster.drain();
        outcome.trace.assign(path.Tracer().Lines().begin(), path.Tracer().Lines().end());
        return outcome;
    };
    const Outcome direct = run(false);
    const Outcome gathered = run(true);
    // The dropped port's packet went with it.
    ASSERT_EQ(direct.handled.size(), 6u);
    // In order, the accepted packets are G123 at 0, S0 at 15, S1 at 45, the cut packet at 60
    // (stamped when its second half came), T20.0 at 90 and T30.0 at 150. The S0 sent to ttyUSB2
    // while it was dropped is not among them.
    EXPECT_EQ(direct.handled[1], (std::pair<Bytes, int32_t>{Packet("S0#"), 15}));
    EXPECT_EQ(direct.handled[3], (std::pair<Bytes, int32_t>{cut, 60}));
    EXPECT_EQ(gathered.handled, direct.handled);
    EXPECT_EQ(gathered.trace, direct.trace);
    // Eight trace lines: the six packets, plus the refusals for ttyUSB9 and for the dropped
    // ttyUSB2.
    EXPECT_EQ(direct.trace.size(), 8u);
    EXPECT_EQ(gathered.messages, direct.messages);
}

TEST_F(ReceivePathTest, MessagesOfAPathThatIsGoneDoNothing) {
    AddPort("/dev/ttyUSB0");
    Deliver("/dev/ttyUSB0", Packet("S1#"));
    // The path is destroyed while its message is still posted. The message still runs, as drain's
    // count of 1 shows, but it no longer reaches the data-message callback.
    path.reset();
    EXPECT_EQ(poster.drain(), 1);
    EXPECT_EQ(dataMessages, 0);
}

TEST_F(ReceivePathTest, ChunksOfAnAttachedComponentArrive) {
    // A pseudo-terminal stands in for the unit, so bytes sent on it come in through the real
    // serial component attached to the path.
    test::PseudoTerminal unit;
    TDLQPort* port = AddPort(unit.path());
    path->Attach(*port->Port());
    ASSERT_TRUE(port->Port()->StartComm());

    const Bytes packet = Packet("T37.5#S1#");
    unit.send(packet);
    // drainUntil keeps handling posted work until the data message has run, because the bytes
    // arrive whenever the component reads them.
    EXPECT_TRUE(poster.drainUntil([&] { return dataMessages == 1; }));
    EXPECT_EQ(Queued(*port), std::vector<Bytes>{packet});
    // Stopping the component and draining afterwards clears anything it may still have posted.
    port->Port()->StopComm();
    poster.drain();
}

} // namespace
} // namespace kyt
