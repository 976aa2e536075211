/*
 * Compares strings in natural order and returns -1, 0 or 1. Digit runs compare as whole numbers of
 * any length, and other characters compare one by one, ignoring ASCII case.
 */
#include "experiment/natural_compare.h"

#include <cstddef>

namespace kyt {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Numbers of any length: skip leading zeros, then the longer run is the larger.
            size_t si = i;
            size_t sj = j;
            while (si < a.size() && a[si] == '0')
                ++si;
            while (sj < b.size() && b[sj] == '0')
                ++sj;
            size_t ei = si;
            size_t ej = sj;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Example: "007" against "10" skips the zeros, leaving significant runs of lengths 1
            // and 2, so the result is -1.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            // With equal lengths, digit text order matches numeric order. "01" and "1" compare
            // equal, and the scan continues after both runs.
            if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = Lower(a[i]);
        const char cb = Lower(b[j]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string is a prefix of the other, the longer one is larger, so "a" comes before
    // "ab".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace kyt
