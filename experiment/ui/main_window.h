#pragma once

#include "calibration/calibration_required.h"
#include "experiment/experiment_store.h"
#include "experiment/main_logic.h"
#include "experiment/ui/save_progress.h"
#include "link/ui/qt_scheduler.h"
#include "platform/clock.h"
#include "platform/ui/qt_poster.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QScrollArea;
class QSocketNotifier;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kyt {

class DeviceWatch;
class IOnlineWriters;
class TOnlineFiles;
class IReport3DSource;
class IReportDocumentSource;
class TF3d;
class TFBaseline;
class TFPresets;
class TChartsAhead;
class TfEventList;
class TFProgress;
class TDocumentTabsShell;
class TSetupShell;
class TfrGraphFrame;
class TSystemCritical;

// The program's main window: tool bar, menus, the document tabs and the pages of the live
// experiment (Main, Plots, Setup, Logger, 3D graph) with those of a reopened document parked on
// a hidden page control, and the window's timers. What it does lives in TMainLogic; this class
// owns the widgets and the timers and hands their events on. While it exists the machine is kept
// awake.
class TFMain : public QMainWindow, private IMainView, private IPagePictures, private IPointDeleter {
    Q_OBJECT
    friend class TDocumentTabsShell; // main_window_documents.cpp

public:
    // Creation: the data folder under DocumentsFolder(), the program's process-wide objects, the
    // widgets; the timers for temporary saves and the watchdog start. `ports` lists the serial
    // ports present; by default the USB virtual COM ports and the existing KYT_SERIAL_PORTS paths.
    explicit TFMain(TSystemCritical& systemCritical, TPortSource ports = {},
                    QWidget* parent = nullptr);
    // Shut-down (see TMainLogic::FormDestroy), then the windows it owns.
    ~TFMain() override;

    TMainLogic& Logic() { return fLogic; }
    KytContext& Context() { return fLogic.Context(); }

    // One-time activation after the windows it works with exist; `commandLineDocument` may be
    // empty. What could not be written is shown. The ports found are opened, and from then on
    // ports that come and go are followed: at once on a device-change notice, and by a rescan
    // every PortRescanMs.
    void Activate(const QString& commandLineDocument);

    // A second start asked for this window: bring it forward, restoring it when minimised.
    void BringToFront();
    // A second start handed over a document path.
    void OnDocumentHandedOver(const QString& path);
    // Documents handed to this instance (command line, second start, open dialog) not yet opened.
    QStringList PendingDocuments() const;

    // The trace window, shown by Ctrl+T.
    void SetTracer(QWidget* tracer) { fTracer = tracer; }
    // The calibration window: `show` for tbCalibration, `portsChanged` after ports came or went.
    void SetCalibrationWindow(std::function<void()> show, std::function<void()> portsChanged);
    // The baseline window: tbBaseline shows it, and the setup frames list their units in it
    // (main_window_baseline.cpp).
    void SetBaselineWindow(TFBaseline* window);
    // The progress window shown while new ports are probed.
    void SetProgressWindow(TFProgress* progress);
    // The presets window: Edit, Presets shows it; what it saves or closes goes to the setup
    // frames (PresetsNotify).
    void SetPresetsWindow(TFPresets* presets);
    // The PDF report's 3D view and reopened documents; either may be null (main_window_report.cpp).
    void SetReport3DSource(IReport3DSource* source) { fReport3D = source; }
    void SetReportDocumentSource(IReportDocumentSource* source) { fReportDocuments = source; }
    // The files of the timed online export, all of the live experiment.
    IOnlineWriters& OnlineWriters();
    // The animated indicator of a running online export.
    void ShowOnlineIndicator(bool running);
    // The setup frames of the Setup page and the Main page's unit panels.
    TSetupShell& Setup() { return *fSetup; }
    // The 3D window, laid over the pages while a 3D page shows; it follows the window's size,
    // serves tbScreenshotFolder and saves its views under the active document tab's caption.
    void Set3DWindow(TF3d* window);
    TF3d* F3d() const { return f3D; }
    // The setup frames as the calibration-required dialog reaches them, and that dialog, which
    // Run shows while a frame has no calibration (main_window_calibration.cpp).
    ICalibrationFrames& CalibrationFrames();
    void SetCalibrationRequiredDialog(ICalibrationRequiredDialog* dialog) {
        fCalibrationDialog = dialog;
    }

    static constexpr int PortRescanMs = 10000;
    // What the serial lines deliver reaches the GUI thread in batches of this long: a rack's
    // packets cost one wake-up and one pass a batch, not one each.
    static constexpr int PortGatherMs = 250;

    // Save: the save dialog, then SaveTo.
    void S1Click();
    // Saves the live experiment as `fileName` with its two page pictures; a failure is shown.
    bool SaveTo(const QString& fileName);
    // Open: the open dialog; the chosen document is remembered in the settings and waits to be
    // opened.
    void tbLoadClick();
    // Help, Manual: "manual.pdf" beside the program, or "File not found!".
    void Manual1Click();

    static QString Caption();

    // The plot frame of `chart`; null until the frames are made (see WaitForFirstPicture).
    TfrGraphFrame* GraphFrame(TMainChart chart) const { return fGraphFrames[size_t(chart)]; }

    // Work the window's first picture does not show: it runs, in order, at the first pass of
    // the event loop after that picture went to the screen (the next pass when it already has),
    // or sooner through FinishStart.
    void AfterFirstPaint(std::function<void()> work);
    // Runs the work waiting for the first picture now. The operator's first input (a click, a
    // key, the wheel) does it before that input goes anywhere, as do a unit found and a
    // document about to open: what they reach is there.
    void FinishStart();
    // At the program's start: what the first picture (the Setup page) does not show, the plot
    // and event-log frames and a first start's presets file, is made after it instead of at the
    // one-time activation.
    void WaitForFirstPicture() { fWaitForFirstPicture = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IMainView
    void RegisterFileAssociation() override;
    void CreateFrames() override;
    void ShowPage(TMainPage page) override;
    void ShowExperimentName(const std::string& name) override;
    void RefreshChart(TMainChart chart) override;
    void Show3DWindow(bool visible) override;
    void RequestIdle() override;
    void StopWatchDog() override;
    void ShowStoreFailure(const std::string& message) override;
    void AfterFirstPicture(std::function<void()> work) override;
    // IPortDiscoveryView
    void ShowDevList(const std::vector<TDevListItem>& items, bool enabled) override;
    void StartProbeTimer(int32_t ms) override;
    void StopProbeTimer() override;
    void ShowProgress() override;
    void CloseProgress() override;
    void UnitFound(TDLQPort& port) override;
    void UnitLeft(const TDLQPort& port, int32_t curve) override;
    void PortsChanged() override;
    // IExperimentControlView
    void SetRunButtons(bool runDown, bool suspendDown, bool stopDown) override;
    bool CalibrationRequired() override;
    void AnimateRun(TfrDevFrame& frame, bool run) override;
    void ClickProfiling(const std::string& ID, bool start) override;
    void StopOnlineExport() override;
    // IPointDeleter: a point the operator deleted from a live OD chart.
    void DeletePoint(int32_t valIndex, int32_t serIndex, const std::string& title,
                     uint64_t key) override;
    // IPagePictures
    TStoreResult SavePagePictures(const std::filesystem::path& mainPicture,
                                  const std::filesystem::path& plotsPicture) override;

    // The event-log frames on spEvents and spSavedEvents; tbXLS and tbCSV export the shown one.
    void MakeFrames();
    void CreateEventLogFrames();
    void CreateReports();
    TfEventList* ShownEventList() const;
    void BuildToolBar();
    void BuildMenus();
    void BuildPages();
    void BuildTimers();
    QWidget* BuildMainPage();
    QWidget* BuildPlotsPage();
    QWidget* BuildSetupPage();
    QWidget* BuildSavedMainPage();
    QWidget* BuildSavedPlotsPage();
    QWidget* Page(TMainPage page) const { return fPages[size_t(page)]; }
    bool PageOf(const QObject* widget, TMainPage& page) const;
    void LayOutPlots();
    // The plot frames follow the pages: the Plots page's OD chart lies on the main page while
    // that shows, and goes back to its own panel when the Plots page shows.
    void MoveFramesForPage(TMainPage page);
    // The charts of the pages that do not show draw ahead, in slices, at the size they will
    // show at (a reopened document's pages once filled).
    void PrepareHiddenPages();
    // The Plots page's OD chart draws ahead the one of its two places it is not at.
    void PrepareLentChart(TChartsAhead& ahead);
    void RecordDocument(const QString& path, bool recorded);
    void acDevListItemChanged(QTreeWidgetItem* item, int column);
    // Shows the tool-bar buttons Run, Pause and Stop as experiment control last set them.
    void ApplyRunButtons();
    void StartHotPlug();

    SystemClock fClock;
    QtPoster fPoster;
    QtScheduler fPortScheduler;
    TMainLogic fLogic;
    TSaveProgress fSaveProgress{fLogic.Context().Store};
    std::unique_ptr<TSetupShell> fSetup;
    std::unique_ptr<ICalibrationFrames> fCalibrationFrames;
    ICalibrationRequiredDialog* fCalibrationDialog = nullptr;
    QPointer<TFPresets> fPresets;
    QPointer<QWidget> fTracer;
    std::function<void()> fShowCalibration;
    std::function<void()> fCalibrationPortsChanged;
    // Ports came or went before the calibration window was made: it is told when it comes.
    bool fCalibrationPortsMissed = false;
    QPointer<QMessageBox> fStoreFailure;
    QPointer<TFProgress> fProgress;
    bool fIdlePending = false;
    std::array<bool, 3> fRunButtons{}; // Run, Pause, Stop down
    std::unique_ptr<DeviceWatch> fDeviceWatch;
    QSocketNotifier* fDeviceNotifier = nullptr;
    bool fPainted = false;
    bool fWaitForFirstPicture = false;
    std::vector<std::function<void()>> fAfterFirstPaint;

    QToolBar* sToolBar1 = nullptr;
    QToolButton* tbRun = nullptr;
    QToolButton* tbSuspend = nullptr;
    QToolButton* tbStop = nullptr;
    QAction* imgOnlineAction = nullptr;
    QTabBar* DocPageControl = nullptr;
    QTabWidget* sPageControl = nullptr;
    QTabWidget* InvisiblePage = nullptr;
    std::array<QWidget*, 9> fPages{};
    QFrame* sMainGraphPan = nullptr;
    QLineEdit* sedExp = nullptr;
    QLineEdit* sedStaff = nullptr;
    QLineEdit* sedSavedExp = nullptr;
    QLineEdit* sedSavedStaff = nullptr;
    QScrollArea* SBPlots = nullptr;
    QTreeWidget* acDevList = nullptr;
    QLabel* lblDeviceCount = nullptr;
    QTimer* ptmr = nullptr;
    QTimer* TimerSaveTMP = nullptr;
    QTimer* TimerWatchDog = nullptr;
    QTimer* TimerLoadingProgress = nullptr;
    QTimer* timerSwap = nullptr;
    QTimer* tmrPortScan = nullptr;
    // By TMainChart.
    std::array<TfrGraphFrame*, 8> fGraphFrames{};
    TF3d* f3D = nullptr;
    void Resize3DWindow();
    TfEventList* fEvents = nullptr;
    TfEventList* fSavedEvents = nullptr;
    IReport3DSource* fReport3D = nullptr;
    IReportDocumentSource* fReportDocuments = nullptr;
    // The online export's files and the tool bar's workbook export share its worker.
    std::shared_ptr<TOnlineFiles> fOnlineWriters;
    TDocumentTabsShell* fDocuments = nullptr;
    QTimer* fOnlineBlink = nullptr;
};

} // namespace kyt
