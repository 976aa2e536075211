#pragma once

#include <string>

namespace kyt {

// x rounded to at most 15 significant digits: its sign, the digits without trailing zeros and the
// decimal exponent of the first digit (1.5E-7 gives "15" and -7). x must be finite and not 0.
struct TSignificantDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
TSignificantDigits SignificantDigitsOf(long double x);
// Those digits in fixed notation: "0.00000015", "1500", "-2.5".
std::string FixedNotation(const TSignificantDigits& d);

// x in the shortest general form with at most 15 significant digits, "." as decimal separator
// and trailing zeros dropped, but always in fixed notation: 0.25 -> "0.25", 0 -> "0",
// 0.000001 -> "0.000001" (never "1E-6"). x must be finite.
std::string FixedGeneralText(long double x);

// The four characters a unit shows for its OD (sent back with SetOD). The digits of the whole
// part come first; after one digit follow the first two decimals (filled with zeros) and "0",
// or "8" for a negative OD; after two digits the first decimal (or zero) and "1", or "9" for a
// negative OD; three or more digits stand alone. So 1.23 -> "1230", -0.5 -> "0508",
// 12.34 -> "1231", -12.3 -> "1239", 123.4 -> "123", 1.000001 -> "1000". Decimals are cut, not
// rounded. value must be finite.
std::string ODDisplayCode(long double value);

} // namespace kyt
