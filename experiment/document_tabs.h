#pragma once

#include "experiment/main_pages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kyt {

class TDevMainPanel;
class TDocumentFill;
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
    // TDocumentTabs::FillSlice is to run on the next pass of the event loop (once, however
    // often this is asked before).
    virtual void ScheduleFill() = 0;
    // How far the fill of the loaded pages has come (thousandths), in the loading window with
    // the hourglass; EndFillProgress takes both away again (nothing when none shows).
    virtual void ShowFillProgress(uint32_t permille) = 0;
    virtual void EndFillProgress() = 0;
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
    // A fill still running is given up (StopFill).
    ~TDocumentTabs();
    TDocumentTabs(const TDocumentTabs&) = delete;
    TDocumentTabs& operator=(const TDocumentTabs&) = delete;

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
    // A large document is filled in slices, the first now and each of the others on a pass of
    // the event loop of its own (ScheduleFill), so that the window answers meanwhile; the
    // loading window shows how far it has come. Leaving or closing the tab, or showing another
    // document, gives up the fill (StopFill).
    std::string ShowLoadedDocument(const std::string& caption);
    // The next slice of the fill underway; nothing when none is.
    void FillSlice();
    bool Filling() const { return fFill != nullptr; }
    // The fill underway, if any, runs to its end now (what pictures the pages needs them whole).
    void FinishFill();
    // A fill underway is given up: the part filled is cleared from the loaded pages, and the
    // pages hold nothing of the document any more.
    void StopFill();
    // Each slice of a fill runs this many steps (a unit or a row each), for tests; 0, the
    // default: about 20 ms, and at least a few thousand steps.
    void SetStepsPerSlice(uint32_t steps) { fStepsPerSlice = steps; }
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
    std::string fShownCaption;            // of the document shown
    int32_t fIndex3D = -1;                // the shown tab's saved 3D view, -1 when none
    std::unique_ptr<TDocumentFill> fFill; // of the shown document, while it runs
    bool fFillLater = false;              // the fill went on beyond its first slice
    uint64_t fFillSteps = 0;              // steps the fill ran so far
    uint32_t fStepsPerSlice = 0;
};

} // namespace kyt
