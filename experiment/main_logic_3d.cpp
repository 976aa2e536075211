/*
 * Switches the 3D view when the main page changes: leaving 3D stores the view position under the
 * active tab's caption, and entering it resets and redraws the view.
 */
#include "experiment/main_logic.h"

namespace kyt {

void TMainLogic::Change3DPage(TMainPage from, TMainPage to) {
    T3DView& view = fContext.F3d;
    // Empty caption when no caption callback is set.
    const std::string caption = view.ActiveTabCaption ? view.ActiveTabCaption() : std::string();
    if (from == TMainPage::ts3D && to != TMainPage::ts3D)
        view.Position3DStore(caption);
    view.SetLivePageShown(to == TMainPage::ts3D);
    // Only a move into 3D from another page goes on.
    if (to != TMainPage::ts3D || from == TMainPage::ts3D)
        return;
    const int32_t saved = view.Position3DCheck(caption);
    view.ResetMe();
    view.Draw3DRealTimeRefresh();
    if (saved == 0)
        view.Position3DUnPack(0);
}

} // namespace kyt
