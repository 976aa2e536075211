#pragma once

#include "link/coefficients.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kyt {

class TDLQPort;

// The windows the setup frames reach that are built elsewhere. Each is a narrow interface; the
// defaults reach nothing, until the window that implements it is wired in.

// The units' curves in a set of charts, by curve number: the place of a unit's series. For the
// live charts (the Main page's chart and the three plot frames) that is the unit's place in
// TPortDiscovery::Curves(); for a reopened document's charts, its entry of the panel's
// CurveIDList.
class ICurveCharts {
public:
    virtual ~ICurveCharts() = default;
    // Creates (or finds) the series identified by the device ID, in that colour and with that
    // title, in every live chart.
    virtual void CreateSeries(const std::string& ID, uint32_t color, const std::string& title) = 0;
    virtual void SetSeriesTitle(int32_t curve, const std::string& title) = 0;
    virtual void SetSeriesColor(int32_t curve, uint32_t color) = 0;
    // Series a and b exchange places in every chart.
    virtual void SwapSeries(int32_t a, int32_t b) = 0;
    // Series `from` goes to place `to` in every chart, those between moving by one.
    virtual void MoveSeries(int32_t from, int32_t to) = 0;
    virtual void ShowSeries(int32_t curve, bool visible) = 0;
};

// The baseline window's list of units (FBaseline.Add).
class IBaselineUnits {
public:
    virtual ~IBaselineUnits() = default;
    virtual void Add(TDLQPort& port) = 0;
};

// The calibration window's list of units (FormCalibrationTest.AddDevice / RemoveDevice).
class ICalibrationUnits {
public:
    virtual ~ICalibrationUnits() = default;
    virtual void AddDevice(const std::string& ID) = 0;
    virtual void RemoveDevice(const std::string& ID) = 0;
};

// The per-unit windows ("FrmProfiling" + ID, "FrmAdvancedMeasureOptions" + ID) and the 3D view's
// unit names.
class IUnitWindows {
public:
    virtual ~IUnitWindows() = default;
    // F3d.changeKYTnames3D.
    virtual void changeKYTnames3D(const std::string& ID, const std::string& name) = 0;
    // Finds or creates the unit's profiling window, captioned with its name, and shows it;
    // false when it could not be opened.
    virtual bool OpenProfiling(const std::string& ID, const std::string& name) = 0;
    virtual void OpenAdvancedMeasurement(TDLQPort& port) = 0;
    // The target unit's program becomes a copy of the source unit's (CloneProfiling), when the
    // source has a profiling window and the target's can be opened: `targetMayOpen` is the
    // target's calibration gate, asked only when there is a program to copy.
    virtual void CloneProfiling(const std::string& sourceID, const std::string& targetID,
                                const std::string& targetName,
                                const std::function<bool()>& targetMayOpen) = 0;
    // Stops the sound timer (timerSound) of the unit's profiling window, when it exists.
    virtual void StopSound(const std::string& ID) = 0;
};

// The units' calibration files under the data folder's "Calibrations".
class ICalibrationFiles {
public:
    virtual ~ICalibrationFiles() = default;
    // Names of the calibrations holding a file for the unit.
    virtual std::vector<std::string> CalibrationsHolding(const std::string& ID) const = 0;
    // The file of calibration `name` for the unit.
    virtual std::filesystem::path FileOf(const std::string& name, const std::string& ID) const = 0;
    // The calibration models of a file; throws std::runtime_error with the reason when the file
    // is short or a value does not convert.
    virtual TCoefficients ToCoefficients(const std::filesystem::path& file) const = 0;
};

// Parties that reach nothing.
struct TNoCurveCharts final : ICurveCharts {
    void CreateSeries(const std::string&, uint32_t, const std::string&) override {}
    void SetSeriesTitle(int32_t, const std::string&) override {}
    void SetSeriesColor(int32_t, uint32_t) override {}
    void SwapSeries(int32_t, int32_t) override {}
    void MoveSeries(int32_t, int32_t) override {}
    void ShowSeries(int32_t, bool) override {}
};
struct TNoBaselineUnits final : IBaselineUnits {
    void Add(TDLQPort&) override {}
};
struct TNoCalibrationUnits final : ICalibrationUnits {
    void AddDevice(const std::string&) override {}
    void RemoveDevice(const std::string&) override {}
};
struct TNoUnitWindows final : IUnitWindows {
    void changeKYTnames3D(const std::string&, const std::string&) override {}
    bool OpenProfiling(const std::string&, const std::string&) override { return false; }
    void OpenAdvancedMeasurement(TDLQPort&) override {}
    void CloneProfiling(const std::string&, const std::string&, const std::string&,
                        const std::function<bool()>&) override {}
    void StopSound(const std::string&) override {}
};

} // namespace kyt
