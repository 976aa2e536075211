/*
 * Builds and removes the Setup page's frames, one per unit, and routes each frame's buttons back
 * to its port. fFrames owns the frames in creation order, while the strip holds their
 * left-to-right order, so order-sensitive lookups go through FramesInOrder. A new frame is placed
 * in the strip, gets its widgets, callbacks, colour and curves, and then Init runs. Deleting a
 * frame undoes these steps and re-lays out the strip last.
 */
#include "experiment/setup_frames.h"

#include "experiment/experiment_control.h"
#include "experiment/kyt_context.h"
#include "link/dlq_port.h"
#include "link/kyt_helpers.h"
#include "link/port_discovery.h"

#include <algorithm>

namespace kyt {

namespace {

// The ID a unit gets that has none yet.
constexpr std::string_view DefaultDeviceID = "00000000000007";

// Takes up to four characters of the ID from offset 10, or none when the ID has 10 or fewer. For
// example, "ABCDEFGHIJKLMN" gives "KYT KLMN".
std::string CurveTitle(const std::string& ID) {
    return "KYT " + (ID.size() > 10 ? ID.substr(10, 4) : std::string());
}

} // namespace

TSetupFrames::TSetupFrames(KytContext& context, TExperimentControl& control,
                           TPortDiscovery& discovery, ISetupFramesView& view, TDevMainPanel& panel,
                           const ICalibrationFiles& files)
    : fContext(context), fControl(control), fDiscovery(discovery), fView(view), fPanel(panel),
      fFiles(files), fStrip(view) {
    // Runs before any callback is wired, so every fParties member points at an owned no-op party
    // from the start and UnitWindows() can dereference without a check.
    SetParties({});
    // A swap made in the Main page's panel moves the Setup frames at once, without the timed
    // animation.
    fPanel.OnSwapped = [this](int32_t t) { fStrip.SwapAtOnce(t); };
    fPanel.OnNameEdited = [this](const std::string& ID, const std::string& name) {
        if (TDevFrameLogic* frame = FrameOfID(ID)) {
            frame->edNameChange(name);
            frame->bWriteClick();
        }
    };
    fPanel.OnColorChosen = [this](const std::string& ID, uint32_t color) {
        if (TDevFrameLogic* frame = FrameOfID(ID))
            frame->cselectChange(color);
    };
}

// The panel is left alone: its owner may have freed it already.
TSetupFrames::~TSetupFrames() = default;

void TSetupFrames::SetParties(const TSetupFrameParties& parties) {
    fParties.liveCurves = parties.liveCurves ? parties.liveCurves : &fNoCurves;
    fParties.baseline = parties.baseline ? parties.baseline : &fNoBaseline;
    fParties.calibrationTest = parties.calibrationTest ? parties.calibrationTest : &fNoCalibration;
    fParties.unitWindows = parties.unitWindows ? parties.unitWindows : &fNoWindows;
}

TDataTable& TSetupFrames::Presets() const {
    return fContext.dm.Presets();
}

std::vector<TDevFrameLogic*> TSetupFrames::FramesInOrder() const {
    std::vector<TDevFrameLogic*> frames;
    for (const std::string& name : fStrip.frameArrayLeft())
        if (TDevFrameLogic* frame = FrameNamed(name))
            frames.push_back(frame);
    return frames;
}

TDevFrameLogic* TSetupFrames::FrameAfter(const TDevFrameLogic& frame) const {
    const int32_t i = fStrip.IndexOf(frame.Name());
    if (i < 0 || i + 1 >= fStrip.Count())
        return nullptr;
    return FrameNamed(fStrip.frameArrayLeft()[size_t(i) + 1]);
}

TDevFrameLogic* TSetupFrames::FrameNamed(std::string_view name) const {
    for (const auto& frame : fFrames)
        if (SameText(frame->Name(), name))
            return frame.get();
    return nullptr;
}

TDevFrameLogic* TSetupFrames::FrameOfID(std::string_view ID) const {
    return FrameNamed("Frm" + std::string(ID));
}

TDevFrameLogic* TSetupFrames::FindDevFrame(std::string_view portName) const {
    // Walks in strip order, so if two frames share a port label, the leftmost one is returned.
    for (TDevFrameLogic* frame : FramesInOrder())
        if (SameText(frame->DevCap(), portName))
            return frame;
    return nullptr;
}

void TSetupFrames::bAttachClick() {
    // Adding or removing frames does not change the device list.
    const std::vector<TDevListItem> items = fDiscovery.DevList();
    for (const TDevListItem& item : items) {
        if (item.Checked) {
            AddDevFrame(item.Caption);
            AddDevToMainAndBaseline(item.Caption);
        } else {
            RemoveDevFrame(item.Caption);
        }
    }
}

void TSetupFrames::AddDevFrame(const std::string& caption) {
    // Returns when the caption names no port or the port's ID already has a frame, so a repeated
    // Connect or found event adds nothing.
    TDLQPort* port = fContext.PortList.FindPort(caption);
    if (!port || FrameOfID(port->IDDevice()))
        return;
    // The default ID is set before the frame name is built from it.
    if (port->IDDevice().empty())
        port->SetIDDevice(std::string(DefaultDeviceID));
    const std::string ID = port->IDDevice();
    const std::string name = "Frm" + ID;
    // The count before adding is the new frame's index: the third frame has n = 2, sits at 2 *
    // FrameStep and is labelled "KYT3".
    const int32_t n = fStrip.Count();
    // Placed before its widgets exist, so the device list's panel moves once.
    fStrip.Add(name);
    auto owned = std::make_unique<TDevFrameLogic>(*this, name);
    TDevFrameLogic& frame = *owned;
    fFrames.push_back(std::move(owned));
    frame.AttachView(
        fView.CreateFrame(frame, n * SetupStrip::FrameStep, "KYT" + std::to_string(n + 1)));
    frame.SetDevCap(caption);
    frame.OnWrite = [this](const std::string& cap) { DevFrameWrite(cap); };
    frame.OnWriteAll = [this](const std::string& cap) { DevFrameWriteAll(cap); };
    frame.OnRun = [this](const std::string& cap) { DevFrameRun(cap); };
    frame.OnStop = [this](const std::string& cap) { DevFrameStop(cap); };
    frame.OnSetAll = [this](const std::string& cap) { DevFrameSetAll(cap); };
    frame.OnColorChange = [this](const std::string& cap) { DevFrameColorChange(cap); };
    // A unit with no remembered record gets a colour derived from its caption. A remembered one
    // keeps its port's colour.
    if (!Remembered(ID))
        port->SetColor(NameToColor(caption));
    // Must run before Init, because Init remembers a new unit. Afterwards AddDevCurves would treat
    // the unit as returning and create no series.
    AddDevCurves(*port);
    frame.SetColor(port->Color());
    frame.Init(port);
    fParties.calibrationTest->AddDevice(ID);
}

void TSetupFrames::AddDevCurves(TDLQPort& port) {
    // A returning unit keeps its curves; Init remembers a new one.
    if (Remembered(port.IDDevice()))
        return;
    fParties.liveCurves->CreateSeries(port.IDDevice(), port.Color(), CurveTitle(port.IDDevice()));
}

void TSetupFrames::AddDevToMainAndBaseline(const std::string& caption) {
    TDLQPort* port = fContext.PortList.FindPort(TextBefore(caption, "("));
    if (!port)
        return;
    fPanel.Add(*port);
    fParties.baseline->Add(*port);
}

void TSetupFrames::DeleteDevFrame(const std::string& portName) {
    TDLQPort* port = fContext.PortList.FindPort(portName);
    // The port and the frame are looked up independently. A frame whose port is gone is still
    // freed, and its panel row is left alone.
    TDevFrameLogic* frame = FindDevFrame(portName);
    if (!frame) {
        // The strip finds no frame for an empty name, but it still scrolls fully left and frees
        // the arrow at its count.
        fStrip.Remove({});
        return;
    }
    fParties.calibrationTest->RemoveDevice(frame->ID());
    // Copied because erase_if below destroys the frame.
    const std::string name = frame->Name();
    fView.FreeFrame(name);
    std::erase_if(fFrames, [frame](const auto& f) { return f.get() == frame; });
    if (port) {
        fPanel.Delete(*port);
        port->SetDevFrame(nullptr);
    }
    // Runs last, so the remaining frames slide left only after this frame's widgets and logic are
    // gone.
    fStrip.Remove(name);
}

void TSetupFrames::UnitFound(TDLQPort& port) {
    const std::string caption = port.PortName();
    AddDevFrame(caption);
    AddDevToMainAndBaseline(caption);
}

void TSetupFrames::UnitLeft(const TDLQPort& port) {
    // The frame stays until PortsChanged finds the port missing from PortList.
    fPanel.Delete(port);
}

void TSetupFrames::PortsChanged() {
    // Port labels are collected first, because each removal destroys a frame the walk would still
    // be using.
    std::vector<std::string> gone;
    for (TDevFrameLogic* frame : FramesInOrder())
        if (!fContext.PortList.FindPort(frame->DevCap()))
            gone.push_back(frame->DevCap());
    for (const std::string& cap : gone)
        RemoveDevFrame(cap);
}

TDevFrameLogic* TSetupFrames::FrameWithoutCalibration() const {
    for (TDevFrameLogic* frame : FramesInOrder())
        if (frame->Editors().cbCalibration < 0)
            return frame;
    return nullptr;
}

void TSetupFrames::PresetsNotify() {
    TDLQPort& ports = fContext.PortList;
    // PortList is the head of a ring: the walk starts at its Next() and stops when it returns to
    // the head.
    for (TDLQPort* p = ports.Next(); p != &ports; p = p->Next())
        if (p->DevType() == TDevType::dtKYT)
            if (TDevFrameLogic* frame = FrameOfID(p->IDDevice()))
                frame->PresetsChanged();
}

void TSetupFrames::imgArrowSwapClick(int32_t n) {
    // This is the strip's own guard, so the panel swaps only when the strip will. n is the right
    // one of frames n - 1 and n.
    if (!fStrip.canSwap() || n < 1 || n >= fStrip.Count())
        return;
    fPanel.SwapFromDevices(n);
    fStrip.imgArrowSwapClick(n);
}

void TSetupFrames::DevFrameWrite(const std::string& cap) {
    TDLQPort* port = fContext.PortList.FindPort(cap);
    TDevFrameLogic* frame = FindDevFrame(cap);
    if (!port || !frame)
        return;
    frame->WriteDevParams(port);
    // The title changes only for a non-empty nickname, so clearing the nickname keeps the old
    // title.
    if (!port->NickName().empty())
        fParties.liveCurves->SetSeriesTitle(port->CurveID(), port->NickName());
}

void TSetupFrames::DevFrameWriteAll(const std::string& cap) {
    TDLQPort* port = fContext.PortList.FindPort(cap);
    TDevFrameLogic* frame = FindDevFrame(cap);
    if (!port || !frame)
        return;
    // The source port first takes the frame's values. Then every KYT port, the source included,
    // copies its settings and passes the five values back through their setters.
    frame->FillDLQParams(port);
    TDLQPort& ports = fContext.PortList;
    for (TDLQPort* p = ports.Next(); p != &ports; p = p->Next()) {
        if (p->DevType() != TDevType::dtKYT)
            continue;
        p->CopyDevParams(*port);
        p->SetTemp(p->Temperature3());
        p->SetVelocity(p->Velocity3());
        p->SetPeriod(p->Period());
        p->SetRSPeriod(p->DirChangeTime());
        p->SetVolume(p->Volume());
    }
}

void TSetupFrames::DevFrameRun(const std::string& cap) {
    if (TDLQPort* port = fContext.PortList.FindPort(cap))
        port->RunDevice();
}

void TSetupFrames::DevFrameStop(const std::string& cap) {
    if (TDLQPort* port = fContext.PortList.FindPort(cap))
        port->StopDevice();
}

void TSetupFrames::DevFrameSetAll(const std::string& cap) {
    TDLQPort* port = fContext.PortList.FindPort(cap);
    TDevFrameLogic* frame = FindDevFrame(cap);
    if (!port || !frame)
        return;
    // Every frame, the source included, takes its editors from the port that was just filled.
    frame->FillDLQParams(port);
    for (TDevFrameLogic* each : FramesInOrder())
        each->SetDevParams(port);
}

void TSetupFrames::DevFrameColorChange(const std::string& cap) {
    TDLQPort* port = fContext.PortList.FindPort(cap);
    TDevFrameLogic* frame = FindDevFrame(cap);
    if (!port || !frame)
        return;
    // The port's colour and its live series both follow the frame; the series is found by the
    // port's curve number.
    port->SetColor(frame->Color());
    fParties.liveCurves->SetSeriesColor(port->CurveID(), frame->Color());
}

} // namespace kyt
