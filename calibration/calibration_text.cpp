/*
 * Implements the number and line rules shared by calibration texts. GeneralText formats a real
 * through SignificantDigitsOf and FixedNotation, and ParseCalibrationReal reads numbers back
 * leniently. CommaText and SplitCommaText write and read comma lists whose items may be
 * double-quoted. TextLines and TextFileBytes convert between the file bytes, with their UTF-8
 * byte-order mark and CR LF endings, and a list of lines.
 */
#include "calibration/calibration_text.h"

#include "link/od_display_code.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kyt {

namespace {

constexpr int SignificantDigits = 15;
// The UTF-8 byte-order mark, written before every file and dropped when reading.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Blanks for trimming a number: space and tab only; a CR is trimmed separately at the end.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks are every control character and the space, as the list reader has always had them.
bool IsListBlank(char c) {
    // NUL is left out, so a NUL byte stays inside a bare item.
    return static_cast<unsigned char>(c) <= ' ' && c != '\0';
}

} // namespace

std::string GeneralText(long double x) {
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    // Zero, negative zero included, returns before the digit split.
    if (x == 0)
        return "0";
    const TSignificantDigits d = SignificantDigitsOf(x);
    // Exponents -5 through 14 give the header's fixed range from 0.00001 to below 1E15.
    if (d.exponent >= -5 && d.exponent < SignificantDigits)
        return FixedNotation(d);
    // Scientific form: first digit, '.' and the rest only when more digits follow, then 'E' and
    // the exponent with no '+': digits "15" with exponent -7 give "1.5E-7", digits "1" with
    // exponent 15 give "1E15".
    std::string result = d.negative ? "-" : "";
    result += d.digits.substr(0, 1);
    if (d.digits.size() > 1) {
        result += '.';
        result += d.digits.substr(1);
    }
    result += 'E';
    result += std::to_string(d.exponent);
    return result;
}

std::optional<long double> ParseCalibrationReal(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    // A trailing CR is trimmed too, so a value at the end of a CR LF line still reads.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, so "+-1" and "--1" stay refused.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Any text from_chars did not take refuses the whole value, e.g. "1.5x" or "1.5 2".
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large is refused; too small reads as 0, as a typed value always has. The text says
        // which: a negative exponent, or no exponent and no whole digit but 0.
        const size_t e = text.find_first_of("eE");
        // Example: "1e-5000" has '-' after the exponent mark and reads 0, "1e5000" is refused;
        // without an exponent, "0.000…1" has only zeros before '.', so it reads 0.
        const bool tooSmall =
            e != std::string_view::npos
                ? text.substr(e + 1).starts_with('-')
                : text.substr(0, text.find('.')).find_first_not_of('0') == std::string_view::npos;
        if (!tooSmall)
            return std::nullopt;
        value = 0;
    } else if (error != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

std::string CommaText(const std::vector<std::string>& items) {
    std::string result;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += ',';
        const std::string& item = items[i];
        // An empty item has nothing to quote, so it is written as nothing between commas.
        bool quote = false;
        for (char c : item)
            if (IsListBlank(c) || c == ',' || c == '"')
                quote = true;
        if (!quote) {
            result += item;
            continue;
        }
        result += '"';
        for (char c : item) {
            // Inner quotes are doubled: a"b is written as "a""b".
            if (c == '"')
                result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
    std::vector<std::string> items;
    size_t p = 0;
    // Blanks are skipped at the start, after each item and after each comma, so blanks between
    // items separate them like a comma: "1 2,3" gives 1, 2 and 3.
    const auto skipBlanks = [&] {
        while (p < text.size() && IsListBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < text.size()) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            // A quoted item without its closing quote takes the rest of the text.
            while (p < text.size()) {
                if (text[p] == '"') {
                    if (p + 1 < text.size() && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // A bare item ends at a blank or a comma; at a comma it is empty, so ",," gives three
            // empty items.
            while (p < text.size() && !IsListBlank(text[p]) && text[p] != ',')
                item += text[p++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < text.size() && text[p] == ',') {
            ++p;
            // Without this, "a," would give only {"a"} and the trailing empty item written by
            // CommaText would be lost.
            if (p == text.size())
                items.emplace_back();
            skipBlanks();
        }
    }
    return items;
}

std::vector<std::string> TextLines(std::string_view contents) {
    if (contents.starts_with(ByteOrderMark))
        contents.remove_prefix(ByteOrderMark.size());
    std::vector<std::string> lines;
    while (!contents.empty()) {
        const size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        // Only a CR right before the LF is removed; a CR elsewhere stays in the line.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        // The loop stops once contents is empty, so text ending in a newline gives no empty last
        // line.
        if (end == std::string_view::npos)
            break;
        contents.remove_prefix(end + 1);
    }
    return lines;
}

std::string TextFileBytes(const std::vector<std::string>& lines) {
    // Every line, the last included, gets CR LF, so TextLines gives back the same lines for any
    // lines without LF; an empty list gives only the byte-order mark.
    std::string bytes(ByteOrderMark);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace kyt
