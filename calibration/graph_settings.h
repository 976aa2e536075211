#pragma once

#include "numeric/canvas.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kyt {

struct TGraphFont {
    std::string Name = "Sans Serif";
    int Size = 10; // points
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    friend bool operator==(const TGraphFont&, const TGraphFont&) = default;
};

// The curve-fit window's graph settings that the plotting library does not keep: where the plot
// window lies, colours, grid, axes and fonts. The curve styles, scales and titles live in the
// library (numeric/plot_settings.h).
struct TGraphSettings {
    // The plot window in % of the surface.
    int Xmin = 15, Ymin = 15, Xmax = 85, Ymax = 80;
    bool GraphBorder = true;
    bool LgdBorder = true;
    TColor BorderColor = 0xF0F0F0;
    TColor GraphColor = clWhite;
    int Grid = 3; // 0 none, 1 horizontal, 2 vertical, 3 both
    bool XAxis = true, YAxis = true;
    int AxisWidth = 1;
    TColor AxisColor = clBlack;
    bool ForceOrigin = false;
    TGraphFont TitleFont{"Sans Serif", 12, clBlack, true};
    TGraphFont AxesFont;
    TGraphFont LegendFont;
    friend bool operator==(const TGraphSettings&, const TGraphSettings&) = default;
};

// The graph configuration file: Windows-1252 text, one value per line, CR LF. Colours are "#"
// and at least six hexadecimal digits, red in the lowest byte.
//
// Writes `settings` and the styles of the library's curves (this thread's), whole or not at all.
// Returns "" or why it failed.
std::string WriteGraphConfig(const std::filesystem::path& file, const TGraphSettings& settings);

// Reads the file into `settings` and gives the library (this thread's) the styles of its first
// min(n, CurveCount()) curves. Nothing happens for a file that does not exist (returns "").
// A file that does not read changes nothing and returns why.
std::string ReadGraphConfig(const std::filesystem::path& file, TGraphSettings& settings);

// The "A&xes" entries of one axis in the graph options dialog.
struct TAxisEntries {
    bool LogScale = false;
    int MinExponent = 0, MaxExponent = 1; // 10^ exponents of a logarithmic axis
    std::string Min = "0", Max = "1", Step = "0.2";
};

// Arguments for SetXScale/SetYScale from the entries, or nothing when they are refused: a
// logarithmic axis needs MinExponent < MaxExponent; a linear one numbers with Min < Max and
// 0 < Step < Max - Min, its Min read as 0 with `forceOrigin`.
struct TScaleArgs {
    bool LogScale = false;
    double Min = 0, Max = 1, Step = 0.2;
};
std::optional<TScaleArgs> ScaleFromEntries(const TAxisEntries& entries, bool forceOrigin);

// "#" + six hexadecimal digits, and the colour of such a text (0 when it does not read).
std::string ColorText(TColor color);
TColor ColorFromText(std::string_view text);

} // namespace kyt
