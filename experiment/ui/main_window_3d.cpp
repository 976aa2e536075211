/*
 * Gives the main window its 3D window. The window stays hidden until shown, and supplies the shown
 * document tab's caption on demand. It is wired to the screenshot-folder button and resized with
 * the main window.
 */
#include "experiment/ui/main_window.h"
#include "views/ui/f3d_window.h"

#include <QTabBar>
#include <QToolButton>

namespace kyt {

void TFMain::Set3DWindow(TF3d* window) {
    f3D = window;
    if (!f3D)
        return;
    f3D->hide();
    Context().F3d.ActiveTabCaption = [this] {
        // Empty when there is no tab bar or no current tab (index -1).
        return DocPageControl && DocPageControl->currentIndex() >= 0
                   ? DocPageControl->tabText(DocPageControl->currentIndex()).toStdString()
                   : std::string();
    };
    if (auto* folder = findChild<QToolButton*>(QStringLiteral("tbScreenshotFolder")))
        connect(folder, &QToolButton::clicked, f3D, &TF3d::OpenScreenshotFolder);
    // Resize3DWindow checks this flag as well as f3D, so the window is sized only from here on.
    fLogic.canResize3d = true;
    Resize3DWindow();
}

void TFMain::Resize3DWindow() {
    if (f3D && fLogic.canResize3d)
        f3D->Resize3D(size());
}

void TFMain::Show3DWindow(bool visible) {
    if (!f3D)
        return;
    f3D->setVisible(visible);
    if (visible)
        f3D->raise();
}

} // namespace kyt
