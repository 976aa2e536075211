#pragma once

#include "calibration/calibration_curve.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_measurement.h"
#include "calibration/experiment_units.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

inline constexpr const char* ChooseTemplateMessage = "Please choose calibration template.";
inline constexpr const char* DeviceBusyMessage = "Device is busy";
inline constexpr const char* RemeasureQuestion =
    "Selected standard is already filled, do you want to remeasure it?";
inline constexpr const char* SaveTemplateFirstMessage = "Please save calibration template first.";
inline constexpr const char* ChimeFile = "doorbell-1.WAV";

// The widgets of a unit's calibration frame.
class IDeviceCalibrationView {
public:
    enum class TLabel { Min, Max, Average, Progress, Hertz };
    virtual ~IDeviceCalibrationView() = default;
    virtual void ShowVolumes(const std::vector<std::string>& volumes) = 0;
    // The standards of the chosen volume, by their ODs; the first is selected.
    virtual void ShowStandards(const std::vector<std::string>& ods) = 0;
    virtual std::size_t VolumeIndex() const = 0;
    virtual std::size_t StandardIndex() const = 0;
    virtual void SelectVolume(std::size_t index) = 0;
    virtual void SelectStandard(std::size_t index) = 0;
    // Volume, standard and Measure are enabled while no run goes.
    virtual void SetIdle(bool idle) = 0;
    virtual void ShowCalibrated(bool calibrated) = 0;
    virtual void ShowLabel(TLabel label, const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool Confirm(const std::string& question) = 0;
};

// What a frame asks of the calibration window.
class ICalibrationFrameHost {
public:
    virtual ~ICalibrationFrameHost() = default;
    // The calibration the units are calibrated for (lblCalibrationName).
    virtual std::string CalibrationName() const = 0;
    virtual TMeasureSettings Settings() const = 0;
    // The data folder ("Calibrations" and "Tmp" are under it).
    virtual std::filesystem::path DataFolder() const = 0;
    // A standard's run ended well.
    virtual void Chime() = 0;
    // The running experiment; nothing when the window works without one.
    virtual IExperimentUnits* Experiment() const { return nullptr; }
};

// A unit's frame on "Connected Units": its volumes and standards from the calibration's
// template, the frequencies measured so far (kept in the frequency file), the measurement of one
// standard at a time, and what "Curve" hands the best-fit window.
class TDeviceCalibrationLogic final : private IMeasurementEvents {
public:
    TDeviceCalibrationLogic(std::string id, IDeviceCalibrationView& view,
                            ICalibrationFrameHost& host, IScheduler& scheduler,
                            TPacedSender::FindPort findPort);

    const std::string& ID() const { return id_; }
    std::string FileName() const { return UnitFileName(id_, CalibrationFileExtension); }
    std::filesystem::path HertzFile() const;
    std::filesystem::path CalibrationFile() const;

    // A template was applied: the volume entries ("<ml>=<ODs>"); `sameCalibration` false resets
    // the frequencies kept in memory. The frequency file is read afterwards.
    void ApplyTemplate(const std::vector<std::string>& entries, bool sameCalibration);
    // The calibration's ".stdb" exists or not.
    void UpdateCalibrated();
    void VolumeChanged();

    void MeasureClicked();
    void StopClicked();
    // The frame goes: a run stops at once, its Stop sent without waiting for the pacing.
    void Close();
    // The unit's next frequency.
    void NextStep(long double hz);
    bool Busy() const { return measurement_.Running(); }
    const TCalibrationMeasurement& Measurement() const { return measurement_; }

    // "Curve": the text of what stops it (missing standards, template not saved); nothing when
    // the volumes' unit ODs are computed and the fit can start.
    std::optional<std::string> CurveCheck();
    // "Show Hz".
    std::string HertzText() const;

    const Tarr& Curves() const { return arr_; }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    void Reading(int i, int count, long double hz) override;
    void Finished(const TMeasureTarget& target, const TTrimmedMean& mean) override;
    void Ended() override;

    std::string id_;
    IDeviceCalibrationView& view_;
    ICalibrationFrameHost& host_;
    std::vector<std::string> entries_;
    Tarr arr_;
    TPacedSender::FindPort findPort_;
    TPacedSender sender_;
    TCalibrationMeasurement measurement_;
    IExperimentUnits* measuredFor_ = nullptr; // told of the run that goes now
};

} // namespace kyt
