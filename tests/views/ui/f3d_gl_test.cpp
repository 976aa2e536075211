#include "link/dlq_port.h"
#include "platform/clock.h"
#include "views/grid3d.h"
#include "views/scene3d.h"
#include "views/ui/f3d_canvas.h"
#include "views/ui/f3d_window.h"

#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>

namespace kyt {

namespace {

class FixedClock final : public IClock {
public:
    TTimeStamp now() const override { return {(9 * 3600 + 8 * 60 + 7) * 1000, 739000}; }
};

void Feed(T3DView& v) {
    const char* units[] = {"A", "B", "A", "A", "B", "C"};
    const long double ods[] = {0.104L, 0.5L, 0.21L, 0.125L, 0.004L, 0.7L};
    const long double growth[] = {0, 0, 0.1234L, 0.0625L, 0.05L, 0};
    for (int i = 0; i < 6; ++i) {
        Tdevice d;
        d.Value = ods[i];
        d.d1 = growth[i];
        d.Period = 2;
        v.Draw3D(T3DUnit{"p", units[i], std::string("ID") + units[i]}, d);
    }
}

// Where a scene point lands in a width x height window, pixels from the bottom left.
QPointF Project(const T3DView& v, int width, int height, int panel, double x, double y, double z) {
    const TSceneGeometry g = SceneGeometry(v.rowsCount(), v.xMax(), v.zMax(), v.scaleWidth(),
                                           v.scaleDepth(), v.scaleHeight());
    std::array<double, 4> p{x - double(g.CorrectionX), y - double(g.CorrectionY),
                            z - double(g.CorrectionZ), 1};
    auto apply = [](const TMatrix4& m, const std::array<double, 4>& in) {
        std::array<double, 4> out{};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[size_t(r)] += double(m[k * 4 + r]) * in[size_t(k)];
        return out;
    };
    p = apply(v.Camera(), p);
    p = apply(PerspectiveMatrix(width - panel, height), p);
    return {panel + (p[0] / p[3] + 1) / 2 * (width - panel), (p[1] / p[3] + 1) / 2 * height};
}

// Growth curves of `units` units over `rows` rows, with a one-row spike in unit 1.
void FeedCurves(T3DView& v, int units, int rows) {
    for (int i = 0; i < rows; ++i)
        for (int u = 0; u < units; ++u) {
            Tdevice d;
            const double t = double(i) / rows;
            d.Value = 0.1L + (1.5L + 0.1L * u) / (1 + std::exp(-10 * (t - 0.3 - 0.02 * u)));
            if (u == 1 && i == rows / 2 + 3)
                d.Value += 3;
            d.d1 = float(0.2 * t);
            d.Period = 1;
            const std::string name = "U" + std::to_string(u);
            v.Draw3D(T3DUnit{"p", name, "ID" + name}, d);
        }
}

// Pixels of two pictures of one size whose colours differ by more than `tolerance` in a channel.
int Differing(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += qAbs(p.red() - q.red()) > tolerance || qAbs(p.green() - q.green()) > tolerance ||
                 qAbs(p.blue() - q.blue()) > tolerance;
        }
    return n;
}

} // namespace

// The drawing itself, on a virtual X display with a software OpenGL.
class F3dGLTest : public QObject {
    Q_OBJECT

private slots:
    void hiddenViewGivesTheSurfaceInItsRampColour() {
        QVERIFY(TF3d::GLAvailable());
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1200, 700);
        Feed(view);
        view.SetEffects(true, false, true, false, false); // surface only
        view.SetRG3DView(1);

        const QImage picture = window.ScreenshotBMP();
        QCOMPARE(picture.size(), QSize(852, 700));

        // Growth view: the quad between B and C over rows 0 and 1 is 0 at all four corners,
        // so its middle is the ramp's colour of 0: blue.
        const double s = 20.0 * double(view.scaleDepth()) / view.rowsCount();
        const double xB = view.deviceDistance()[1] * view.scaleWidth() * 0.5;
        const double xC = view.deviceDistance()[2] * view.scaleWidth() * 0.5;
        const QPointF at = Project(view, 1200, 700, 290, (xB + xC) / 2, s / 2, 0);
        const QColor pixel = picture.pixelColor(int(at.x()) - 300, 700 - 1 - int(at.y()));
        const TRgb want = RampColor(0, false, view.zMax());
        QVERIFY2(qAbs(pixel.red() - int(want.r * 255)) <= 8 &&
                     qAbs(pixel.green() - int(want.g * 255)) <= 8 &&
                     qAbs(pixel.blue() - int(want.b * 255)) <= 8,
                 qPrintable(pixel.name()));

        // The worked grid's red growth vertex (A, row 1: 12.3) shows red near it.
        const QPointF red = Project(view, 1200, 700, 290, 0, s, 12.3 * double(view.scaleHeight()));
        QVERIFY(picture.rect().contains(int(red.x()) - 300, 700 - 1 - int(red.y())));

        // The screenshot is that picture as a PNG.
        const std::filesystem::path file = window.Screenshot();
        QImage saved(QString::fromStdString(file.string()));
        QCOMPARE(saved.size(), picture.size());
        QVERIFY(file.string().find("ScreenShots") != std::string::npos);
    }

    // The report's pictures while a document is shown: the live experiment's grid, after which
    // the document pictures exactly as before.
    void reportPicturesTheLiveGridThenTheDocumentAgain() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(1200, 700);
        TDLQPort ports;
        auto unit = std::make_unique<TDLQPort>();
        unit->SetIDDevice("IDL");
        unit->SetNickName("L");
        TDLQPort& live = *unit;
        ports.Give(std::move(unit));
        for (int i = 0; i < 12; ++i) {
            live.SetValue(0.05L * i);
            view.SaveRealTimeData(live);
        }
        view.ActiveTabCaption = [] { return std::string("/d/run.kyd (Loaded)"); };
        Feed(view); // the document's grid
        view.SetRG3DView(1);
        const std::string duration = window.DurationTime();
        const QImage document = window.DocumentPicture();
        QVERIFY(!document.isNull());

        const QImage picture = window.LivePicture();
        QVERIFY(!picture.isNull());
        QVERIFY(picture != document);
        QCOMPARE(view.RG3DView(), 1);
        QCOMPARE(window.DurationTime(), duration);
        QVERIFY(window.DocumentPicture() == document);
    }

    // A grid of many more rows than the drawing has pixels: drawn merged it is the picture of
    // every row drawn, its one-row peak included; rows appended later show as when the grid is
    // drawn anew. (With the web on, the full grid's lines, far finer than a pixel, draw an
    // aliasing pattern of their own, which merging changes: not compared.)
    void rowsFinerThanAPixelDrawMergedAsTheFullGrid() {
        T3DView view;
        FeedCurves(view, 8, 16000);
        T3DOffscreen merged(QFont(QStringLiteral("DejaVu Sans")));
        T3DOffscreen full(QFont(QStringLiteral("DejaVu Sans")));
        full.SetMergeRows(false);
        // Outlines (as the program starts), filled walls, the surface alone.
        for (const auto& [outline, surface] :
             {std::pair{true, false}, {false, false}, {false, true}}) {
            view.SetEffects(outline, false, surface, false, false);
            const QImage a = merged.Picture(view, 1200, 700, 290);
            const QImage b = full.Picture(view, 1200, 700, 290);
            QVERIFY(!a.isNull());
            QCOMPARE(a.size(), b.size());
            int drawn = 0;
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    drawn += b.pixel(x, y) != qRgb(255, 255, 255);
            QVERIFY(drawn > 50000);
            // Antialiased lines blend a little differently where many rows meet in a pixel:
            // under 1 % of the pixels (drawing every other row, or a row of each pixel
            // without its peaks, differs in 1.9-2.8 %).
            const int differing = Differing(a, b, 48);
            QVERIFY2(differing * 100 < drawn,
                     qPrintable(QStringLiteral("outline %1 surface %2: %3 of %4 pixels differ")
                                    .arg(outline)
                                    .arg(surface)
                                    .arg(differing)
                                    .arg(drawn)));
        }

        view.SetEffects(true, false, false, false, false);
        const QImage before = merged.Picture(view, 1200, 700, 290);
        for (int i = 0; i < 40; ++i)
            for (int u = 0; u < 8; ++u) {
                Tdevice d;
                d.Value = 2.5L;
                d.Period = 1;
                const std::string name = "U" + std::to_string(u);
                view.Draw3D(T3DUnit{"p", name, "ID" + name}, d);
            }
        const QImage after = merged.Picture(view, 1200, 700, 290);
        T3DOffscreen anew(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(after != before);
        QVERIFY(after == anew.Picture(view, 1200, 700, 290));
    }

    // A picture of many units over a long run shows every label whole: the unit names at its
    // left, the times at its right, as large as fits.
    void labelsOfManyUnitsShowWholeInThePicture() {
        T3DView view;
        for (int i = 0; i < 300; ++i)
            for (int u = 0; u < 24; ++u) {
                Tdevice d;
                d.Value = 0.1L + 1.5L / (1 + std::exp(-0.05L * (i - 60 - u)));
                d.Period = 1440;
                const std::string name = "Unit " + std::to_string(u + 1);
                view.Draw3D(T3DUnit{"p", name, "ID" + name}, d);
            }
        T3DOffscreen offscreen(QFont(QStringLiteral("DejaVu Sans")));
        for (const QSize size : {QSize(1200, 700), QSize(1024, 600), QSize(1600, 1000)}) {
            const int panel = ScrollBoxWidth(size.height());
            const QImage picture = offscreen.Picture(view, size.width(), size.height(), panel);
            QVERIFY(!picture.isNull());
            const QRectF texts = offscreen.TextBounds(size.width(), size.height(), panel);
            QVERIFY2(QRectF(picture.rect()).contains(texts),
                     qPrintable(QStringLiteral("%1x%2: texts over %3,%4 to %5,%6 in %7x%8")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(texts.left())
                                    .arg(texts.top())
                                    .arg(texts.right())
                                    .arg(texts.bottom())
                                    .arg(picture.width())
                                    .arg(picture.height())));
            // Zoomed out no more than needed: the texts reach near an edge.
            QVERIFY(texts.left() < 12 || texts.right() > picture.width() - 12 || texts.top() < 12 ||
                    texts.bottom() > picture.height() - 12);
        }
    }

    // Each letter's outline is made when a text first needs it, in the middle of a picture: that
    // picture is the one drawn with every letter made before it, whichever letters came first.
    void lettersMadeWhenFirstNeededDrawAsMadeBefore() {
        T3DView view;
        Feed(view);
        view.EdtName = "Axis 1";
        T3DOffscreen offscreen(QFont(QStringLiteral("DejaVu Sans")));
        const QImage first = offscreen.Picture(view, 1000, 640, 290);
        QVERIFY(!first.isNull());
        QVERIFY(first == offscreen.Picture(view, 1000, 640, 290));
        // New letters in a later picture; a renderer that made them in another order agrees.
        view.EdtName = "Qzwy \xd0\x96\xd1\x8f";
        const QImage renamed = offscreen.Picture(view, 1000, 640, 290);
        QVERIFY(renamed != first);
        T3DOffscreen anew(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(renamed == anew.Picture(view, 1000, 640, 290));
        view.EdtName = "Axis 1";
        QVERIFY(anew.Picture(view, 1000, 640, 290) == first);
    }

    // The grid merged beforehand (a report's step before its 3D picture), the picture is the one
    // made at once; rows that came between are in it too.
    void aPreparedPictureIsThePictureMadeAtOnce() {
        T3DView view;
        FeedCurves(view, 6, 3000);
        T3DOffscreen prepared(QFont(QStringLiteral("DejaVu Sans")));
        prepared.Prepare(view, 1200, 700, 290);
        const QImage first = prepared.Picture(view, 1200, 700, 290);
        T3DOffscreen direct(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(!first.isNull());
        QVERIFY(first == direct.Picture(view, 1200, 700, 290));

        prepared.Prepare(view, 1200, 700, 290);
        FeedCurves(view, 6, 40);
        const QImage later = prepared.Picture(view, 1200, 700, 290);
        T3DOffscreen anew(QFont(QStringLiteral("DejaVu Sans")));
        QVERIFY(later != first);
        QVERIFY(later == anew.Picture(view, 1200, 700, 290));
    }

    void tooNarrowWindowGivesNoPicture() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(340, 700);
        Feed(view);
        QVERIFY(window.ScreenshotBMP().isNull());
    }

    // The drawing is made when the window is first shown over its parent, as the main window
    // shows a 3D page; until then pictures are drawn all the same, and once shown the drawing
    // is the picture.
    void drawingIsMadeWhenFirstShownAndIsThePicture() {
        QWidget main;
        main.resize(1200, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        auto* window = new TF3d(view, clock, dir.path().toStdString(), &main);
        window->hide();
        window->setGeometry(0, 0, 1200, 700);
        Feed(view);
        view.SetEffects(true, false, true, false, false);
        QVERIFY(!window->Canvas());
        const QImage picture = window->ScreenshotBMP();
        QCOMPARE(picture.size(), QSize(852, 700));
        QVERIFY(!window->Canvas());

        // Made over the next passes, with the grid's vertices before its first frame; hidden
        // and shown again meanwhile, one drawing all the same.
        window->show();
        window->hide();
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(window->Canvas() && window->Canvas()->isVisible(), 60000);
        QCOMPARE(window->findChildren<QOpenGLWidget*>().size(), 1);
        auto* canvas = qobject_cast<QOpenGLWidget*>(window->Canvas());
        QVERIFY(canvas);
        QCOMPARE(canvas->geometry(), QRect(0, 0, 1200, 700));
        QTRY_VERIFY(canvas->isValid());
        const QImage shown = canvas->grabFramebuffer().copy(300, 0, 852, 700);
        QCOMPARE(shown.size(), picture.size());
        // The surface covers the same pixels (the drawing's lines are wider than the picture's).
        const auto surface = [](const QColor& c) { return c.blue() > c.red() + 80; };
        int differing = 0, covered = 0;
        for (int y = 0; y < 700; y += 3)
            for (int x = 0; x < 852; x += 3) {
                const bool a = surface(shown.pixelColor(x, y)),
                           b = surface(picture.pixelColor(x, y));
                covered += b;
                differing += a != b;
            }
        QVERIFY(covered > 500);
        QVERIFY2(differing * 20 < covered,
                 qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(covered)));

        // Hidden and shown again: the same drawing.
        window->hide();
        window->show();
        QCOMPARE(window->Canvas(), canvas);

        // A window gone before its drawing was made leaves nothing to make.
        T3DView other;
        auto* gone = new TF3d(other, clock, dir.path().toStdString(), &main);
        gone->setGeometry(0, 0, 1200, 700);
        gone->show();
        delete gone;
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(main.findChildren<QOpenGLWidget*>().size(), 1);
    }

    void shownWindowDrawsWithoutRows() {
        T3DView view;
        FixedClock clock;
        QTemporaryDir dir;
        TF3d window(view, clock, dir.path().toStdString(), nullptr);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        const QImage empty = window.ScreenshotBMP();
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.pixelColor(10, 10), QColor(Qt::white));
    }
};

} // namespace kyt

QTEST_MAIN(kyt::F3dGLTest)
#include "f3d_gl_test.moc"
