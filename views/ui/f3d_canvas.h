#pragma once

#include "views/ui/scene3d_gl.h"

#include <QImage>
#include <QOpenGLWidget>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace kyt {

class T3DView;

// The surface format of the view: a compatibility context for the fixed-function calls, double
// buffered, with a 24-bit depth buffer.
QSurfaceFormat Format3D();

// The drawing of the 3D window; it covers the whole window, the options panel lying over its
// left part.
class T3DCanvas : public QOpenGLWidget {
    Q_OBJECT
public:
    T3DCanvas(const T3DView& view, int panelWidth, QWidget* parent);
    ~T3DCanvas() override;
    void SetPanelWidth(int width) { fPanelWidth = width; }
    // Makes the grid's vertices for the drawing at its size before it is first drawn.
    void Prepare();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    const T3DView& fView;
    int fPanelWidth;
    T3DRenderer fRenderer;
};

// Pictures of the scene drawn into a framebuffer of its own, so that a hidden window gives one
// too.
class T3DOffscreen {
public:
    explicit T3DOffscreen(const QFont& font);
    ~T3DOffscreen();
    // The part of a width x height window right of the options panel (the screenshot's
    // rectangle); null when the window is too narrow or there is no OpenGL.
    QImage Picture(const T3DView& view, int width, int height, int panelWidth);
    // Makes what Picture of the view as it stands would make first without OpenGL (the merged
    // grid and its vertices); the picture is the same.
    void Prepare(const T3DView& view, int width, int height, int panelWidth) {
        fRenderer.Prepare(view, width, height, panelWidth);
    }
    // Rows finer than a pixel are drawn merged (the default), or every row is.
    void SetMergeRows(bool merge) { fRenderer.SetMergeRows(merge); }
    // Where the last picture's texts lie in it (made at that width, height and panel width).
    QRectF TextBounds(int width, int height, int panelWidth) const {
        return fRenderer.TextBounds(width, height, panelWidth);
    }

private:
    std::unique_ptr<QOffscreenSurface> fSurface;
    std::unique_ptr<QOpenGLContext> fContext;
    T3DRenderer fRenderer;
    bool fInitialised = false;
};

} // namespace kyt
