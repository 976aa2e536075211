#include "views/grid3d_documents.h"

#include "views/grid3d.h"

namespace kyt {

void Build3DFromDocument(T3DView* view, const std::vector<const TXMLRec*>& rows, int32_t index3D) {
    if (!view)
        return;
    // The window shows the grid once, when it is whole.
    struct THold {
        T3DView& view;
        explicit THold(T3DView& v) : view(v) { view.HoldWindow(); }
        ~THold() { view.ReleaseWindow(); }
    } hold(*view);
    view->ResetMe();
    for (const TXMLRec* row : rows) {
        if (!row)
            continue;
        view->DrawAndSaveLoaded(*row);
    }
    if (index3D == -1)
        view->Position3DLoadDefault();
    else
        view->Position3DUnPack(index3D);
}

void Leave3DTab(T3DView* view, const std::string& caption) {
    if (view)
        view->Position3DStore(caption);
}

int32_t Enter3DTab(T3DView* view, const std::string& caption) {
    if (!view)
        return -1;
    const int32_t index = view->Position3DCheck(caption);
    if (index == -1)
        return index;
    if (index == 0)
        view->Draw3DRealTimeRefresh();
    view->Position3DUnPack(index);
    return index;
}

void WithLive3DTab(T3DView* view, const std::string& caption,
                   const std::function<void()>& picture) {
    if (!view) {
        picture();
        return;
    }
    if (caption.find("(Loaded)") == std::string::npos) {
        // The live tab: its grid brought up to date (only the points since the last rebuild are
        // added) in the view it shows, which is its view 0 from now on.
        view->Position3DStore(caption);
        view->Draw3DRealTimeRefresh1();
        picture();
        return;
    }
    T3DView::TShown shown = view->SaveShown();
    try {
        view->Draw3DRealTimeRefresh();
        if (view->Position3D().empty())
            view->Position3DLoadDefault();
        else
            view->Position3DUnPack(0);
        picture();
    } catch (...) {
        view->RestoreShown(std::move(shown));
        throw;
    }
    view->RestoreShown(std::move(shown));
}

void Close3DTab(T3DView* view, const std::string& caption) {
    if (!view || caption.find("(Loaded)") == std::string::npos)
        return;
    if (const int32_t index = view->Position3DCheck(caption); index >= 0)
        view->Position3DDelete(index);
}

} // namespace kyt
