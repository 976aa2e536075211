/*
 * Reads the curve-fit data file into a TCurveFitData. The whole file is loaded as bytes and turned
 * into UTF-8 if needed, then a small line reader walks it. Header lines come first, then one point
 * per line. The result is built in a local object and moved into the caller's data only after
 * every line has passed, so any error leaves the caller's data as it was.
 */
#include "calibration/curve_fit_data.h"

#include "platform/windows1252.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace kyt {

// Every vector holds n + 1 entries because points are indexed from 1 and slot 0 is unused.
void TCurveFitData::SetPoints(TVector x, TVector y, int n) {
    N = n;
    X = std::move(x);
    Y = std::move(y);
    // The fit vectors are recreated at the new size, so any earlier fit results are dropped.
    for (TVector* v : {&S, &Ycalc, &Residuals, &NormResiduals})
        *v = TVector(size_t(n) + 1);
}

namespace {

class LineReader {
public:
    // Keeps a view into the text, so the string must outlive the reader.
    explicit LineReader(std::string_view text) : text_(text) {}
    // The next line without its end; false at the end of the text.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size())
            return false;
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // Strips a CR so that files with Windows line ends give the same lines.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // At the last line this moves past the end, so the next call returns false. A final
        // newline therefore yields no extra empty line.
        pos_ = end + 1;
        ++number_;
        return true;
    }
    int Number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

void SkipBlanks(std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
}

// A leading integer of the line (blanks around it; whatever follows a blank is ignored).
bool ReadInteger(std::string_view s, long long& n) {
    SkipBlanks(s);
    // Integer from_chars takes a '-' but not a leading '+', so "+2" is rejected.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end == s.data())
        return false;
    // "2 variables" passes, but "2x" fails because the digits must end at a blank or at the end of
    // the line.
    return end == s.data() + s.size() || *end == ' ' || *end == '\t';
}

// A leading real of s, consumed; only plain decimal numbers read.
bool ReadReal(std::string_view& s, double& x) {
    SkipBlanks(s);
    // The first-character check plus the isfinite test below reject words such as "inf" or "nan".
    // For example, "-inf" passes the check but fails isfinite.
    if (s.empty() || !(std::isdigit((unsigned char)s.front()) || s.front() == '-' ||
                       s.front() == '+' || s.front() == '.'))
        return false;
    // Floating-point from_chars does not accept '+', so it is skipped here.
    const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), x);
    if (ec != std::errc() || !std::isfinite(x))
        return false;
    if (end != s.data() + s.size() && *end != ' ' && *end != '\t')
        return false;
    // Consumes the number so that the second call in the point loop reads y from the same line.
    s.remove_prefix(size_t(end - s.data()));
    return true;
}

std::string LineError(int line, const std::string& what) {
    return "Line " + std::to_string(line) + " of the data file " + what;
}

} // namespace

std::string ReadDataFile(const std::filesystem::path& file, TCurveFitData& data) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "The data file " + file.string() + " cannot be opened.";
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return "The data file " + file.string() + " cannot be read.";
    if (!IsValidUtf8(bytes))
        bytes = Windows1252ToUtf8(bytes);

    LineReader lines(bytes);
    std::string_view line;
    TCurveFitData read;
    read.FileName = file.string();
    if (!lines.Next(line))
        return "The data file is empty.";
    read.Title = line;
    long long count = 0;
    // The header lines are read in sequence, so their line numbers are fixed and written out.
    if (!lines.Next(line) || !ReadInteger(line, count))
        return LineError(2, "does not hold the number of variables.");
    if (count != 2)
        return TwoVariablesMessage;
    if (!lines.Next(line))
        return LineError(3, "is missing (name of the X variable).");
    read.XName = line;
    if (!lines.Next(line))
        return LineError(4, "is missing (name of the Y variable).");
    read.YName = line;
    long long n = 0;
    if (!lines.Next(line) || !ReadInteger(line, n))
        return LineError(5, "does not hold the number of points.");
    if (n < 1 || n > MaxDataPoints)
        return "The number of points must lie between 1 and " + std::to_string(MaxDataPoints) +
               " (the data file gives " + std::to_string(n) + ").";
    TVector x(size_t(n) + 1), y(size_t(n) + 1);
    // Each point line must start with x then y. For example, "1.5 2e3 note" gives x = 1.5 and y =
    // 2000.
    for (size_t i = 1; i <= size_t(n); ++i) {
        if (!lines.Next(line))
            return "The data file ends after " + std::to_string(i - 1) + " of its " +
                   std::to_string(n) + " points.";
        if (!ReadReal(line, x[i]) || !ReadReal(line, y[i]))
            return LineError(lines.Number(), "does not start with two numbers.");
    }
    read.SetPoints(std::move(x), std::move(y), int(n));
    data = std::move(read);
    return {};
}

} // namespace kyt
