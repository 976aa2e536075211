#pragma once

#include "experiment/document_tabs.h"
#include "views/ui/report_sources.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMessageBox;
class QTimer;

namespace kyt {

class TFLoadingProgress;
class TFMain;

// The main window's document tabs: the tab bar's handlers, the page sets swapped between the
// page control and the hidden one, the loading window and its timer while documents are read,
// and the report's view of the shown document. Its behaviour is TDocumentTabs'.
class TDocumentTabsShell final : public QObject,
                                 private IDocumentTabsView,
                                 public IReportDocumentSource {
    Q_OBJECT

public:
    // After the main window built its pages and timers.
    explicit TDocumentTabsShell(TFMain& main);
    ~TDocumentTabsShell() override;

    TDocumentTabs& Logic() { return *fLogic; }
    // Documents were queued (Open, command line, second start): the loading timer opens them.
    void DocumentsQueued();
    // TimerLoadingProgress.
    void TimerLoadingProgressTimer() { fLogic->TimerLoadingProgressTimer(); }

    // IReportDocumentSource: the report pictures the loaded pages, so a fill underway ends first.
    const TXMLRec* ShownDocument() override {
        fLogic->FinishFill();
        return fLogic->ShownDocument();
    }

private:
    // IDocumentTabsView
    void ShowLoadingProgress(uint64_t done, uint64_t total) override;
    void EndLoading() override;
    void AddDocumentTab(const std::string& caption) override;
    void ShowError(const std::string& message) override;
    void BusyCursor(bool busy) override;
    void ShowLoadedPages(TMainPage shown) override;
    void ShowLivePages(TMainPage shown) override;
    void EnableLiveControls(bool enabled) override;
    void ClearSmoothPoints() override;
    void Hide3DWindow() override;
    void ShowSavedNames(const std::string& experiment, const std::string& staff) override;
    void ScheduleFill() override;
    void ShowFillProgress(uint32_t permille) override;
    void EndFillProgress() override;

    void CurrentChanged(int index);
    void CloseRequested(int index);
    // Moves the pages from one page control to the other, keeping their titles; `shown` is
    // then shown, and the window's page handlers hear of it once.
    void SwapPages(bool loaded, TMainPage shown);
    TFLoadingProgress* LoadingWindow() const;
    // The loading window and the hourglass show; the bar at `step` of LoadingSteps.
    void ShowLoading(int step);
    void HideLoading();

    TFMain& fMain;
    std::unique_ptr<TDocumentTabs> fLogic;
    int fShownIndex = 0;
    QTimer* fFillTimer = nullptr; // the next slice of a fill
    bool fLoading = false;        // the loading window and the hourglass show
    int fBusy = 0;                // hourglass requests
};

} // namespace kyt
