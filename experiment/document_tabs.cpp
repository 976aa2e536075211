#include "experiment/document_tabs.h"

#include "experiment/dev_main_panel.h"
#include "experiment/document_fill.h"
#include "experiment/document_reader.h"
#include "experiment/loaded_document.h"
#include "experiment/main_logic.h"
#include "views/grid3d_documents.h"

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace kyt {

namespace {

// A slice of a fill: long enough that passing between slices costs little, short enough that
// the window answers well within 100 ms on a loaded machine.
constexpr auto SliceTime = std::chrono::milliseconds(20);
constexpr auto TellingTime = std::chrono::milliseconds(2);
// The first slice runs with the tab change, which has work of its own.
constexpr auto FirstSliceTime = std::chrono::milliseconds(5);
// Steps a fill runs before it looks at the time: small documents fill at once.
constexpr uint32_t SliceSteps = 4096;

} // namespace

TDocumentTabs::TDocumentTabs(TMainLogic& logic, IDocumentTabsView& view, TDevMainPanel& panel)
    : fLogic(logic), fView(view), fPanel(panel) {}

TDocumentTabs::~TDocumentTabs() {
    StopFill();
}

void TDocumentTabs::TimerLoadingProgressTimer() {
    // A tick from within a running read (its progress lets events run): that read's loop opens
    // whatever arrived meanwhile.
    if (fLogic.OpeningDocuments())
        return;
    if (fLogic.PendingDocuments().empty()) {
        fView.EndLoading();
        return;
    }
    fLogic.OpenPendingDocuments(
        [this](uint64_t done, uint64_t total) { fView.ShowLoadingProgress(done, total); },
        [this](const TMainLogic::TOpenedDocument& opened) {
            if (!opened.Caption.empty())
                fView.AddDocumentTab(opened.Caption); // filled by the tab change
            fView.EndLoading();
            if (!opened.Error.empty())
                fView.ShowError(opened.Error);
        });
    fView.EndLoading();
}

void TDocumentTabs::DocPageControlChange(int32_t index, const std::string& caption,
                                         const std::string& leftCaption) {
    const bool document = index > 0;
    // The same tab at another index: a tab before it was closed.
    if (fTabShown && document == fShownIsDocument && (!document || caption == fShownCaption))
        return;
    T3DView& view3d = fLogic.Context().F3d;
    // A grid filled part way is no view to keep: the one kept before stays.
    const bool cutShort = Filling();
    StopFill();
    if (fTabShown && !cutShort)
        Leave3DTab(&view3d, leftCaption);
    fTabShown = true;
    fShownIsDocument = document;
    fShownCaption = caption;

    fView.ClearSmoothPoints();
    fView.Hide3DWindow();
    fIndex3D = Enter3DTab(&view3d, caption);
    if (document) {
        const bool fromLive = !fLoadedShown;
        if (fromLive)
            fLogic.fActiveSheet = fLogic.ShownPage();
        const std::string error = ShowLoadedDocument(caption);
        if (fromLive) {
            fView.ShowLoadedPages(TMainPage::tsSavedMain);
            fLoadedShown = true;
            fView.EnableLiveControls(false);
        } else {
            fLogic.SetRedraw(TRedrawFlag::fSTablesRedraw);
        }
        fLogic.SetRedraw(TRedrawFlag::fSMainRedraw);
        fLogic.SetRedraw(TRedrawFlag::fSPlotsRedraw);
        fLogic.SetRedraw(TRedrawFlag::f3DRedraw);
        PressAutoScale();
        if (!error.empty())
            fView.ShowError(error);
        return;
    }
    if (fLoadedShown) {
        fView.ShowLivePages(fLogic.fActiveSheet);
        fLoadedShown = false;
    }
    fLogic.SetRedraw(TRedrawFlag::fMainRedraw);
    fLogic.SetRedraw(TRedrawFlag::f3DRedraw);
    fView.EnableLiveControls(true);
    PressAutoScale();
}

bool TDocumentTabs::DocPageControlCloseBtnClick(int32_t index, const std::string& caption) {
    if (index <= 0)
        return false;
    const bool shown = fTabShown && fShownIsDocument && caption == fShownCaption;
    if (shown)
        StopFill(); // before its rows go
    fLogic.fXMLDocs.DeleteDoc(caption);
    Close3DTab(&fLogic.Context().F3d, caption);
    if (shown) {
        // Left without keeping a view for it; the pages hold nothing of it any more.
        fTabShown = false;
        ClearLoadedPages();
    }
    return true;
}

std::string TDocumentTabs::ShowLoadedDocument(const std::string& caption) {
    StopFill();
    TXMLRec* document = fLogic.fXMLDocs.FindDoc(caption);
    if (!document) {
        ClearLoadedPages();
        return "Document " + caption + " is not found";
    }
    fView.BusyCursor(true);
    TPlotFrames& plots = fLogic.Context().Plots;
    for (TGraphFrameCore* frame :
         {&plots.fSavedOD, &plots.fSavedPlotsOD, &plots.fSavedPlotsG1, &plots.fSavedTemp})
        frame->SetAllowToAutoZoom(false);
    // A document without units opens as an empty tab, not over the previous document's pages.
    ClearLoadedPages();
    fFill = std::make_unique<TDocumentFill>(*document, fLogic.Context(), fPanel, fIndex3D);
    fFillLater = false;
    fFillSteps = 0;
    FillSlice();
    fFillLater = true;
    fView.BusyCursor(false);
    return {};
}

void TDocumentTabs::FillSlice() {
    if (!fFill)
        return;
    uint32_t steps = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto sliceTime = fFillLater ? SliceTime : FirstSliceTime;
    const bool whole = fFill->Run([&](bool telling) {
        ++steps;
        ++fFillSteps;
        if (fStepsPerSlice > 0)
            return steps >= fStepsPerSlice;
        // Small documents fill at once.
        if (fFillSteps < SliceSteps)
            return false;
        // What tells the charts, the log or the 3D window costs about a pass over the rows:
        // it runs in a pass of its own unless this one has hardly begun.
        if (telling)
            return std::chrono::steady_clock::now() - start >= TellingTime;
        return steps % 64 == 0 && std::chrono::steady_clock::now() - start >= sliceTime;
    });
    if (!whole) {
        fView.ShowFillProgress(fFill->Permille());
        fView.ScheduleFill();
        return;
    }
    fView.ShowSavedNames(fFill->Experiment(), fFill->Staff());
    fFill.reset();
    TPlotFrames& plots = fLogic.Context().Plots;
    for (TGraphFrameCore* frame :
         {&plots.fSavedOD, &plots.fSavedPlotsOD, &plots.fSavedPlotsG1, &plots.fSavedTemp})
        frame->SetAllowToAutoZoom(true);
    PressAutoScale();
    if (fFillLater) {
        // What showing the tab asked for before the pages were whole.
        fLogic.SetRedraw(TRedrawFlag::fSMainRedraw);
        fLogic.SetRedraw(TRedrawFlag::fSPlotsRedraw);
        fLogic.SetRedraw(TRedrawFlag::f3DRedraw);
        PressAutoScale();
    }
    fView.EndFillProgress();
}

void TDocumentTabs::FinishFill() {
    const uint32_t steps = std::exchange(fStepsPerSlice, UINT32_MAX);
    FillSlice();
    fStepsPerSlice = steps;
}

void TDocumentTabs::StopFill() {
    if (!fFill)
        return;
    // Cleared while the stores and the 3D window still wait: none of them reads the part.
    ClearLoadedPages();
    fFill.reset();
    TPlotFrames& plots = fLogic.Context().Plots;
    for (TGraphFrameCore* frame :
         {&plots.fSavedOD, &plots.fSavedPlotsOD, &plots.fSavedPlotsG1, &plots.fSavedTemp})
        frame->SetAllowToAutoZoom(true);
    fView.EndFillProgress();
}

const TXMLRec* TDocumentTabs::ShownDocument() const {
    if (!fTabShown || !fShownIsDocument)
        return nullptr;
    return fLogic.fXMLDocs.FindDoc(fShownCaption);
}

void TDocumentTabs::PressAutoScale() {
    TPlotFrames& plots = fLogic.Context().Plots;
    for (TGraphFrameCore* frame :
         {&plots.fSavedOD, &plots.fSavedPlotsOD, &plots.fSavedPlotsG1, &plots.fSavedTemp})
        frame->AutoClick();
}

void TDocumentTabs::ClearLoadedPages() {
    KytContext& context = fLogic.Context();
    TPlotFrames& plots = context.Plots;
    for (TSeriesStore* store : {&plots.SavedODStore, &plots.SavedPlotsODStore,
                                &plots.SavedPlotsG1Store, &plots.SavedTempStore})
        store->RemoveAll();
    fPanel.ClearDevices();
    fPanel.CurveIDList.clear();
    context.SavedEvents.Initialize();
    fView.ShowSavedNames({}, {});
    context.F3d.ResetMe();
}

} // namespace kyt
