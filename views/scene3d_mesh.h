#pragma once

#include "views/camera3d.h"
#include "views/scene3d.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kyt {

class T3DView;

// How many grid rows are drawn as one: the largest power of two whose rows together span less
// than a pixel wherever the grid stands in a drawWidth x height drawing; 1 when rows are a pixel
// apart or more, or when the grid reaches behind the eye.
int32_t MergedRowStride(const TMatrix4& camera, const TSceneGeometry& g, int32_t rows,
                        int drawWidth, int height);

// The grid of a T3DView as it is drawn: every `stride` rows (a bucket) become two rows, at the
// bucket's first and last row, holding each unit's lowest and highest value in the order they
// came; the first of them is left out where a line from the row before passes it. On screen a
// bucket spans less than a pixel, so the picture keeps every peak and dip of the full grid.
// Values that are not finite stand at 0, as they are drawn.
class TMergedGrid {
public:
    // Brings the rows up to the view's grid; when only rows were appended since the last call,
    // only the last bucket and the new ones are made again. True when anything changed.
    bool Update(const T3DView& view, int32_t stride);
    void Clear() { fValid = false; }

    int32_t Rows() const { return int32_t(fY.size()); }
    int32_t Columns() const { return fColumns; }
    int32_t Stride() const { return fStride; }
    // The grid row a merged row stands at.
    float Y(int32_t row) const { return fY[size_t(row)]; }
    long double Value(int32_t row, int32_t column) const {
        return fValues[size_t(row) * size_t(fColumns) + size_t(column)];
    }

private:
    void Merge(const T3DView& view, int32_t fromBucket);

    bool fValid = false;
    uint64_t fEpoch = 0;
    int32_t fViewIndex = 0;
    int32_t fStride = 1;
    int32_t fColumns = 0;
    int32_t fSourceRows = 0;
    std::vector<float> fY;
    std::vector<long double> fValues;
    std::vector<size_t> fBucketRow; // each bucket's first row here
};

// The vertices of the grid's walls and surface, in grid units: x the unit's position, y the
// row, z the value; the drawing scales them to the scene. Each grid point is one vertex, shared
// by the quads around it; the quads and lines are lists of vertex indices. Made again only when
// the merged grid or what the vertices depend on changed.
class TSceneMesh {
public:
    // True when the vertices were made again.
    bool Update(const T3DView& view, const TMergedGrid& grid, bool gridChanged);

    // xyz per vertex: the grid's points, then their feet on the floor.
    const std::vector<float>& Positions() const { return fPositions; }
    // rgba of each grid point (the first vertices).
    const std::vector<float>& Colours() const { return fColours; }
    const std::vector<uint32_t>& Indices() const { return fIndices; }
    // Each unit's wall: first index and count; quads, or a line loop for outlines; none when
    // only the surface is drawn.
    const std::vector<std::pair<int32_t, int32_t>>& Walls() const { return fWalls; }
    bool WallOutlines() const { return fKey.outline; }
    // The surface's quads (also the web's): first index and count.
    int32_t SurfaceFirst() const { return fSurfaceFirst; }
    int32_t SurfaceCount() const { return fSurfaceCount; }

private:
    struct TKey {
        std::vector<int32_t> distance, order;
        bool outline = false, surface = false, autocolor = false;
        long double zMax = 0, alpha = 0;
        bool operator==(const TKey&) const = default;
    };
    bool fValid = false;
    TKey fKey;
    std::vector<float> fPositions;
    std::vector<float> fColours;
    std::vector<uint32_t> fIndices;
    std::vector<std::pair<int32_t, int32_t>> fWalls;
    int32_t fSurfaceFirst = 0;
    int32_t fSurfaceCount = 0;
};

} // namespace kyt
