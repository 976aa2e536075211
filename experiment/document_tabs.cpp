#include "experiment/document_tabs.h"

#include "experiment/dev_main_panel.h"
#include "experiment/document_reader.h"
#include "experiment/loaded_document.h"
#include "experiment/main_logic.h"
#include "views/grid3d_documents.h"

#include <vector>

namespace kyt {

TDocumentTabs::TDocumentTabs(TMainLogic& logic, IDocumentTabsView& view, TDevMainPanel& panel)
    : fLogic(logic), fView(view), fPanel(panel) {}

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
    if (fTabShown)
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
    TXMLRec* document = fLogic.fXMLDocs.FindDoc(caption);
    if (!document) {
        ClearLoadedPages();
        return "Document " + caption + " is not found";
    }
    fView.BusyCursor(true);
    KytContext& context = fLogic.Context();
    TPlotFrames& plots = context.Plots;
    TGraphFrameCore* const frames[] = {&plots.fSavedOD, &plots.fSavedPlotsOD, &plots.fSavedPlotsG1,
                                       &plots.fSavedTemp};
    for (TGraphFrameCore* frame : frames)
        frame->SetAllowToAutoZoom(false);
    // A document without units opens as an empty tab, not over the previous document's pages.
    ClearLoadedPages();
    const std::vector<TLoadedUnit> plotted = FillLoadedPlots(*document, plots);
    for (const TLoadedUnit& unit : plotted) {
        fPanel.CurveIDList.emplace_back(unit.FirstRow->IDDevice(), unit.Curve);
        fPanel.Add(*unit.FirstRow);
    }
    for (const TLoadedUnit& unit : plotted)
        fPanel.Update(*unit.Unit);

    std::string experiment, staff;
    // One list of the rows in time order for the log and the 3D grid, pointing into the
    // document rather than copying it.
    const std::vector<const TXMLRec*> rows =
        DocumentRowsInTimeOrder(*document, &experiment, &staff);
    if (document->Next() != document)
        FillLoadedEvents(rows, context.SavedEvents, nullptr);
    fView.ShowSavedNames(experiment, staff);
    Build3DFromDocument(&context.F3d, rows, fIndex3D);

    for (TGraphFrameCore* frame : frames)
        frame->SetAllowToAutoZoom(true);
    PressAutoScale();
    fView.BusyCursor(false);
    return {};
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
