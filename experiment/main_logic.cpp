#include "experiment/main_logic.h"

#include "experiment/data_folder.h"
#include "experiment/port_record.h"
#include "experiment/setup_frames.h"
#include "experiment/system_critical.h"
#include "link/comm32.h"
#include "link/trace_log.h"
#include "platform/serial_port_list.h"
#include "views/series_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace kyt {

namespace {

void Collect(std::string& failures, const TStoreResult& result) {
    if (result)
        return;
    if (!failures.empty())
        failures += '\n';
    failures += result.Message;
}

TStoreResult Collected(std::string failures) {
    return failures.empty() ? TStoreResult::Success() : TStoreResult::Failure(std::move(failures));
}

} // namespace

std::string NewExperimentName(TTimeStamp now) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{int64_t{now.Date} - UnixEpochDayNumber}}};
    const int minutes = now.Time / 60000;
    char text[40];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d %02d:%02d", unsigned(ymd.day()),
                  unsigned(ymd.month()), int(ymd.year()), minutes / 60 % 24, minutes % 60);
    return std::string("New Experiment ") + text;
}

TMainLogic::TMainLogic(IMainView& view, TSystemCritical& systemCritical, const IClock& clock,
                       IPoster& poster, const std::filesystem::path& documents, TPortSource ports)
    : fView(view), fSystemCritical(systemCritical), fApplDir(DataFolderPath(documents)),
      fDataFolderError(CreateDataFolder(fApplDir).Message), fContext(clock, poster, fApplDir),
      fParser(fContext), fMerge(fContext, fParser),
      fDiscovery(fContext, fContext.Receiver, clock, poster, view,
                 ports ? std::move(ports) : TPortSource([] { return ListPresentSerialPorts(); })),
      fControl(fContext, view) {
    TParserHooks hooks;
    hooks.deviceFound = &fDiscovery;
    hooks.runRequests = &fControl;
    fParser.SetHooks(hooks);
    fParser.SetTrace([this](std::string line, TTimeStamp at) {
        fContext.Receiver.Tracer().Add(std::move(line), at);
    });
    fMerge.SetRegistrar(this);
    fMerge.SetExperimentReadings(&fReadings);
    fMerge.SetSavedKytData(&fDiscovery.SavedKytData());
    // A port that went away while the merge held it is dropped once the merge has finished.
    fDiscovery.SetPortsHeld([this] { return fMerge.Draining(); });
    fMerge.SetOnDrained([this] { fDiscovery.PortsReleased(); });
    fDiscovery.SetOnDeparting([this] { fMerge.WMRxData(); });
    // The first packet's OD needs the calibration that "unit found" loads.
    fDiscovery.SetOnUnitFound([this](TDLQPort& port) { fMerge.FirstPacketOD(port); });
    fContext.Receiver.SetOnDataMessage([this] {
        // A drain's readings reach the live charts once per series, not once per point.
        const TSeriesAppendHold hold(fContext.Plots.LiveStores);
        fMerge.WMRxData();
    });
    // So do the readings of a batch of the serial lines' chunks.
    fContext.PortPoster.SetAroundBatch(
        [this] {
            for (TSeriesStore* store : fContext.Plots.LiveStores)
                store->HoldAppends();
        },
        [this] {
            for (TSeriesStore* store : fContext.Plots.LiveStores)
                store->ReleaseAppends();
        });
    fContext.Receiver.SetOnCheckParameters([this](TDLQPort& port, std::span<const uint8_t> packet) {
        fParser.CheckParameters(port, packet);
    });
    fContext.RunState = TPortState::posReady;
    SetFirstDataTimeStampReal(clock.now());
    fSystemCritical.SetIsCritical(true);
    fContext.EventTable.SetReload(&fLiveReload);
}

TMainLogic::~TMainLogic() {
    FormDestroy();
    fContext.EventTable.SetReload(nullptr);
}

TStoreResult TMainLogic::Activate(std::string_view commandLineDocument) {
    if (!fFirstTime)
        return TStoreResult::Success();
    fFirstTime = false;
    std::string failures;

    fView.RegisterFileAssociation();
    fView.CreateFrames();
    for (TRedrawFlag flag : {TRedrawFlag::fMainRedraw, TRedrawFlag::fPlotsRedraw,
                             TRedrawFlag::fSMainRedraw, TRedrawFlag::fSPlotsRedraw})
        SetRedraw(flag);
    fView.ShowPage(TMainPage::tsDevices);
    fActiveSheet = TMainPage::tsDevices;

    // A first start writes the presets file, synced, which the first picture does not need. A
    // failure is told with the activation's, or shown with them once it has returned.
    fActivationFailures = &failures;
    fView.AfterFirstPicture([this] {
        const TStoreResult presets = fContext.Store.PreparePresets();
        if (fActivationFailures) {
            Collect(*fActivationFailures, presets);
        } else if (!presets) {
            Collect(fStartFailures, presets);
            fView.ShowStoreFailure(fStartFailures);
        }
    });
    std::filesystem::path recovered;
    Collect(failures, fContext.Store.RecreateLiveTable(&recovered));
    if (!recovered.empty())
        Trace("The previous run ended without its close: the rows of \"TempData.xml\" are kept "
              "in \"" +
              recovered.string() + "\"");

    ScanPorts();

    TExperiment& experiment = fContext.CurrentExperiment;
    experiment.experiment = NewExperimentName(fContext.Clock.now());
    experiment.state = TPortState::posReady;
    fView.ShowExperimentName(experiment.experiment);

    if (!commandLineDocument.empty())
        OpenDocument(std::string(commandLineDocument));
    fActivationFailures = nullptr;
    fStartFailures = fDataFolderError;
    Collect(fStartFailures, Collected(failures));
    return Collected(std::move(failures));
}

void TMainLogic::Trace(const std::string& line) {
    const TTimeStamp now = fContext.Clock.now();
    fContext.Receiver.Tracer().Add(TraceNote(now, line), now);
}

void TMainLogic::ScanPorts() {
    fDiscovery.ScanPorts();
}

void TMainLogic::SetFirmwareWarning(IFirmwareWarning* warning) {
    TParserHooks hooks = fParser.Hooks();
    hooks.firmwareWarning = warning;
    fParser.SetHooks(hooks);
}

void TMainLogic::SetCalibrationMeasurement(ICalibrationMeasurement* calibration) {
    TParserHooks hooks = fParser.Hooks();
    hooks.calibrationMeasurement = calibration;
    fParser.SetHooks(hooks);
}

void TMainLogic::SetCalibrationEditor(ICalibrationEditor* editor) {
    TParserHooks hooks = fParser.Hooks();
    hooks.calibrationEditor = editor;
    fParser.SetHooks(hooks);
}

bool TMainLogic::TimerSaveTMPTimer() {
    const bool started = fContext.Store.TimerSaveTMPTimer(
        fContext.CurrentExperiment.experiment, [this](const TStoreResult& saved) {
            if (!saved)
                fView.ShowStoreFailure(saved.Message);
        });
    if (!started) {
        const TTimeStamp now = fContext.Clock.now();
        fContext.Receiver.Tracer().Add(
            TraceNote(now, "Temporary save postponed to the next tick: the previous save of the "
                           "experiment is still being written"),
            now);
    }
    return started;
}

void TMainLogic::TimerWatchDogTimer() {
    fContext.PortList.WriteWatchdogToAll();
}

void TMainLogic::ptmrTimer() {
    fDiscovery.ptmrTimer();
}

void TMainLogic::timerSwapTimer() {
    if (fSetupFrames)
        fSetupFrames->timerSwapTimer();
}

void TMainLogic::SetRedraw(TRedrawFlag flag) {
    fRedraw[size_t(flag)] = true;
    fView.RequestIdle();
}

bool TMainLogic::TakeRedraw(TRedrawFlag flag, bool onScreen) {
    bool& set = fRedraw[size_t(flag)];
    if (!set || !onScreen)
        return false;
    set = false;
    return true;
}

void TMainLogic::Refresh(std::initializer_list<TMainChart> charts) {
    for (TMainChart chart : charts)
        fView.RefreshChart(chart);
}

void TMainLogic::AppIdle() {
    using P = TMainPage;
    using C = TMainChart;
    const auto showing = [this](P page) { return fShownPage == page; };
    if (TakeRedraw(TRedrawFlag::fMainRedraw, showing(P::tsMain)))
        Refresh({C::fMainGraph});
    if (TakeRedraw(TRedrawFlag::fPlotsRedraw, showing(P::tsPlots)))
        Refresh({C::fPlotsOD, C::fPlotsG1, C::fPlotsG2});
    if (TakeRedraw(TRedrawFlag::f3DRedraw, true))
        fView.Show3DWindow(showing(P::ts3D) || showing(P::tsSaved3D));
    if (TakeRedraw(TRedrawFlag::fSMainRedraw, showing(P::tsSavedMain)))
        Refresh({C::fSavedOD});
    if (TakeRedraw(TRedrawFlag::fSPlotsRedraw,
                   showing(P::tsSavedPlots) || fParkedPage == P::tsSavedPlots))
        Refresh({C::fSavedPlotsOD, C::fSavedPlotsG1, C::fSavedTemp});
    TakeRedraw(TRedrawFlag::fSTablesRedraw, showing(P::tsSavedTables));
    // Live points that came while the live 3D page shows: one rebuild for all of them.
    fContext.F3d.OnIdle();
}

namespace {

// The chart backgrounds a page shows; pages without charts of their own have none.
std::optional<TRedrawFlag> RedrawFlagOf(TMainPage page) {
    switch (page) {
    case TMainPage::tsMain:
        return TRedrawFlag::fMainRedraw;
    case TMainPage::tsPlots:
        return TRedrawFlag::fPlotsRedraw;
    case TMainPage::tsSavedMain:
        return TRedrawFlag::fSMainRedraw;
    case TMainPage::tsSavedPlots:
        return TRedrawFlag::fSPlotsRedraw;
    case TMainPage::tsSavedTables:
        return TRedrawFlag::fSTablesRedraw;
    default:
        return std::nullopt;
    }
}

} // namespace

void TMainLogic::sPageControlChange(TMainPage page) {
    Change3DPage(fShownPage, page);
    fShownPage = page;
    if (const auto flag = RedrawFlagOf(page))
        SetRedraw(*flag);
    fView.Show3DWindow(page == TMainPage::ts3D || page == TMainPage::tsSaved3D);
}

void TMainLogic::InvisiblePageChange(TMainPage page) {
    fParkedPage = page;
}

void TMainLogic::FormResize() {
    if (!fCanResize)
        return;
    for (TRedrawFlag flag :
         {TRedrawFlag::fMainRedraw, TRedrawFlag::fPlotsRedraw, TRedrawFlag::fSMainRedraw,
          TRedrawFlag::fSPlotsRedraw, TRedrawFlag::fSTablesRedraw})
        SetRedraw(flag);
}

void TMainLogic::PageResized(TMainPage page) {
    // Resizing the live Plots page only lays its frames out again; it sets no flag.
    if (page == TMainPage::tsPlots)
        return;
    if (const auto flag = RedrawFlagOf(page))
        SetRedraw(*flag);
}

void TMainLogic::sedExpChange(std::string text) {
    fContext.CurrentExperiment.experiment = std::move(text);
}

void TMainLogic::sedStaffChange(std::string text) {
    fContext.CurrentExperiment.staff = std::move(text);
}

TStoreResult TMainLogic::AppendDBRecord(const TDLQPort* port, uint64_t* key) {
    if (!port || !fContext.PortList.FindID(port->IDDevice()) || !port->MustReg())
        return TStoreResult::Success();
    return fContext.Store.AppendDBRecord(DevDataRecordOf(*port), key);
}

void TMainLogic::AppendDBRecord(const TDLQPort& port) {
    // The event's OD points carry its row's key, so deleting a point finds its own row.
    fEventRowKey = 0;
    // The merge goes on with the other packets; the operator learns that rows are missing.
    if (const TStoreResult appended = AppendDBRecord(&port, &fEventRowKey); !appended)
        fView.ShowStoreFailure(appended.Message);
    fContext.Views.AppendDBRecord(port);
}

void TMainLogic::SaveRealTimeData(const TDLQPort& port) {
    fContext.Views.SaveRealTimeData(port);
    if (fContext.F3d.RefreshPending())
        fView.RequestIdle();
}

void TMainLogic::Addxy(TLivePlot plot, int32_t cn, double X, double Y) {
    fContext.Views.AddLivePoint(plot, cn, X, Y, fEventRowKey);
}

void TMainLogic::InitItemDB(const TDLQPort& port) {
    fContext.Views.InitItemDB(port);
}

void TMainLogic::FillStringGridDB(const TDLQPort& port) {
    fContext.Views.FillStringGridDB(port);
}

void TMainLogic::FeedProfiling(TDLQPort& port, bool newOD) {
    if (fProfilingFeed)
        fProfilingFeed(port, newOD);
}

std::string TMainLogic::DefaultDocumentName() const {
    return TExperimentStore::DefaultDocumentName(fContext.CurrentExperiment.experiment);
}

TStoreResult TMainLogic::Save(const std::filesystem::path& target, IPagePictures* pictures) {
    const TExperiment& experiment = fContext.CurrentExperiment;
    return fContext.Store.Save(target, experiment.experiment, experiment.staff, pictures);
}

bool TMainLogic::OpenDocument(std::string path) {
    if (std::find(fPendingDocuments.begin(), fPendingDocuments.end(), path) !=
        fPendingDocuments.end())
        return false;
    fPendingDocuments.push_back(std::move(path));
    return true;
}

bool TMainLogic::OnSecondInstanceofApplication(std::string path) {
    if (fXMLDocs.FindDoc(path))
        return false;
    return OpenDocument(std::move(path));
}

TCloseOutcome TMainLogic::FormCloseQuery() {
    bool anyUnitRuns = false;
    bool anyPortRunning = false;
    const TDLQPort& ports = fContext.PortList;
    for (const TDLQPort* p = ports.Next(); p != &ports; p = p->Next()) {
        anyUnitRuns = anyUnitRuns || p->Status() == 1;
        // Counted by what the unit reports: a port state that missed its unit's stop must not
        // refuse the close for ever.
        anyPortRunning =
            anyPortRunning || (p->PortState() == TPortState::posRunning && p->Status() == 1);
    }
    TExperimentStore& store = fContext.Store;
    const TCloseDecision decision = CloseQueryDecision(store.CloseQueryState(
        anyUnitRuns, fContext.RunState == TPortState::posSuspended, anyPortRunning));
    TCloseOutcome outcome;
    if (!decision.CanClose) {
        outcome.CanClose = false;
        outcome.Message = decision.Message;
        return outcome;
    }
    std::string failures;
    // "TempData.xml" does not outlive the next start, so rows that no saved document holds get
    // a temporary save of their own, as the 15-minute timer would have made.
    if (store.ModifiedSinceSave())
        Collect(failures, store.SaveTemporaryNow(fContext.CurrentExperiment.experiment));
    Collect(failures, store.FinishClose(decision));
    outcome.Failure = std::move(failures);
    // Late resize events of a closing window do nothing; the operator may still keep it open
    // when something could not be written.
    fCanResize = !outcome.Failure.empty();
    return outcome;
}

bool TMainLogic::AwaitingStop() const {
    bool anyRuns = false;
    const TDLQPort& ports = fContext.PortList;
    for (const TDLQPort* p = ports.Next(); p != &ports; p = p->Next()) {
        if (p->Status() != 1)
            continue;
        anyRuns = true;
        if (fContext.deviceList.Value(p->IDDevice()) != "0" &&
            p->PortState() != TPortState::posDelStop)
            return false;
    }
    return anyRuns;
}

TCloseOutcome TMainLogic::FormCloseQueryAfterStop(const std::function<bool()>& letEventsRun) {
    TCloseOutcome outcome = FormCloseQuery();
    while (!outcome.CanClose && AwaitingStop() && letEventsRun && letEventsRun())
        outcome = FormCloseQuery();
    return outcome;
}

TStoreResult TMainLogic::Terminate(const std::function<void()>& letPendingMessagesRun) {
    Trace("Termination signal: the units get the exit frame, the rows no saved document holds "
          "go into a temporary save and \"TempData.xml\", and the program ends");
    StopPorts();
    if (letPendingMessagesRun)
        letPendingMessagesRun();
    // The data message of the last chunks may not have run yet.
    if (!fMerge.Draining())
        fMerge.WMRxData();
    std::string failures;
    TExperimentStore& store = fContext.Store;
    if (store.ModifiedSinceSave()) {
        // A temporary save still being written ends first: one save at a time.
        Collect(failures, store.SaveTemporaryNow(fContext.CurrentExperiment.experiment));
        Collect(failures, store.SaveTempData());
    } else {
        // A saved document holds every row, or there are none: the files as a close leaves them,
        // and "Temporary saves" keeps the saves it holds.
        Collect(failures,
                store.FinishClose(CloseQueryDecision(store.CloseQueryState(false, false, false))));
    }
    if (!failures.empty())
        Trace("Termination signal: " + failures);
    FormDestroy();
    return Collected(std::move(failures));
}

void TMainLogic::StopPorts() {
    if (fPortsStopped)
        return;
    fPortsStopped = true;
    fView.StopWatchDog();
    TDLQPort& ports = fContext.PortList;
    ports.WriteExitStopToAll();
    // Stopping a component lets its writer send what is queued (the exit frame) for a bounded
    // time before both threads end and the port closes.
    for (TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
        if (TComm32* comm = p->Port())
            comm->StopComm();
}

void TMainLogic::FormDestroy() {
    if (fDestroyed)
        return;
    fDestroyed = true;
    fLiveReload.Cancel();
    fContext.deviceList.Clear();
    StopPorts();
    fSystemCritical.SetIsCritical(false);
    fXMLDocs.Clear();
    fContext.UnknownPortList.Clear();
    fContext.PortList.Clear();
}

TTimeStamp TMainLogic::FirstDataTimeStampReal() const {
    return fContext.Receiver.FirstDataTimeStampReal();
}

void TMainLogic::SetFirstDataTimeStampReal(TTimeStamp stamp) {
    fContext.Receiver.SetFirstDataTimeStampReal(stamp);
}

} // namespace kyt
