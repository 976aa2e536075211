/*
 * Draws the 3D view with a T3DRenderer in two ways: on screen through a QOpenGLWidget, and into a
 * framebuffer of a private offscreen context, which gives pictures even when the window is hidden.
 * Both ask for the same Format3D surface. The renderer's Init runs once a context is current, and
 * its Release runs in the destructors only when a context can be made current again. The on-screen
 * canvas passes sizes in device pixels, while the offscreen picture takes the sizes it is given.
 */
#include "views/ui/f3d_canvas.h"

#include "views/grid3d.h"
#include "views/scene3d.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <vector>

#include <GL/gl.h>

namespace kyt {

QSurfaceFormat Format3D() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    return format;
}

T3DCanvas::T3DCanvas(const T3DView& view, int panelWidth, QWidget* parent)
    : QOpenGLWidget(parent), fView(view), fPanelWidth(panelWidth), fRenderer(font()) {
    setObjectName(QStringLiteral("Canvas3D"));
    setFormat(Format3D());
}

T3DCanvas::~T3DCanvas() {
    // context() is null when the widget was never initialised; then there is nothing to release.
    if (context()) {
        makeCurrent();
        fRenderer.Release();
        doneCurrent();
    }
}

void T3DCanvas::initializeGL() {
    fRenderer.Init();
}

void T3DCanvas::Prepare() {
    // Sizes go to the renderer in device pixels: at ratio 2 a 400 x 300 widget with a 150 panel is
    // prepared as 800 x 600 with a 300 panel.
    const qreal ratio = devicePixelRatioF();
    fRenderer.Prepare(fView, int(width() * ratio), int(height() * ratio), int(fPanelWidth * ratio));
}

void T3DCanvas::paintGL() {
    const qreal ratio = devicePixelRatioF();
    fRenderer.Paint(fView, int(width() * ratio), int(height() * ratio), int(fPanelWidth * ratio),
                    true);
}

T3DOffscreen::T3DOffscreen(const QFont& font) : fRenderer(font) {}

T3DOffscreen::~T3DOffscreen() {
    if (fContext && fSurface && fContext->makeCurrent(fSurface.get())) {
        fRenderer.Release();
        fContext->doneCurrent();
    }
}

QImage T3DOffscreen::Picture(const T3DView& view, int width, int height, int panelWidth) {
    const auto rect = ScreenshotRect(width, height);
    if (!rect)
        return {};
    // The surface and context are made on the first call and kept for every later picture.
    if (!fContext) {
        fSurface = std::make_unique<QOffscreenSurface>();
        fSurface->setFormat(Format3D());
        fSurface->create();
        fContext = std::make_unique<QOpenGLContext>();
        fContext->setFormat(Format3D());
        if (!fContext->create())
            return {};
    }
    if (!fContext->makeCurrent(fSurface.get()))
        return {};
    if (!fInitialised) {
        fRenderer.Init();
        fInitialised = true;
    }
    QImage picture;
    {
        // The framebuffer lives only in this block, so it is destroyed while the context is still
        // current.
        QOpenGLFramebufferObject fbo(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
        if (fbo.bind()) {
            fRenderer.Paint(view, width, height, panelWidth, false);
            // glFinish waits for the drawing to end before the pixels are read back.
            glFinish();
            std::vector<uint8_t> rgb(size_t(rect->width) * size_t(rect->height) * 3);
            // Pack alignment 1 keeps rows packed at width*3 bytes to match the buffer; with the
            // default 4 a width of 5 would need 16 bytes a row, not 15.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(rect->x, rect->y, rect->width, rect->height, GL_RGB, GL_UNSIGNED_BYTE,
                         rgb.data());
            // OpenGL gives the bottom row first; the rows are turned over, then copied one scan
            // line at a time because QImage pads each line to 4 bytes.
            const std::vector<uint8_t> rows = FlipRows(rgb, rect->width, rect->height);
            picture = QImage(rect->width, rect->height, QImage::Format_RGB888);
            for (int y = 0; y < rect->height; ++y)
                std::copy_n(rows.begin() + ptrdiff_t(size_t(y) * size_t(rect->width) * 3),
                            size_t(rect->width) * 3, picture.scanLine(y));
            fbo.release();
        }
    }
    fContext->doneCurrent();
    return picture;
}

} // namespace kyt
