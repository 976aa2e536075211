#include "numeric/parse_real.h"

#include "numeric/strings.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace kyt {
namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Length of the digit run of s starting at pos.
std::size_t DigitRun(std::string_view s, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n < s.size() && IsDigit(s[pos + n]))
        ++n;
    return n;
}

// The decimal exponent of the number's leading digit, roughly: enough to tell a number beyond
// the double range from one below it.
long long Magnitude(std::string_view mantissa, long long exponent) {
    const std::size_t point = mantissa.find('.');
    const std::size_t intDigits = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return 0;
    const long long lead = first < intDigits ? static_cast<long long>(intDigits - first) - 1
                                             : -static_cast<long long>(first - intDigits);
    return lead + exponent;
}

} // namespace

bool ParseReal(std::string& text, double& x, char decimalSeparator) {
    if (decimalSeparator == ',')
        text = ReplaceChar(text, U',', U'.');

    std::string_view s(text);
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    s.remove_prefix(start);

    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign is left out of what from_chars reads, which takes no '+'.
    const std::string_view number = s;

    std::size_t pos = DigitRun(s, 0);
    std::size_t digits = pos;
    if (pos < s.size() && s[pos] == '.') {
        const std::size_t fraction = DigitRun(s, pos + 1);
        digits += fraction;
        pos += 1 + fraction;
    }
    if (digits == 0)
        return false;
    const std::string_view mantissa = s.substr(0, pos);
    long long exponent = 0;
    if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e')) {
        std::size_t p = pos + 1;
        bool negativeExponent = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
            negativeExponent = s[p] == '-';
            ++p;
        }
        const std::size_t run = DigitRun(s, p);
        if (run == 0)
            return false;
        // Beyond this many digits the exponent is out of any double's reach anyway.
        for (std::size_t i = 0; i < run && exponent < 100000; ++i)
            exponent = exponent * 10 + (s[p + i] - '0');
        if (negativeExponent)
            exponent = -exponent;
        pos = p + run;
    }
    if (pos != s.size())
        return false;

    double value = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                                     std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        if (Magnitude(mantissa, exponent) > 0)
            return false;
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != number.data() + number.size()) {
        return false;
    }
    x = negative ? -value : value;
    return true;
}

} // namespace kyt
