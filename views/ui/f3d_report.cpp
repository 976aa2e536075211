// The 3D view's share of the PDF report.

#include "views/grid3d_documents.h"
#include "views/ui/f3d_window.h"

namespace kyt {

QImage TF3d::LivePicture() {
    QImage picture;
    const std::string caption = fView.ActiveTabCaption ? fView.ActiveTabCaption() : std::string();
    WithLive3DTab(&fView, caption, [&] { picture = ScreenshotBMP(); });
    return picture;
}

QImage TF3d::DocumentPicture() {
    return ScreenshotBMP();
}

std::string TF3d::DurationTime() {
    return fView.DurationTime();
}

} // namespace kyt
