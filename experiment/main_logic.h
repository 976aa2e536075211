#pragma once

#include "experiment/experiment_control.h"
#include "experiment/experiment_readings.h"
#include "experiment/kyt_context.h"
#include "experiment/live_reload.h"
#include "experiment/main_pages.h"
#include "experiment/store_result.h"
#include "experiment/view3d_calls_adapter.h"
#include "link/dlq_port.h"
#include "link/frame_parser.h"
#include "link/merge_hooks.h"
#include "link/port_discovery.h"
#include "link/saved_state_lookup.h"
#include "link/state_merge.h"
#include "link/xml_rec.h"
#include "platform/documents_folder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class IPagePictures;
class IView3dCalls;
class TSetupFrames;
class TSystemCritical;

// How long a close right after Stop waits for the units to confirm the stop.
inline constexpr int64_t CloseWaitForStopMs = 2000;

// Interval of the main window's watchdog timer, which calls TMainLogic::TimerWatchDogTimer.
inline constexpr int32_t WatchDogIntervalMs = 30000;

// What the main window's logic asks of the window on screen, the port discovery's and experiment
// control's share included.
class IMainView : public IPortDiscoveryView, public IExperimentControlView {
public:
    virtual ~IMainView() = default;
    // Makes the program the opener of experiment documents.
    virtual void RegisterFileAssociation() = 0;
    // Puts the event-log and plot frames on their panels.
    virtual void CreateFrames() = 0;
    virtual void ShowPage(TMainPage page) = 0;
    // The live experiment's name goes into its edit and onto the live document tab; the edits of
    // the loaded-document page are emptied.
    virtual void ShowExperimentName(const std::string& name) = 0;
    // Rebuilds the background of a plot frame, when that frame exists.
    virtual void RefreshChart(TMainChart chart) = 0;
    virtual void Show3DWindow(bool visible) = 0;
    // Asks for one AppIdle once the events waiting now are handled.
    virtual void RequestIdle() = 0;
    virtual void StopWatchDog() = 0;
    // Something the operator's data depends on could not be written; one message is shown at a
    // time, the latest text replacing the one before.
    virtual void ShowStoreFailure(const std::string& message) = 0;
    // Work the window's first picture does not need: it runs once that picture is up, or at
    // once where no picture is on its way.
    virtual void AfterFirstPicture(std::function<void()> work) = 0;
};

// Pages whose chart backgrounds are rebuilt at the next idle pass once they are on screen.
enum class TRedrawFlag {
    fMainRedraw,
    fPlotsRedraw,
    f3DRedraw,
    fSMainRedraw,
    fSPlotsRedraw,
    fSTablesRedraw,
};

struct TCloseOutcome {
    bool CanClose = true;
    // Why the close is refused.
    std::string Message;
    // What could not be written on the way out: the recorded data may not be safe, so the
    // operator decides whether to close anyway.
    std::string Failure;
};

// "New Experiment " and the moment as "dd-mm-yyyy hh:nn".
std::string NewExperimentName(TTimeStamp now);

// The main window without its widgets: what it does when it is created, on its one-time
// activation, when it is idle, when its pages change, on its timers, and when it closes and goes
// away; and its share of the experiment store (the rows it appends, Save, temporary saves).
//
// It joins the device link to the window: every received packet is parsed and merged into its
// port by the state merge, and every event the merge registers becomes a row of the live data
// table. A port scan that comes while the merge holds the ports (a party of the merge ran a
// nested event loop) waits until the merge has finished.
// Everything runs on the GUI thread.
class TMainLogic : private IEventRegistrar {
public:
    // Creation: the data folder under `documents` with its subfolders, the context with empty
    // port lists, and the keep-awake request. A data folder that cannot be made does not stop
    // the program: DataFolderError() says why, and the files that belong there fail on their own.
    // `ports` lists the serial ports present (by default the USB virtual COM ports and the paths
    // of KYT_SERIAL_PORTS that exist). view, systemCritical, clock and poster must outlive the
    // logic.
    TMainLogic(IMainView& view, TSystemCritical& systemCritical, const IClock& clock,
               IPoster& poster, const std::filesystem::path& documents = DocumentsFolder(),
               TPortSource ports = {});
    // Shuts down (FormDestroy) unless that was done.
    ~TMainLogic() override;
    TMainLogic(const TMainLogic&) = delete;
    TMainLogic& operator=(const TMainLogic&) = delete;

    KytContext& Context() { return fContext; }
    const KytContext& Context() const { return fContext; }
    // The data folder.
    const std::filesystem::path& ApplDir() const { return fApplDir; }
    const std::string& DataFolderError() const { return fDataFolderError; }

    // The one-time activation, once every window exists; later calls do nothing. The steps go
    // on past a file that cannot be written; the failures come back together.
    TStoreResult Activate(std::string_view commandLineDocument);
    bool FirstTime() const { return fFirstTime; }
    // Enumerates the serial ports and brings the port list in line: new ports are opened and
    // probed, ports that went away are dropped. At activation, on every device-change notice and
    // on the periodic rescan.
    void ScanPorts();

    TPortDiscovery& Discovery() { return fDiscovery; }
    TExperimentControl& Control() { return fControl; }
    // The units that calibration and baseline measurements take out of the run.
    IExperimentUnits& ExperimentUnits() { return fReadings; }
    TFrameParser& Parser() { return fParser; }
    // The data message's handler.
    TStateMerge& Merge() { return fMerge; }
    // The remembered states of units that went away, for the merge of a reconnection.
    const ISavedStateLookup& SavedStates() const { return fDiscovery.SavedKytData(); }
    // The calibration editor, which takes the next frequency of its unit while a live reading is
    // pending; null: none.
    void SetCalibrationEditor(ICalibrationEditor* editor);
    // The firmware warning window, which the parser brings up; null: none.
    void SetFirmwareWarning(IFirmwareWarning* warning);
    // The baseline window, which the parser and the merge ask about pending baseline points;
    // null: none.
    void SetBaselineMeasurement(IBaselineMeasurement* baseline);
    // Where each unit's new state goes once its packets are merged (the unit's profiling
    // program, when it has one); newOD: an OD was registered since the previous hand-over.
    using TProfilingFeed = std::function<void(TDLQPort& port, bool newOD)>;
    void SetProfilingFeed(TProfilingFeed feed) { fProfilingFeed = std::move(feed); }
    // The calibration window, whose measurements wait for the units' frequencies; null: none.
    void SetCalibrationMeasurement(ICalibrationMeasurement* calibration);

    // Timers of the window.
    // Every 15 minutes: the live table into "Temporary saves", written on a worker while the
    // program goes on; a failure is shown when the write has ended. While the previous write of
    // the live table still runs, nothing is started (false) and the trace says so: the next tick
    // tries again.
    bool TimerSaveTMPTimer();
    // Every WatchDogIntervalMs: the watchdog byte to every port. Received packets send none.
    void TimerWatchDogTimer();
    // End of the 10-second probe window of new ports.
    void ptmrTimer();
    // Steps of the setup-frame swap animation.
    void timerSwapTimer();
    // The setup frames, whose swap the timer animates (canSwap and frameAnimationCount are their
    // strip's); null: none.
    void SetSetupFrames(TSetupFrames* frames) { fSetupFrames = frames; }

    // Idle work and pages.
    void SetRedraw(TRedrawFlag flag);
    bool Redraw(TRedrawFlag flag) const { return fRedraw[size_t(flag)]; }
    // Rebuilds the chart backgrounds of flagged pages that are on screen.
    void AppIdle();
    // The page control, resp. the hidden one holding the set not in use, shows `page` now.
    void sPageControlChange(TMainPage page);
    // The 3D view's share of a page change: the live tab's view is kept when its 3D page is
    // left, and the live grid rebuilt when it is shown.
    void Change3DPage(TMainPage from, TMainPage to);
    void InvisiblePageChange(TMainPage page);
    TMainPage ShownPage() const { return fShownPage; }
    void FormResize();
    void PageResized(TMainPage page);
    bool CanResize() const { return fCanResize; }

    // The experiment name and operator edits of the Main page.
    void sedExpChange(std::string text);
    void sedStaffChange(std::string text);

    // Appends the port's registered event to the live data table; nothing for no port, a port
    // whose unit is not in PortList, or one whose update is not to be registered. `key` (when
    // given) receives the new row's key, else stays as it was.
    TStoreResult AppendDBRecord(const TDLQPort* port, uint64_t* key = nullptr);
    // Gives every unit row of the port's unit the port's current baseline, then reloads the
    // live event log and rebuilds the live curves.
    TStoreResult AppendDBEBaseline(const TDLQPort& port);
    // Reloads the live event log and rebuilds the live curves after the live table's rows were
    // rewritten (once after several units' baselines, not once per unit).
    void ReloadLiveAfterRewrite();
    // Refills the live curves from the live table (hours from FirstDataTimeStampReal()).
    void RebuildLivePlots();
    // The delete command of a live OD plot: point `pointIndex` of curve `curve`, showing the
    // live row `key`, goes from the table and the 3D view at once, and from the curves and the
    // event log through LiveReload() (the 3D view then takes the rebuilt curves' values); the
    // unit's growth-rate state starts again and its shown OD is its curve's last point.
    void DeletePoint(int32_t pointIndex, int32_t curve, uint64_t key);
    // The reload of the live log, growth state and curves that a deleted point, the log's
    // filters and Set Baseline start (on a worker for a large table).
    TLiveReload& LiveReload() { return fLiveReload; }
    // The 3D view's share of the rebuild and deletion; null: none.
    void SetView3d(IView3dCalls* view3d) { fView3d = view3d; }
    // The file name the save dialog proposes.
    std::string DefaultDocumentName() const;
    // Saves the live experiment as `target`, with the page pictures when a painter is given.
    TStoreResult Save(const std::filesystem::path& target, IPagePictures* pictures);

    // Documents handed to the program (command line, second start, the open dialog) wait here
    // until they can be opened. Each returns false when the path was already waiting; a second
    // start's also when that document is open already (nothing is to be done, not even showing
    // the window).
    bool OpenDocument(std::string path);
    bool OnSecondInstanceofApplication(std::string path);
    const std::vector<std::string>& PendingDocuments() const { return fPendingDocuments; }
    // What opening one waiting document came to: the tab caption of the document pushed on
    // fXMLDocs, or why nothing was opened (Error empty and no caption: it was open already).
    struct TOpenedDocument {
        std::string Path;
        std::string Caption;
        std::string Error;
    };
    // Opens the waiting documents in order, each read whole before the next; a document already
    // on the stack (the same normalised path) is not read again. Documents handed over while a
    // read runs (progress lets events run) wait for it: the one running call opens them too.
    // `opened` hears of each.
    void OpenPendingDocuments(const std::function<void(uint64_t, uint64_t)>& progress,
                              const std::function<void(const TOpenedDocument&)>& opened);
    bool OpeningDocuments() const { return fOpeningDocuments; }

    // The close query. Refused while a unit runs; otherwise the live table's rows that no saved
    // document holds go into one more temporary save, and "TempData.xml" is kept or deleted.
    TCloseOutcome FormCloseQuery();
    // The close query right after Stop: while it is refused only because running units have been
    // asked to stop and have not yet confirmed it, `letEventsRun` is called (it hands the GUI
    // thread the units' packets and returns false once the wait is over) and the query asked
    // again.
    TCloseOutcome FormCloseQueryAfterStop(const std::function<bool()>& letEventsRun);
    // Every unit that reports running has a stop asked of it that it has not confirmed yet.
    bool AwaitingStop() const;
    // Shut-down: stop the watchdog, hand every port the exit frame, let each port's writer send
    // it and stop both threads, withdraw the keep-awake request, free the lists.
    void FormDestroy();
    // A termination signal (logout, shutdown, Ctrl+C): no operator can answer the close query,
    // so whatever it would decide, the units get the exit frame and no port reads on; what they
    // sent becomes rows (`letPendingMessagesRun` hands the GUI thread the chunks the readers
    // posted); the live table goes into a temporary save and "TempData.xml" (when a saved
    // document holds every row, the files are left as a close leaves them); then the shut-down.
    // The trace log says so. What could not be written comes back, after the shut-down all the
    // same.
    TStoreResult Terminate(const std::function<void()>& letPendingMessagesRun);

    // Fields the other parts of the window read and write.
    TMainPage fActiveSheet = TMainPage::tsDevices; // live page to return to from a document tab
    TXMLRec fXMLDocs;                              // stack of reopened documents
    TDLQPort fPort;                                // the frame parser's scratch port
    bool canResize3d = false;
    bool HertzFlag = true;

    // The profiling vocabularies.
    const std::vector<std::string> CommandList1 = {"Start",
                                                   "Set temperature",
                                                   "Hold for",
                                                   "Fast set temperature",
                                                   "Set meas. time",
                                                   "If OD",
                                                   "Stop",
                                                   "Set speed",
                                                   "Pause",
                                                   "Set RS longitude",
                                                   "Set volume",
                                                   "Sound Alarm!",
                                                   "Measure OD",
                                                   "Random t°C (1°C)",
                                                   "Random time (min)",
                                                   "Random <=X, Goto",
                                                   "If Growth rate"};
    const std::vector<std::string> CommandList2 = {">", "<", ">=", "<=", "="};
    const std::vector<std::string> CommandList3 = {"sec", "min", "hrs"};
    const std::vector<std::string> CommandList5 = {"%", "10^-3%", "10^-6%", "10^-9%"};

    // The experiment start stamp; the moment of creation until the first unit runs.
    TTimeStamp FirstDataTimeStampReal() const;
    void SetFirstDataTimeStampReal(TTimeStamp stamp);
    bool FirstDataTimeStampRealStart() const { return fControl.FirstDataTimeStampRealStart(); }

private:
    // The merge's registrar. The row of the live table is written here, the profiling programs
    // are fed here; the plots, the 3D view and the event log get their share from the views'
    // registrar of the context (Context().Views).
    void AppendDBRecord(const TDLQPort& port) override;
    void SaveRealTimeData(const TDLQPort& port) override;
    void Addxy(TLivePlot plot, int32_t cn, double X, double Y) override;
    void InitItemDB(const TDLQPort& port) override;
    void FillStringGridDB(const TDLQPort& port) override;
    void FeedProfiling(TDLQPort& port, bool newOD) override;

    void Refresh(std::initializer_list<TMainChart> charts);
    // Hands every port the exit frame and stops its threads, once.
    void StopPorts();
    // A line of the program's own in the trace log.
    void Trace(const std::string& line);
    bool TakeRedraw(TRedrawFlag flag, bool onScreen);

    IMainView& fView;
    TSystemCritical& fSystemCritical;
    std::filesystem::path fApplDir;
    std::string fDataFolderError;
    // What the activation could not write, the data folder's failure first; while it runs,
    // where its failures are collected.
    std::string fStartFailures;
    std::string* fActivationFailures = nullptr;
    KytContext fContext;
    TFrameParser fParser;
    TStateMerge fMerge;
    TPortDiscovery fDiscovery;
    TExperimentControl fControl;
    TExperimentReadings fReadings{fContext, fControl};
    bool fFirstTime = true;
    bool fCanResize = true;
    bool fDestroyed = false;
    bool fPortsStopped = false;
    std::array<bool, 6> fRedraw{};
    TMainPage fShownPage = TMainPage::tsMain;
    TMainPage fParkedPage = TMainPage::tsSavedMain;
    std::vector<std::string> fPendingDocuments;
    TSetupFrames* fSetupFrames = nullptr;
    uint64_t fEventRowKey = 0; // the row of the event being registered; 0: none
    T3DViewCalls fView3dCalls{fContext};
    IView3dCalls* fView3d = &fView3dCalls;
    bool fOpeningDocuments = false;
    TProfilingFeed fProfilingFeed;
    // A deleted point's 3D values wait for the rebuilt curves.
    bool fRecalculate3D = false;
    // Last: a reload under way ends before what it reads.
    TLiveReload fLiveReload{*this};
};

} // namespace kyt
