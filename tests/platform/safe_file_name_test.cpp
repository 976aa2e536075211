/*
 * Checks that names turned into file names cannot leave their folder and still fit the byte limit.
 * Separators, NUL and colons become underscores, the bare "." and ".." are replaced, and long
 * names are cut on a UTF-8 character boundary so that room is left for a caller's suffix.
 */
#include "platform/safe_file_name.h"

#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Builds count copies of a character, which may be several bytes long.
std::string Repeated(std::string_view character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += character;
    return text;
}

TEST(FileSafeName, KeepsNamesInsideTheirFolder) {
    // Only the bare dot names are replaced. Three dots and non-ASCII letters pass unchanged, and
    // an empty name stays empty.
    const struct {
        std::string in, out;
    } cases[] = {
        {"New Experiment 12-12-2026 14:05", "New Experiment 12-12-2026 14_05"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"Versuch ä", "Versuch ä"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSafeName(c.in), c.out) << c.in;
}

// The experiment edit takes 128 characters; in these scripts that is far more than 255 bytes.
TEST(FileSafeName, CutsLongNamesOnACharacterBoundaryLeavingRoomForTheSuffix) {
    const struct {
        const char* what;
        std::string in;
        size_t reserved;
        size_t characterBytes;
    } cases[] = {
        {"Cyrillic", Repeated("Ж", 128), 4, 2},
        {"CJK", Repeated("漢", 128), 9, 3},
        {"emoji", Repeated("😀", 64), 4, 4},
        {"ASCII", Repeated("a", 300), 0, 1},
    };
    for (const auto& c : cases) {
        const std::string name = FileSafeName(c.in, c.reserved);
        // The result plus the reserved bytes must fit, while one more character must not, so at
        // most one character's worth of room is wasted. If the limit is 255 with 4 reserved, 251
        // bytes remain, and two-byte characters fill 250 of them.
        EXPECT_LE(name.size() + c.reserved, MaxFileNameBytes) << c.what;
        EXPECT_GT(name.size() + c.reserved + c.characterBytes, MaxFileNameBytes)
            << c.what << ": cut more than one character too many";
        EXPECT_EQ(name.size() % c.characterBytes, 0u) << c.what << ": cut inside a character";
        EXPECT_EQ(c.in.compare(0, name.size(), name), 0) << c.what;
    }
    EXPECT_EQ(FileSafeName(Repeated("Ж", 10), 4), Repeated("Ж", 10)) << "short names stay whole";
    // A reservation larger than the limit leaves no room, so the name comes back empty.
    EXPECT_EQ(FileSafeName("abc", 300), "") << "no room at all";
}

TEST(FileSafeName, BytesThatAreNotUtf8AreCutWhereTheLimitFalls) {
    const std::string stray(300, '\x80');
    // Bytes that are not UTF-8 offer no character boundary, so the cut falls exactly at the limit
    // minus the reserve.
    EXPECT_EQ(FileSafeName(stray, 5).size(), MaxFileNameBytes - 5);
    // A cut that would split the trailing multibyte character drops that character whole.
    EXPECT_EQ(CutOnCharacterBoundary("a\xE6\xBC\xA2", 3), "a");
    EXPECT_EQ(CutOnCharacterBoundary("a\xE6\xBC\xA2", 4), "a\xE6\xBC\xA2");
}

} // namespace
} // namespace kyt
