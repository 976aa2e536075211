/*
 * Produces the decimal text behind a unit's OD display code. SignificantDigitsOf takes the digits
 * and exponent from scientific to_chars output, FixedNotation lays them out without an exponent,
 * and ODDisplayCode joins the whole part's digits with the first decimals of that text and a sign
 * and position digit.
 */
#include "link/od_display_code.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace kyt {
namespace {

constexpr int SignificantDigits = 15;

// Characters from..from+count-1 (counted from 1) of text, as far as it has them.
std::string_view Copy(std::string_view text, size_t from, size_t count) {
    // from counts from 1; a start outside the text gives an empty view, and substr cuts a count
    // that runs past the end.
    if (from < 1 || from > text.size())
        return {};
    return text.substr(from - 1, count);
}

} // namespace

TSignificantDigits SignificantDigitsOf(long double x) {
    // d.ddddddddddddddde±x: the rounded significant digits and where the point goes.
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits: 1.5E-7 prints as
    // 1.50000000000000e-07, giving digits 150000000000000 and exponent -7 before the zeros are
    // trimmed.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x,
                                       std::chars_format::scientific, SignificantDigits - 1);
    const std::string_view text(buffer, size_t(written.ptr - buffer));
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    TSignificantDigits d;
    d.negative = mantissa.front() == '-';
    if (d.negative)
        mantissa.remove_prefix(1);
    for (char c : mantissa)
        if (c != '.')
            d.digits += c;
    // atoi reads the exponent's sign and leading zero, so "-07" gives -7.
    d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

std::string FixedNotation(const TSignificantDigits& d) {
    std::string result = d.negative ? "-" : "";
    // Exponent -7 with digits 15 gives "0." followed by six zeros and then 15, that is 0.00000015.
    if (d.exponent < 0) {
        result += "0.";
        result.append(size_t(-d.exponent - 1), '0');
        result += d.digits;
    } else {
        // Digits up to position exponent + 1 form the whole part: 15 with exponent 3 gives 1500,
        // and 25 with exponent 0 gives 2.5.
        const size_t whole = size_t(d.exponent) + 1;
        if (d.digits.size() <= whole) {
            result += d.digits;
            result.append(whole - d.digits.size(), '0');
        } else {
            result += d.digits.substr(0, whole);
            result += '.';
            result += d.digits.substr(whole);
        }
    }
    return result;
}

std::string FixedGeneralText(long double x) {
    // Zero has no leading significant digit to place, so it is handled apart.
    return x == 0 ? "0" : FixedNotation(SignificantDigitsOf(x));
}

std::string ODDisplayCode(long double value) {
    const long double whole = std::trunc(value);
    // The integer part of a finite long double has fewer than 5000 digits, so the buffer holds it.
    char buffer[8000];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(whole),
                                       std::chars_format::fixed, 0);
    std::string s(buffer, written.ptr);
    // f reads "0.ddd" for a fraction and "0" for none, so taking from its third character yields
    // the decimals; the sign is added separately, which is how -0.5 gives whole digits "0" and
    // then "0508".
    const std::string f = FixedGeneralText(std::fabs(value - whole));
    const bool positive = value >= 0;
    // 1.23: "1" plus the decimals "23" plus "0" gives 1230; a fraction of 0 adds "00".
    if (s.size() == 1) {
        s += Copy(f, 3, 2);
        if (s.size() == 1)
            s += "00";
        else if (s.size() == 2)
            s += "0";
        s += positive ? "0" : "8";
    } else if (s.size() == 2) {
        s += Copy(f, 3, 1);
        if (s.size() == 2)
            s += "0";
        s += positive ? "1" : "9";
    }
    return s;
}

} // namespace kyt
