#pragma once

#include <string>

namespace kyt {

// Reads a real typed by the user: optional leading spaces, an optional sign, digits with at most
// one '.', and an optional exponent ('E' or 'e', optional sign, digits). True, with x set, when
// the whole text is such a number ("1.5e3" gives 1500, "1.5x" and "" give false and leave x
// alone). A number too large for a double is refused; one too small for it reads as 0.
//
// When decimalSeparator is ',' every comma of the text is first replaced by a point, in the
// caller's text too, so "1,5" reads as 1.5. The program's separator is '.'.
bool ParseReal(std::string& text, double& x, char decimalSeparator = '.');

} // namespace kyt
