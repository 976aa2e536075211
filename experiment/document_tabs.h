#pragma once

#include "experiment/main_pages.h"

#include <cstdint>
#include <string>

namespace kyt {

class TDevMainPanel;
class TMainLogic;
class TXMLRec;

// What the document tabs ask of the main window.
class IDocumentTabsView {
public:
    virtual ~IDocumentTabsView() = default;
    // The loading window shows how far the read has come (bytes); it is shown, with the
    // hourglass, when it was not. Pending events (received data among them) run meanwhile.
    virtual void ShowLoadingProgress(uint64_t done, uint64_t total) = 0;
    // Loading window closed, its timer stopped, the cursor restored; nothing when none shows.
    virtual void EndLoading() = 0;
    // A tab `caption` after the others, made the current one (the tab handlers run).
    virtual void AddDocumentTab(const std::string& caption) = 0;
    virtual void ShowError(const std::string& message) = 0;
    virtual void BusyCursor(bool busy) = 0;
    // The live pages go to the hidden page control and the loaded ones take their place,
    // resp. back; `shown` is the page shown afterwards.
    virtual void ShowLoadedPages(TMainPage shown) = 0;
    virtual void ShowLivePages(TMainPage shown) = 0;
    // Tool bar and menu commands that act on the live experiment only.
    virtual void EnableLiveControls(bool enabled) = 0;
    // The loaded plot frames forget the points kept before smoothing.
    virtual void ClearSmoothPoints() = 0;
    virtual void Hide3DWindow() = 0;
    // The experiment name and operator of the loaded Main page.
    virtual void ShowSavedNames(const std::string& experiment, const std::string& staff) = 0;
};

// The document tab bar without its widgets: opening the documents waiting in the main logic's
// queue one at a time, a tab per document opened, the live and loaded page sets swapped as the
// tabs change, the loaded pages (plots, unit panel, event log, 3D grid) filled from the shown
// document, and closing a tab with its document. Tab 0 is the live experiment; a document's tab
// caption is its path + " (Loaded)" and finds it on the stack by exact path.
class TDocumentTabs {
public:
    // logic, view and panel (the loaded Main page's unit panel) must outlive this.
    TDocumentTabs(TMainLogic& logic, IDocumentTabsView& view, TDevMainPanel& panel);

    // The loading timer's tick: opens every waiting document, each read whole and shown in its
    // tab before the next; a document that fails says why and leaves nothing behind. A tick
    // while a read runs does nothing: the running one opens what arrived meanwhile.
    void TimerLoadingProgressTimer();

    // The current tab became `index` with `caption`; the tab left (`leftCaption`) keeps its 3D
    // view.
    void DocPageControlChange(int32_t index, const std::string& caption,
                              const std::string& leftCaption);
    // The close button of tab `index`: false for the live tab. The tab's document and its
    // saved 3D view go; the window then removes the tab.
    bool DocPageControlCloseBtnClick(int32_t index, const std::string& caption);

    // Fills the loaded pages from the document of `caption`; an error text when there is none.
    std::string ShowLoadedDocument(const std::string& caption);
    // The document of the shown tab; null on the live tab.
    const TXMLRec* ShownDocument() const;
    bool LoadedPagesShown() const { return fLoadedShown; }

private:
    void PressAutoScale();
    void ClearLoadedPages();

    TMainLogic& fLogic;
    IDocumentTabsView& fView;
    TDevMainPanel& fPanel;
    bool fLoadedShown = false; // the loaded pages are on the page control
    bool fTabShown = true;     // false once the shown tab was closed
    bool fShownIsDocument = false;
    std::string fShownCaption; // of the document shown
    int32_t fIndex3D = -1;     // the shown tab's saved 3D view, -1 when none
};

} // namespace kyt
