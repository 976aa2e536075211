/*
 * Reduces a T3DView's grid to the rows that can show on screen, then turns them into vertex and
 * index lists for drawing. MergedRowStride projects sample points of the grid's box to find how
 * many rows fit within a pixel. TMergedGrid::Update merges each run of that many rows into at most
 * two rows of extremes, and redoes only the tail when rows were only appended. TSceneMesh::Update
 * reads the merged grid to build positions, colours and wall and surface quads. It is passed
 * gridChanged, taken from TMergedGrid::Update's result, so the merged grid is updated first.
 */
#include "views/scene3d_mesh.h"

#include "views/grid3d.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kyt {

int32_t MergedRowStride(const TMatrix4& camera, const TSceneGeometry& g, int32_t rows,
                        int drawWidth, int height) {
    // Fewer than 4 rows, an empty drawing or no row spacing leave every row drawn, with stride 1.
    if (rows < 4 || drawWidth <= 0 || height <= 0 || !(g.s > 0))
        return 1;
    const TMatrix4 p = PerspectiveMatrix(drawWidth, height);
    // Here m = p x camera in column-major order: element (r, c) sums p(r, k) x camera(k, c).
    std::array<double, 16> m{}; // projection x camera, column-major
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[size_t(c * 4 + r)] += double(p[k * 4 + r]) * double(camera[c * 4 + k]);
    const double s = double(g.s);
    // This is the grid's box in scene coordinates: its extents minus the centring corrections,
    // with x starting half a unit before 0.
    const double x0 = -0.5 - double(g.CorrectionX), x1 = double(g.W) - double(g.CorrectionX);
    const double y0 = -double(g.CorrectionY), y1 = double(g.D) - double(g.CorrectionY);
    const double z0 = -double(g.CorrectionZ), z1 = double(g.H) - double(g.CorrectionZ);
    // One row's step on screen, in pixels, at points throughout the grid's box: a step's
    // length changes with the depth, so the nearest part of the grid sets the stride.
    constexpr int kSteps = 8;
    double widest = 0;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j)
            for (int k = 0; k <= kSteps; ++k) {
                const double x = x0 + (x1 - x0) * i / kSteps, y = y0 + (y1 - y0) * j / kSteps,
                             z = z0 + (z1 - z0) * k / kSteps;
                std::array<double, 4> at{};
                for (int r = 0; r < 4; ++r)
                    at[size_t(r)] = m[size_t(r)] * x + m[size_t(4 + r)] * y + m[size_t(8 + r)] * z +
                                    m[size_t(12 + r)];
                // A sample at or behind the eye's plane (w not above 0.001) has no usable screen
                // step, so rows are not merged.
                const double w = at[3];
                if (!(w > 1e-3))
                    return 1;
                // This is the screen derivative of a step of s along y. x/w changes by (dx w - x
                // dw) / w^2 in clip units, and multiplying by half the drawing size turns that
                // into pixels.
                const double dw = m[7] * s;
                const double dx = (m[4] * s * w - at[0] * dw) / (w * w) * drawWidth / 2;
                const double dy = (m[5] * s * w - at[1] * dw) / (w * w) * height / 2;
                widest = std::max(widest, std::hypot(dx, dy));
            }
    if (!std::isfinite(widest))
        return 1;
    // A margin for the points between the samples.
    widest *= 1.25;
    int32_t stride = 1;
    // The stride doubles while twice its rows still span at most a pixel and it stays within half
    // the rows. For example, widest 0.1 gives 1, 2, 4, 8 and stops at 8, because 16 x 0.1 > 1.
    while (stride <= rows / 2 && double(stride) * 2 * widest <= 1)
        stride *= 2;
    return stride;
}

bool TMergedGrid::Update(const T3DView& view, int32_t stride) {
    // A stride below 1 is treated as 1.
    stride = std::max(stride, 1);
    const int32_t rows = view.rowsCount(), cols = view.columnsCount();
    // The incremental path needs the same grid epoch, view index, stride and column count, and no
    // fewer rows than were merged. Anything else rebuilds from bucket 0.
    if (fValid && fEpoch == view.GridEpoch() && fViewIndex == view.RG3DView() &&
        fStride == stride && fColumns == cols && rows >= fSourceRows) {
        // Only rows were appended: the last bucket made and the new ones.
        const int32_t from = fSourceRows > 0 ? (fSourceRows - 1) / fStride : 0;
        const size_t keep = size_t(from) < fBucketRow.size() ? fBucketRow[size_t(from)] : fY.size();
        // Copies of the merged rows from that bucket on are kept for comparison, so only a
        // difference in the redone part counts as a change.
        const std::vector<float> oldY(fY.begin() + ptrdiff_t(keep), fY.end());
        const std::vector<long double> oldValues(fValues.begin() + ptrdiff_t(keep * size_t(cols)),
                                                 fValues.end());
        Merge(view, from);
        // With both ranges given, std::equal also reports a change when the tail's length differs.
        return !std::equal(oldY.begin(), oldY.end(), fY.begin() + ptrdiff_t(keep), fY.end()) ||
               !std::equal(oldValues.begin(), oldValues.end(),
                           fValues.begin() + ptrdiff_t(keep * size_t(cols)), fValues.end());
    }
    fValid = true;
    fEpoch = view.GridEpoch();
    fViewIndex = view.RG3DView();
    fStride = stride;
    fColumns = cols;
    Merge(view, 0);
    // A full rebuild always reports a change, even when the result matches the old rows.
    return true;
}

void TMergedGrid::Merge(const T3DView& view, int32_t fromBucket) {
    const std::vector<long double>& grid = view.CoordArray();
    const int32_t rows = view.rowsCount();
    const size_t cols = size_t(fColumns);
    // Merged rows before bucket fromBucket are kept, and everything from its first merged row on
    // is dropped and remade. Past the recorded buckets, nothing is dropped.
    const size_t kept =
        size_t(fromBucket) < fBucketRow.size() ? fBucketRow[size_t(fromBucket)] : fY.size();
    fY.resize(kept);
    fValues.resize(kept * cols);
    fBucketRow.resize(size_t(fromBucket));
    fSourceRows = rows;
    if (cols == 0)
        return;
    auto drawn = [&](int32_t row, size_t c) {
        const long double v = grid[size_t(row) * cols + c];
        return std::isfinite(v) ? v : 0.0L;
    };
    std::vector<long double> low(cols), high(cols);
    std::vector<int32_t> lowAt(cols), highAt(cols);
    // Each bucket covers source rows [first, first + stride), with the last one cut at rows. Using
    // int64 keeps first + stride from overflowing.
    for (int64_t first = int64_t(fromBucket) * fStride; first < rows; first += fStride) {
        const auto last = int32_t(std::min<int64_t>(rows, first + fStride) - 1);
        const auto row = int32_t(first);
        // Records where this bucket's merged rows begin, which is where a later incremental Merge
        // cuts back to.
        fBucketRow.push_back(fY.size());
        // A one-row bucket is copied as is.
        if (row == last) {
            fY.push_back(float(row));
            for (size_t c = 0; c < cols; ++c)
                fValues.push_back(drawn(row, c));
            continue;
        }
        for (size_t c = 0; c < cols; ++c) {
            low[c] = high[c] = drawn(row, c);
            lowAt[c] = highAt[c] = row;
        }
        // For each column, finds the lowest and highest value and the row of each; ties keep the
        // earlier row.
        for (int32_t r = row + 1; r <= last; ++r)
            for (size_t c = 0; c < cols; ++c) {
                const long double v = drawn(r, c);
                if (v < low[c]) {
                    low[c] = v;
                    lowAt[c] = r;
                } else if (v > high[c]) {
                    high[c] = v;
                    highAt[c] = r;
                }
            }
        // The extreme that came first is left out where, in every column, it lies between the
        // row before the bucket and the bucket's other extreme: a line through those two
        // passes it within the pixel (rows that rise or fall steadily).
        const size_t before = fY.size();
        // The first bucket stored has no row before it, so both of its extremes are kept.
        bool between = before > 0;
        for (size_t c = 0; c < cols && between; ++c) {
            // a is the extreme reached first in this column and b the one reached later, while p
            // is the column's last stored value. For example, with p 1, a 2 and b 3, a lies
            // between, so a can be left out if every column agrees.
            const long double a = lowAt[c] <= highAt[c] ? low[c] : high[c];
            const long double b = lowAt[c] <= highAt[c] ? high[c] : low[c];
            const long double p = fValues[(before - 1) * cols + c];
            between = std::min(p, b) <= a && a <= std::max(p, b);
        }
        if (!between) {
            // The earlier extreme is placed at the bucket's first row and the later one at its
            // last row, whichever rows they came from.
            fY.push_back(float(row));
            for (size_t c = 0; c < cols; ++c)
                fValues.push_back(lowAt[c] <= highAt[c] ? low[c] : high[c]);
        }
        fY.push_back(float(last));
        for (size_t c = 0; c < cols; ++c)
            fValues.push_back(lowAt[c] <= highAt[c] ? high[c] : low[c]);
    }
}

bool TSceneMesh::Update(const T3DView& view, const TMergedGrid& grid, bool gridChanged) {
    const auto& options = view.Options();
    // Holds everything the vertices depend on besides the merged grid. zMax only matters with
    // autocolor, so it is 0 otherwise and a changing zMax forces no rebuild.
    TKey key{view.deviceDistance(), view.deviceOrder(), options.outline,
             options.surface,       options.autocolor,  options.autocolor ? view.zMax() : 0,
             view.alpha()};
    // When nothing changed, the lists are left as they are and false is returned.
    if (fValid && !gridChanged && key == fKey)
        return false;
    fValid = true;
    fKey = std::move(key);
    fPositions.clear();
    fColours.clear();
    fIndices.clear();
    fWalls.clear();
    fSurfaceFirst = fSurfaceCount = 0;
    const int32_t rows = grid.Rows(), cols = grid.Columns();
    // A grid whose column count differs from the unit positions gives empty lists, still reported
    // as a change.
    if (rows <= 0 || cols <= 0 || size_t(cols) != fKey.distance.size())
        return true;
    // The first rows x cols vertices are the grid points in row-major order, followed by as many
    // feet at z 0. Only the grid points get colours.
    const auto points = uint32_t(rows) * uint32_t(cols);
    fPositions.reserve(size_t(points) * 6);
    fColours.reserve(size_t(points) * 4);
    const auto alpha = float(fKey.alpha);
    for (int32_t m = 0; m < rows; ++m)
        for (int32_t c = 0; c < cols; ++c) {
            const long double v = grid.Value(m, c);
            // Positions are in grid units: x is the unit's distance, y the merged row's source row
            // and z the value.
            fPositions.insert(fPositions.end(),
                              {float(fKey.distance[size_t(c)]), grid.Y(m), float(v)});
            const TRgb rgb = RampColor(v, fKey.autocolor, fKey.zMax);
            fColours.insert(fColours.end(), {rgb.r, rgb.g, rgb.b, alpha});
        }
    for (int32_t m = 0; m < rows; ++m)
        for (int32_t c = 0; c < cols; ++c)
            fPositions.insert(fPositions.end(), {float(fKey.distance[size_t(c)]), grid.Y(m), 0});
    // point indexes a grid vertex, and foot the floor vertex below it, which sits after all the
    // points.
    auto point = [&](int32_t m, int32_t c) { return uint32_t(m) * uint32_t(cols) + uint32_t(c); };
    auto foot = [&](int32_t m, int32_t c) { return points + point(m, c); };
    auto indices = [&] { return int32_t(fIndices.size()); };

    // Walls are made only when the surface is off, one per column in column order.
    if (!fKey.surface)
        for (int32_t c = 0; c < cols; ++c) {
            const int32_t first = indices();
            if (!fKey.outline) {
                // Filled walls get a quad per adjacent row pair, running from the points down to
                // their feet. For example, 3 rows give 2 quads, or 8 indices.
                for (int32_t m = 0; m + 1 < rows; ++m)
                    fIndices.insert(fIndices.end(),
                                    {point(m, c), foot(m, c), foot(m + 1, c), point(m + 1, c)});
            } else {
                // An outline runs along the top edge through every row, then down to the last
                // row's foot and back along the floor to the first foot: rows + 2 indices in all.
                for (int32_t m = 0; m < rows; ++m)
                    fIndices.push_back(point(m, c));
                // The last row's foot, then the first's (row 0 stands at 0).
                fIndices.insert(fIndices.end(), {foot(rows - 1, c), foot(0, c)});
            }
            fWalls.emplace_back(first, indices() - first);
        }

    // The surface quads follow the walls and join neighbouring entries of the unit order, not
    // neighbouring column numbers. For example, order {2, 0, 1} joins column 2 to 0, then 0 to 1.
    fSurfaceFirst = indices();
    const std::vector<int32_t>& order = fKey.order;
    for (size_t n = 0; n + 1 < order.size(); ++n) {
        const int32_t a = order[n], b = order[n + 1];
        for (int32_t m = 0; m + 1 < rows; ++m)
            fIndices.insert(fIndices.end(),
                            {point(m, a), point(m, b), point(m + 1, b), point(m + 1, a)});
    }
    fSurfaceCount = indices() - fSurfaceFirst;
    return true;
}

} // namespace kyt
