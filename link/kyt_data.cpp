#include "link/kyt_data.h"

#include <algorithm>
#include <cstring>

namespace kyt {

void TKYTdata::SetData(const uint8_t* p, int32_t len) {
    flen = p ? std::clamp(len, 0, BufferSize) : 0;
    if (flen > 0)
        std::memcpy(fbuf.data(), p, size_t(flen));
    fix = 0;
}

uint8_t TKYTdata::CurrentTerm() {
    if (Eof())
        return 0;
    const int32_t start = fix;
    while (fix < flen && fbuf[size_t(fix)] != '#' && fbuf[size_t(fix)] != ';')
        ++fix;
    fterm.assign(reinterpret_cast<const char*>(fbuf.data()) + start, size_t(fix - start));
    // The delimiter is consumed; without one the packet's last byte is what ended the term.
    return fix < flen ? fbuf[size_t(fix++)] : fbuf[size_t(flen - 1)];
}

int32_t TKYTdata::Pos(uint8_t val) const {
    for (int32_t i = fix; i < flen; ++i)
        if (fbuf[size_t(i)] == val)
            return i;
    return -1;
}

} // namespace kyt
