/*
 * Checks the byte frames built for the device against fixed hex strings, one table per command
 * family. Each frame is rendered by hex and compared whole, so any change in header, payload,
 * checksum or end byte shows up under the failing case's label. Most frames start with FF and a
 * command byte and end with a checksum byte and then 23; the watchdog frame is the single byte 23,
 * and the exit-stop frame ends at its checksum.
 */
#include "link/host_frames.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Renders bytes as upper-case two-digit hex separated by single spaces, e.g. {0xFF, 0x26} becomes
// "FF 26"; an empty vector gives "".
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t b : bytes) {
        char cell[4];
        // A cell holds at most a space, two digits and the terminating NUL, exactly its 4 bytes;
        // the first byte gets no leading space.
        std::snprintf(cell, sizeof cell, "%s%02X", text.empty() ? "" : " ", b);
        text += cell;
    }
    return text;
}

struct FrameCase {
    const char* what;
    std::vector<uint8_t> sent;
    const char* expected;
};

void expectFrames(const std::vector<FrameCase>& cases) {
    for (const FrameCase& c : cases)
        EXPECT_EQ(hex(c.sent), c.expected) << c.what;
}

// The temperature and speed builders send 0 for this input.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Run frame checksum: FF + 26 + 81 = 0x1A6, of which the low byte A6 is sent. The two measure
// frames are the run frame and then the run/stop frame with 41.
TEST(HostFrames, RunStopAndFixedFrames) {
    const auto measure = MeasureFrames();
    expectFrames({
        {"run", RunDeviceFrame(), "FF 26 81 A6 23"},
        {"stop", StopDeviceFrame(), "FF 26 80 A5 23"},
        {"run/stop 41", SetRunStopFrame(0x41), "FF 26 C1 E6 23"},
        {"measure, first", measure[0], "FF 26 81 A6 23"},
        {"measure, second", measure[1], "FF 26 C1 E6 23"},
        {"get params", GetParamsFrame(), "FF 5D AA 06 23"},
        {"watchdog", WatchdogFrame(), "23"},
        {"exit stop", ExitStopFrame(), "FF 26 00 25"},
    });
    // The 50 ms measure pause is pinned next to the frames it belongs with.
    EXPECT_EQ(MeasurePause, std::chrono::milliseconds(50));
}

TEST(HostFrames, SetTempSplitsWholeDegreesAndTenthsInExtendedPrecision) {
    struct Case {
        float temp;
        const char* whole;
        const char* tenths;
    };
    // Worked example for 37.5: the whole 37 is 0x25 with checksum FF + 21 + 25 = 0x145 → 45, and
    // the tenths 5 give FF + 22 + 05 = 0x126 → 26. For 36.96 the 9.6 tenths round to 10 (0A) and
    // go out as they are.
    const Case cases[] = {
        {37.5f, "FF 21 25 45 23", "FF 22 05 26 23"},
        // 2.5 tenths round to the even 2.
        {37.25f, "FF 21 25 45 23", "FF 22 02 23 23"},
        // Single arithmetic would give 4, 8 and 0 tenths here.
        {0.35f, "FF 21 00 20 23", "FF 22 03 24 23"},
        {1.85f, "FF 21 01 21 23", "FF 22 09 2A 23"},
        {0.05f, "FF 21 00 20 23", "FF 22 01 22 23"},
        // Tenths are not carried into the degrees.
        {36.96f, "FF 21 24 44 23", "FF 22 0A 2B 23"},
        // Negative temperatures go out in two's complement, both bytes.
        {-5.5f, "FF 21 FB 1B 23", "FF 22 FB 1C 23"},
        {-0.5f, "FF 21 00 20 23", "FF 22 FB 1C 23"},
        // A signed byte saturates instead of wrapping (300 would read as 44).
        {300.0f, "FF 21 7F 9F 23", "FF 22 00 21 23"},
        {-300.0f, "FF 21 80 A0 23", "FF 22 00 21 23"},
        {NaN, "FF 21 00 20 23", "FF 22 00 21 23"},
    };
    for (const Case& c : cases) {
        // The whole-degree frame comes first and the tenths frame second; both are checked for
        // every temperature.
        const auto frames = SetTempFrames(c.temp);
        EXPECT_EQ(hex(frames[0]), c.whole) << c.temp;
        EXPECT_EQ(hex(frames[1]), c.tenths) << c.temp;
    }
}

TEST(HostFrames, SetpointsRoundHalfToEvenAndSaturateAtOneByte) {
    // Speed goes out in tens of rpm: 2000 → 200 = C8, with checksum FF + 23 + C8 = 0x1EA → EA.
    // 2555 gives 255.5, which ties to the even 256 and then saturates at FF.
    expectFrames({
        {"2000 rpm", SetVelocityFrame(2000), "FF 23 C8 EA 23"},
        {"25 rpm: 2.5 tens", SetVelocityFrame(25), "FF 23 02 24 23"},
        {"35 rpm: 3.5 tens", SetVelocityFrame(35), "FF 23 04 26 23"},
        {"2555 rpm: 256 after the tie", SetVelocityFrame(2555), "FF 23 FF 21 23"},
        {"2560 rpm", SetVelocityFrame(2560), "FF 23 FF 21 23"},
        {"negative speed", SetVelocityFrame(-10), "FF 23 00 22 23"},
        {"NaN speed", SetVelocityFrame(NaN), "FF 23 00 22 23"},
        {"period 2.5", SetPeriodFrame(2.5f), "FF 24 02 25 23"},
        {"period 3.5", SetPeriodFrame(3.5f), "FF 24 04 27 23"},
        {"period 300", SetPeriodFrame(300), "FF 24 FF 22 23"},
        {"reverse spin off", SetRSPeriodFrame(0), "FF 25 00 24 23"},
        {"reverse spin 10 s", SetRSPeriodFrame(10), "FF 25 0A 2E 23"},
        {"reverse spin -3 s", SetRSPeriodFrame(-3), "FF 25 00 24 23"},
        {"volume 20", SetVolumeFrame(20), "FF 27 14 3A 23"},
        {"volume 0.5", SetVolumeFrame(0.5f), "FF 27 00 26 23"},
        {"volume 1.5", SetVolumeFrame(1.5f), "FF 27 02 28 23"},
        {"volume infinite", SetVolumeFrame(std::numeric_limits<float>::infinity()),
         "FF 27 FF 25 23"},
    });
}

// The ID payload is 14 bytes after FF 5A B1, padded with spaces or cut. The OD code is 4 bytes and
// is padded with 00 rather than spaces. A name is 8 bytes padded with spaces, so "Bioreactor1"
// sends only "Bioreact".
TEST(HostFrames, TextCommandsSendLowBytesPaddedOrCut) {
    expectFrames({
        {"ID of 14", SetIDFrame("ABCDEFGHIJKLMN"),
         "FF 5A B1 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E F3 23"},
        {"ID of 16 is cut", SetIDFrame("ABCDEFGHIJKLMNOP"),
         "FF 5A B1 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E F3 23"},
        {"short ID filled with spaces", SetIDFrame("KYT1"),
         "FF 5A B1 4B 59 54 31 20 20 20 20 20 20 20 20 20 20 73 23"},
        {"OD code of 4", SetODFrame("1230"), "FF 5B 31 32 33 30 20 23"},
        {"OD code of 3", SetODFrame("123"), "FF 5B 31 32 33 00 F0 23"},
        {"OD code of 5 is cut", SetODFrame("12345"), "FF 5B 31 32 33 34 24 23"},
        {"name of 7", SetNameFrame("Reactor"), "FF 80 52 65 61 63 74 6F 72 20 6F 23"},
        {"name of 11", SetNameFrame("Bioreactor1"), "FF 80 42 69 6F 72 65 61 63 74 A8 23"},
        // U+0141 sends 41; U+1F600 is two UTF-16 units (D83D DE00) and sends 3D 00.
        {"UTF-8 name", SetNameFrame("\xC5\x81\xF0\x9F\x98\x80"),
         "FF 80 41 3D 00 20 20 20 20 20 9D 23"},
        {"UTF-16 name", SetNameFrame(u"\u0141\U0001F600"), "FF 80 41 3D 00 20 20 20 20 20 9D 23"},
    });
    // An empty name builds no frame at all rather than eight spaces.
    EXPECT_TRUE(SetNameFrame("").empty());
    EXPECT_TRUE(SetNameFrame(u"").empty());
}

TEST(HostFrames, MalformedUtf8SendsReplacementLowByte) {
    // A lone continuation byte and a truncated sequence each become U+FFFD (low byte FD); the
    // byte after the truncation is kept.
    EXPECT_EQ(hex(SetNameFrame("\x80"
                               "A\xE2\x82"
                               "B")),
              "FF 80 FD 41 FD 42 20 20 20 20 7C 23");
}

TEST(HostFrames, TemperatureCoefficientsAreSignedFixedPointWords) {
    EXPECT_EQ(hex(SetTemperatureCoefficientsFrame(0.5L, -0.5L, 1.5L, -1.5L)),
              "FF 5C 00 80 FF 80 01 80 FE 80 59 23");

    struct Case {
        long double value;
        const char* word;
    };
    const Case cases[] = {
        {0.5L, "00 80"},
        {-0.5L, "FF 80"},
        {1.5L, "01 80"},
        {-1.5L, "FE 80"},
        // Truncated to hundredths: 0.29 (extended) is 29 hundredths, 29 * 256 / 100 = 74.
        {0.29L, "00 4A"},
        // The nearest double to 0.29 is just below it: 28 hundredths, 71.
        {static_cast<long double>(0.29), "00 47"},
        {0.0L, "00 00"},
        // Past the 8.8 range the low 16 bits go out as they are.
        {200.0L, "C8 00"},
        {std::numeric_limits<long double>::quiet_NaN(), "00 00"},
        {std::numeric_limits<long double>::infinity(), "00 00"},
    };
    for (const Case& c : cases) {
        const std::string frame = hex(SetTemperatureCoefficientsFrame(c.value, 0, 0, 0));
        // In the hex text the first word starts at character 6, after "FF 5C ", and spans five
        // characters, so only the first coefficient is compared.
        EXPECT_EQ(frame.substr(6, 5), c.word) << static_cast<double>(c.value);
    }
}

} // namespace
} // namespace kyt
