/*
 * Saves and loads the graph's appearance as a text file with one value per line. ConfigWriter
 * appends values as CRLF lines in a fixed order, and ConfigReader reads them back in the same
 * order. Reading stops at the first missing or unreadable line with an error naming its number.
 * The text is stored as Windows-1252 through an atomic write and converted back to UTF-8 on
 * reading. Curve styles are taken from and given to the plot's per-curve settings, numbered from
 * 1.
 */
#include "calibration/graph_settings.h"

#include "numeric/parse_real.h"
#include "numeric/plot_settings.h"
#include "platform/atomic_file.h"
#include "platform/windows1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace kyt {

std::string ColorText(TColor color) {
    char text[16];
    // Writes "#" with six upper-case hex digits, e.g. 0xFF8000 gives "#FF8000".
    std::snprintf(text, sizeof text, "#%06X", unsigned(color));
    return text;
}

TColor ColorFromText(std::string_view text) {
    // Text without a leading "#", with anything but hex digits after trailing blanks are trimmed,
    // or with no digits gives color 0.
    if (text.empty() || text.front() != '#')
        return 0;
    text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return 0;
    return TColor(value);
}

namespace {

struct TCurveBlock {
    int Symbol, Size;
    TColor PointColor;
    int Step, LineStyle, Width;
    TColor LineColor;
};

class ConfigWriter {
public:
    void Int(long long v) { Line(std::to_string(v)); }
    void Flag(bool v) { Line(v ? "1" : "0"); }
    void Color(TColor c) { Line(ColorText(c)); }
    void Line(const std::string& s) { text_ += s + "\r\n"; }
    void Font(const TGraphFont& f) {
        Line(f.Name);
        Int(f.Size);
        Color(f.Color);
        Flag(f.Bold);
        Flag(f.Italic);
        Flag(f.Underline);
        Flag(f.StrikeOut);
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class ConfigReader {
public:
    explicit ConfigReader(std::string_view text) : text_(text) {}
    bool Line(std::string& out) {
        if (pos_ >= text_.size())
            return Fail(number_ + 1, "is missing");
        size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        // Both LF and CRLF line endings are accepted.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        out = line;
        return true;
    }
    bool Int(int& v) {
        std::string line;
        if (!Line(line))
            return false;
        std::string_view s = line;
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // A blank line, trailing text such as "12a", or a value out of int range is rejected.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty())
            return Fail(number_, "is not a number");
        return true;
    }
    bool Flag(bool& v) {
        int i = 0;
        if (!Int(i))
            return false;
        v = i != 0;
        return true;
    }
    bool Color(TColor& c) {
        std::string line;
        if (!Line(line))
            return false;
        // A color line never fails: unreadable text becomes 0.
        c = ColorFromText(line);
        return true;
    }
    bool Font(TGraphFont& f) {
        return Line(f.Name) && Int(f.Size) && Color(f.Color) && Flag(f.Bold) && Flag(f.Italic) &&
               Flag(f.Underline) && Flag(f.StrikeOut);
    }
    const std::string& Error() const { return error_; }

private:
    bool Fail(int line, const char* what) {
        error_ = "Line " + std::to_string(line) + " of the graph configuration file " + what + ".";
        return false;
    }
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
    std::string error_;
};

} // namespace

// A log scale spans decades with step 1, e.g. exponents -2 and 3 give 0.01 to 1000. A linear scale
// keeps min at 0 when forceOrigin is set and requires 0 < step < max - min, e.g. min 0, max 10,
// step 20 is rejected.
std::optional<TScaleArgs> ScaleFromEntries(const TAxisEntries& e, bool forceOrigin) {
    if (e.LogScale) {
        if (e.MinExponent >= e.MaxExponent)
            return std::nullopt;
        return TScaleArgs{true, std::pow(10.0, e.MinExponent), std::pow(10.0, e.MaxExponent), 1};
    }
    double min = 0, max = 0, step = 0;
    std::string minText = e.Min, maxText = e.Max, stepText = e.Step;
    if (!forceOrigin && !ParseReal(minText, min))
        return std::nullopt;
    if (!ParseReal(maxText, max) || !ParseReal(stepText, step))
        return std::nullopt;
    if (!(min < max) || !(step > 0) || !(step < max - min))
        return std::nullopt;
    return TScaleArgs{false, min, max, step};
}

std::string WriteGraphConfig(const std::filesystem::path& file, const TGraphSettings& s) {
    ConfigWriter w;
    w.Int(s.Xmin);
    w.Int(s.Ymin);
    w.Int(s.Xmax);
    w.Int(s.Ymax);
    w.Flag(s.GraphBorder);
    w.Flag(s.LgdBorder);
    w.Color(s.BorderColor);
    w.Color(s.GraphColor);
    w.Int(s.Grid);
    w.Flag(s.XAxis);
    w.Flag(s.YAxis);
    w.Int(s.AxisWidth);
    w.Color(s.AxisColor);
    w.Flag(s.ForceOrigin);
    w.Font(s.TitleFont);
    w.Font(s.AxesFont);
    w.Font(s.LegendFont);
    const int n = CurveCount();
    // The curve count comes first so the reader knows how many style blocks follow.
    w.Int(n);
    for (int i = 1; i <= n; ++i) {
        TCurveStyle style;
        GetCurveStyle(i, style);
        w.Int(style.Symbol);
        w.Int(style.SymbolSize);
        w.Color(style.PointColor);
        w.Int(style.Step);
        w.Int(int(style.LineStyle));
        w.Int(style.LineWidth);
        w.Color(style.LineColor);
    }
    std::string bytes;
    const TEncodeResult encoded = Utf8ToWindows1252(w.Text(), bytes);
    // A font name that Windows-1252 cannot encode stops the save before anything is written.
    if (!encoded.Ok)
        return "A font name holds a character that the graph configuration file cannot store.";
    std::string error;
    if (!WriteFileAtomically(file, bytes, &error))
        return error;
    return {};
}

std::string ReadGraphConfig(const std::filesystem::path& file, TGraphSettings& settings) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "The graph configuration file " + file.string() + " cannot be opened.";
    const std::string text = Windows1252ToUtf8(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ConfigReader r(text);
    // Reading into a copy leaves the caller's settings untouched if any line fails.
    TGraphSettings s = settings;
    int n = 0;
    const bool ok = r.Int(s.Xmin) && r.Int(s.Ymin) && r.Int(s.Xmax) && r.Int(s.Ymax) &&
                    r.Flag(s.GraphBorder) && r.Flag(s.LgdBorder) && r.Color(s.BorderColor) &&
                    r.Color(s.GraphColor) && r.Int(s.Grid) && r.Flag(s.XAxis) && r.Flag(s.YAxis) &&
                    r.Int(s.AxisWidth) && r.Color(s.AxisColor) && r.Flag(s.ForceOrigin) &&
                    r.Font(s.TitleFont) && r.Font(s.AxesFont) && r.Font(s.LegendFont) && r.Int(n);
    if (!ok)
        return r.Error();
    std::vector<TCurveBlock> curves(
        size_t(std::clamp(std::min(n, CurveCount()), 0, MaxCurveCount)));
    for (TCurveBlock& c : curves)
        if (!(r.Int(c.Symbol) && r.Int(c.Size) && r.Color(c.PointColor) && r.Int(c.Step) &&
              r.Int(c.LineStyle) && r.Int(c.Width) && r.Color(c.LineColor)))
            return r.Error();
    // Settings and curve styles change only after every block has been read.
    settings = s;
    for (size_t i = 0; i < curves.size(); ++i) {
        const TCurveBlock& c = curves[i];
        const int I = int(i) + 1;
        SetCurvePoints(I, c.Symbol, c.Size, c.PointColor);
        // An out-of-range line style skips only the line; points and step are still applied.
        if (c.LineStyle >= 0 && c.LineStyle <= int(TPenStyle::psClear))
            SetCurveLine(I, TPenStyle(c.LineStyle), c.Width, c.LineColor);
        SetCurveStep(I, c.Step);
    }
    return {};
}

} // namespace kyt
