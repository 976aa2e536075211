// Rules of the unit setup frame's editors and the units' panel that need no frame.
#include "experiment/dev_frame_rules.h"
#include "experiment/natural_compare.h"
#include "link/dlq_port.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Checks the unit setup frame's rules as plain functions called on literal inputs: speed stepping,
// which characters a unit name may hold, numbering of taken nicknames, the volume check against a
// calibration table, the run time line and natural ordering of strings. Only the nickname tests
// need state, a TDLQPort fixture that the units are given to one by one before UniqueNickName
// looks at them.
TEST(DevFrameRules, SpeedStepping) {
    struct Case {
        int32_t from, down, up;
    };
    // Each case is a start speed with the values one step down and one step up. Steps are 50, down
    // stops at 0 and up stops at 2400 (2380 gives 2400). A start under 50 steps up to exactly 50,
    // so 49 gives 50 while 60 gives 110.
    const Case cases[] = {
        {75, 0, 125}, {100, 50, 150}, {120, 70, 170},     {0, 0, 50},
        {49, 0, 50},  {60, 0, 110},   {2380, 2330, 2400}, {2400, 2350, 2400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedStepDown(c.from), c.down) << c.from;
        EXPECT_EQ(SpeedStepUp(c.from), c.up) << c.from;
    }
    // From 100 down: 50, then 0.
    EXPECT_EQ(SpeedStepDown(SpeedStepDown(100)), 0);
}

TEST(DevFrameRules, NameCharactersTypedOrPasted) {
    EXPECT_TRUE(NameCharAllowed('!'));
    EXPECT_TRUE(NameCharAllowed('>'));
    EXPECT_TRUE(NameCharAllowed('@'));
    EXPECT_TRUE(NameCharAllowed('}'));
    // Nearby punctuation is allowed, yet space, '?', '~', DEL, tab and any character past ASCII
    // are refused.
    for (char32_t refused : {U' ', U'?', U'~', U'\x7F', U'\t', U'é'})
        EXPECT_FALSE(NameCharAllowed(refused)) << uint32_t(refused);
    // Pasted text keeps the allowed characters, eight at most.
    EXPECT_EQ(FilterName("a b?c~d"), "abcd");
    // Dropping the space leaves "KYT1234567", ten characters, and the cut to eight gives
    // "KYT12345".
    EXPECT_EQ(FilterName("KYT 1234567"), "KYT12345");
    // Both UTF-8 bytes of each 'é' go, so "été" keeps only the 't'.
    EXPECT_EQ(FilterName("\xC3\xA9t\xC3\xA9"), "t");
}

class UniqueNameTest : public ::testing::Test {
protected:
    // Adds a port owned by the fixture's list, carrying the given device ID and nickname.
    void Unit(const std::string& ID, const std::string& name) {
        TDLQPort* port = ports.Give(std::make_unique<TDLQPort>());
        port->SetIDDevice(ID);
        port->SetNickName(name);
    }
    TDLQPort ports;
};

TEST_F(UniqueNameTest, TakenNamesGetTheNextNumber) {
    Unit("ID1", "a");
    // Names clash regardless of case, so the taken "a" sends "A" to "A(1)".
    EXPECT_EQ(UniqueNickName(ports, "ID9", "A"), "A(1)");
    Unit("ID2", "A(1)");
    EXPECT_EQ(UniqueNickName(ports, "ID9", "A"), "A(2)");
    Unit("ID3", "x(7)");
    // A name that already ends in a bracketed number has that number raised: "x(7)" is taken, so
    // "X(7)" becomes "X(8)".
    EXPECT_EQ(UniqueNickName(ports, "ID9", "X(7)"), "X(8)");
    Unit("ID4", "A(x)");
    // Brackets without a number count as part of the name, and "(1)" is appended after them.
    EXPECT_EQ(UniqueNickName(ports, "ID9", "A(x)"), "A(x)(1)");
    // The unit's own name is not another's.
    EXPECT_EQ(UniqueNickName(ports, "ID1", "A"), "A");
    EXPECT_EQ(UniqueNickName(ports, "ID9", "B"), "B");
}

TEST(DevFrameRules, VolumeCheckAgainstCalibratedVolumes) {
    const TCoefficients table = {{20, 1, 900, 0, 1}, {10, 1, 1000, 0, 1}};
    const std::string expected =
        "The chosen volume for device KYT00000000001 is not calibrated. To get the results for "
        "the this volume, please calibrate it first.\n\rAvailable volumes are from \"10\" to "
        "\"20\".\n\rAvailable calibrated volume will be chosen.";
    // 30 lies above the table and 5 below it. Both get the same message, which names the range low
    // to high although the table lists 20 first, and both get volume 10.
    for (int32_t outside : {30, 5}) {
        const auto correction = CheckVolume(table, outside, "KYT00000000001");
        ASSERT_TRUE(correction) << outside;
        EXPECT_EQ(correction->Message, expected);
        EXPECT_EQ(correction->Volume, 10);
    }
    EXPECT_FALSE(CheckVolume(table, 15, "KYT00000000001"));
    EXPECT_FALSE(CheckVolume(table, 20, "KYT00000000001"));
    // With no calibrated volumes at all, no correction is made.
    EXPECT_FALSE(CheckVolume({}, 30, "KYT00000000001"));
    // Volumes are compared rounded: 9.6 ml counts as 10.
    EXPECT_FALSE(CheckVolume({{9.6L, 1, 1}}, 10, "X"));
}

TEST(DevFrameRules, RunTimeLine) {
    // The argument is in minutes: 125 is 2 hours and 5 minutes.
    EXPECT_EQ(RunTimeLine(125), "Run time= 02:05 hh:mm");
    EXPECT_EQ(RunTimeLine(9), "Run time= 00:09 hh:mm");
    // Hours are not cut to two digits.
    EXPECT_EQ(RunTimeLine(6000), "Run time= 100:00 hh:mm");
    // A negative time shows as zero.
    EXPECT_EQ(RunTimeLine(-3), "Run time= 00:00 hh:mm");
}

TEST(NaturalCompare, DigitRunsCompareAsNumbers) {
    std::vector<std::string> entries;
    // Builds "11=KYT..." down to "0=KYT..." in reverse order, so the sort has to reorder them. A
    // text comparison would put "10" and "11" before "2".
    for (int i = 11; i >= 0; --i)
        entries.push_back(std::to_string(i) + "=KYT0000000000" + std::to_string(i % 10));
    std::sort(entries.begin(), entries.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompare(a, b) < 0; });
    // After the sort, the number before '=' must equal its position.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].substr(0, entries[i].find('=')), std::to_string(i));

    EXPECT_LT(NaturalCompare("a2", "a10"), 0);
    EXPECT_LT(NaturalCompare("A1", "b1"), 0);
    // Letters compare without regard to case.
    EXPECT_EQ(NaturalCompare("abc", "ABC"), 0);
    // Leading zeros do not change a number's value.
    EXPECT_EQ(NaturalCompare("x007", "x7"), 0);
    EXPECT_GT(NaturalCompare("x12345678901234567890", "x9"), 0); // beyond 64 bits
    // A string that is a prefix of another sorts first.
    EXPECT_LT(NaturalCompare("ab", "abc"), 0);
}

} // namespace
} // namespace kyt
