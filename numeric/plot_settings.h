#pragma once

#include "numeric/canvas.h"

#include <string>

namespace kyt {

// What a plot is made of before it is drawn: the surface size, the plot window on it, the scale
// of each axis, the titles and up to 255 curve styles. There is one graph at a time, kept per
// thread like the library's other settings. The drawing (numeric/plot_drawing.h) reads it and
// never changes it.
//
// Values far outside the axes map to the pixel OffAxisPixel, which lies outside every window.
// None of this touches the library's error code.

// One axis. Min, Max and Step are in axis units: on a logarithmic axis decimal exponents, so
// Min -1 and Max 3 span 0.1 to 1000 with one decade a step.
struct TAxisScale {
    bool LogScale = false;
    double Min = 0.0;
    double Max = 1.0;
    double Step = 0.2;

    friend bool operator==(const TAxisScale&, const TAxisScale&) = default;
};

// Pixel bounds of the plot window; rows grow downwards, so Ymin is the top.
struct TPlotWindow {
    int Xmin = 0;
    int Xmax = 100;
    int Ymin = 0;
    int Ymax = 100;

    friend bool operator==(const TPlotWindow&, const TPlotWindow&) = default;
};

// Symbols: 0 a pixel, 1/2 full/open circle, 3/4 full/open square, 5/6 full/open triangle,
// 7 plus, 8 cross, 9 star.
inline constexpr int MaxSymbol = 9;
inline constexpr int MaxCurveCount = 255;
inline constexpr int OffAxisPixel = 30000;

struct TCurveStyle {
    int Symbol = 1;
    int SymbolSize = 1; // in symbol units (surface width div 250 pixels)
    TColor PointColor = clRed;
    TPenStyle LineStyle = TPenStyle::psSolid; // psClear: points are not joined
    int LineWidth = 1;
    TColor LineColor = clRed;
    std::string Legend; // at most 30 characters
    int Step = 1;       // every Step-th point is drawn
};

// Stores the surface size; the symbol unit becomes width div 250 and the window's right and
// bottom move to the surface's edges. Configures the 9 default curves unless curves exist;
// false when they cannot be had.
bool StartGraphics(int width, int height);

// The window in percent of the surface: X1..X2 is taken when 0 <= X1 < X2 <= 100 and Y1..Y2
// (from the top) when 0 <= Y1 < Y2 <= 100. With drawFrame the window's frame is drawn on the
// canvas with its current pen and brush.
void SetPlotWindow(TCanvas& canvas, int X1, int X2, int Y1, int Y2, bool drawFrame);
TPlotWindow GetPlotWindow();
int SymbolUnit();

// Scales in data units. Logarithmic: when 0 < Min < Max the axis spans the whole decades around
// them (0.05..200 gives exponents -2..3); the step is always one decade. Linear: Min and Max are
// taken when Min < Max, Step when Step > 0.
void SetXScale(bool LogScale, double Min, double Max, double Step);
void SetYScale(bool LogScale, double Min, double Max, double Step);
// In axis units.
TAxisScale GetXScale();
TAxisScale GetYScale();

void SetGraphTitle(const std::string& title);
void SetXTitle(const std::string& title);
void SetYTitle(const std::string& title);
std::string GetGraphTitle();
std::string GetXTitle();
std::string GetYTitle();

// 0..255 curves; a new curve I gets symbol ((I - 1) mod 9) + 1, size 1, colour ((I - 1) mod 9)
// of red, green, blue, fuchsia, aqua, lime, navy, olive, purple for its points and line, a
// solid line of width 1, step 1 and the legend "Y" + I. Curves that go and come back get the
// defaults again. A count outside 0..255 is refused.
bool SetCurveCount(int N);
int CurveCount();

// Curve I (1..CurveCount()); setters take each value only when valid (symbol 0..9, sizes,
// widths and steps > 0, colours 0..MaxPlotColor) and ignore an invalid I. For an invalid I the
// getters leave their outputs alone, GetCurveStep gives 1 and GetCurveLegend "".
void SetCurvePoints(int I, int Symbol, int SymbolSize, TColor PointColor);
void GetCurvePoints(int I, int& Symbol, int& SymbolSize, TColor& PointColor);
void SetCurveLine(int I, TPenStyle LineStyle, int LineWidth, TColor LineColor);
void GetCurveLine(int I, TPenStyle& LineStyle, int& LineWidth, TColor& LineColor);
void SetCurveStep(int I, int Step);
int GetCurveStep(int I);
std::string GetCurveLegend(int I);
// The whole style of curve I; false for an invalid I.
bool GetCurveStyle(int I, TCurveStyle& style);

// Axis units to pixels: Round((x - X.Min) * factor) + Xmin, and Round((Y.Max - y) * factor) +
// Ymin for rows, with factor the window's pixels per axis unit; OffAxisPixel where that pixel
// would be 30000 or more in magnitude, and for NaN.
int XToPixel(double x);
int YToPixel(double y);
// Both pixels; true when the point lies in the window, edges included.
bool PointToPixels(double x, double y, int& xp, int& yp);
// The row of y before rounding, for clipping against the window (may be infinite or NaN).
double YToRow(double y);

} // namespace kyt
