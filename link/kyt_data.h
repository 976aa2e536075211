#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kyt {

// Tokenizer over one received unit packet. A packet is a run of terms, each ended by '#' or ';';
// the checksum and the last byte are not split off and stay at the end of the last term, behind
// the positions its reader uses.
class TKYTdata {
public:
    // Bytes a packet may hold; the rest of a longer one is not looked at.
    static constexpr int32_t BufferSize = 128;

    // Copies the first min(len, BufferSize) bytes and rewinds.
    void SetData(const uint8_t* p, int32_t len);

    // Reads the next term into Term() and returns the delimiter that ended it ('#' or ';'), or
    // the last byte read when the packet ended without one. At the end returns 0 and leaves
    // Term() as it was. A packet whose last byte is 0 thus returns 0 for its last term too: ask
    // Eof() to know whether a term was read.
    uint8_t CurrentTerm();
    // The current term, each byte as the character with that code.
    const std::string& Term() const { return fterm; }
    // True when every byte has been read.
    bool Eof() const { return fix >= flen; }
    // Index in the packet of the next byte equal to val from the read position; -1 when none.
    int32_t Pos(uint8_t val) const;

private:
    std::array<uint8_t, BufferSize> fbuf{};
    int32_t flen = 0;
    int32_t fix = 0;
    std::string fterm;
};

} // namespace kyt
