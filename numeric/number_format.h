#pragma once

#include <string>
#include <string_view>

namespace kyt {

// Number output of the numerical library: one current format (width, decimals, exponent
// notation, trailing zeros) that the format dialog sets and the parameter dialog and the axis
// labels use, over locale-free real-to-text rules that the optimisers' logs use directly. The
// decimal separator is always '.', whatever the user's locale.
//
// The current format is kept per thread, like the error code; it starts as width 10, 4 decimals,
// fixed notation, trailing zeros dropped.

// Stores Width only if 1 <= Width <= 80 and Decimals only if 0 <= Decimals <= 20; always stores
// both flags.
void SetNumberFormat(int Width, int Decimals, bool ExpoNotation, bool KeepZeros);

// x under the current format: exponent notation gives " " + ExponentText(x, Width - 1), else
// FixedText(x, Width, Decimals); then DropTrailingZeros unless KeepZeros.
// With the initial format 2.5 gives "    2.5" (the fixed text "    2.5000" without its zeros).
std::string FormatNumber(double x);

// n right-aligned in Width - Decimals - 1 characters ("    7" with the initial format).
std::string FormatInteger(long long n);

// "100.000" -> "100", "  1.500E+0003" -> "  1.5E+0003", "100" -> "100": trailing zeros of the
// mantissa (the part before the first 'E', else 'e') go, and so does a '.' they leave last. A
// text whose mantissa has no '.' is returned unchanged. Leading spaces stay.
std::string DropTrailingZeros(std::string_view s);

// x rounded to d decimals (d < 0 counts as 0), at least one digit before the point, no point
// when d = 0, at most 18 significant digits (further positions '0'), right-aligned in w
// characters and never cut. Ties of exactly representable values round to even. Values beyond
// 2^119 in magnitude or with a decimal exponent outside -35..35 get ExponentText(x, w).
std::string FixedText(double x, int w, int d);

// Sign position (' ' or '-'), one digit, '.', w - 9 digits, 'E', the exponent's sign and four
// exponent digits, rounded to w - 8 significant digits: ExponentText(0.01, 12) is
// " 1.000E-0002". A width below 10 counts as 10; beyond 26 the text is padded on the left.
std::string ExponentText(double x, int w);

// n right-aligned in w characters, never cut.
std::string IntegerText(long long n, int w);

// Infinities and NaN, in every form above: "+Inf", "-Inf" or "Nan" right-aligned in w.

} // namespace kyt
