// Draws the pictures of the folder "Setup icons" beside the program: swap arrows, the Main
// page's arrow, the unit, the tubes by volume, the on/off switches and the run and alarm
// animations. Run at build time: setup_icons <folder>.
#include "tools/setup_icons/gif_writer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using kyt::WriteAnimatedGif;

// Unpainted pixels keep alpha 0, so they stay see-through in PNGs and map to GIF index 0.
QImage Canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Two arrows, one right above one left, in `color` on a rounded plate.
QImage SwapArrows(int w, int h, QColor plate, QColor color) {
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    // The half-pixel inset keeps the antialiased edge inside the canvas.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
    p.setBrush(color);
    const double mid = h / 2.0;
    // Each arrow has a bar from 20% to 80% of the width, 2t (16% of h) thick, and a head 0.2h long
    // and 0.36h tall.
    const auto arrow = [&](double y, bool right) {
        const double l = w * 0.2, r = w * 0.8, t = h * 0.08;
        QPainterPath path;
        if (right) {
            // The bar stops 0.18h before the tip, overlapping the head's base at r - 0.2h. For h =
            // 41, the bar ends at 25.42 and the base sits at 24.6, so simplified() merges them
            // into one outline.
            path.addRect(QRectF(l, y - t, r - l - h * 0.18, 2 * t));
            QPolygonF head({QPointF(r - h * 0.2, y - h * 0.18), QPointF(r, y),
                            QPointF(r - h * 0.2, y + h * 0.18)});
            path.addPolygon(head);
        } else {
            path.addRect(QRectF(l + h * 0.18, y - t, r - l - h * 0.18, 2 * t));
            QPolygonF head({QPointF(l + h * 0.2, y - h * 0.18), QPointF(l, y),
                            QPointF(l + h * 0.2, y + h * 0.18)});
            path.addPolygon(head);
        }
        p.drawPath(path.simplified());
    };
    // For h = 41, the arrows are centred at y = 12.3 and 28.7.
    arrow(mid - h * 0.2, true);
    arrow(mid + h * 0.2, false);
    return image;
}

// An arrow down and one up beside it: rows of the Main page trade places.
QImage MainArrow() {
    QImage image = Canvas(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 200));
    // A down arrow on the left and an up arrow offset to the right, each a seven-point outline
    // inside the 24x24 canvas.
    p.drawPolygon(QPolygonF({{4, 3}, {10, 3}, {10, 14}, {13, 14}, {7, 21}, {1, 14}, {4, 14}}));
    p.drawPolygon(QPolygonF({{14, 21}, {20, 21}, {20, 10}, {23, 10}, {17, 3}, {11, 10}, {14, 10}}));
    return image;
}

// A tube filled to `volume` of 30 ml.
QImage Tube(int volume) {
    QImage image = Canvas(40, 120);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath glass;
    glass.moveTo(8, 4);
    glass.lineTo(8, 96);
    // Lower half of the ellipse, giving a round bottom that reaches y = 112.
    glass.arcTo(QRectF(8, 84, 24, 28), 180, 180);
    glass.lineTo(32, 4);
    // Volume 30 puts the surface at y = 10, 15 at y = 60, and 10 at y = 76.7. The fill runs from
    // there down and is clipped to the glass.
    const double level = 110 - (volume / 30.0) * 100.0;
    p.save();
    p.setClipPath(glass);
    p.fillRect(QRectF(0, level, 40, 120 - level), QColor(230, 190, 60));
    // Dropping the clip lets the outline and rim line be drawn in full.
    p.restore();
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass);
    p.drawLine(QPointF(4, 4), QPointF(36, 4));
    return image;
}

QImage Switch(bool on) {
    // Opaque RGB32 on a light grey ground, saved as BMP.
    QImage image(36, 18, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(60, 170, 80) : QColor(170, 170, 170));
    p.drawRoundedRect(QRectF(1, 1, 34, 16), 8, 8);
    p.setBrush(Qt::white);
    // The knob sits right (x = 19) when on, left (x = 3) when off.
    p.drawEllipse(QRectF(on ? 19 : 3, 3, 12, 12));
    return image;
}

// The unit: a box with its tube slot and display.
QImage Unit() {
    QImage image = Canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(220, 225, 235));
    p.drawRoundedRect(QRectF(6, 14, 52, 44), 6, 6);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(24, 6, 16, 16));
    p.setBrush(QColor(80, 200, 120));
    p.drawRect(QRectF(14, 32, 36, 12));
    return image;
}

// A rotor turning: eight frames.
std::vector<QImage> RunFrames() {
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i) {
        QImage image = Canvas(32, 32);
        QPainter p(&image);
        // With antialiasing off, each frame holds only its two fill colours plus transparency,
        // well under the 255-colour limit.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(16, 16);
        // 22.5° per frame. Because the blades are 90° apart, frames 4 to 7 look the same as frames
        // 0 to 3.
        p.rotate(i * 45.0 / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 60));
        for (int blade = 0; blade < 4; ++blade) {
            // Each blade runs from y = -14 to -3, just outside the hub square; rotating 90° after
            // each one places all four.
            p.drawRect(QRectF(-3, -14, 6, 11));
            p.rotate(90);
        }
        p.setBrush(QColor(20, 90, 30));
        p.drawRect(QRectF(-3, -3, 6, 6));
        frames.push_back(image);
    }
    return frames;
}

// A bell that blinks.
std::vector<QImage> AlarmFrames() {
    std::vector<QImage> frames;
    for (int i = 0; i < 2; ++i) {
        QImage image = Canvas(32, 32);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(220, 40, 40) : QColor(250, 190, 40));
        p.drawPolygon(QPolygonF({{16, 3}, {26, 22}, {6, 22}}));
        p.drawRect(QRectF(4, 22, 24, 4));
        p.drawEllipse(QRectF(13, 26, 6, 5));
        frames.push_back(image);
    }
    return frames;
}

// An arrow pointing left that nudges towards what it points at (the calibration list).
std::vector<QImage> PointingArrowFrames() {
    std::vector<QImage> frames;
    for (int i = 0; i < 6; ++i) {
        QImage image = Canvas(48, 24);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 60, 30));
        // For i = 0 to 5, dx is 0, 2, 4, 6, 4, 2, so the arrow moves up to 6 px left and back, and
        // the loop wraps smoothly.
        const qreal dx = 2.0 * (i < 3 ? i : 6 - i);
        // The tip is at x = 8 - dx, so it stays between 2 and 8, inside the canvas.
        p.drawPolygon(QPolygonF({{2 + 6 - dx, 12},
                                 {16 - dx, 2},
                                 {16 - dx, 8},
                                 {44 - dx, 8},
                                 {44 - dx, 16},
                                 {16 - dx, 16},
                                 {16 - dx, 22}}));
        frames.push_back(image);
    }
    return frames;
}

// QImage::save picks the format from the file suffix. A failure is reported on stderr with the
// path.
bool Save(const QImage& image, const QString& path) {
    if (image.save(path))
        return true;
    std::fprintf(stderr, "setup_icons: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup_icons <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes the folder and its tube subfolder in one call.
    if (!folder.mkpath(QStringLiteral("tube"))) {
        std::fprintf(stderr, "setup_icons: cannot make %s\n", argv[1]);
        return 1;
    }
    // Using &= keeps writing the remaining images after a failure while still recording that one
    // happened.
    bool ok = true;
    // The same arrows in three shades: normal, hover (over) and pressed (down).
    ok &= Save(SwapArrows(41, 41, QColor(225, 232, 245), QColor(40, 110, 200)),
               folder.filePath(QStringLiteral("swap.png")));
    ok &= Save(SwapArrows(41, 41, QColor(190, 210, 245), QColor(20, 80, 180)),
               folder.filePath(QStringLiteral("swap_over.png")));
    ok &= Save(SwapArrows(41, 41, QColor(150, 180, 235), QColor(10, 50, 140)),
               folder.filePath(QStringLiteral("swap_down.png")));
    ok &= Save(MainArrow(), folder.filePath(QStringLiteral("swap_main_arrow.png")));
    ok &= Save(Unit(), folder.filePath(QStringLiteral("kyt.png")));
    ok &= Save(Switch(true), folder.filePath(QStringLiteral("onb.bmp")));
    ok &= Save(Switch(false), folder.filePath(QStringLiteral("offb.bmp")));
    // Writes tube/10.png through tube/30.png, 21 files.
    for (int volume = 10; volume <= 30; ++volume)
        ok &= Save(Tube(volume), folder.filePath(QStringLiteral("tube/%1.png").arg(volume)));
    for (const auto& [name, frames] :
         {std::pair{QStringLiteral("playkyt.gif"), RunFrames()},
          std::pair{QStringLiteral("alarm.gif"), AlarmFrames()},
          std::pair{QStringLiteral("arrow.gif"), PointingArrowFrames()}}) {
        // A delay of 10 hundredths gives 0.1 s per frame.
        if (!WriteAnimatedGif(folder.filePath(name), frames, 10)) {
            std::fprintf(stderr, "setup_icons: cannot write %s\n", qPrintable(name));
            ok = false;
        }
    }
    // Exits 1 if any image failed, 2 on bad usage, and 0 otherwise.
    return ok ? 0 : 1;
}
