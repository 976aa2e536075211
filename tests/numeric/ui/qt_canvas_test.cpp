/*
 * Draws onto white in-memory images through TQtCanvas and reads single pixels back, so each check
 * pins a drawing rule to exact coordinates. Each canvas lives in its own block together with its
 * QPainter, so painting ends before the image is inspected. The cases cover rectangle outlines and
 * fills, lines and pixels, and text placed on the brush colour. They also cover a whole plot built
 * through the plotting functions and reading a number from a line edit.
 */
#include "numeric/plot_drawing.h"
#include "numeric/plot_settings.h"
#include "numeric/ui/qt_canvas.h"
#include "numeric/ui/read_real_from_edit.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

namespace kyt {

class QtCanvasTest : public QObject {
    Q_OBJECT

private:
    // RGB32 with a white fill gives a known background, so any pixel that is not white was
    // painted.
    static QImage WhiteImage(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }

    static bool IsWhite(const QImage& image, int x, int y) {
        return image.pixelColor(x, y) == QColor(Qt::white);
    }

private slots:
    void shapesCoverTheirCornersLessTheSecond() {
        QImage image = WhiteImage(20, 20);
        {
            QPainter painter(&image);
            TQtCanvas canvas(painter);
            // The clear brush draws the first rectangle as an outline only. The second rectangle
            // is filled red.
            canvas.SetBrush({clWhite, TBrushStyle::bsClear});
            canvas.Rectangle(2, 2, 8, 8);
            canvas.SetBrush({clRed, TBrushStyle::bsSolid});
            canvas.Rectangle(10, 2, 16, 8);
            canvas.MoveTo(1, 12);
            canvas.LineTo(6, 12);
            canvas.SetPixel(10, 15, clBlue);
        }
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));
        QCOMPARE(image.pixelColor(7, 7), QColor(Qt::black));
        // The corners (2,2) and (7,7) are inked but (8,8) is not, so the second corner lies just
        // outside the shape.
        QVERIFY(IsWhite(image, 8, 8));
        QVERIFY(IsWhite(image, 5, 5)); // clear brush: not filled
        QCOMPARE(image.pixelColor(12, 5), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(1, 12), QColor(Qt::black));
        QCOMPARE(image.pixelColor(5, 12), QColor(Qt::black));
        QVERIFY(IsWhite(image, 6, 12)); // a line leaves out its end
        QCOMPARE(image.pixelColor(10, 15), QColor(0, 0, 255));
    }

    void textIsPlacedByItsTopLeftOnTheBrushColour() {
        QImage image = WhiteImage(120, 40);
        int width = 0;
        int height = 0;
        {
            QPainter painter(&image);
            TQtCanvas canvas(painter);
            canvas.SetBrush({clAqua, TBrushStyle::bsSolid});
            // The text is measured with the same painter before it is drawn, so the loop below
            // scans exactly the box the text fills.
            width = canvas.TextWidth("MMMM");
            height = canvas.TextHeight("MMMM");
            canvas.TextOut(10, 5, "MMMM");
        }
        QVERIFY(width > 0 && height > 0);
        // The pixels just left of and just above (10, 5) stay white, so the text box starts at
        // that point.
        QVERIFY(IsWhite(image, 9, 5));
        QVERIFY(IsWhite(image, 10, 4));
        int ink = 0;
        int background = 0;
        for (int y = 5; y < 5 + height; ++y)
            for (int x = 10; x < 10 + width; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Aqua is the brush colour behind the glyphs and dark pixels are glyph ink; both
                // must occur inside the box.
                if (c == QColor(0, 255, 255))
                    ++background;
                else if (c.lightness() < 128)
                    ++ink;
            }
        QVERIFY(ink > 0);
        QVERIFY(background > 0);
    }

    void aPlotPutsInkWhereTheLibraryMapsIt() {
        QImage image = WhiteImage(500, 400);
        {
            QPainter painter(&image);
            TQtCanvas canvas(painter);
            // The plot is set up in order: the curve count is reset and graphics started, then the
            // window and scales are set, and the drawing calls come last.
            SetCurveCount(0);
            QVERIFY(StartGraphics(500, 400));
            // The window spans 10 to 90 percent of the image, which is columns 50 to 450 and rows
            // 40 to 360. With X over 0..4 and Y over 0..8, one unit is 100 px across and 40 px up.
            // So x = 1 maps to column 150, y = 2 to row 280, and y = 6 to row 120.
            SetPlotWindow(canvas, 10, 90, 10, 90, true);
            SetXScale(false, 0.0, 4.0, 1.0);
            SetYScale(false, 0.0, 8.0, 2.0);
            DrawXAxis(canvas);
            DrawYAxis(canvas);
            DrawGrid(canvas, GridBoth);
            DrawGraphTitle(canvas);
            DrawCurve(canvas, {0.0, 1.0, 3.0}, {0.0, 2.0, 2.0}, 1, 2, 1);
            DrawFunction(
                canvas, [](double) { return 6.0; }, 0.0, 0.0, 4, 2);
        }
        // The frame's bottom edge and the X axis along row 360; a tick below it.
        QCOMPARE(image.pixelColor(300, 360), QColor(Qt::black));
        QCOMPARE(image.pixelColor(150, 365), QColor(Qt::black));
        // Filled red circles at (150, 280) and (350, 280) joined by a red line.
        QCOMPARE(image.pixelColor(150, 280), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(351, 281), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(250, 280), QColor(255, 0, 0));
        // The function at 6 along row 120 in curve 2's green.
        QCOMPARE(image.pixelColor(100, 120), QColor(0, 128, 0));
        // Inside the window away from all lines: untouched.
        QVERIFY(IsWhite(image, 200, 300));
    }

    void readRealFromEditGivesZeroForNonNumbers() {
        QLineEdit edit;
        edit.setText("1.5e3");
        // A full number, exponent included, is read. Trailing junk makes the whole read give 0 and
        // leaves the edit's text as typed.
        QCOMPARE(ReadRealFromEdit(edit), 1500.0);
        edit.setText("1.5x");
        QCOMPARE(ReadRealFromEdit(edit), 0.0);
        QCOMPARE(edit.text(), QString("1.5x"));
    }
};

} // namespace kyt

// QTEST_MAIN supplies main and runs each private slot as a test; the moc include below supplies
// the meta-code Q_OBJECT needs.
QTEST_MAIN(kyt::QtCanvasTest)
#include "qt_canvas_test.moc"
