/*
 * Draws a plot on a TCanvas: both axes with ticks and labels, a dotted grid, the graph title, data
 * curves as symbols joined by lines with optional error bars, and sampled function curves. Each
 * routine reads the plot window, axis scales, titles and curve styles afresh through the plot
 * module's getters. Values are mapped to pixels with XToPixel, YToPixel and PointToPixels. On a
 * logarithmic axis, data values first pass through log10 in AxisValue, while scale and tick values
 * are already exponents. The curve drawers put the canvas's pen and brush back when they finish;
 * DrawGrid restores its pen itself.
 */
#include "numeric/plot_drawing.h"

#include "numeric/number_format.h"
#include "numeric/strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kyt {
namespace {

// Linear tick values closer to 0 than this are labelled as 0, because adding Step over and over
// can leave a tiny residue where 0 should be.
constexpr double ZeroLabelLimit = 1.0E-10;

// Axis steps to draw: Round((Max - Min) / Step), at most MaxAxisTicks; -1 for none.
int StepCount(const TAxisScale& s) {
    const double n = std::nearbyint((s.Max - s.Min) / s.Step);
    // The negated test also rejects NaN, which Max = Min with a Step of 0 produces; -1 makes the
    // callers' loops run zero times. An infinite count is capped. With Min 0, Max 10 and Step 2.5
    // there are 4 steps, so 5 ticks.
    if (!(n >= 0.0))
        return -1;
    return n > MaxAxisTicks ? MaxAxisTicks : static_cast<int>(n);
}

// Axis value of a data value; values <= 0 have none on a logarithmic axis and lie off it.
double AxisValue(bool logScale, double v) {
    if (!logScale)
        return v;
    return v > 0.0 ? std::log10(v) : -std::numeric_limits<double>::infinity();
}

// The row of y, with the far side kept for a value off the axis (NaN counts as below).
int SignedRow(double y) {
    const int p = YToPixel(y);
    if (p != OffAxisPixel)
        return p;
    return YToRow(y) < 0.0 ? -OffAxisPixel : OffAxisPixel;
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// Puts the canvas's pen and brush back when a curve operation ends.
class TCanvasStyleGuard {
public:
    explicit TCanvasStyleGuard(TCanvas& canvas)
        : canvas_(canvas), pen_(canvas.Pen()), brush_(canvas.Brush()) {}
    ~TCanvasStyleGuard() {
        canvas_.SetPen(pen_);
        canvas_.SetBrush(brush_);
    }
    TCanvasStyleGuard(const TCanvasStyleGuard&) = delete;
    TCanvasStyleGuard& operator=(const TCanvasStyleGuard&) = delete;

private:
    TCanvas& canvas_;
    TCanvasPen pen_;
    TCanvasBrush brush_;
};

void ApplyPointStyle(TCanvas& canvas, const TCurveStyle& c) {
    canvas.SetPen({c.PointColor, TPenStyle::psSolid, c.LineWidth});
    // Symbols 0, 1, 3 and 5 are filled with the point colour, while 2, 4 and 6 are outlines over a
    // clear brush. Symbol 0 is a single pixel in the brush colour set here.
    const bool filled = c.Symbol == 0 || c.Symbol == 1 || c.Symbol == 3 || c.Symbol == 5;
    canvas.SetBrush({c.PointColor, filled ? TBrushStyle::bsSolid : TBrushStyle::bsClear});
}

void ApplyLineStyle(TCanvas& canvas, const TCurveStyle& c) {
    canvas.SetPen({c.LineColor, c.LineStyle, c.LineWidth});
}

// The far ends reach S + 1, the same right and bottom bounds that the circle and the square in
// DrawSymbol use.
void DrawPlus(TCanvas& canvas, int x, int y, int S) {
    Line(canvas, x, y - S, x, y + S + 1);
    Line(canvas, x - S, y, x + S + 1, y);
}

void DrawCross(TCanvas& canvas, int x, int y, int S) {
    Line(canvas, x - S, y - S, x + S + 1, y + S + 1);
    Line(canvas, x - S, y + S, x + S + 1, y - S - 1);
}

// Symbol codes: 0 is a pixel, 1/2 a circle, 3/4 a square, 5/6 a triangle with its apex at row y -
// S - 1, 7 a plus, 8 a cross and 9 both. Any other code draws nothing.
void DrawSymbol(TCanvas& canvas, int x, int y, int symbol, int S) {
    switch (symbol) {
    case 0:
        canvas.SetPixel(x, y, canvas.Brush().Color);
        break;
    case 1:
    case 2:
        canvas.Ellipse(x - S, y - S, x + S + 1, y + S + 1);
        break;
    case 3:
    case 4:
        canvas.Rectangle(x - S, y - S, x + S + 1, y + S + 1);
        break;
    case 5:
    case 6: {
        const std::array<TPoint, 3> corners = {TPoint{x - S, y + S}, TPoint{x + S + 1, y + S},
                                               TPoint{x, y - S - 1}};
        canvas.Polygon(corners);
        break;
    }
    case 7:
        DrawPlus(canvas, x, y, S);
        break;
    case 8:
        DrawCross(canvas, x, y, S);
        break;
    case 9:
        DrawPlus(canvas, x, y, S);
        DrawCross(canvas, x, y, S);
        break;
    default:
        break;
    }
}

// Bar of NSD deviations s around y at pixel (xp, yp), caps W pixels to each side.
void DrawErrorBar(TCanvas& canvas, int xp, int yp, double y, double s, int NSD, int W,
                  bool logScale) {
    const TPlotWindow w = GetPlotWindow();
    // An end past Ymax or before Ymin is clamped to that row and gets no cap. An end between them
    // gets a cap from xp - W to xp + W + 1.
    int low = SignedRow(AxisValue(logScale, y - NSD * s));
    int high = SignedRow(AxisValue(logScale, y + NSD * s));
    if (low > w.Ymax)
        low = w.Ymax;
    else
        Line(canvas, xp - W, low, xp + W + 1, low);
    if (high < w.Ymin)
        high = w.Ymin;
    else
        Line(canvas, xp - W, high, xp + W + 1, high);
    Line(canvas, xp, yp, xp, low);
    Line(canvas, xp, yp, xp, high);
}

void DrawPoints(TCanvas& canvas, const TVector& X, const TVector& Y, const TVector* S, int NSD,
                int Lb, int Ub, int I) {
    TCurveStyle c;
    if (!GetCurveStyle(I, c))
        return;
    // Indices stop at Ub or at the end of the shorter of X and Y, whichever comes first. The size
    // is cast before subtracting 1, so an empty vector gives -1 and the loop does not run.
    const long long last =
        std::min<long long>(Ub, static_cast<long long>(std::min(X.size(), Y.size())) - 1);
    long long k = Lb;
    // For example, Lb = -5 with Step 3 advances k by 6 to 1, the first non-negative index of -5,
    // -2, 1, ...
    if (k < 0) // keep the step's phase from Lb
        k += (-k + c.Step - 1) / c.Step * c.Step;
    const bool logX = GetXScale().LogScale;
    const bool logY = GetYScale().LogScale;
    const int W = c.SymbolSize * SymbolUnit();

    TCanvasStyleGuard guard(canvas);
    bool previousInside = false;
    int px = 0;
    int py = 0;
    for (; k <= last; k += c.Step) {
        const auto i = static_cast<std::size_t>(k);
        int xp = 0;
        int yp = 0;
        const bool inside = PointToPixels(AxisValue(logX, X[i]), AxisValue(logY, Y[i]), xp, yp);
        // Only points inside the window get a symbol, plus an error bar when S has a positive
        // entry for the index. A line joins two consecutive points only when both are inside. The
        // point style is set again for each point because ApplyLineStyle has replaced the pen.
        if (inside) {
            ApplyPointStyle(canvas, c);
            DrawSymbol(canvas, xp, yp, c.Symbol, W);
            if (S != nullptr && i < S->size() && (*S)[i] > 0.0)
                DrawErrorBar(canvas, xp, yp, Y[i], (*S)[i], NSD, W, logY);
            if (previousInside && c.LineStyle != TPenStyle::psClear) {
                ApplyLineStyle(canvas, c);
                Line(canvas, px, py, xp, yp);
            }
        }
        previousInside = inside;
        px = xp;
        py = yp;
    }
}

} // namespace

// On a logarithmic axis v is an exponent. Beyond ±3 the label is "1.0E" followed by the formatted
// exponent; otherwise it is the formatted 10^v, so v = -2 gives the text of 0.01.
std::string AxisLabel(const TAxisScale& scale, double v) {
    if (!scale.LogScale)
        return TrimSpaces(FormatNumber(v));
    if (v < -3.0 || v > 3.0)
        return "1.0E" + TrimSpaces(FormatNumber(v));
    return TrimSpaces(FormatNumber(std::pow(10.0, v)));
}

void DrawXAxis(TCanvas& canvas) {
    const TPlotWindow w = GetPlotWindow();
    const TAxisScale X = GetXScale();
    // The tick length and the label gap are half the height of "M"; minor ticks on a log axis are
    // two thirds of that.
    const int h = canvas.TextHeight("M") / 2;
    const int minor = static_cast<int>(std::nearbyint(0.67 * h));
    Line(canvas, w.Xmin, w.Ymax, w.Xmax, w.Ymax);
    const int N = StepCount(X);
    double v = X.Min;
    for (int i = 0; i <= N; ++i, v += X.Step) {
        if (!X.LogScale && std::fabs(v) < ZeroLabelLimit)
            v = 0.0;
        const int p = XToPixel(v);
        Line(canvas, p, w.Ymax, p, w.Ymax + h);
        const std::string label = AxisLabel(X, v);
        canvas.TextOut(p - canvas.TextWidth(label) / 2, w.Ymax + h, label);
        // Minor ticks sit at v + log10(2..9) after every tick but the last, so with a one-decade
        // Step none fall beyond Max.
        if (X.LogScale && i < N)
            for (int j = 2; j <= 9; ++j) {
                const int q = XToPixel(v + std::log10(j));
                Line(canvas, q, w.Ymax, q, w.Ymax + minor);
            }
    }
    const std::string title = GetXTitle();
    // Label tops sit h below the axis; the title goes 4h below it, centred on the window.
    if (!title.empty())
        canvas.TextOut((w.Xmin + w.Xmax) / 2 - canvas.TextWidth(title) / 2, w.Ymax + 4 * h, title);
}

void DrawYAxis(TCanvas& canvas) {
    const TPlotWindow w = GetPlotWindow();
    const TAxisScale Y = GetYScale();
    const int cw = canvas.TextWidth("M") / 2;
    const int h = canvas.TextHeight("M") / 2;
    const int minor = static_cast<int>(std::nearbyint(0.67 * cw));
    Line(canvas, w.Xmin, w.Ymin, w.Xmin, w.Ymax);
    const int N = StepCount(Y);
    double v = Y.Min;
    for (int i = 0; i <= N; ++i, v += Y.Step) {
        if (!Y.LogScale && std::fabs(v) < ZeroLabelLimit)
            v = 0.0;
        const int p = YToPixel(v);
        Line(canvas, w.Xmin, p, w.Xmin - cw, p);
        const std::string label = AxisLabel(Y, v);
        // Labels end cw to the left of the axis, right-aligned, and are raised by h, half the text
        // height, so they centre on the tick.
        canvas.TextOut(w.Xmin - cw - canvas.TextWidth(label), p - h, label);
        if (Y.LogScale && i < N)
            for (int j = 2; j <= 9; ++j) {
                const int q = YToPixel(v + std::log10(j));
                Line(canvas, w.Xmin, q, w.Xmin - minor, q);
            }
    }
    const std::string title = GetYTitle();
    if (!title.empty())
        canvas.TextOut(w.Xmin, w.Ymin - 3 * h, title);
}

void DrawGrid(TCanvas& canvas, int grid) {
    const bool horizontal = grid == GridHorizontal || grid == GridBoth;
    const bool vertical = grid == GridVertical || grid == GridBoth;
    if (!horizontal && !vertical)
        return;
    const TPlotWindow w = GetPlotWindow();
    const TCanvasPen saved = canvas.Pen();
    TCanvasPen dotted = saved;
    dotted.Style = TPenStyle::psDot;
    canvas.SetPen(dotted);
    if (horizontal) {
        const TAxisScale Y = GetYScale();
        const int N = StepCount(Y);
        // Only inner lines, c = 1..N-1, are drawn, so none fall at Min or Max. Positions are Min +
        // c * Step rather than the running sum the axes use.
        for (int c = 1; c < N; ++c) {
            const int p = YToPixel(Y.Min + c * Y.Step);
            Line(canvas, w.Xmin, p, w.Xmax, p);
        }
    }
    if (vertical) {
        const TAxisScale X = GetXScale();
        const int N = StepCount(X);
        for (int c = 1; c < N; ++c) {
            const int p = XToPixel(X.Min + c * X.Step);
            Line(canvas, p, w.Ymin, p, w.Ymax);
        }
    }
    canvas.SetPen(saved);
}

void DrawGraphTitle(TCanvas& canvas) {
    const std::string title = GetGraphTitle();
    if (title.empty())
        return;
    const TPlotWindow w = GetPlotWindow();
    canvas.TextOut((w.Xmin + w.Xmax) / 2 - canvas.TextWidth(title) / 2,
                   w.Ymin - canvas.TextHeight(title), title);
}

void DrawCurve(TCanvas& canvas, const TVector& X, const TVector& Y, int Lb, int Ub, int I) {
    DrawPoints(canvas, X, Y, nullptr, 0, Lb, Ub, I);
}

void DrawCurveWithErrorBars(TCanvas& canvas, const TVector& X, const TVector& Y, const TVector& S,
                            int NSD, int Lb, int Ub, int I) {
    DrawPoints(canvas, X, Y, &S, NSD, Lb, Ub, I);
}

void DrawFunction(TCanvas& canvas, const std::function<double(double)>& f, double Xmin, double Xmax,
                  int Npt, int I) {
    TCurveStyle c;
    if (!GetCurveStyle(I, c) || Npt < 2 || c.LineStyle == TPenStyle::psClear)
        return;
    const TAxisScale X = GetXScale();
    const bool logY = GetYScale().LogScale;
    // An empty or reversed range falls back to the X axis range. Both ranges are in axis units, so
    // on a logarithmic X axis Xmin = 0 and Xmax = 2 evaluate f from 1 to 100.
    if (Xmin >= Xmax) {
        Xmin = X.Min;
        Xmax = X.Max;
    }
    const auto toPixels = [&](double x, int& xp, int& yp) {
        const double y = f(X.LogScale ? std::pow(10.0, x) : x);
        return PointToPixels(x, AxisValue(logY, y), xp, yp);
    };

    TCanvasStyleGuard guard(canvas);
    ApplyLineStyle(canvas, c);
    // Npt segments come from Npt + 1 samples: Xmin 0, Xmax 1 and Npt 4 sample at 0, 0.25, 0.5,
    // 0.75 and 1. A segment is drawn only when both of its ends are inside the window.
    const double dx = (Xmax - Xmin) / Npt;
    double x = Xmin;
    int px = 0;
    int py = 0;
    bool previousInside = toPixels(x, px, py);
    for (int i = 1; i <= Npt; ++i) {
        x += dx;
        int xp = 0;
        int yp = 0;
        const bool inside = toPixels(x, xp, yp);
        if (inside && previousInside)
            Line(canvas, px, py, xp, yp);
        previousInside = inside;
        px = xp;
        py = yp;
    }
}

} // namespace kyt
