#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// Number and line rules shared by every calibration text: calibration files, templates and
// frequency files, and the quality lines of a fit.

// x in the shortest general form with up to 15 significant digits and '.' as decimal separator:
// fixed notation from 0.00001 to below 1E15 in magnitude ("0.25", "-3", "123456789012345" is
// 1.23456789012345E14 cut to 15 digits), else "1.5E-7", "1E15"; "NAN", "INF", "-INF".
std::string GeneralText(long double x);

// Reads a real leniently: surrounding blanks, an optional '+' or '-', 'e' or 'E' exponents, and
// NaN and infinities in any case ("nan", "INF", "-Infinity"). Anything else, the empty text
// included, gives nothing.
std::optional<long double> ParseCalibrationReal(std::string_view text);

// A comma list: an item holding a space, a control character, a comma or a double quote is
// written between double quotes with inner quotes doubled; every other item bare, an empty item
// as nothing between two commas.
std::string CommaText(const std::vector<std::string>& items);

// The reverse: splits at commas and blanks outside quotes and removes the quotes ("" inside a
// quoted item is one quote). A comma with nothing after it ends the list with an empty item.
std::vector<std::string> SplitCommaText(std::string_view text);

// The lines of a UTF-8 text file: a leading byte-order mark is dropped, lines end at LF with an
// optional CR before it, and a last line may lack its newline.
std::vector<std::string> TextLines(std::string_view contents);

// The bytes of a calibration text: byte-order mark, then each line followed by CR LF.
std::string TextFileBytes(const std::vector<std::string>& lines);

} // namespace kyt
