// The 3D view's share of the PDF report.

#include "views/grid3d_documents.h"
#include "views/scene3d.h"
#include "views/ui/f3d_canvas.h"
#include "views/ui/f3d_window.h"

namespace kyt {

QImage TF3d::LivePicture() {
    QImage picture;
    const std::string caption = fView.ActiveTabCaption ? fView.ActiveTabCaption() : std::string();
    WithLive3DTab(&fView, caption, [&] { picture = ScreenshotBMP(); });
    return picture;
}

void TF3d::PrepareLivePicture() {
    const std::string caption = fView.ActiveTabCaption ? fView.ActiveTabCaption() : std::string();
    // A document's tab would have its grid shown again after: nothing kept to prepare.
    if (caption.find("(Loaded)") != std::string::npos)
        return;
    if (!fOffscreen) {
        if (!GLAvailable())
            return;
        fOffscreen = std::make_unique<T3DOffscreen>(font());
    }
    const int w = width() > 0 ? width() : 1;
    WithLive3DTab(&fView, caption,
                  [&] { fOffscreen->Prepare(fView, w, height(), ScrollBoxWidth(height())); });
}

QImage TF3d::DocumentPicture() {
    return ScreenshotBMP();
}

std::string TF3d::DurationTime() {
    return fView.DurationTime();
}

} // namespace kyt
