#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kyt {

// The drawing surface the library plots on: a few raster operations with the coordinate rules of
// the platform the plots were designed for, so that symbol and frame sizes come out as intended.
// Pixel coordinates grow to the right and down. Shapes given by two corners cover x1..x2-1 and
// y1..y2-1 (the second corner is just outside), and a line covers every pixel from its start up
// to but not including its end. Text is UTF-8; TextOut places the top-left corner of the text.

// A colour as the platform stores it: red in the lowest byte, then green, then blue
// (0x00BBGGRR). A high byte of 1 or 2 marks the platform's palette forms, drawn as the low 24
// bits; other values (system colours) are not colours a plot accepts.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clPurple = 0x800080;

// The largest colour value the plot setters take.
inline constexpr TColor MaxPlotColor = 0x2FFFFFF;

constexpr int RedOf(TColor c) {
    return c & 0xFF;
}
constexpr int GreenOf(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(TColor c) {
    return (c >> 16) & 0xFF;
}

// In this order: configuration files store a line style as its position.
enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

enum class TBrushStyle : uint8_t { bsSolid, bsClear };

struct TCanvasPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;

    friend bool operator==(const TCanvasPen&, const TCanvasPen&) = default;
};

// Shapes are filled with the brush unless its style is clear; a solid brush also paints the
// background of text.
struct TCanvasBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;

    friend bool operator==(const TCanvasBrush&, const TCanvasBrush&) = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual TCanvasPen Pen() const = 0;
    virtual void SetPen(const TCanvasPen& pen) = 0;
    virtual TCanvasBrush Brush() const = 0;
    virtual void SetBrush(const TCanvasBrush& brush) = 0;

    // Extents of the text in the canvas's current font.
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    virtual void TextOut(int x, int y, std::string_view text) = 0;

    virtual void MoveTo(int x, int y) = 0;
    // A line with the pen from the current position to (x, y), which becomes the current one.
    virtual void LineTo(int x, int y) = 0;
    // Outlined with the pen and filled with the brush.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void Polygon(std::span<const TPoint> points) = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;
};

} // namespace kyt
