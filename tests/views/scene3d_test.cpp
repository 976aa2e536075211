/*
 * Checks the 3D scene's helpers against fixed numbers: camera and perspective matrices, time and
 * height labels, colour ramps, scene geometry, screenshot placement and glyph filtering. Most
 * cases call free functions directly. The camera and height-scale checks drive a T3DView, where
 * SetRG3DView switching between the OD and growth views must re-derive zMax and scaleHeight.
 */
#include "views/camera3d.h"
#include "views/grid3d.h"
#include "views/scene3d.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

TEST(Camera3D, ResetPerspectiveAndZoomMultiplyAsTheGraphicsLibrary) {
    const float want[16] = {0.060622f, -0.0175f,  0.030311f, 0, 0.035f, 0.030311f, -0.0525f, 0,
                            0,         0.060622f, 0.035f,    0, 0,      0.484974f, -7.72f,   1};
    T3DView view;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view.Camera()[i], want[i], 1e-6) << i;
    view.Camera().Scale(1.1); // "+"
    // Scale multiplies every term, so 0.060622 × 1.1 = 0.0666842, and ResetCamera brings back the
    // unzoomed value.
    EXPECT_NEAR(view.Camera()[0], 0.0666842, 1e-6);
    view.ResetCamera();
    EXPECT_NEAR(view.Camera()[0], want[0], 1e-6);

    // 1290 x 700 with the 290 px options panel.
    const TMatrix4 p = PerspectiveMatrix(1290 - 290, 700);
    // p[5] is 1/tan(15°) = 3.732051, and p[0] is that times the aspect 700/1000: 3.732051 × 0.7 =
    // 2.612436.
    EXPECT_NEAR(p[0], 2.612436, 1e-6);
    EXPECT_NEAR(p[5], 3.732051, 1e-6);
    EXPECT_EQ(p[11], -1);

    // A rotation turns about the axis given, right-handed: x goes to y about +z.
    TMatrix4 r;
    r.Rotate(90, 0, 0, 2);
    EXPECT_NEAR(r[1], 1, 1e-7);
    EXPECT_NEAR(r[4], -1, 1e-7);
    TMatrix4 t;
    t.Translate(1, 2, 3);
    t.Scale(2);
    EXPECT_EQ(t[12], 1);
    EXPECT_EQ(t[14], 3);
    EXPECT_EQ(t[0], 2);
}

TEST(Scene3D, TimeLabels) {
    // Labels every 2 rows from row 2 to 38 give (38 − 2) / 2 + 1 = 19. The texts fit row × 15
    // minutes: 38 × 15 = 570 min = 09:30, and 41 rows reach row 40, 600 min = 10:00.
    const auto labels = TimeLabels(40, 2, 15);
    ASSERT_EQ(labels.size(), 19u);
    EXPECT_EQ(labels.front().at, 2);
    EXPECT_EQ(labels.back().at, 38);
    EXPECT_EQ(labels.back().text, "09:30");
    EXPECT_EQ(TimeLabels(41, 2, 15).back().text, "10:00");
    EXPECT_EQ(TimeLabels(5, 2, 2).front().text, "00:02"); // step 1 under 16 rows
    EXPECT_TRUE(TimeLabels(1, 2, 2).empty());
    EXPECT_TRUE(TimeLabels(0, 2, 2).empty());
}

TEST(Scene3D, ZLabelsAndScale) {
    auto texts = [](const std::vector<TAxisLabel>& ls) {
        std::vector<std::string> out;
        for (const auto& l : ls)
            out.push_back(l.text);
        return out;
    };
    // The OD view labels whole units and still gives "1" below 1. The growth view labels every 5
    // up to zMax, with texts a hundredth of the position, so 23.5 ends at 20 with "0.20". A zMax
    // of 0.5 or an infinite one gives none.
    EXPECT_EQ(texts(ZLabels(false, 0.8L)), (std::vector<std::string>{"1"}));
    EXPECT_EQ(texts(ZLabels(false, 3.7L)), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(ZLabels(true, 23.5L)),
              (std::vector<std::string>{"0.05", "0.10", "0.15", "0.20"}));
    EXPECT_EQ(ZLabels(true, 23.5L).back().at, 20);
    EXPECT_TRUE(ZLabels(true, 0.5L).empty());
    EXPECT_TRUE(ZLabels(true, std::numeric_limits<long double>::infinity()).empty());

    // Growth view, Z position 4, zMax 23.5.
    T3DView v;
    Tdevice d;
    d.Value = 1;
    v.Draw3D(T3DUnit{"p", "A", "A"}, d);
    d.d1 = 0.235L;
    v.Draw3D(T3DUnit{"p", "A", "A"}, d);
    v.SetRG3DView(1);
    EXPECT_NEAR(double(v.zMax()), 23.5, 1e-9);
    EXPECT_NEAR(double(v.scaleHeight()), 1.191489, 1e-6);
    v.SetRG3DView(0);
    EXPECT_EQ(double(v.scaleHeight()), 3);
}

TEST(Scene3D, RampsAndPalette) {
    struct Case {
        double v;
        bool autocolor;
        double zMax;
        TRgb want;
    } cases[] = {{4.5, false, 0, {1, 0, 0}},    {2.5, false, 0, {0.5f, 1, 0}},
                 {1.5, false, 0, {0, 1, 0.5f}}, {0.5, false, 0, {0, 0.5f, 1}},
                 {-1, false, 0, {0, 0, 1}},     {1.6, true, 2, {1, 0.4f, 0}},
                 {1.2, true, 2, {0.7f, 1, 0}},  {0.8, true, 2, {0, 1, 0.2f}},
                 {0.2, true, 2, {0, 0.7f, 1}},  {-0.1, true, 2, {0, 0, 1}}};
    for (const Case& c : cases) {
        // Without autocolor the ramp goes blue, cyan, green, yellow, red in unit steps: 0.5 is
        // half cyan, 1.5 half green, 2.5 half yellow, and 4.5 and -1 clamp to the ends.
        const TRgb got = RampColor(c.v, c.autocolor, c.zMax);
        EXPECT_NEAR(got.r, c.want.r, 1e-6) << c.v;
        EXPECT_NEAR(got.g, c.want.g, 1e-6) << c.v;
        EXPECT_NEAR(got.b, c.want.b, 1e-6) << c.v;
    }
    EXPECT_EQ(UnitColor(0).b, 1);
    EXPECT_EQ(UnitColor(47).g, 1);
    for (int c : {48, 49, 1000}) {
        EXPECT_EQ(UnitColor(c).r, UnitColor(47).r);
        EXPECT_EQ(UnitColor(c).b, UnitColor(47).b);
    }
}

TEST(Scene3D, GeometryWithoutRowsAndNonFiniteCells) {
    const TSceneGeometry g = SceneGeometry(0, 0, -99999, 6, 2, 3);
    EXPECT_EQ(g.s, 0);
    EXPECT_EQ(g.D, 0);
    EXPECT_TRUE(std::isfinite(double(g.CorrectionY)));
    // 40 rows at spacing 1 give depth 40. W and H exceed the width and height scales 6 and 3 by
    // 0.5, and X is centred at 3.
    const TSceneGeometry h = SceneGeometry(40, 2, 0.5L, 6, 2, 3);
    EXPECT_EQ(double(h.s), 1);
    EXPECT_EQ(double(h.D), 40);
    EXPECT_EQ(double(h.W), 6.5);
    EXPECT_EQ(double(h.H), 3.5);
    EXPECT_EQ(double(h.CorrectionX), 3);
    // Non-finite cells are drawn at height 0, finite ones at value × scale: 0.5 × 3 = 1.5.
    EXPECT_EQ(CellHeight(std::numeric_limits<long double>::quiet_NaN(), 3), 0);
    EXPECT_EQ(CellHeight(-std::numeric_limits<long double>::infinity(), 3), 0);
    EXPECT_EQ(double(CellHeight(0.5L, 3)), 1.5);
}

TEST(Scene3D, ScreenshotRectRowsAndPlacement) {
    // The expected numbers fit a capture starting after a 300 px panel and width − 348 wide: 1200
    // gives 852, while 348 or less gives nothing.
    const auto r = ScreenshotRect(1200, 700);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->x, 300);
    EXPECT_EQ(r->y, 0);
    EXPECT_EQ(r->width, 852);
    EXPECT_EQ(r->height, 700);
    EXPECT_FALSE(ScreenshotRect(348, 700));
    EXPECT_FALSE(ScreenshotRect(200, 700));

    // Two rows of one pixel, bottom first: the picture starts with the top row.
    const std::vector<uint8_t> bottomFirst{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(FlipRows(bottomFirst, 1, 2), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));
    // At three bytes per pixel, 1 × 3 needs 9 bytes, so a buffer of 6 that does not match gives an
    // empty result.
    EXPECT_TRUE(FlipRows(bottomFirst, 1, 3).empty());

    EXPECT_EQ(ScrollBoxWidth(585), 290);
    EXPECT_EQ(ScrollBoxWidth(584), 303);
    const TRect w = WindowOverMain({100, 50, 1290, 851});
    EXPECT_EQ(w.x, 110);
    EXPECT_EQ(w.y, 191);
    EXPECT_EQ(w.width, 1270);
    EXPECT_EQ(w.height, 700);
}

TEST(Scene3D, GlyphCodesDropCharactersPastTheGlyphRange) {
    EXPECT_EQ(GlyphCodes("A\xce\xbb"), std::u16string(u"A\u03bb"));
    EXPECT_EQ(GlyphCodes("x\xd2\xaey\xd2\xafz"), std::u16string(u"x\u04aeyz")); // U+04AE kept
    EXPECT_EQ(GlyphCodes("\xe2\x82\xac\xf0\x9f\x98\x80!"), std::u16string(u"!"));
}

} // namespace
} // namespace kyt
