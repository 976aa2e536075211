/*
 * Turns doubles and integers into right-aligned text of a given width with '.' as the separator,
 * using std::to_chars so the output does not depend on the locale. FixedText and ExponentText both
 * go through ToDecimal, which rounds |x| to a number of significant digits and splits off its
 * decimal exponent. FixedText falls back to ExponentText for very large or very small magnitudes,
 * and builds its own digits-then-zeros text once more than 18 significant positions would be
 * needed. FormatNumber and FormatInteger apply the per-thread current format that SetNumberFormat
 * changes; padding only ever adds spaces.
 */
#include "numeric/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace kyt {
namespace {

// The current format; SetNumberFormat stores Width only within 1..80 and Decimals only within
// 0..20, and the defaults lie inside those ranges.
struct TNumberFormat {
    int Width = 10;
    int Decimals = 4;
    bool ExpoNotation = false;
    bool KeepZeros = false;
};

thread_local TNumberFormat currentFormat;

// Texts carry at most this many significant digits, further positions are '0'; a double needs
// only 17 to be read back exactly.
constexpr int MaxSignificant = 18;

// Fixed notation only up to here; larger values are written with an exponent.
constexpr double MaxFixed = 0x1p119;
constexpr int MaxFixedExponent = 35;

// Adds spaces on the left up to w characters; a longer text is returned whole, so the result can
// be wider than w.
std::string PadLeft(std::string s, int w) {
    if (std::ssize(s) < w)
        s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string NonFiniteText(double x, int w) {
    return PadLeft(std::isnan(x) ? "Nan" : (x > 0 ? "+Inf" : "-Inf"), w);
}

// |x| as significant digits d0 d1 ... and the decimal exponent of d0, correctly rounded.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
};

// Prints a in scientific form with significant - 1 digits after the point, then drops the point:
// 1234.5 with 3 significant digits prints "1.23e+03" and gives Digits "123", Exponent 3. The
// exponent's '+' is skipped because from_chars does not accept it.
TDecimal ToDecimal(double a, int significant) {
    char buf[64];
    const auto res = std::to_chars(std::begin(buf), std::end(buf), a, std::chars_format::scientific,
                                   significant - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    TDecimal dec;
    for (char c : text.substr(0, e))
        if (c != '.')
            dec.Digits += c;
    std::size_t pos = e + 1;
    if (text[pos] == '+')
        ++pos;
    std::from_chars(text.data() + pos, text.data() + text.size(), dec.Exponent);
    return dec;
}

// Fixed text of a value with more significant positions than MaxSignificant: its rounded digits,
// then zeros.
std::string FixedFromDigits(const TDecimal& dec, int d) {
    const std::string& digits = dec.Digits;
    const int e = dec.Exponent;
    std::string intPart;
    std::string fraction;
    if (e >= 0) {
        const auto intDigits = static_cast<std::size_t>(e) + 1;
        intPart = digits.substr(0, intDigits);
        intPart.resize(intDigits, '0');
        if (intDigits < digits.size())
            fraction = digits.substr(intDigits);
    } else {
        intPart = "0";
        fraction = std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
    if (d == 0)
        return intPart;
    // FixedText takes this path only when d exceeds the fraction digits held here, so resize only
    // appends zeros: 1E20 with d = 2 gives "100000000000000000000.00".
    fraction.resize(static_cast<std::size_t>(d), '0');
    return intPart + '.' + fraction;
}

} // namespace

void SetNumberFormat(int Width, int Decimals, bool ExpoNotation, bool KeepZeros) {
    if (Width >= 1 && Width <= 80)
        currentFormat.Width = Width;
    if (Decimals >= 0 && Decimals <= 20)
        currentFormat.Decimals = Decimals;
    currentFormat.ExpoNotation = ExpoNotation;
    currentFormat.KeepZeros = KeepZeros;
}

std::string FormatNumber(double x) {
    const TNumberFormat& f = currentFormat;
    std::string s =
        f.ExpoNotation ? ' ' + ExponentText(x, f.Width - 1) : FixedText(x, f.Width, f.Decimals);
    return f.KeepZeros ? s : DropTrailingZeros(s);
}

std::string FormatInteger(long long n) {
    return IntegerText(n, currentFormat.Width - currentFormat.Decimals - 1);
}

std::string DropTrailingZeros(std::string_view s) {
    auto split = s.find('E');
    if (split == std::string_view::npos)
        split = s.find('e');
    if (split == std::string_view::npos)
        split = s.size();
    std::string mantissa(s.substr(0, split));
    // Without a point the zeros are digits of an integer and must stay.
    if (mantissa.find('.') == std::string::npos)
        return std::string(s);
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.')
        mantissa.pop_back();
    return mantissa.append(s.substr(split));
}

std::string FixedText(double x, int w, int d) {
    if (!std::isfinite(x))
        return NonFiniteText(x, w);
    d = std::max(d, 0);
    const double a = std::fabs(x);
    std::string body;
    // Zero is written directly, without ToDecimal; -0.0 is not below 0, so it gets no '-' sign.
    if (a == 0.0) {
        body = d == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(d), '0');
    } else {
        const TDecimal dec = ToDecimal(a, MaxSignificant);
        if (a > MaxFixed || dec.Exponent < -MaxFixedExponent || dec.Exponent > MaxFixedExponent)
            return ExponentText(x, w);
        // The positions needed are the integer digits (Exponent + 1) plus d: 2.5 with d = 4 needs
        // 5, so to_chars prints it as "2.5000".
        if (dec.Exponent + 1 + d > MaxSignificant) {
            body = FixedFromDigits(dec, d);
        } else {
            // At most MaxSignificant digits before the point plus d <= 52 after it.
            char buf[128];
            const auto res =
                std::to_chars(std::begin(buf), std::end(buf), a, std::chars_format::fixed, d);
            body.assign(buf, res.ptr);
        }
    }
    if (x < 0)
        body.insert(0, 1, '-');
    return PadLeft(std::move(body), w);
}

std::string ExponentText(double x, int w) {
    if (!std::isfinite(x))
        return NonFiniteText(x, w);
    const int width = std::max(w, 10);
    // Nine characters are fixed (sign, first digit, point, 'E', exponent sign and four exponent
    // digits), and the rest hold fraction digits, at most 17: with w = 10, -1234.5 becomes
    // "-1.2E+0003".
    const int fractionDigits = std::min(width - 9, MaxSignificant - 1);
    const TDecimal dec = ToDecimal(std::fabs(x), fractionDigits + 1);
    std::string s;
    s += x < 0 ? '-' : ' ';
    s += dec.Digits[0];
    s += '.';
    s.append(dec.Digits, 1);
    s += 'E';
    s += dec.Exponent < 0 ? '-' : '+';
    const std::string exponent = IntegerText(std::abs(dec.Exponent), 0);
    s.append(4 - std::min<std::size_t>(exponent.size(), 4), '0'); // |exponent| <= 324
    s += exponent;
    return PadLeft(std::move(s), width);
}

std::string IntegerText(long long n, int w) {
    char buf[32];
    const auto res = std::to_chars(std::begin(buf), std::end(buf), n);
    return PadLeft(std::string(buf, res.ptr), w);
}

} // namespace kyt
