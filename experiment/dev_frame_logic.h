#pragma once

#include "experiment/saved_frames.h"
#include "link/device_types.h"
#include "link/parser_hooks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

class TDLQPort;
class TSetupFrames;

// What a unit's setup frame shows in its editors and labels.
struct TDevFrameEditors {
    std::string lblKYT = "KYT1"; // mirrors edName
    std::string edName = "KYT1";
    std::string lblPort;
    std::string lblID;
    std::string lblKytVerer = "KYT ver.";
    uint32_t color = 0;
    std::vector<std::string> cbTemplateItems;
    int32_t cbTemplate = -1;
    double dseTemp = 0.0; // one decimal place
    bool dseTempEnabled = true;
    int32_t seVelocity = 2000;
    int32_t seTime = 1;
    int32_t sereverse = 0;
    bool sereverseEnabled = true;
    int32_t sereverseTag = 0;        // the period to restore while the reverse spin is off
    int32_t btnTemperatureOnOff = 0; // 0 heater on, 1 off
    int32_t btnRevSpinOnOff = 0;     // 0 reverse spin on, 1 off
    int32_t cbProfiling = -1;        // its one item is "<none>"
    int32_t dseVolume = 10;
    std::vector<std::string> cbCalibrationItems;
    int32_t cbCalibration = -1;
};

// What a setup frame asks of its widgets.
class IDevFrameView {
public:
    virtual ~IDevFrameView() = default;
    // The editors and labels show `editors`.
    virtual void ShowEditors(const TDevFrameEditors& editors) = 0;
    // A warning box with an OK button.
    virtual void ShowWarning(const std::string& text) = 0;
    // An information box with OK and Cancel ("Please select calibration!").
    virtual void ShowInformation(const std::string& text) = 0;
    // An error for the operator (the framework's error box).
    virtual void ShowError(const std::string& text) = 0;
    // pSetAnimation slides up over the control panel and back, unless it is sliding already.
    virtual void StartSetAnimation() = 0;
    // The run animation plays and ImgRun shows / stops and hides.
    virtual void AnimateRun(bool run) = 0;
    virtual void AnimateAlarm() = 0;
    virtual void StopAlarm() = 0;
    // The port's DevFrame becomes this frame's widget.
    virtual void AttachToPort(TDLQPort& port) = 0;
};

// Text of the calibration-required refusal.
inline constexpr std::string_view SelectCalibrationText = "Please select calibration!";

// A unit's setup frame (TfrDevFrame) without its widgets: the editors, the unit's saved
// settings, presets, calibration choice, and the commands to the unit. Its port is found by the
// device ID shown (lblID) or by its port name (fcap) each time it is needed, never kept: the
// port may go before the frame does.
class TDevFrameLogic {
public:
    // owner must outlive the frame. Until AttachView the frame shows nothing.
    TDevFrameLogic(TSetupFrames& owner, std::string name);
    // view must outlive the frame, or be replaced first.
    void AttachView(IDevFrameView& view) { fView = &view; }

    const std::string& Name() const { return fName; } // "Frm" + device ID
    const std::string& DevCap() const { return fcap; }
    void SetDevCap(std::string cap) { fcap = std::move(cap); }
    uint32_t Color() const { return fColor; }
    void SetColor(uint32_t cl);
    const TDevFrameEditors& Editors() const { return fEd; }
    const std::string& ID() const { return fEd.lblID; }
    // The setpoint signature the parser compared last.
    const std::string& params() const { return fParams; }

    TFrameEvent OnWrite, OnWriteAll, OnRun, OnStop, OnSetAll, OnColorChange;

    // Sets the frame up for a unit; port may be null (then only the preset list, with the
    // "default" preset applied).
    void Init(TDLQPort* dlqp);
    void SetDevParams(const TDLQPort* dlqp);
    void FillDLQParams(TDLQPort* dlqp) const;
    void WriteDevParams(TDLQPort* dlqp);
    // The editors from a status packet's setpoints; `texts.params` becomes the signature.
    void SetSetpoints(const TSetpointTexts& texts);
    void AnimateRun() { fView->AnimateRun(true); }
    void AnimateStop() { fView->AnimateRun(false); }
    void AnimateAlarm() { fView->AnimateAlarm(); }
    void Run();
    void Stop();
    void PresetsChanged();
    void SaveSetupData();
    // The saved record from the editors.
    TSavedFrameData RecordFromEditors() const;

    // The operator.
    void edNameChange(std::string_view text); // typed or pasted: filtered
    void dseTempChange(double value);
    void seVelocityChange(int32_t value);
    void seVelocitySpin(bool up);
    void seTimeChange(int32_t value);
    void sereverseChange(int32_t value);
    void dseVolumeChange(int32_t value);
    void dseVolumeExit(); // the volume check
    void cbTemplateSelect(int32_t index);
    void cbProfilingSelect(int32_t index);
    // Refills the calibration list (it drops down).
    void cbCalibrationDropDown();
    void cbCalibrationSelect(int32_t index);
    // Makes `name` the only and chosen calibration and loads it into the unit. When its file
    // does not load the choice is cleared and the reason returned; nothing is shown.
    std::optional<std::string> SetOnlyCalibration(const std::string& name);
    void btnTemperatureOnOffClick();
    void btnRevSpinOnOffClick();
    void bWriteClick(); // Set
    void bRunClick();
    void bStopClick();
    void btnCloneToNextClick();
    void bWriteAllClick(); // Clone to All
    void bSetAllClick();
    void btnEditProfilingClick();
    void btnAdvancedMeasureSettingsClick();
    void cselectChange(uint32_t color);
    void imgAlarmClick();
    // Hidden service controls.
    void Button1Click(std::string_view id); // Set ID
    void Button2Click(long double a1, long double b1, long double a2, long double b2);
    void Button3Click(); // GetParams

    // The unit's port: by the ID shown, resp. by the port name.
    TDLQPort* PortByID() const;
    TDLQPort* PortByName() const;

private:
    void Show() { fView->ShowEditors(fEd); }
    bool HasCalibration();
    void ApplyPreset(const std::string& name);
    void FillPresetList();
    // Lists the unit's calibrations; the choice is cleared.
    void FillCalibrationList();
    // Loads the chosen calibration into the port; false when the file could not be read (the
    // operator is told).
    bool LoadCalibration();
    void SelectCalibrationByName(const std::string& name, int32_t fallback);
    void VolumeCheck();
    // Copies the settings Clone to Next / All copy: everything but name, colour and calibration.
    void CopySettingsTo(TDevFrameLogic& target) const;
    void CloneTo(TDevFrameLogic& target, bool save);

    TSetupFrames& fOwner;
    IDevFrameView* fView;
    std::string fName;
    std::string fcap;
    uint32_t fColor = 0;
    TDevFrameEditors fEd;
    double temperatureTmp = 0.0;
    std::string fParams;
};

} // namespace kyt
