#pragma once

#include "numeric/canvas.h"

#include <QColor>
#include <QFont>

class QPainter;

namespace kyt {

// The library's canvas on a QPainter (an image, a widget, a printer page). Drawing is aliased
// and follows the canvas's coordinate rules: a line leaves out its end pixel, shapes cover
// x1..x2-1 and y1..y2-1, text is placed by its top-left corner and gets the brush colour as its
// background while the brush is solid. The pen and brush start as black, solid, 1 pixel and
// white, solid; the font is the painter's.
class TQtCanvas final : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter);

    static QColor ToQColor(TColor color);

    // Font and text colour of the text drawn from now on.
    void SetFont(const QFont& font);
    void SetFontColor(TColor color) { fontColor_ = color; }

    TCanvasPen Pen() const override { return pen_; }
    void SetPen(const TCanvasPen& pen) override { pen_ = pen; }
    TCanvasBrush Brush() const override { return brush_; }
    void SetBrush(const TCanvasBrush& brush) override { brush_ = brush; }

    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    void TextOut(int x, int y, std::string_view text) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(std::span<const TPoint> points) override;
    void SetPixel(int x, int y, TColor color) override;

private:
    // Puts the canvas's pen and brush on the painter.
    void UsePenAndBrush();

    QPainter& painter_;
    TCanvasPen pen_;
    TCanvasBrush brush_;
    TColor fontColor_ = clBlack;
    TPoint position_;
};

} // namespace kyt
