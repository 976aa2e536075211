/*
 * Splits a received packet into terms with TKYTdata and checks each term together with the byte
 * that ended it. It also checks the 128-byte cap on what SetData keeps.
 */
#include "link/kyt_data.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

struct Read {
    std::string term;
    uint8_t delimiter;
    bool operator==(const Read&) const = default;
};

// CurrentTerm must be read before Term, because Term consumes the term. When no # or ; remains,
// the packet's last byte is reported as the delimiter and also stays in the term, as the "\r" and
// NUL cases show.
std::vector<Read> ReadAll(const std::string& packet) {
    TKYTdata data;
    data.SetData(reinterpret_cast<const uint8_t*>(packet.data()), int32_t(packet.size()));
    std::vector<Read> terms;
    while (!data.Eof()) {
        const uint8_t delimiter = data.CurrentTerm();
        terms.push_back({data.Term(), delimiter});
    }
    // Once Eof holds, CurrentTerm reports 0.
    EXPECT_EQ(data.CurrentTerm(), 0) << "nothing left";
    return terms;
}

TEST(KYTdata, SplitsTermsAtHashAndSemicolon) {
    struct Case {
        std::string packet;
        std::vector<Read> terms;
    };
    const Case cases[] = {
        {"T371#V2000;s1#IxA\r", {{"T371", '#'}, {"V2000", ';'}, {"s1", '#'}, {"IxA\r", '\r'}}},
        {"##", {{"", '#'}, {"", '#'}}},
        {"s1#", {{"s1", '#'}}},
        {"", {}},
        {std::string("G1\0", 3), {{std::string("G1\0", 3), 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.packet), c.terms) << c.packet;
}

TEST(KYTdata, KeepsAtMost128BytesAndFindsBytesAhead) {
    std::string packet(200, 'a');
    // Only the first 128 bytes are kept, so the # at 127 is the last byte kept and it ends a
    // 127-byte term; the # at 150 is never taken.
    packet[127] = '#';
    packet[150] = '#';
    TKYTdata data;
    data.SetData(reinterpret_cast<const uint8_t*>(packet.data()), int32_t(packet.size()));
    EXPECT_EQ(data.Pos('#'), 127);
    EXPECT_EQ(data.CurrentTerm(), '#');
    EXPECT_EQ(data.Term().size(), 127u);
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.Pos('#'), -1) << "byte 150 was never taken";

    // Null data reads as empty whatever length is given.
    data.SetData(nullptr, 10);
    EXPECT_TRUE(data.Eof());
}

} // namespace
} // namespace kyt
