#pragma once

#include "experiment/dev_frame_logic.h"
#include "experiment/dev_main_panel.h"
#include "experiment/saved_frames.h"
#include "experiment/setup_frame_parties.h"
#include "experiment/setup_strip.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class TDataTable;
class TDLQPort;
class TExperimentControl;
class TPortDiscovery;
struct KytContext;

// What the setup frames ask of the Setup page beyond the strip.
class ISetupFramesView : public ISetupStripView {
public:
    // The widgets of a new setup frame, named logic.Name(), at (left, FrameTop); the frame's
    // number label shows `number`.
    virtual IDevFrameView& CreateFrame(TDevFrameLogic& logic, int32_t left,
                                       const std::string& number) = 0;
    virtual void FreeFrame(const std::string& name) = 0;
};

// The parties the setup frames reach; null members reach nothing.
struct TSetupFrameParties {
    ICurveCharts* liveCurves = nullptr;
    IBaselineUnits* baseline = nullptr;
    ICalibrationUnits* calibrationTest = nullptr;
    IUnitWindows* unitWindows = nullptr;
};

// The setup frames of the main window's Setup page: one per unit taking part, added when a unit
// identifies itself or by Connect and removed when its port goes; the per-unit memory of frame
// settings (savedFrameArray); the frames' callbacks; the strip and its swaps, which the Main
// page's unit panel and the live curves follow. Everything runs on the GUI thread.
class TSetupFrames {
public:
    // Every argument must outlive the frames, except the panel, whose callbacks into the frames
    // must not be used once they are gone.
    TSetupFrames(KytContext& context, TExperimentControl& control, TPortDiscovery& discovery,
                 ISetupFramesView& view, TDevMainPanel& panel, const ICalibrationFiles& files);
    ~TSetupFrames();
    TSetupFrames(const TSetupFrames&) = delete;
    TSetupFrames& operator=(const TSetupFrames&) = delete;

    void SetParties(const TSetupFrameParties& parties);

    // Connect: for each entry of the device list, a ticked one gets its frame and its place on
    // the Main page and in the baseline window, an unticked one loses its frame.
    void bAttachClick();
    void AddDevFrame(const std::string& caption);
    void AddDevToMainAndBaseline(const std::string& caption);
    void RemoveDevFrame(const std::string& portName) { DeleteDevFrame(portName); }
    void DeleteDevFrame(const std::string& portName);
    // The frame whose port label equals the name ignoring case; null when none.
    TDevFrameLogic* FindDevFrame(std::string_view portName) const;
    // The frame named "Frm" + ID, ignoring case; null when none.
    TDevFrameLogic* FrameOfID(std::string_view ID) const;
    void AddDevCurves(TDLQPort& port);

    // The main window's hooks.
    // "Unit found": its frame (whose Init loads the unit's calibration into the port before
    // this returns), its panel row and its baseline row.
    void UnitFound(TDLQPort& port);
    // An identified unit went away: its panel row goes.
    void UnitLeft(const TDLQPort& port);
    // Ports came or went: frames whose port is not in PortList any more go.
    void PortsChanged();
    // Run's calibration gate: the first frame, left to right, without a calibration chosen.
    TDevFrameLogic* FrameWithoutCalibration() const;
    // The presets were saved or closed with changes: every identified unit's frame reloads
    // them (PresetsNotify).
    void PresetsNotify();

    // The swap arrows of the Setup page.
    void imgArrowSwapClick(int32_t n);
    void timerSwapTimer() { fStrip.timerSwapTimer(); }

    // The frame callbacks, by port name.
    void DevFrameWrite(const std::string& cap);
    void DevFrameWriteAll(const std::string& cap);
    void DevFrameRun(const std::string& cap);
    void DevFrameStop(const std::string& cap);
    void DevFrameSetAll(const std::string& cap);
    void DevFrameColorChange(const std::string& cap);

    // For the frames.
    KytContext& Context() const { return fContext; }
    TExperimentControl& Control() const { return fControl; }
    TSavedFrames& SavedFrames() { return fSaved; }
    TDataTable& Presets() const;
    const ICalibrationFiles& CalibrationFiles() const { return fFiles; }
    IUnitWindows& UnitWindows() const { return *fParties.unitWindows; }
    TDevMainPanel& Panel() const { return fPanel; }
    TSetupStrip& Strip() { return fStrip; }
    const TSetupStrip& Strip() const { return fStrip; }
    // Frames in frameArrayLeft order.
    std::vector<TDevFrameLogic*> FramesInOrder() const;
    TDevFrameLogic* FrameAfter(const TDevFrameLogic& frame) const;

private:
    TDevFrameLogic* FrameNamed(std::string_view name) const;
    bool Remembered(const std::string& ID) const { return fSaved.SavedFrameFindByID(ID) >= 0; }

    KytContext& fContext;
    TExperimentControl& fControl;
    TPortDiscovery& fDiscovery;
    ISetupFramesView& fView;
    TDevMainPanel& fPanel;
    const ICalibrationFiles& fFiles;
    TSetupFrameParties fParties;
    TNoCurveCharts fNoCurves;
    TNoBaselineUnits fNoBaseline;
    TNoCalibrationUnits fNoCalibration;
    TNoUnitWindows fNoWindows;
    TSetupStrip fStrip;
    TSavedFrames fSaved;
    std::vector<std::unique_ptr<TDevFrameLogic>> fFrames; // in creation order
};

} // namespace kyt
