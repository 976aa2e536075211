/*
 * Renders the 3D view with fixed-function OpenGL: unit names and axis labels drawn as glyph
 * display lists built on first use, the axis lines, the box, then the merged grid drawn from three
 * vertex buffers. For the window, Paint draws a single pass. For a picture, a first pass draws
 * only labels and box while recording their projected bounds, FitPicture turns those into a zoom
 * and a shift that fit the screenshot rectangle, and a second pass draws everything with that fit
 * in the projection. Prepare can rebuild the mesh ahead of time, and fPrepared makes the next full
 * pass upload it. Init must run with the context current before any drawing.
 */
#include "views/ui/scene3d_gl.h"

#include "views/grid3d.h"
#include "views/scene3d.h"

#include <QFontMetricsF>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

namespace kyt {

namespace {

// Glyph outlines are laid out at this size and scaled to one unit per em.
constexpr double kGlyphPixels = 64;

#ifndef CALLBACK
#define CALLBACK
#endif

// The GLU tessellator callbacks send its primitives straight into the display list that BuildGlyph
// is compiling.
void CALLBACK TessBegin(GLenum type) {
    glBegin(type);
}
void CALLBACK TessEnd() {
    glEnd();
}
void CALLBACK TessVertex(void* data) {
    glVertex3dv(static_cast<const GLdouble*>(data));
}
// New vertices where contours cross are kept in the vector handed to gluTessBeginPolygon; when the
// outer vector grows, its inner vectors are moved, so their buffers, and the pointers already
// given out, stay put until the polygon ends.
void CALLBACK TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* store) {
    auto* s = static_cast<std::vector<std::vector<GLdouble>>*>(store);
    s->push_back({coords[0], coords[1], coords[2]});
    *out = s->back().data();
}

// Where a point of the current model space lands, in normalised device coordinates; false
// behind the eye.
bool Projected(double x, double y, double z, QPointF* at) {
    // Both matrices are read from GL state on each call, so the result includes every push,
    // translate and scale in effect at the call; they are column-major, so element (r, c) sits at
    // c*4 + r.
    GLdouble model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = model[r] * x + model[4 + r] * y + model[8 + r] * z + model[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    // A w of zero or less is at or behind the eye, where dividing would flip or blow up the point;
    // NaN also fails this test. Example: x 0.25, w 0.5 lands at 0.5.
    if (!(clip[3] > 0))
        return false;
    *at = {clip[0] / clip[3], clip[1] / clip[3]};
    return true;
}

// Emits only the two vertices; callers wrap it in glBegin(GL_LINES).
void Line(double x1, double y1, double z1, double x2, double y2, double z2) {
    glVertex3d(x1, y1, z1);
    glVertex3d(x2, y2, z2);
}

} // namespace

T3DRenderer::T3DRenderer(QFont font) : fFont(std::move(font)) {
    // At 64 pixels, dividing outline coordinates by kGlyphPixels gives one unit per em in
    // BuildGlyph and Text.
    fFont.setPixelSize(int(kGlyphPixels));
}

void T3DRenderer::Init() {
    // Blending with source alpha serves the antialiased points, lines and polygons enabled below;
    // PaintScene sets the clear colour again each pass.
    glClearColor(1, 1, 1, 1);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (GLenum cap : {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH})
        glEnable(cap);
    for (GLenum hint : {GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT})
        glHint(hint, GL_NICEST);
    // One flag per glyph code, all false: a code's list is built only when Text first meets it.
    fGlyphs.assign(size_t(GlyphCount), false);
    // The buffer functions belong to the context current at Init and are used through fFunctions
    // until Release.
    fFunctions = QOpenGLContext::currentContext()->functions();
    // Zero means not generated yet; Upload generates the three names on first use.
    fBuffers[0] = fBuffers[1] = fBuffers[2] = 0;
    fUploaded = false;
    fReady = true;
}

void T3DRenderer::Release() {
    // Lists and buffers are deleted only after Init has run, while that context is current.
    if (fReady)
        glDeleteLists(GlyphListBase, GlyphCount);
    fGlyphs.clear();
    if (fReady && fBuffers[0])
        fFunctions->glDeleteBuffers(3, fBuffers);
    fBuffers[0] = fBuffers[1] = fBuffers[2] = 0;
    fUploaded = false;
    fReady = false;
}

void T3DRenderer::Upload() {
    // Generated once; later uploads refill the same three buffer names.
    if (!fBuffers[0])
        fFunctions->glGenBuffers(3, fBuffers);
    auto fill = [&](GLenum target, GLuint buffer, const auto& data) {
        fFunctions->glBindBuffer(target, buffer);
        // An empty container uploads a zero-size buffer from a null pointer instead of reading
        // data() of nothing.
        fFunctions->glBufferData(target, GLsizeiptr(data.size() * sizeof(data[0])),
                                 data.empty() ? nullptr : data.data(), GL_STATIC_DRAW);
        fFunctions->glBindBuffer(target, 0);
    };
    fill(GL_ARRAY_BUFFER, fBuffers[0], fMesh.Positions());
    fill(GL_ARRAY_BUFFER, fBuffers[1], fMesh.Colours());
    fill(GL_ELEMENT_ARRAY_BUFFER, fBuffers[2], fMesh.Indices());
    fUploaded = true;
}

void T3DRenderer::DrawGrid(const T3DView& view, double s) {
    const auto& options = view.Options();
    // The mesh is in grid units: x the unit's position, y the row, z the value.
    const double sx = view.scaleWidth() * 0.5, sz = double(view.scaleHeight());
    // With an element buffer bound, glDrawElements takes a byte offset in place of a pointer:
    // index 10 becomes offset 40.
    auto at = [](int32_t index) {
        return reinterpret_cast<const void*>(uintptr_t(index) * sizeof(uint32_t));
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    fFunctions->glBindBuffer(GL_ARRAY_BUFFER, fBuffers[0]);
    // Positions are three packed floats per vertex, read from the start of the bound buffer.
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    fFunctions->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fBuffers[2]);

    // Unit walls.
    glPushMatrix();
    // Scales grid units to scene units: x by half the width scale, y by the row spacing s, z by
    // the height scale.
    glScaled(sx, s, sz);
    const auto& walls = fMesh.Walls();
    // Each unit's walls are an index run (first, count) in that unit's colour, drawn as line loops
    // or filled quads as the mesh chooses.
    for (size_t c = 0; c < walls.size(); ++c) {
        const TRgb rgb = UnitColor(int32_t(c));
        glColor3f(rgb.r, rgb.g, rgb.b);
        glDrawElements(fMesh.WallOutlines() ? GL_LINE_LOOP : GL_QUADS, walls[c].second,
                       GL_UNSIGNED_INT, at(walls[c].first));
    }
    glPopMatrix();

    const GLsizei count = fMesh.SurfaceCount();
    // Web.
    if (options.web && !options.surface) {
        glLineWidth(2);
        glEnable(GL_LINE_SMOOTH);
        glColor3f(0.078f, 0.55f, 0.38f);
        glPushMatrix();
        glTranslated(0, 0, 0.01);
        glScaled(sx, s, sz);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, at(fMesh.SurfaceFirst()));
        // Fill mode is restored so that the surface quads drawn next are filled.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glPopMatrix();
    }

    // Surface.
    if (count > 0) {
        glPushMatrix();
        glScaled(sx, s, sz);
        // Colours come from the second buffer as four floats per vertex; the colour array is
        // enabled only for the surface, so the walls keep their glColor.
        fFunctions->glBindBuffer(GL_ARRAY_BUFFER, fBuffers[1]);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        glDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, at(fMesh.SurfaceFirst()));
        glDisableClientState(GL_COLOR_ARRAY);
        glPopMatrix();
    }
    // Both bindings are cleared so that later fixed-function drawing starts with no buffer bound.
    fFunctions->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    fFunctions->glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void T3DRenderer::BuildGlyph(int code) {
    // Without a tessellator the glyph stays unbuilt and its flag false, so Text tries again on its
    // next use, and calling its undefined list draws nothing.
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(CALLBACK*)()>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(CALLBACK*)()>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(CALLBACK*)()>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(CALLBACK*)()>(&TessCombine));
    // Nonzero winding fills overlapping outlines and leaves empty the holes wound the other way.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Every point lies in z = 0, so the normal is given rather than computed.
    gluTessNormal(tess, 0, 0, 1);
    const QFontMetricsF metrics(fFont);
    const double unit = 1 / kGlyphPixels;
    const QString text{QChar(char16_t(code))};
    QPainterPath path;
    // Laid out from the baseline origin; Qt's y grows downward, so y is negated below to point up.
    path.addText(0, 0, fFont, text);
    // Every point is gathered before tessellating: GLU keeps the vertex pointers until
    // gluTessEndPolygon, so this vector must not grow meanwhile.
    std::vector<std::vector<GLdouble>> points;
    std::vector<std::vector<GLdouble>> combined;
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    for (const QPolygonF& poly : contours)
        for (const QPointF& p : poly)
            points.push_back({p.x() * unit, -p.y() * unit, 0});
    // Compiled as list GlyphListBase + code. The translate by the glyph's advance closes the list,
    // so calling lists in a row sets glyphs side by side.
    glNewList(GLuint(GlyphListBase + code), GL_COMPILE);
    size_t k = 0;
    gluTessBeginPolygon(tess, &combined);
    for (const QPolygonF& poly : contours) {
        gluTessBeginContour(tess);
        for (qsizetype i = 0; i < poly.size(); ++i, ++k)
            gluTessVertex(tess, points[k].data(), points[k].data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    // Example: an advance of 32 pixels moves 0.5 units, half an em.
    glTranslated(metrics.horizontalAdvance(text) * unit, 0, 0);
    glEndList();
    gluDeleteTess(tess);
    fGlyphs[size_t(code)] = true;
}

void T3DRenderer::Text(std::string_view utf8) {
    // Codes at or beyond the flag count are never built here; before Init the flags are empty, so
    // nothing is built.
    const std::u16string codes = GlyphCodes(utf8);
    if (codes.empty())
        return;
    // Tessellating every glyph up front took the first frame hundreds of milliseconds.
    for (const char16_t code : codes)
        if (code < fGlyphs.size() && !fGlyphs[code])
            BuildGlyph(code);
    // A picture's text box, from its baseline's start along its advance, into the drawn texts'
    // bounds (the window draws without asking where).
    if (fMeasure) {
        // The box runs in x from the baseline start to the summed advance, and in y from the
        // descent below to the ascent above, in em units; its four projected corners widen fDrawn.
        // Example: a 128-pixel advance spans x 0 to 2.
        const QFontMetricsF metrics(fFont);
        double advance = 0;
        for (const char16_t code : codes)
            advance += metrics.horizontalAdvance(QChar(code));
        const double unit = 1 / kGlyphPixels;
        for (const double x : {0.0, advance * unit})
            for (const double y : {-metrics.descent() * unit, metrics.ascent() * unit})
                if (QPointF at; Projected(x, y, 0, &at))
                    fDrawn.Add(at);
    }
    glPushMatrix();
    // Codes are offsets from GlyphListBase; each list advances by its own width, and the pop
    // undoes the whole advance.
    glListBase(GlyphListBase);
    glCallLists(GLsizei(codes.size()), GL_UNSIGNED_SHORT, codes.data());
    glPopMatrix();
}

void T3DRenderer::Paint(const T3DView& view, int width, int height, int panelWidth,
                        bool forWindow) {
    // Reset on every paint, so that an earlier picture's fit reaches neither the window nor the
    // next measuring pass.
    fFit = {};
    // A picture shows less than the window (the screenshot's rectangle): a scene of many units
    // or a long time axis would have labels cut at its edges. Its labels and box are measured
    // first, without the grid (the costly part), and the scene drawn zoomed out and moved as
    // little as lets every one of them show whole.
    const auto picture = ScreenshotRect(width, height);
    const int drawWidth = width - panelWidth;
    // The window, a missing screenshot rectangle or an empty viewport take one pass with no fit.
    if (forWindow || !picture || drawWidth <= 0 || height <= 0) {
        PaintScene(view, width, height, panelWidth, forWindow, false);
        return;
    }
    // The first pass measures under the identity fit; the second draws under the fit found between
    // them.
    PaintScene(view, width, height, panelWidth, forWindow, true);
    FitPicture(*picture, width, height, panelWidth);
    PaintScene(view, width, height, panelWidth, forWindow, false);
}

void T3DRenderer::FitPicture(const TRect& picture, int width, int height, int panelWidth) {
    // With no texts measured the fit stays identity, even when box corners were recorded.
    if (fDrawn.Empty())
        return;
    const int drawWidth = width - panelWidth;
    // Window pixel to the viewport's NDC: panelWidth maps to -1 and panelWidth + drawWidth maps to
    // 1.
    const auto ndcX = [&](double px) { return (px - panelWidth) / drawWidth * 2 - 1; };
    // A 4-pixel margin in NDC: on an 800-pixel viewport, 4 / 800 * 2 = 0.01.
    const double margin = 4.0 / drawWidth * 2, marginY = 4.0 / height * 2;
    const double roomLeft = ndcX(picture.x) + margin;
    const double roomRight = ndcX(picture.x + picture.width) - margin;
    const double roomBottom = -1 + marginY, roomTop = 1 - marginY;
    // The box's corners are added to the text bounds, so both must fit.
    TBounds all = fDrawn;
    if (!fBox.Empty()) {
        all.Add({fBox.Left, fBox.Bottom});
        all.Add({fBox.Right, fBox.Top});
    }
    // Everything already inside: no zoom, no shift.
    if (all.Left >= roomLeft && all.Right <= roomRight && all.Bottom >= roomBottom &&
        all.Top <= roomTop)
        return;
    // The zoom only ever shrinks (capped at 1), by the tighter of the two room-to-span ratios.
    // Example: a span of 2.4 into room of 1.8 gives k = 0.75.
    const double k = std::min({1.0, (roomRight - roomLeft) / (all.Right - all.Left),
                               (roomTop - roomBottom) / (all.Top - all.Bottom)});
    QPointF shift;
    // Scaled bounds are compared with the room; a side that crosses is moved to the room's edge,
    // the left and bottom sides checked first. Example: k 0.75 and Left -1.2 give -0.9; with room
    // from -0.8 the shift is 0.1.
    if (k * all.Left < roomLeft)
        shift.rx() = roomLeft - k * all.Left;
    else if (k * all.Right > roomRight)
        shift.rx() = roomRight - k * all.Right;
    if (k * all.Bottom < roomBottom)
        shift.ry() = roomBottom - k * all.Bottom;
    else if (k * all.Top > roomTop)
        shift.ry() = roomTop - k * all.Top;
    fFit = {k, shift};
}

void T3DRenderer::PaintScene(const T3DView& view, int width, int height, int panelWidth,
                             bool forWindow, bool measureOnly) {
    // Both bounds start empty on each pass; only pictures measure.
    fDrawn = fBox = {};
    fMeasure = !forWindow;
    if (forWindow)
        glLineWidth(2);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    // The clear covers the whole window, panel included, because the viewport is set only
    // afterwards.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int drawWidth = width - panelWidth;
    if (drawWidth <= 0 || height <= 0)
        return;
    glViewport(panelWidth, 0, drawWidth, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (fFit.Scale != 1 || !fFit.Shift.isNull()) {
        // Applied to clip coordinates before the perspective divide, so each NDC point p becomes
        // Scale * p + Shift.
        glTranslated(fFit.Shift.x(), fFit.Shift.y(), 0);
        glScaled(fFit.Scale, fFit.Scale, 1);
    }
    // The perspective is multiplied in after the fit, so the fit acts on its output.
    glMultMatrixf(PerspectiveMatrix(drawWidth, height).Data().data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.Camera().Data().data());

    // fNameSizeMax only grows, across every paint, so the names' drop below the axis never shrinks
    // when units get shorter names.
    for (const TDevSortName& c : view.strArr())
        fNameSizeMax = std::max(fNameSizeMax, int32_t(GlyphCodes(c.name).size()));
    const int32_t rows = view.rowsCount();
    const int32_t cols = view.columnsCount();
    // Without rows there is no grid to space, label or draw.
    if (rows <= 0 || cols <= 0)
        return;

    const double sh = double(view.scaleHeight());
    const long double zMax = view.zMax();
    const TSceneGeometry g = SceneGeometry(rows, view.xMax(), zMax, view.scaleWidth(),
                                           view.scaleDepth(), view.scaleHeight());
    const double s = double(g.s), W = double(g.W), D = double(g.D), H = double(g.H);
    const double t = view.TextSize();
    const auto& options = view.Options();
    // Unit c's x: its device distance times half the width scale, the same factor DrawGrid scales
    // the mesh by.
    auto X = [&](int32_t c) { return view.deviceDistance()[size_t(c)] * view.scaleWidth() * 0.5; };

    if (options.origin) {
        glBegin(GL_LINES);
        glColor3f(1, 0, 0);
        Line(-10, 0, 0, 10, 0, 0);
        glColor3f(0, 1, 0);
        Line(0, -10, 0, 0, 10, 0);
        glColor3f(0, 0, 1);
        Line(0, 0, -10, 0, 0, 10);
        glEnd();
    }

    glPushMatrix();
    // The scene's correction offsets apply to axes, labels, box and grid until the pop at the end
    // or before the measuring return.
    glTranslated(-double(g.CorrectionX), -double(g.CorrectionY), -double(g.CorrectionZ));

    // X axis: a tick, a grey line up the far wall and the name of every unit.
    for (int32_t c = 0; c < cols; ++c) {
        const double x = X(c);
        glBegin(GL_LINES);
        glColor3f(0, 0, 0);
        Line(x, 0, 0, x, -0.5, 0);
        glColor3f(0.62f, 0.62f, 0.62f);
        Line(x, D, 0, x, D, H);
        glEnd();
        glColor3f(0, 0, 0);
        glPushMatrix();
        // Names hang below the x axis, turned 90 degrees about z; the drop grows by 0.25 per
        // character of the longest name, plus a fixed part and twice the text size.
        glTranslated(x + 0.1, -0.25 * fNameSizeMax - 2 - 2 * t, 0);
        glRotated(90, 0, 0, 1);
        glScaled(t, t, t);
        Text(view.strArr()[size_t(c)].name);
        glPopMatrix();
    }
    glPushMatrix();
    // The axis title sits roughly centred under the units, below the longest name.
    glTranslated((W - 2 * t) / 2, -0.25 * fNameSizeMax - 0.8 - 4 * t, 0);
    glScaled(t, t, t);
    Text(view.EdtName);
    glPopMatrix();

    // Time axis.
    const auto timeLabels = TimeLabels(rows, view.Options().Y, view.GlobalPeriod());
    for (const TAxisLabel& label : timeLabels) {
        // Label positions are in rows; s turns them into scene y.
        const double y = label.at * s;
        glBegin(GL_LINES);
        glColor3f(0, 0, 0);
        Line(W, y, 0, W + 0.5, y, 0);
        glColor3f(0.62f, 0.62f, 0.62f);
        Line(W, y, 0, -0.5, y, 0);
        Line(-0.5, y, H, -0.5, y, 0);
        glEnd();
        glColor3f(0, 0, 0);
        glPushMatrix();
        glTranslated(W + 0.5, y - 0.1, 0);
        glScaled(t, t, t);
        Text(label.text);
        glPopMatrix();
    }
    if (!timeLabels.empty()) {
        glPushMatrix();
        // The title stands beyond the time labels at the right, halfway along the depth, turned to
        // run along y.
        glTranslated(3 * t + W + 2.5, D / 2 - 0.1, 0);
        glRotated(90, 0, 0, 1);
        glScaled(t, t, t);
        Text("Time, hh:mm");
        glPopMatrix();
    }

    // Z axis.
    const bool growth = view.RG3DView() == 1;
    const auto zLabels = ZLabels(growth, zMax);
    for (const TAxisLabel& label : zLabels) {
        // Label positions are in value units; sh turns them into scene z.
        const double z = label.at * sh;
        glBegin(GL_LINES);
        glColor3f(0, 0, 0);
        Line(-0.5, 0, z, -0.5, -0.5, z);
        glColor3f(0.62f, 0.62f, 0.62f);
        Line(-0.5, D, z, -0.5, 0, z);
        Line(W, D, z, -0.5, D, z);
        glEnd();
        glColor3f(0, 0, 0);
        glPushMatrix();
        // The two rotations stand each label in the x = -0.5 plane, reading along z.
        glTranslated(-0.5, -0.9 - (growth ? 1.6 : 0.5) * t, z - 0.1);
        glRotated(90, 0, 1, 0);
        glRotated(90, 0, 0, 1);
        glScaled(t, t, t);
        Text(label.text);
        glPopMatrix();
    }
    {
        // Halfway up: half of zMax scaled for growth, otherwise half the label count (at least
        // one) times sh. Example: 5 labels and sh 2 give 5. A non-finite height falls back to 0.
        const double zTitle =
            growth ? double(zMax) * sh / 2 : (zLabels.empty() ? 1 : zLabels.size()) * sh / 2;
        glPushMatrix();
        glTranslated(-0.5, -6, std::isfinite(zTitle) ? zTitle : 0);
        glRotated(90, 0, 1, 0);
        glRotated(180, 0, 0, 1);
        glScaled(0.7 * t, 0.7 * t, 0.7 * t);
        Text(view.ODGrowthrate());
        glPopMatrix();
    }

    // Box: far wall, left wall, floor.
    glColor3f(0, 0, 0);
    auto loop = [](std::initializer_list<std::array<double, 3>> pts) {
        glBegin(GL_LINE_LOOP);
        for (const auto& p : pts)
            glVertex3d(p[0], p[1], p[2]);
        glEnd();
    };
    // The box's eight corners are projected only when measuring; FitPicture fits them together
    // with the texts, while TextBounds reports only the texts.
    for (const double x : {-0.5, W})
        for (const double y : {0.0, D})
            for (const double z : {0.0, H})
                if (QPointF at; fMeasure && Projected(x, y, z, &at))
                    fBox.Add(at);
    loop({{-0.5, D, 0}, {W, D, 0}, {W, D, H}, {-0.5, D, H}});
    loop({{-0.5, 0, 0}, {-0.5, D, 0}, {-0.5, D, H}, {-0.5, 0, H}});
    loop({{-0.5, 0, 0}, {W, 0, 0}, {W, D, 0}, {-0.5, D, 0}});

    // The measuring pass stops before the costly grid, popping the correction matrix first.
    if (measureOnly) {
        glPopMatrix();
        return;
    }
    // Uploads when the mesh was rebuilt now or by an earlier Prepare, or when nothing was uploaded
    // since Init or Release.
    if (UpdateMesh(view, g, rows, drawWidth, height) || fPrepared || !fUploaded)
        Upload();
    fPrepared = false;
    DrawGrid(view, s);
    glPopMatrix();
}

bool T3DRenderer::UpdateMesh(const T3DView& view, const TSceneGeometry& g, int32_t rows,
                             int drawWidth, int height) {
    // Stride 1 keeps every row; otherwise the stride comes from the camera, the geometry and the
    // viewport size.
    const int32_t stride =
        fMergeRows ? MergedRowStride(view.Camera(), g, rows, drawWidth, height) : 1;
    // The mesh learns whether the grid changed and answers whether its vertices were rebuilt.
    const bool gridChanged = fGrid.Update(view, stride);
    return fMesh.Update(view, fGrid, gridChanged);
}

// Uses the same geometry and stride rules as PaintScene without GL calls, so the next Paint of the
// same size needs only to upload.
void T3DRenderer::Prepare(const T3DView& view, int width, int height, int panelWidth) {
    const int drawWidth = width - panelWidth;
    const int32_t rows = view.rowsCount();
    if (drawWidth <= 0 || height <= 0 || rows <= 0 || view.columnsCount() <= 0)
        return;
    const TSceneGeometry g = SceneGeometry(rows, view.xMax(), view.zMax(), view.scaleWidth(),
                                           view.scaleDepth(), view.scaleHeight());
    // The OR keeps a rebuild from an earlier Prepare pending when this one changes nothing.
    fPrepared = UpdateMesh(view, g, rows, drawWidth, height) || fPrepared;
}

void T3DRenderer::TBounds::Add(const QPointF& p) {
    // Empty bounds start at plus and minus 1e300, so the first point sets all four sides.
    Left = std::min(Left, p.x());
    Right = std::max(Right, p.x());
    Bottom = std::min(Bottom, p.y());
    Top = std::max(Top, p.y());
}

QRectF T3DRenderer::TextBounds(int width, int height, int panelWidth) const {
    const auto picture = ScreenshotRect(width, height);
    const int drawWidth = width - panelWidth;
    // Empty after a window paint, which measures no texts.
    if (fDrawn.Empty() || !picture || drawWidth <= 0)
        return {};
    const auto pixel = [&](double x, double y) {
        // NDC to pixels: x from the viewport's left minus the picture's x, y flipped because NDC y
        // points up. Example: panel 200, viewport 800, picture x 100, NDC x 0 gives 500.
        return QPointF(panelWidth + (x + 1) / 2 * drawWidth - picture->x,
                       height - (y + 1) / 2 * height);
    };
    return QRectF(pixel(fDrawn.Left, fDrawn.Top), pixel(fDrawn.Right, fDrawn.Bottom));
}

} // namespace kyt
