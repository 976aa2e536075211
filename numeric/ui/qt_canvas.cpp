/*
 * Adapts the library's canvas calls to a QPainter that the caller owns and keeps alive. Pen and
 * brush live in this object and reach the painter only through UsePenAndBrush, just before a line
 * or shape is drawn. Text instead sets its own pen colour, so it never depends on the canvas pen.
 */
#include "numeric/ui/qt_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

namespace kyt {
namespace {

QString ToQString(std::string_view text) {
    // Passing the length lets a view that is not null-terminated convert; the bytes are read as
    // UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
    switch (style) {
    case TPenStyle::psSolid:
        return Qt::SolidLine;
    case TPenStyle::psDash:
        return Qt::DashLine;
    case TPenStyle::psDot:
        return Qt::DotLine;
    case TPenStyle::psDashDot:
        return Qt::DashDotLine;
    case TPenStyle::psDashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::psClear:
        return Qt::NoPen;
    }
    // Reached only by a value outside the listed styles, which then draws solid.
    return Qt::SolidLine;
}

// The shape given by two corners, the second just outside, as Qt's outline rectangle.
QRect ShapeRect(int x1, int y1, int x2, int y2) {
    // Qt's one-pixel outline includes both corner points, so x2 - 2 makes it end on pixel x2 - 1.
    // Corners (0,0) and (10,10) give the rectangle (0,0)-(8,8), which paints pixels 0..9;
    // normalized() accepts corners in either order.
    return QRect(QPoint(x1, y1), QPoint(x2 - 2, y2 - 2)).normalized();
}

} // namespace

TQtCanvas::TQtCanvas(QPainter& painter) : painter_(painter) {
    // Aliased drawing keeps lines and outlines on whole pixels, as the canvas's pixel rules need.
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

QColor TQtCanvas::ToQColor(TColor color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

void TQtCanvas::SetFont(const QFont& font) {
    painter_.setFont(font);
}

void TQtCanvas::UsePenAndBrush() {
    QPen pen(ToQColor(pen_.Color));
    pen.setStyle(ToQtPenStyle(pen_.Style));
    if (pen_.Width > 1) {
        pen.setWidth(pen_.Width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        // One-pixel lines leave out their end pixel with a flat cap.
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter_.setPen(pen);
    if (brush_.Style == TBrushStyle::bsSolid)
        painter_.setBrush(ToQColor(brush_.Color));
    else
        painter_.setBrush(Qt::NoBrush);
}

int TQtCanvas::TextWidth(std::string_view text) {
    // Measured in the painter's current font, so SetFont must come before it for the width to
    // match TextOut.
    return QFontMetrics(painter_.font()).horizontalAdvance(ToQString(text));
}

int TQtCanvas::TextHeight(std::string_view) {
    // The text is ignored: every string gets the font's line height.
    return QFontMetrics(painter_.font()).height();
}

void TQtCanvas::TextOut(int x, int y, std::string_view text) {
    const QString s = ToQString(text);
    const QFontMetrics metrics(painter_.font());
    if (brush_.Style == TBrushStyle::bsSolid)
        painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                          ToQColor(brush_.Color));
    painter_.setPen(ToQColor(fontColor_));
    // drawText places the baseline, so adding the ascent puts the text's top at y, level with the
    // background filled above.
    painter_.drawText(QPoint(x, y + metrics.ascent()), s);
}

void TQtCanvas::MoveTo(int x, int y) {
    position_ = {x, y};
}

void TQtCanvas::LineTo(int x, int y) {
    // A zero-length line draws nothing, but the position still moves.
    if (position_ != TPoint{x, y}) {
        UsePenAndBrush();
        painter_.drawLine(position_.X, position_.Y, x, y);
    }
    position_ = {x, y};
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    UsePenAndBrush();
    painter_.drawRect(ShapeRect(x1, y1, x2, y2));
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    UsePenAndBrush();
    painter_.drawEllipse(ShapeRect(x1, y1, x2, y2));
}

void TQtCanvas::Polygon(std::span<const TPoint> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const TPoint& p : points)
        polygon << QPoint(p.X, p.Y);
    UsePenAndBrush();
    painter_.drawPolygon(polygon);
}

void TQtCanvas::SetPixel(int x, int y, TColor color) {
    // A filled 1x1 rectangle colours exactly one pixel, whatever the pen's width or style.
    painter_.fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

} // namespace kyt
