/*
 * Checks that HostFrameReader cuts a host byte stream into frames whose command, status, raw bytes
 * and data match what the host's own frame builders produce. Feed returns only the frames
 * completed by the bytes given so far, Pending tells whether part of a frame is still held, and
 * Flush hands that part over. The cases cover every command sent whole or one byte at a time, data
 * bytes that look like frame starts, damaged frames, stray bytes, and a frame cut off at the end.
 */
#include "link/host_frames.h"
#include "tools/unitsim/host_frame_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt::unitsim {
namespace {

using Bytes = std::vector<uint8_t>;

// One frame as built, the command the reader must name for it, and the data bytes it must give
// back through Data().
struct Expected {
    Bytes frame;
    HostCommand command;
    Bytes data;
};

// Every frame the host can send, as the host's own builders make them.
std::vector<Expected> everyHostFrame() {
    // Only the second measure frame is in the list; it is read as a RunStop command with its own
    // data byte.
    const auto measure = MeasureFrames();
    // Two frames, whole degrees first and tenths second, so 37.5 gives data 37 and then 5.
    const auto temp = SetTempFrames(37.5f);
    // The speed 2000 arrives as 200, a tenth; each temperature coefficient comes as two bytes,
    // high byte first, in 256ths: 1.5 is 384, 0x01 0x80, and -1.5 is -384, 0xFE 0x80; the name is
    // padded with spaces to eight bytes; the watchdog frame carries no data.
    return {
        {RunDeviceFrame(), HostCommand::RunStop, {0x81}},
        {StopDeviceFrame(), HostCommand::RunStop, {0x80}},
        {measure[1], HostCommand::RunStop, {0xC1}},
        {temp[0], HostCommand::TempWhole, {37}},
        {temp[1], HostCommand::TempTenths, {5}},
        {SetVelocityFrame(2000), HostCommand::Velocity, {200}},
        {SetPeriodFrame(15), HostCommand::Period, {15}},
        {SetRSPeriodFrame(30), HostCommand::RSPeriod, {30}},
        {SetVolumeFrame(25), HostCommand::Volume, {25}},
        {GetParamsFrame(), HostCommand::GetParams, {0xAA}},
        {SetIDFrame("KYT00000000099"),
         HostCommand::SetID,
         {0xB1, 'K', 'Y', 'T', '0', '0', '0', '0', '0', '0', '0', '0', '0', '9', '9'}},
        {SetODFrame("1230"), HostCommand::SetOD, {'1', '2', '3', '0'}},
        {SetTemperatureCoefficientsFrame(1.5L, -1.5L, 0.5L, -0.5L),
         HostCommand::TempCoefficients,
         {0x01, 0x80, 0xFE, 0x80, 0x00, 0x80, 0xFF, 0x80}},
        {SetNameFrame("Tube 7"), HostCommand::SetName, {'T', 'u', 'b', 'e', ' ', '7', ' ', ' '}},
        {WatchdogFrame(), HostCommand::Watchdog, {}},
        {ExitStopFrame(), HostCommand::ExitStop, {0x00}},
    };
}

// Compares in order, frame i against expected i; a failed ASSERT_EQ on the counts returns from
// this helper only, so the loop never indexes past either vector.
void expectEveryFrame(const std::vector<HostFrame>& frames, const std::vector<Expected>& expected) {
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Puts the command's name into any failure message, so a mismatch shows which frame it
        // was.
        SCOPED_TRACE(std::string(HostCommandName(expected[i].command)));
        EXPECT_EQ(frames[i].command, expected[i].command);
        EXPECT_EQ(frames[i].status, FrameStatus::Accepted);
        EXPECT_EQ(frames[i].bytes, expected[i].frame);
        EXPECT_EQ(Bytes(frames[i].Data().begin(), frames[i].Data().end()), expected[i].data);
    }
}

TEST(HostFrameReader, ReadsEveryHostFrameWholeOrByteByByte) {
    const auto expected = everyHostFrame();
    Bytes stream;
    for (const Expected& e : expected)
        stream.insert(stream.end(), e.frame.begin(), e.frame.end());

    // All frames back to back in one Feed call.
    HostFrameReader atOnce;
    expectEveryFrame(atOnce.Feed(stream), expected);
    EXPECT_FALSE(atOnce.Pending());

    // Fed one byte per call, the reader must keep a partial frame between calls and still give the
    // same frames in the same order.
    HostFrameReader byteByByte;
    std::vector<HostFrame> frames;
    for (const uint8_t b : stream)
        for (HostFrame& f : byteByByte.Feed(Bytes{b}))
            frames.push_back(std::move(f));
    expectEveryFrame(frames, expected);
}

// The command fixes the length: FF and 23 among the data bytes are data.
TEST(HostFrameReader, DataBytesNeverResynchronise) {
    // The ID begins with 0xFF and '#', bytes that could start a frame; Data()[0] is the SetID data
    // byte seen in everyHostFrame, so Data()[1] is the first ID character.
    const Bytes id = SetIDFrame(u"\u00FF#\u00FF#KYT0000000001");
    HostFrameReader reader;
    const auto frames = reader.Feed(id);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].command, HostCommand::SetID);
    EXPECT_EQ(frames[0].status, FrameStatus::Accepted);
    EXPECT_EQ(frames[0].Data()[1], 0xFF);
}

TEST(HostFrameReader, DamagedFramesAreConsumedWholeAndTheNextOneIsRead) {
    Bytes badSum = RunDeviceFrame();
    // A flipped bit in byte 3 breaks the checksum; the reader still takes the frame's full length,
    // so the next frame starts where it should.
    badSum[3] ^= 0x01;
    Bytes badEnd = SetVolumeFrame(20);
    // Replacing the last byte makes the frame end wrongly; it is reported BadEnd with its command
    // still named.
    badEnd.back() = 0x24;
    Bytes stream = badSum;
    stream.insert(stream.end(), badEnd.begin(), badEnd.end());
    const Bytes stop = StopDeviceFrame();
    stream.insert(stream.end(), stop.begin(), stop.end());

    HostFrameReader reader;
    const auto frames = reader.Feed(stream);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].command, HostCommand::RunStop);
    EXPECT_EQ(frames[0].status, FrameStatus::BadChecksum);
    EXPECT_EQ(frames[1].command, HostCommand::Volume);
    EXPECT_EQ(frames[1].status, FrameStatus::BadEnd);
    // The good frame after the two damaged ones comes through byte for byte.
    EXPECT_EQ(frames[2].bytes, stop);
    EXPECT_EQ(frames[2].status, FrameStatus::Accepted);
}

TEST(HostFrameReader, BytesThatStartNoFrameAreStray) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> strays; // then a RunDevice frame follows
    };
    // Text comes as one stray piece, an 0xFF with an unknown command byte as a two-byte piece, a
    // lone 0xFF before the run frame as one byte, and text after an unknown command as a piece of
    // its own.
    const Case cases[] = {
        {"text", {'a', 'b', 'c'}, {{'a', 'b', 'c'}}},
        {"unknown command", {0xFF, 0x99}, {{0xFF, 0x99}}},
        {"doubled start", {0xFF}, {{0xFF}}},
        {"unknown command then text", {0xFF, 0x30, 'x'}, {{0xFF, 0x30}, {'x'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = c.stream;
        const Bytes run = RunDeviceFrame();
        stream.insert(stream.end(), run.begin(), run.end());
        // A fresh reader per case, so no case's leftovers reach the next.
        HostFrameReader reader;
        const auto frames = reader.Feed(stream);
        ASSERT_EQ(frames.size(), c.strays.size() + 1);
        for (std::size_t i = 0; i < c.strays.size(); ++i) {
            EXPECT_EQ(frames[i].command, HostCommand::Unknown);
            EXPECT_EQ(frames[i].status, FrameStatus::Stray);
            EXPECT_EQ(frames[i].bytes, c.strays[i]);
        }
        EXPECT_EQ(frames.back().bytes, run);
        EXPECT_EQ(frames.back().status, FrameStatus::Accepted);
    }
}

TEST(HostFrameReader, FlushGivesUpAnIncompleteFrame) {
    HostFrameReader reader;
    // Four bytes of a SetID frame: the command is known but the frame is not complete, so nothing
    // comes out and the bytes stay pending.
    EXPECT_TRUE(reader.Feed(Bytes{0xFF, 0x5A, 0xB1, 'K'}).empty());
    EXPECT_TRUE(reader.Pending());
    // Flush gives up the half frame as Truncated with no data, although ID bytes had begun, and
    // leaves the reader empty, so a second Flush returns nothing.
    const auto frame = reader.Flush();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->command, HostCommand::SetID);
    EXPECT_EQ(frame->status, FrameStatus::Truncated);
    EXPECT_TRUE(frame->Data().empty());
    EXPECT_FALSE(reader.Pending());
    EXPECT_FALSE(reader.Flush());

    // A lone FF waits: it may be the start of any frame.
    EXPECT_TRUE(reader.Feed(Bytes{0xFF}).empty());
    // A lone 0xFF names no command, so flushing it gives Unknown.
    EXPECT_EQ(reader.Flush()->command, HostCommand::Unknown);
}

} // namespace
} // namespace kyt::unitsim
