/*
 * Qt side of the document tabs. It forwards the tab bar's tab changes and close requests to
 * TDocumentTabs and carries out that logic's view calls: the loading window and hourglass, new
 * tabs, error boxes, enabling live controls, and swapping the live and loaded page sets between
 * sPageControl and InvisiblePage. Queued documents are opened through the main window's
 * TimerLoadingProgress. A document's fill runs in slices, each started by a zero-interval
 * single-shot timer so the event loop runs between slices. Override cursors are counted: fLoading
 * holds one and fBusy counts the rest, so the destructor restores what is still set.
 */
#include "experiment/ui/main_window_documents.h"

#include "experiment/ui/dev_main_frame.h"
#include "experiment/ui/loading_progress_window.h"
#include "experiment/ui/main_window.h"
#include "views/ui/graph_frame.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <utility>
#include <vector>

namespace kyt {

namespace {

// Passes the byte length, so a string holding NUL bytes is converted whole rather than cut at the
// first one.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The loading window's bar runs over this many steps, whatever the file's size.
constexpr int LoadingSteps = 1000;

// The constructor calls this before anything else, so the saved frame must already be a child of
// the window.
TDevMainPanel& SavedPanel(TFMain& main) {
    auto* frame = main.findChild<TfDevMainFrame*>(QStringLiteral("fDevMainFrameSaved"));
    Q_ASSERT(frame);
    return frame->Logic();
}

} // namespace

TDocumentTabsShell::TDocumentTabsShell(TFMain& main)
    : QObject(&main), fMain(main),
      fLogic(std::make_unique<TDocumentTabs>(main.fLogic, static_cast<IDocumentTabsView&>(*this),
                                             SavedPanel(main))) {
    QTabBar* tabs = fMain.DocPageControl;
    // Remembered so CurrentChanged can name the tab being left.
    fShownIndex = tabs->currentIndex();
    connect(tabs, &QTabBar::currentChanged, this, &TDocumentTabsShell::CurrentChanged);
    connect(tabs, &QTabBar::tabCloseRequested, this, &TDocumentTabsShell::CloseRequested);
    fFillTimer = new QTimer(this);
    fFillTimer->setSingleShot(true);
    // With interval 0 the slice runs on the next event-loop pass, after pending events, so the
    // window answers between slices.
    fFillTimer->setInterval(0);
    connect(fFillTimer, &QTimer::timeout, this, [this] { fLogic->FillSlice(); });
}

TDocumentTabsShell::~TDocumentTabsShell() {
    // Each BusyCursor(true) pushed one override cursor; popping them one by one leaves Qt's cursor
    // stack as it was before this shell.
    while (fBusy > 0)
        BusyCursor(false);
    if (fLoading)
        QApplication::restoreOverrideCursor();
}

void TDocumentTabsShell::DocumentsQueued() {
    if (!fMain.fLogic.PendingDocuments().empty())
        fMain.TimerLoadingProgress->start();
}

void TDocumentTabsShell::CurrentChanged(int index) {
    QTabBar* tabs = fMain.DocPageControl;
    // Read before fShownIndex is overwritten. It is empty when the left tab no longer exists:
    // closing the last of three tabs leaves fShownIndex 2 with count 2.
    const QString left =
        fShownIndex >= 0 && fShownIndex < tabs->count() ? tabs->tabText(fShownIndex) : QString();
    fShownIndex = index;
    // -1 arrives when the bar has no tabs left, so there is nothing to switch to.
    if (index < 0)
        return;
    fLogic->DocPageControlChange(index, tabs->tabText(index).toStdString(), left.toStdString());
}

void TDocumentTabsShell::CloseRequested(int index) {
    QTabBar* tabs = fMain.DocPageControl;
    // The logic decides whether the tab may close; removing it may then fire currentChanged for
    // the tab that takes its place.
    if (fLogic->DocPageControlCloseBtnClick(index, tabs->tabText(index).toStdString()))
        tabs->removeTab(index);
}

TFLoadingProgress* TDocumentTabsShell::LoadingWindow() const {
    return fMain.findChild<TFLoadingProgress*>();
}

void TDocumentTabsShell::ShowLoading(int step) {
    TFLoadingProgress* window = LoadingWindow();
    if (!fLoading) {
        fLoading = true;
        // Pushed once per loading run; HideLoading pops it once, so repeated steps do not stack
        // cursors.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (window) {
            window->SetSize(LoadingSteps);
            window->Init();
        }
    }
    if (window)
        window->SetPosition(step);
}

void TDocumentTabsShell::ShowLoadingProgress(uint64_t done, uint64_t total) {
    // Maps bytes read onto 0..LoadingSteps: 3 of 4 bytes gives 3*1000/4 = 750. done is clamped to
    // total, and total 0 shows the bar full instead of dividing by zero.
    ShowLoading(total == 0 ? LoadingSteps : int(std::min(done, total) * LoadingSteps / total));
    // Received data is merged, and the window answers, while the document is read.
    QCoreApplication::processEvents();
}

void TDocumentTabsShell::ScheduleFill() {
    fFillTimer->start();
}

void TDocumentTabsShell::ShowFillProgress(uint32_t permille) {
    // permille is capped at 1000 and then scaled; with LoadingSteps at 1000 the step equals the
    // capped value.
    ShowLoading(int(std::min<uint32_t>(permille, 1000) * LoadingSteps / 1000));
}

void TDocumentTabsShell::EndFillProgress() {
    // Stopping the timer drops a slice still queued, so no slice runs after the fill has ended.
    fFillTimer->stop();
    HideLoading();
    // The loaded pages that do not show yet draw their charts ahead, so that they show at once;
    // once the tab has shown them and scaled them, on the next pass.
    QTimer::singleShot(0, this, [this] {
        // Checked again when the deferred call runs, since by then a new fill may have started or
        // the loaded pages may not show.
        if (fLogic->LoadedPagesShown() && !fLogic->Filling())
            fMain.PrepareHiddenPages();
    });
}

void TDocumentTabsShell::EndLoading() {
    fMain.TimerLoadingProgress->stop();
    HideLoading();
}

void TDocumentTabsShell::HideLoading() {
    if (!fLoading)
        return;
    fLoading = false;
    QApplication::restoreOverrideCursor();
    if (TFLoadingProgress* window = LoadingWindow())
        window->hide();
}

void TDocumentTabsShell::AddDocumentTab(const std::string& caption) {
    QTabBar* tabs = fMain.DocPageControl;
    // addTab returns the new index; making that tab current fires CurrentChanged, which tells the
    // logic of the switch.
    tabs->setCurrentIndex(tabs->addTab(FromUtf8(caption)));
}

void TDocumentTabsShell::ShowError(const std::string& message) {
    auto* box = new QMessageBox(QMessageBox::Critical, tr("Error"), FromUtf8(message),
                                QMessageBox::Ok, &fMain);
    box->setObjectName(QStringLiteral("DocumentError"));
    // open() shows the box window-modal without blocking, and WA_DeleteOnClose frees it once
    // dismissed, so the caller carries on at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TDocumentTabsShell::BusyCursor(bool busy) {
    if (busy) {
        ++fBusy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (fBusy > 0) {
        --fBusy;
        QApplication::restoreOverrideCursor();
    }
}

void TDocumentTabsShell::SwapPages(bool loaded, TMainPage shown) {
    QTabWidget* on = fMain.sPageControl;
    QTabWidget* off = fMain.InvisiblePage;
    TMainPage first;
    // The page control holds the loaded set when its first page is tsSavedMain or later in
    // TMainPage's order. Pages are moved only when that differs from what is asked.
    const bool loadedOn = fMain.PageOf(on->widget(0), first) && first >= TMainPage::tsSavedMain;
    {
        // The pages' own handlers hear of the result once, below, not of every page moved.
        const QSignalBlocker blockOn(on);
        const QSignalBlocker blockOff(off);
        // Hidden while pages move, so it does not repaint half-filled.
        on->setVisible(false);
        if (loadedOn != loaded) {
            std::vector<std::pair<QWidget*, QString>> current, waiting;
            for (int i = 0; i < on->count(); ++i)
                current.emplace_back(on->widget(i), on->tabText(i));
            for (int i = 0; i < off->count(); ++i)
                waiting.emplace_back(off->widget(i), off->tabText(i));
            // Both lists are taken first because QTabWidget::clear only detaches the pages without
            // deleting them; the lists hold what to re-add.
            on->clear();
            off->clear();
            for (const auto& [page, title] : waiting)
                on->addTab(page, title);
            for (const auto& [page, title] : current)
                off->addTab(page, title);
        }
        on->setCurrentWidget(fMain.Page(shown));
        on->setVisible(true);
    }
    // Runs after the blockers end, so the frames move and the handlers run once for the page
    // finally shown. Then the hidden control's current page is reported too.
    fMain.MoveFramesForPage(shown);
    fMain.fLogic.sPageControlChange(shown);
    if (TMainPage parked; fMain.PageOf(off->currentWidget(), parked))
        fMain.fLogic.InvisiblePageChange(parked);
}

void TDocumentTabsShell::ShowLoadedPages(TMainPage shown) {
    SwapPages(true, shown);
}

void TDocumentTabsShell::ShowLivePages(TMainPage shown) {
    SwapPages(false, shown);
}

void TDocumentTabsShell::EnableLiveControls(bool enabled) {
    // New stays as the window made it: the program has no New command.
    for (const char* name : {"tbSave", "tbRun", "tbSuspend", "tbStop", "tbOnline", "tbBaseline"})
        if (auto* button = fMain.findChild<QToolButton*>(QLatin1String(name)))
            button->setEnabled(enabled);
    if (auto* save = fMain.findChild<QAction*>(QStringLiteral("S1")))
        save->setEnabled(enabled);
}

void TDocumentTabsShell::ClearSmoothPoints() {
    for (TMainChart chart : {TMainChart::fSavedOD, TMainChart::fSavedPlotsOD,
                             TMainChart::fSavedPlotsG1, TMainChart::fSavedTemp})
        if (TfrGraphFrame* frame = fMain.GraphFrame(chart))
            frame->ClearSmoothPoints();
}

void TDocumentTabsShell::Hide3DWindow() {
    fMain.Show3DWindow(false);
}

void TDocumentTabsShell::ShowSavedNames(const std::string& experiment, const std::string& staff) {
    fMain.sedSavedExp->setText(FromUtf8(experiment));
    fMain.sedSavedStaff->setText(FromUtf8(staff));
}

} // namespace kyt
