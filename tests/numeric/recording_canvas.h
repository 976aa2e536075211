#pragma once

#include "numeric/canvas.h"

#include <string>
#include <string_view>
#include <vector>

namespace kyt::test {

// A canvas that writes down what is drawn on it, one text per call, for comparison with the
// expected drawing:
//   "line 1,2 3,4"  "rect 1,2 3,4"  "ellipse 1,2 3,4"  "polygon 1,2 3,4 5,6"  "pixel 1,2 red"
//   "text 1,2 label"  and, when the pen or brush changes, "pen red dash 1" or "brush red clear".
// Text is 6 pixels wide per byte and 12 pixels high. Colours of the default curve palette, black
// and white are written by name, others as the hexadecimal colour value.
class RecordingCanvas final : public TCanvas {
public:
    static constexpr int CharWidth = 6;
    static constexpr int CharHeight = 12;

    std::vector<std::string> Calls;

    TCanvasPen Pen() const override { return pen_; }
    void SetPen(const TCanvasPen& pen) override {
        if (pen == pen_)
            return;
        pen_ = pen;
        Calls.push_back("pen " + ColorName(pen.Color) + " " + StyleName(pen.Style) + " " +
                        std::to_string(pen.Width));
    }
    TCanvasBrush Brush() const override { return brush_; }
    void SetBrush(const TCanvasBrush& brush) override {
        if (brush == brush_)
            return;
        brush_ = brush;
        Calls.push_back("brush " + ColorName(brush.Color) +
                        (brush.Style == TBrushStyle::bsSolid ? " solid" : " clear"));
    }

    int TextWidth(std::string_view text) override {
        return CharWidth * static_cast<int>(text.size());
    }
    int TextHeight(std::string_view) override { return CharHeight; }
    void TextOut(int x, int y, std::string_view text) override {
        Calls.push_back("text " + At(x, y) + " " + std::string(text));
    }

    void MoveTo(int x, int y) override { position_ = {x, y}; }
    void LineTo(int x, int y) override {
        Calls.push_back("line " + At(position_.X, position_.Y) + " " + At(x, y));
        position_ = {x, y};
    }
    void Rectangle(int x1, int y1, int x2, int y2) override {
        Calls.push_back("rect " + At(x1, y1) + " " + At(x2, y2));
    }
    void Ellipse(int x1, int y1, int x2, int y2) override {
        Calls.push_back("ellipse " + At(x1, y1) + " " + At(x2, y2));
    }
    void Polygon(std::span<const TPoint> points) override {
        std::string call = "polygon";
        for (const TPoint& p : points)
            call += " " + At(p.X, p.Y);
        Calls.push_back(call);
    }
    void SetPixel(int x, int y, TColor color) override {
        Calls.push_back("pixel " + At(x, y) + " " + ColorName(color));
    }

    // The calls whose text starts with prefix.
    std::vector<std::string> CallsStartingWith(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : Calls)
            if (c.starts_with(prefix))
                out.push_back(c);
        return out;
    }

    static std::string ColorName(TColor c) {
        switch (c) {
        case clBlack:
            return "black";
        case clWhite:
            return "white";
        case clRed:
            return "red";
        case clGreen:
            return "green";
        case clBlue:
            return "blue";
        case clFuchsia:
            return "fuchsia";
        case clAqua:
            return "aqua";
        case clLime:
            return "lime";
        case clNavy:
            return "navy";
        case clOlive:
            return "olive";
        case clPurple:
            return "purple";
        default: {
            static constexpr char Hex[] = "0123456789ABCDEF";
            std::string s = "#";
            for (int shift = 20; shift >= 0; shift -= 4)
                s += Hex[(c >> shift) & 0xF];
            return s;
        }
        }
    }

    static std::string StyleName(TPenStyle s) {
        switch (s) {
        case TPenStyle::psSolid:
            return "solid";
        case TPenStyle::psDash:
            return "dash";
        case TPenStyle::psDot:
            return "dot";
        case TPenStyle::psDashDot:
            return "dashdot";
        case TPenStyle::psDashDotDot:
            return "dashdotdot";
        case TPenStyle::psClear:
            return "clear";
        }
        return "?";
    }

private:
    static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    TCanvasPen pen_;
    TCanvasBrush brush_;
    TPoint position_;
};

} // namespace kyt::test
