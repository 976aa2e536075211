#include "views/grid3d.h"
#include "views/scene3d_mesh.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// One reading of unit `u` (columns "U0", "U1", ...).
void Reading(T3DView& v, int u, long double od, float growth = 0) {
    Tdevice d;
    d.Value = od;
    d.d1 = growth;
    d.Period = 1;
    const std::string name = "U" + std::to_string(u);
    v.Draw3D(T3DUnit{"p", name, "ID" + name}, d);
}

// Rows of `units` readings: row i of unit u reads f(i, u).
template <typename F>
void Rows(T3DView& v, int units, int from, int to, F f) {
    for (int i = from; i < to; ++i)
        for (int u = 0; u < units; ++u)
            Reading(v, u, f(i, u));
}

void ExpectSame(const TMergedGrid& a, const TMergedGrid& b) {
    ASSERT_EQ(a.Rows(), b.Rows());
    ASSERT_EQ(a.Columns(), b.Columns());
    for (int32_t m = 0; m < a.Rows(); ++m) {
        EXPECT_EQ(a.Y(m), b.Y(m)) << m;
        for (int32_t c = 0; c < a.Columns(); ++c)
            EXPECT_EQ(a.Value(m, c), b.Value(m, c)) << m << " " << c;
    }
}

TEST(MergedGrid, EachBucketKeepsItsLowestAndHighestInTheOrderTheyCame) {
    T3DView v;
    // Column 0 rises to a peak and dips; column 1 dips first; the last bucket has one row.
    const std::vector<std::array<long double, 2>> rows{
        {1, 3}, {5, 0.5L}, {0.5L, 1}, {2, std::numeric_limits<long double>::infinity()}, {4, 4}};
    for (const auto& r : rows)
        for (int u = 0; u < 2; ++u)
            Reading(v, u, r[size_t(u)]);
    ASSERT_EQ(v.rowsCount(), 5);
    const auto& od = v.OpticalDensityArrayOL();
    struct Case {
        int32_t stride;
        std::vector<float> y;
        std::vector<std::array<long double, 2>> values;
    };
    // A value that is not finite is drawn at 0.
    const long double inf = od[7];
    ASSERT_TRUE(std::isinf(inf));
    for (const Case& k : std::vector<Case>{
             {1, {0, 1, 2, 3, 4}, {{1, 3}, {5, 0.5L}, {0.5L, 1}, {2, 0}, {4, 4}}},
             {2, {0, 1, 2, 3, 4}, {{1, 3}, {5, 0.5L}, {0.5L, 1}, {2, 0}, {4, 4}}},
             {4, {0, 3, 4}, {{5, 3}, {0.5L, 0}, {4, 4}}},
         }) {
        TMergedGrid g;
        EXPECT_TRUE(g.Update(v, k.stride));
        ASSERT_EQ(g.Rows(), int32_t(k.y.size())) << k.stride;
        for (int32_t m = 0; m < g.Rows(); ++m) {
            EXPECT_EQ(g.Y(m), k.y[size_t(m)]) << k.stride << " " << m;
            for (int32_t c = 0; c < 2; ++c)
                EXPECT_EQ(g.Value(m, c), RoundTo(k.values[size_t(m)][size_t(c)], 2))
                    << k.stride << " " << m << " " << c;
        }
        EXPECT_FALSE(g.Update(v, k.stride)) << "nothing changed";
    }

    // Where every column rises or falls steadily, a bucket's first extreme lies on the line from
    // the row before: left out.
    T3DView steady;
    Rows(steady, 2, 0, 5, [](int i, int u) { return u == 0 ? 1.0L + i : 5.0L - i; });
    TMergedGrid g;
    g.Update(steady, 2);
    ASSERT_EQ(g.Rows(), 4);
    const float y[] = {0, 1, 3, 4};
    const long double values[][2] = {{1, 5}, {2, 4}, {4, 2}, {5, 1}};
    for (int32_t m = 0; m < 4; ++m) {
        EXPECT_EQ(g.Y(m), y[m]) << m;
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(g.Value(m, c), values[m][c]) << m << " " << c;
    }
}

// Rows come one reading at a time; merged along the way, the grid is the one merged anew, and
// the newest row stands last. So it is when cells change other than by growing.
TEST(MergedGrid, GrowingRowsAndChangedCellsGiveTheGridMergedAnew) {
    for (const int32_t stride : {1, 4, 8}) {
        T3DView v;
        TMergedGrid kept;
        auto od = [](int i, int u) { return 0.1L + 0.01L * ((i * 7 + u * 3) % 11); };
        for (int i = 0; i < 61; ++i)
            for (int u = 0; u < 3; ++u) {
                Reading(v, u, i == 30 && u == 1 ? 9 : od(i, u), float(0.01 * i));
                kept.Update(v, stride);
            }
        TMergedGrid anew;
        anew.Update(v, stride);
        ExpectSame(kept, anew);
        ASSERT_GT(kept.Rows(), 0);
        EXPECT_EQ(kept.Y(kept.Rows() - 1), float(v.rowsCount() - 1));
        if (stride == 1) {
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_EQ(kept.Value(kept.Rows() - 1, c), v.Cell(v.rowsCount() - 1, c)) << c;
        }

        // A cell of an old row written from outside (the reopened curves' growth rates).
        v.SetRG3DView(1);
        kept.Update(v, stride);
        v.EditGrowRateArrayOL()[3 * 3 + 1] = 77;
        v.ViewChange();
        EXPECT_TRUE(kept.Update(v, stride));
        TMergedGrid growth;
        growth.Update(v, stride);
        ExpectSame(kept, growth);

        // The grid rebuilt from fewer readings.
        v.SetRG3DView(0);
        v.ResetMeOnce();
        Rows(v, 3, 0, 5, [](int i, int) { return 0.5L + i; });
        EXPECT_TRUE(kept.Update(v, stride));
        TMergedGrid rebuilt;
        rebuilt.Update(v, stride);
        ExpectSame(kept, rebuilt);
    }
}

// Where a point of the scene lands in a width x height drawing, in pixels.
std::array<double, 2> OnScreen(const T3DView& v, const TSceneGeometry& g, int width, int height,
                               double x, double y, double z) {
    std::array<double, 4> p{x - double(g.CorrectionX), y - double(g.CorrectionY),
                            z - double(g.CorrectionZ), 1};
    auto apply = [](const TMatrix4& m, const std::array<double, 4>& in) {
        std::array<double, 4> out{};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[size_t(r)] += double(m[k * 4 + r]) * in[size_t(k)];
        return out;
    };
    p = apply(PerspectiveMatrix(width, height), apply(v.Camera(), p));
    return {(p[0] / p[3] + 1) / 2 * width, (p[1] / p[3] + 1) / 2 * height};
}

// The rows of one bucket together span less than a pixel everywhere on the grid, from any
// side; zoomed in until rows stand a pixel apart, none are merged.
TEST(MergedRowStride, ABucketsRowsSpanLessThanAPixel) {
    T3DView v;
    const int rows = 41667;
    Rows(v, 3, 0, rows, [](int i, int u) { return 0.1L + 1e-4L * i + 0.3L * u; });
    const int width = 990, height = 760;
    for (int turn = 0; turn < 360; turn += 45) {
        const TSceneGeometry g = SceneGeometry(rows, v.xMax(), v.zMax(), v.scaleWidth(),
                                               v.scaleDepth(), v.scaleHeight());
        const int32_t stride = MergedRowStride(v.Camera(), g, rows, width, height);
        EXPECT_GE(stride, 16) << turn;
        const double s = double(g.s);
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                for (const double z : {0.0, double(g.H)}) {
                    const double x = -0.5 + (double(g.W) + 0.5) * i / 20;
                    const double y = (double(g.D) - stride * s) * j / 20;
                    const auto a = OnScreen(v, g, width, height, x, y, z);
                    const auto b = OnScreen(v, g, width, height, x, y + stride * s, z);
                    EXPECT_LT(std::hypot(a[0] - b[0], a[1] - b[1]), 1) << turn << " " << stride;
                }
        v.Camera().Rotate(45, 0, 0, 1);
    }

    v.ResetCamera();
    v.Camera().Scale(200);
    const TSceneGeometry g =
        SceneGeometry(rows, v.xMax(), v.zMax(), v.scaleWidth(), v.scaleDepth(), v.scaleHeight());
    EXPECT_EQ(MergedRowStride(v.Camera(), g, rows, width, height), 1);
    EXPECT_EQ(MergedRowStride(TMatrix4(), g, rows, width, height), 1) << "eye inside the grid";
}

} // namespace
} // namespace kyt
