#include "platform/windows1252.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(Windows1252, EveryByteDecodesAndEncodesBackToItself) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const std::string text = Windows1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(text));
    std::string bytes;
    ASSERT_TRUE(Utf8ToWindows1252(text, bytes).Ok);
    EXPECT_EQ(bytes, all);
}

TEST(Windows1252, CharactersAndTheirBytes) {
    const struct {
        std::string utf8, bytes;
    } cases[] = {
        {"37 \xC2\xB0"
         "C",
         "37 \xB0"
         "C"},                                      // degree sign, Latin-1 range
        {"\xE2\x82\xAC", "\x80"},                   // euro sign, typographic range
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, // curly quotes
        {"\xC5\xB8", "\x9F"},                       // Y with diaeresis, last of the range
        {"\xC2\x8D", "\x8D"},                       // unassigned byte <-> C1 control
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8);
        std::string bytes;
        EXPECT_TRUE(Utf8ToWindows1252(c.utf8, bytes).Ok) << c.utf8;
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(Windows1252, EncodingNamesTheFirstCharacterItCannotHold) {
    const struct {
        std::string utf8;
        char32_t unrepresentable;
        size_t offset;
    } cases[] = {
        {"ab\xD0\x96\xE2\x82\xAC", 0x0416, 2}, // Cyrillic Zhe
        {"\xF0\x9F\x98\x80", 0x1F600, 0},      // outside the basic plane
        {"x\xC2\x80", 0x0080, 1},              // the C1 control whose byte is the euro sign
        {"ok\xB0", 0xFFFD, 2},                 // not UTF-8 at all
        {"\xED\xA0\x80", 0xFFFD, 0},           // a surrogate
    };
    for (const auto& c : cases) {
        std::string bytes;
        const TEncodeResult result = Utf8ToWindows1252(c.utf8, bytes);
        EXPECT_FALSE(result.Ok) << c.utf8;
        EXPECT_EQ(result.Unrepresentable, c.unrepresentable) << c.utf8;
        EXPECT_EQ(result.Offset, c.offset) << c.utf8;
    }
}

TEST(Windows1252, Utf8Validity) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC2\xB0\xE2\x82\xAC\xF4\x8F\xBF\xBF", true},
        {"\xB0", false},             // a lone Windows-1252 degree sign
        {"\xC0\xAF", false},         // overlong
        {"\xE2\x82", false},         // cut short
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xED\xBF\xBF", false},     // surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

} // namespace
} // namespace kyt
