/*
 * Draws the toolbar and status pictures in code rather than loading files. ToolPicture makes a
 * transparent pixmap, turns on antialiasing and lets DrawPicture paint by widget name; ToolIcon
 * wraps that pixmap. Shapes use fixed pixel positions. Only the fallback frame for unknown names
 * is sized from ToolPictureWidth and ToolPictureHeight.
 */
#include "experiment/ui/tool_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kyt {

namespace {

// A sheet of paper with a folded corner and a label, the picture of a file kind.
void DrawDocument(QPainter& p, const QColor& colour, const QString& label) {
    // The outline cuts the top-right corner from (25,2) to (31,8); the two lines after it draw the
    // fold's inner edges.
    QPainterPath sheet;
    sheet.moveTo(11, 2);
    sheet.lineTo(25, 2);
    sheet.lineTo(31, 8);
    sheet.lineTo(31, 28);
    sheet.lineTo(11, 28);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(25, 2, 25, 8);
    p.drawLine(25, 8, 31, 8);
    // With an empty label only the blank sheet is drawn, as for tbNew, and the colour goes unused.
    if (label.isEmpty())
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The label band spans x 4..37, wider than the sheet's 11..31, so it sticks out on both sides.
    p.drawRect(4, 14, 33, 11);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(4, 14, 33, 11), Qt::AlignCenter, label);
}

void DrawFolder(QPainter& p) {
    // A body rectangle with a small tab at its top left. tbLoad and tbScreenshotFolder both draw
    // over it.
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(245, 200, 80));
    p.drawRect(5, 9, 31, 18);
    p.drawRect(5, 6, 12, 3);
}

void DrawPicture(QPainter& p, const QString& name) {
    if (name == QLatin1String("tbNew")) {
        DrawDocument(p, {}, {});
    } else if (name == QLatin1String("tbLoad")) {
        DrawFolder(p);
        p.setPen(QPen(QColor(30, 110, 30), 3));
        // A 3 px shaft from y 24 up to 13 and a triangle head from y 14 to 7 make an upward arrow
        // over the folder.
        p.drawLine(20, 24, 20, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 30));
        p.drawPolygon(QPolygonF({QPointF(14, 14), QPointF(26, 14), QPointF(20, 7)}));
    } else if (name == QLatin1String("tbSave")) {
        p.setPen(QPen(QColor(20, 50, 110), 1));
        p.setBrush(QColor(50, 100, 190));
        p.drawRoundedRect(9, 3, 23, 24, 2, 2);
        p.setBrush(Qt::white);
        // A blue rounded body with a white band at its top edge and a grey band at its bottom
        // edge.
        p.drawRect(13, 3, 15, 9);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(13, 17, 15, 10);
    } else if (name == QLatin1String("tbRun")) {
        p.setPen(QPen(QColor(20, 100, 20), 1));
        p.setBrush(QColor(60, 170, 60));
        p.drawPolygon(QPolygonF({QPointF(13, 4), QPointF(31, 15), QPointF(13, 26)}));
    } else if (name == QLatin1String("tbSuspend")) {
        p.setPen(QPen(QColor(150, 90, 0), 1));
        p.setBrush(QColor(240, 160, 30));
        p.drawRect(12, 5, 6, 20);
        p.drawRect(23, 5, 6, 20);
    } else if (name == QLatin1String("tbStop")) {
        p.setPen(QPen(QColor(130, 20, 20), 1));
        p.setBrush(QColor(210, 50, 50));
        p.drawRect(11, 5, 19, 19);
    } else if (name == QLatin1String("tbScreenshotFolder")) {
        DrawFolder(p);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(70, 70, 70));
        p.drawRoundedRect(12, 13, 17, 11, 2, 2);
        p.setBrush(QColor(170, 210, 250));
        p.drawEllipse(QPointF(20.5, 18.5), 3.5, 3.5);
    } else if (name == QLatin1String("tbPDF")) {
        DrawDocument(p, QColor(200, 30, 30), QStringLiteral("PDF"));
    } else if (name == QLatin1String("tbXLS")) {
        DrawDocument(p, QColor(30, 120, 60), QStringLiteral("XLS"));
    } else if (name == QLatin1String("tbCSV")) {
        DrawDocument(p, QColor(60, 90, 160), QStringLiteral("CSV"));
    } else if (name == QLatin1String("tbOnline")) {
        p.setPen(QPen(QColor(30, 80, 150), 1));
        p.setBrush(QColor(120, 180, 240));
        QPainterPath cloud;
        // The cloud is the union of four overlapping ellipses, so only the outer outline is
        // stroked and no inner arcs show.
        for (const QRectF& part : {QRectF(8, 12, 12, 12), QRectF(14, 6, 14, 14),
                                   QRectF(22, 12, 12, 12), QRectF(14, 16, 14, 8)}) {
            QPainterPath piece;
            piece.addEllipse(part);
            cloud = cloud.united(piece);
        }
        p.drawPath(cloud);
    } else if (name == QLatin1String("tbCalibration")) {
        // A test tube in a stand, partly filled.
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(16, 2, 9, 25, 4, 4);
        p.setBrush(QColor(120, 170, 60));
        // The fill repeats the tube's rounded shape from y 14 down, so the liquid's bottom matches
        // the tube's rounded end.
        p.drawRoundedRect(16, 14, 9, 13, 4, 4);
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(8, 10, 33, 10);
    } else if (name == QLatin1String("tbBaseline")) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.drawLine(7, 3, 7, 26);
        p.drawLine(7, 26, 35, 26);
        // A red dashed line at y 20, with a blue curve starting just below it and rising to the
        // top right, drawn over the grey axes.
        p.setPen(QPen(QColor(200, 60, 60), 2, Qt::DashLine));
        p.drawLine(8, 20, 35, 20);
        p.setPen(QPen(QColor(40, 100, 190), 2));
        p.drawPolyline(QPolygonF(
            {QPointF(8, 21), QPointF(16, 20), QPointF(23, 15), QPointF(29, 8), QPointF(35, 5)}));
    } else if (name == QLatin1String("imgOnline")) {
        p.setPen(QPen(QColor(20, 100, 20), 1));
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QPointF(20.5, 15), 7, 7);
    } else if (name == QLatin1String("imgLogo")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 70, 130));
        p.drawRoundedRect(0, 2, 41, 26, 5, 5);
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 2, 41, 26), Qt::AlignCenter, QStringLiteral("KYT"));
    } else {
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.setBrush(Qt::NoBrush);
        // The -3 keeps the 1 px pen of this inset grey frame inside the pixmap at its right and
        // bottom edges.
        p.drawRect(1, 1, ToolPictureWidth - 3, ToolPictureHeight - 3);
    }
}

} // namespace

QPixmap ToolPicture(const QString& name) {
    QPixmap picture(ToolPictureWidth, ToolPictureHeight);
    // Filled with transparency first because a new QPixmap's contents are undefined; any area left
    // unpainted stays see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawPicture(painter, name);
    return picture;
}

QIcon ToolIcon(const QString& name) {
    return QIcon(ToolPicture(name));
}

} // namespace kyt
