/*
 * Keeps one graph record per thread, which the setters write and the getters and pixel mappings
 * read. The pixel window and the axis scales together fix FactX and FactY. These are recomputed
 * whenever either changes, so XToPixel and YToPixel always match the current settings. Window
 * percentages are taken of the stored surface size, so StartGraphics has to set that size first.
 * Curve styles sit in a vector reached as 1..CurveCount through Curve, which turns a bad index
 * into null so every accessor can ignore it.
 */
#include "numeric/plot_settings.h"

#include "numeric/axis_scaling.h"
#include "numeric/number_format.h"
#include "numeric/strings.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace kyt {
namespace {

// Width and Height stay 0 until StartGraphics runs, so a window set in percent before then
// collapses to pixel 0 on that axis.
struct TGraphState {
    int Width = 0;
    int Height = 0;
    int SymbolUnit = 0;
    TPlotWindow Window;
    TAxisScale X;
    TAxisScale Y;
    // Pixels per axis unit, as the initial window and scales give them.
    double FactX = 100.0;
    double FactY = 100.0;
    std::string GraphTitle;
    std::string XTitle = "X";
    std::string YTitle = "Y";
    std::vector<TCurveStyle> Curves;
};

// Each thread has its own graph, so settings made on one thread are not seen by drawing on
// another.
thread_local TGraphState graph;

constexpr std::array<TColor, 9> DefaultColors = {clRed,  clGreen, clBlue,  clFuchsia, clAqua,
                                                 clLime, clNavy,  clOlive, clPurple};

// Symbols and colours cycle with period 9. For example, I = 11 gives symbol (10 mod 9) + 1 = 2,
// colour index 1 (clGreen) and legend "Y11".
TCurveStyle DefaultCurve(int I) {
    TCurveStyle c;
    c.Symbol = (I - 1) % 9 + 1;
    c.SymbolSize = 1;
    c.PointColor = DefaultColors[static_cast<std::size_t>((I - 1) % 9)];
    c.LineStyle = TPenStyle::psSolid;
    c.LineWidth = 1;
    c.LineColor = c.PointColor;
    c.Legend = "Y" + TrimLeftSpaces(FormatInteger(I));
    c.Step = 1;
    return c;
}

bool ValidColor(TColor c) {
    return c >= 0 && c <= MaxPlotColor;
}

TCurveStyle* Curve(int I) {
    if (I < 1 || I > static_cast<int>(graph.Curves.size()))
        return nullptr;
    return &graph.Curves[static_cast<std::size_t>(I - 1)];
}

void UpdateFactX() {
    graph.FactX = (graph.Window.Xmax - graph.Window.Xmin) / (graph.X.Max - graph.X.Min);
}

void UpdateFactY() {
    graph.FactY = (graph.Window.Ymax - graph.Window.Ymin) / (graph.Y.Max - graph.Y.Min);
}

// Refused bounds keep the old Min and Max. The LogScale flag is taken either way, so after a
// refused change of mode the old bounds are read in the new mode. Logarithmic bounds are rounded
// outward to whole exponents (3..50 becomes 0..2), and the Step argument is then ignored.
void SetScale(TAxisScale& scale, bool LogScale, double Min, double Max, double Step) {
    scale.LogScale = LogScale;
    if (LogScale) {
        if (Min > 0.0 && Min < Max) {
            scale.Min = RoundDown(std::log10(Min));
            scale.Max = RoundUp(std::log10(Max));
        }
        scale.Step = 1.0;
    } else {
        if (Min < Max) {
            scale.Min = Min;
            scale.Max = Max;
        }
        if (Step > 0.0)
            scale.Step = Step;
    }
}

// Round(offset * factor) + origin, or OffAxisPixel where that lands 30000 or more pixels away
// (and where it is no number at all). Deciding on the pixel rather than on the value keeps an
// axis whose whole range lies far from zero drawable.
int ToPixel(double offset, double factor, int origin) {
    const double d = offset * factor;
    // The negated test also sends NaN to OffAxisPixel, since every comparison with NaN is false.
    if (!(std::fabs(d) < OffAxisPixel))
        return OffAxisPixel;
    // Here |d| < 30000, so the int cast cannot overflow. Adding the origin can still carry the
    // pixel past the limit, which the next check catches.
    const int p = static_cast<int>(std::nearbyint(d)) + origin;
    return std::abs(p) >= OffAxisPixel ? OffAxisPixel : p;
}

// Rounded to the nearest pixel. For example, 10 % of 640 gives 64.
int PercentOf(int percent, int size) {
    return static_cast<int>(std::nearbyint(percent * static_cast<double>(size) / 100.0));
}

} // namespace

// Only the right and bottom edges move to the new size; Xmin and Ymin keep their earlier pixels. A
// width of 800 gives a symbol unit of 3.
bool StartGraphics(int width, int height) {
    graph.Width = width;
    graph.Height = height;
    graph.SymbolUnit = width / 250;
    graph.Window.Xmax = width;
    graph.Window.Ymax = height;
    // The factors follow the new window at once, so points drawn before the next window or
    // scale change land where the window says.
    if (graph.Window.Xmin < graph.Window.Xmax)
        UpdateFactX();
    if (graph.Window.Ymin < graph.Window.Ymax)
        UpdateFactY();
    // Existing curves keep their styles; only a graph without curves gets the 9 defaults.
    return graph.Curves.empty() ? SetCurveCount(9) : true;
}

void SetPlotWindow(TCanvas& canvas, int X1, int X2, int Y1, int Y2, bool drawFrame) {
    TPlotWindow& w = graph.Window;
    // An axis whose percentages are refused keeps its old pixel bounds, but both factors are still
    // recomputed below.
    if (0 <= X1 && X1 < X2 && X2 <= 100) {
        w.Xmin = PercentOf(X1, graph.Width);
        w.Xmax = PercentOf(X2, graph.Width);
    }
    if (0 <= Y1 && Y1 < Y2 && Y2 <= 100) {
        w.Ymin = PercentOf(Y1, graph.Height);
        w.Ymax = PercentOf(Y2, graph.Height);
    }
    UpdateFactX();
    UpdateFactY();
    if (drawFrame)
        canvas.Rectangle(w.Xmin, w.Ymin, w.Xmax + 1, w.Ymax + 1);
}

TPlotWindow GetPlotWindow() {
    return graph.Window;
}

int SymbolUnit() {
    return graph.SymbolUnit;
}

void SetXScale(bool LogScale, double Min, double Max, double Step) {
    SetScale(graph.X, LogScale, Min, Max, Step);
    // An empty or inverted window keeps the old factor until StartGraphics or SetPlotWindow makes
    // the window valid.
    if (graph.Window.Xmin < graph.Window.Xmax)
        UpdateFactX();
}

void SetYScale(bool LogScale, double Min, double Max, double Step) {
    SetScale(graph.Y, LogScale, Min, Max, Step);
    if (graph.Window.Ymin < graph.Window.Ymax)
        UpdateFactY();
}

TAxisScale GetXScale() {
    return graph.X;
}

TAxisScale GetYScale() {
    return graph.Y;
}

void SetGraphTitle(const std::string& title) {
    graph.GraphTitle = title;
}

void SetXTitle(const std::string& title) {
    graph.XTitle = title;
}

void SetYTitle(const std::string& title) {
    graph.YTitle = title;
}

std::string GetGraphTitle() {
    return graph.GraphTitle;
}

std::string GetXTitle() {
    return graph.XTitle;
}

std::string GetYTitle() {
    return graph.YTitle;
}

// Shrinking drops the styles beyond N. Growing appends defaults, so a curve removed and added
// again is reset.
bool SetCurveCount(int N) {
    if (N < 0 || N > MaxCurveCount)
        return false;
    const int count = CurveCount();
    if (N < count) {
        graph.Curves.resize(static_cast<std::size_t>(N));
    } else if (N > count) {
        try {
            // Reserving first means the push_backs cannot reallocate. If reserve, a push_back or
            // DefaultCurve's string throws, the vector is cut back to its old count and false is
            // returned, with the earlier curves unchanged.
            graph.Curves.reserve(static_cast<std::size_t>(N));
            for (int I = count + 1; I <= N; ++I)
                graph.Curves.push_back(DefaultCurve(I));
        } catch (const std::bad_alloc&) {
            graph.Curves.resize(static_cast<std::size_t>(count));
            return false;
        }
    }
    return true;
}

int CurveCount() {
    return static_cast<int>(graph.Curves.size());
}

void SetCurvePoints(int I, int Symbol, int SymbolSize, TColor PointColor) {
    TCurveStyle* c = Curve(I);
    if (c == nullptr)
        return;
    if (Symbol >= 0 && Symbol <= MaxSymbol)
        c->Symbol = Symbol;
    if (SymbolSize > 0)
        c->SymbolSize = SymbolSize;
    if (ValidColor(PointColor))
        c->PointColor = PointColor;
}

void GetCurvePoints(int I, int& Symbol, int& SymbolSize, TColor& PointColor) {
    if (const TCurveStyle* c = Curve(I)) {
        Symbol = c->Symbol;
        SymbolSize = c->SymbolSize;
        PointColor = c->PointColor;
    }
}

void SetCurveLine(int I, TPenStyle LineStyle, int LineWidth, TColor LineColor) {
    TCurveStyle* c = Curve(I);
    if (c == nullptr)
        return;
    // The line style is taken as given, while the width and colour are checked.
    c->LineStyle = LineStyle;
    if (LineWidth > 0)
        c->LineWidth = LineWidth;
    if (ValidColor(LineColor))
        c->LineColor = LineColor;
}

void GetCurveLine(int I, TPenStyle& LineStyle, int& LineWidth, TColor& LineColor) {
    if (const TCurveStyle* c = Curve(I)) {
        LineStyle = c->LineStyle;
        LineWidth = c->LineWidth;
        LineColor = c->LineColor;
    }
}

void SetCurveStep(int I, int Step) {
    TCurveStyle* c = Curve(I);
    if (c != nullptr && Step > 0)
        c->Step = Step;
}

int GetCurveStep(int I) {
    const TCurveStyle* c = Curve(I);
    return c != nullptr ? c->Step : 1;
}

std::string GetCurveLegend(int I) {
    const TCurveStyle* c = Curve(I);
    return c != nullptr ? c->Legend : std::string();
}

bool GetCurveStyle(int I, TCurveStyle& style) {
    const TCurveStyle* c = Curve(I);
    if (c == nullptr)
        return false;
    style = *c;
    return true;
}

int XToPixel(double x) {
    return ToPixel(x - graph.X.Min, graph.FactX, graph.Window.Xmin);
}

int YToPixel(double y) {
    // Rows are measured down from Y.Max because rows grow downwards. For example, with Y 0..1 on
    // rows 50..250 (factor 200), y = 0.25 gives (1 - 0.25) * 200 + 50 = 200.
    return ToPixel(graph.Y.Max - y, graph.FactY, graph.Window.Ymin);
}

double YToRow(double y) {
    // No rounding and no OffAxisPixel clamp, unlike YToPixel.
    return (graph.Y.Max - y) * graph.FactY + graph.Window.Ymin;
}

bool PointToPixels(double x, double y, int& xp, int& yp) {
    // Both outputs are written even when the function then returns false.
    xp = XToPixel(x);
    yp = YToPixel(y);
    const TPlotWindow& w = graph.Window;
    return xp >= w.Xmin && xp <= w.Xmax && yp >= w.Ymin && yp <= w.Ymax;
}

} // namespace kyt
