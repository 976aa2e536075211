#include "link/unit_packet.h"

#include <numeric>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

uint8_t sumOf(const std::vector<uint8_t>& bytes, std::size_t count) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.begin() + count, 0u));
}

std::string text(const std::vector<uint8_t>& bytes, std::size_t first, std::size_t count) {
    return std::string(bytes.begin() + first, bytes.begin() + first + count);
}

TEST(UnitPacket, TermsAreSeparatedAndFollowedByChecksumAndEndByte) {
    const auto packet = BuildUnitPacket({"T371", "V2000", "s1"});
    ASSERT_EQ(packet.size(), 15u);
    EXPECT_EQ(text(packet, 0, 13), "T371#V2000#s1");
    EXPECT_EQ(packet[13], sumOf(packet, 13));
    EXPECT_EQ(packet[14], '\r');

    const auto ended = BuildUnitPacket({"F12345"}, '*');
    EXPECT_EQ(text(ended, 0, 6), "F12345");
    EXPECT_EQ(ended[6], sumOf(ended, 6));
    EXPECT_EQ(ended.back(), '*');

    EXPECT_EQ(BuildUnitPacket({}), (std::vector<uint8_t>{0x00, '\r'}));
}

// The setpoint block that the host reads at fixed byte offsets of a 57-byte packet.
TEST(UnitPacket, StatusPacketPutsSetpointsAtTheirFixedOffsets) {
    const auto packet =
        BuildUnitPacket({"T371", "V2000", "P10", "v1950", "s1", "t370", "d12", "o20",
                         "I?KYT00000000042"
                         "9H"});
    ASSERT_EQ(packet.size(), 57u);
    EXPECT_EQ(text(packet, 12, 2), "10");
    EXPECT_EQ(text(packet, 16, 4), "1950");
    EXPECT_EQ(text(packet, 22, 1), "1");
    EXPECT_EQ(text(packet, 25, 3), "370");
    EXPECT_EQ(text(packet, 30, 2), "12");
    EXPECT_EQ(text(packet, 34, 2), "20");
    EXPECT_EQ(text(packet, 39, 14), "KYT00000000042");
    EXPECT_EQ(text(packet, 53, 2), "9H");
    EXPECT_EQ(packet[55], sumOf(packet, 55));
}

} // namespace
} // namespace kyt
