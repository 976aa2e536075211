/*
 * Pins the link layer's small helpers to exact values: frame checksum, CRC-32, name colour, text
 * cutting, time-of-day difference, coefficient word and ASCII-only text comparison. The cases
 * include empty input, zero and negative lengths, non-finite and huge numbers, and non-ASCII
 * bytes.
 */
#include "link/kyt_helpers.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Copies a string's bytes into a vector for the helpers that take byte pointers.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(FrameCheckSum, IsTheLowByteOfTheSum) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t len;
        uint8_t sum;
    };
    // FF + FF + FF + FF = 0x3FC, of which FC is kept. A zero or negative length sums nothing and
    // gives 0.
    const Case cases[] = {
        {{0xFF, 0x26, 0x81}, 3, 0xA6}, // run frame
        {{0xFF, 0x26, 0x80}, 3, 0xA5}, // stop frame
        {{0xFF, 0x5D, 0xAA}, 3, 0x06}, // parameter request
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 0xFC},
        {{0xFF, 0x26, 0x81}, 2, 0x25}, // only the first len bytes count
        {{0xFF}, 0, 0},
        {{0xFF}, -2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameCheckSum(c.bytes.data(), c.len), c.sum) << "len " << c.len;
}

TEST(CRC32, MatchesTheStandardVectors) {
    struct Case {
        std::string text;
        uint32_t crc;
    };
    // "123456789" → CBF43926 is the usual CRC-32 check value. Empty input gives 0, and so does a
    // negative length below.
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"", 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = Bytes(c.text);
        EXPECT_EQ(CRC32(b.data(), static_cast<int32_t>(b.size())), c.crc) << c.text;
    }
    const uint8_t one = 'a';
    EXPECT_EQ(CRC32(&one, -1), 0u);
}

TEST(NameToColor, IsTheLow24BitsOfTheCrcOfTheName) {
    EXPECT_EQ(NameToColor(""), 0u);
    EXPECT_EQ(NameToColor("COM3"), 0x24B26Cu); // CRC-32 of "COM3" is 2924B26C
    // A character's low byte counts: U+00E9 hashes as the single byte E9.
    EXPECT_EQ(NameToColor("\xC3\xA9"), 0xD4B551u);
    // Only the first 255 characters count.
    const std::string base(255, 'x');
    // Appending past the 255th character changes nothing, while changing a character inside the
    // first 255 changes the colour.
    EXPECT_EQ(NameToColor(base + "tail"), NameToColor(base));
    EXPECT_NE(NameToColor(base.substr(1) + "y"), NameToColor(base));
}

TEST(TextBefore, CutsAtTheFirstSeparator) {
    struct Case {
        std::string text, separator, before;
    };
    // A missing separator and an empty separator both leave the text whole; a leading separator
    // gives "".
    const Case cases[] = {
        {"KYT01=1", "=", "KYT01"}, {"a=b=c", "=", "a"}, {"no separator", "=", "no separator"},
        {"=lead", "=", ""},        {"a::b", "::", "a"}, {"", "=", ""},
        {"abc", "", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBefore(c.text, c.separator), c.before) << c.text;
}

TEST(MsOfDayDiff, WrapsAcrossMidnight) {
    EXPECT_EQ(MsOfDayDiff(5000, 1000), 4000);
    EXPECT_EQ(MsOfDayDiff(1000, 1000), 0);
    // Across midnight: 50 − 86399950 + 86400000 = 100.
    EXPECT_EQ(MsOfDayDiff(50, 86399950), 100);
}

TEST(CoefToWord, IsSigned88FixedPointTruncatedToHundredths) {
    struct Case {
        long double v;
        uint16_t word;
    };
    // The value is cut to whole hundredths, then multiplied by 256 / 100 and truncated. 1.13 → 113
    // → 289.28 → 289 = 0x121; −0.29 → −74.24 → −74 = 0xFFB6; 300 → 76800 = 0x12C00, of which
    // 0x2C00 is kept.
    const Case cases[] = {
        {0.5L, 0x0080},
        {-0.5L, 0xFF80},
        {1.5L, 0x0180},
        {-1.5L, 0xFE80},
        {0, 0x0000},
        {0.01L, 0x0002},
        {0.29L, 0x004A},
        {-0.29L, 0xFFB6},
        {0.57L, 0x0091},
        {1.13L, 0x0121},
        {2.01L, 0x0202},
        {0.999L, 0x00FD},
        {127.99L, 0x7FFD},
        {300, 0x2C00},
        // Coefficients cut to hundredths, not rounded.
        {0.289L, 0x0047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoefToWord(c.v), c.word) << static_cast<double>(c.v);
}

TEST(CoefToWord, TakesTheProductInLongDouble) {
    // 0.29 as a double lies below 0.29L; its product with 100 stays under 29.
    EXPECT_EQ(CoefToWord(0.29), 0x0047);
    EXPECT_EQ(CoefToWord(0.29L), 0x004A);
}

TEST(CoefToWord, NonFiniteAndHugeValuesGiveZero) {
    EXPECT_EQ(CoefToWord(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(CoefToWord(std::numeric_limits<long double>::infinity()), 0);
    EXPECT_EQ(CoefToWord(-std::numeric_limits<long double>::infinity()), 0);
    // Unlike 300, 1e30 gives 0 rather than its low 16 bits.
    EXPECT_EQ(CoefToWord(1e30L), 0);
}

TEST(SameText, IgnoresAsciiCaseOnly) {
    // Only ASCII letters fold; texts of different lengths never match.
    EXPECT_TRUE(SameText("com3", "COM3"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("COM3", "COM33"));
    EXPECT_FALSE(SameText("COM3", "COM4"));
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89")); // é and É are different bytes
}

} // namespace
} // namespace kyt
