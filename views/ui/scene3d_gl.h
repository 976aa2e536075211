#pragma once

#include "views/scene3d_mesh.h"

#include <QFont>
#include <QRectF>

#include <cstdint>
#include <string_view>
#include <vector>

class QOpenGLFunctions;

namespace kyt {

class T3DView;

// Draws the 3D view's scene with the fixed-function calls into the context current on the
// calling thread. One renderer per context: it keeps that context's glyph display lists and the
// grid's vertex buffers, made again only when the grid, the view or the merging of rows finer
// than a pixel changed.
class T3DRenderer {
public:
    // Text draws with `font`'s outlines.
    explicit T3DRenderer(QFont font);
    T3DRenderer(const T3DRenderer&) = delete;
    T3DRenderer& operator=(const T3DRenderer&) = delete;

    // The state every frame starts from. Call once with the context current. Each glyph's list
    // is made when a text first needs it.
    void Init();
    // Deletes the glyph lists; the context must be current.
    void Release();
    // The whole window of width x height pixels, the options panel `panelWidth` wide on the
    // left. The line width is set only for the window, not for pictures.
    void Paint(const T3DView& view, int width, int height, int panelWidth, bool forWindow);
    // Merges the grid and makes its vertices for such a drawing as Paint makes them, without
    // OpenGL: the next Paint of that size only hands them over and draws.
    void Prepare(const T3DView& view, int width, int height, int panelWidth);
    // Longest unit name seen, in characters.
    int32_t NameSizeMax() const { return fNameSizeMax; }
    // Rows finer than a pixel are drawn merged (the default), or every row is.
    void SetMergeRows(bool merge) { fMergeRows = merge; }
    // The grid as last drawn.
    const TMergedGrid& DrawnGrid() const { return fGrid; }
    // Where the last picture's texts lie, in its pixels from its top left (the screenshot's
    // rectangle of the window); null without texts or after drawing the window.
    QRectF TextBounds(int width, int height, int panelWidth) const;

private:
    // Without the grid when `measureOnly`: where the labels and the box land.
    void PaintScene(const T3DView& view, int width, int height, int panelWidth, bool forWindow,
                    bool measureOnly);
    // The zoom and shift that bring the measured labels and box inside `picture`.
    void FitPicture(const TRect& picture, int width, int height, int panelWidth);
    void BuildGlyph(int code);
    void Text(std::string_view utf8);
    void Upload();
    // The merged grid and its vertices up to date; true when the vertices were made again.
    bool UpdateMesh(const T3DView& view, const TSceneGeometry& g, int32_t rows, int drawWidth,
                    int height);
    void DrawGrid(const T3DView& view, double s);

    QFont fFont;
    // A picture's zoom and move, in normalised device coordinates, to show its labels whole.
    struct TFit {
        double Scale = 1;
        QPointF Shift;
    } fFit;
    // Bounds of points in normalised device coordinates (y up).
    struct TBounds {
        double Left = 1e300, Bottom = 1e300, Right = -1e300, Top = -1e300;
        void Add(const QPointF& p);
        bool Empty() const { return Left > Right; }
    };
    // The drawn texts' and the box's bounds, measured for pictures only.
    TBounds fDrawn, fBox;
    bool fMeasure = false;
    std::vector<bool> fGlyphs; // made, by code
    bool fReady = false;
    int32_t fNameSizeMax = 0;
    bool fMergeRows = true;
    TMergedGrid fGrid;
    TSceneMesh fMesh;
    QOpenGLFunctions* fFunctions = nullptr;
    unsigned fBuffers[3] = {0, 0, 0}; // positions, colours, indices
    bool fUploaded = false;
    // Vertices made by Prepare, not handed over yet.
    bool fPrepared = false;
};

} // namespace kyt
