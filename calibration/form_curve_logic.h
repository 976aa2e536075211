#pragma once

#include "calibration/battery_runner.h"
#include "calibration/curve_unit_frame.h"
#include "calibration/final_list.h"
#include "calibration/formula_class.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kyt {

// What the "Best Fit" chart shows: the standards as points and the selected fit's curve.
struct TCurveChart {
    std::vector<double> pointX, pointY; // (unit OD, standard OD); non-finite ones left out
    std::vector<double> curveX, curveY; // the model over the chart's x range; non-finite left out
    std::string fitName;
};

class IFormCurveView {
public:
    virtual ~IFormCurveView() = default;
    virtual void ShowFormulaNames(const std::vector<std::string>& names) = 0;
    virtual void SelectFormula(std::size_t index) = 0;
    virtual void SetFormulaListEnabled(bool enabled) = 0;
    virtual void ShowParameters(const std::vector<std::string>& lines) = 0;
    virtual void ShowCorrelations(const std::vector<std::string>& lines) = 0;
    virtual void ShowChart(const TCurveChart& chart) = 0;
    virtual void ShowVolumes(const std::vector<int>& volumes, std::size_t current) = 0;
    // While a battery runs the buttons wait.
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void CloseWindow() = 0;
};

// One volume's standards, as a unit frame hands them to the window.
struct TCurveVolume {
    std::string id; // the unit's device ID
    int ml = 0;     // the volume
    int count = 0;  // the number of volumes of the calibration
    float i0 = 0;   // blank frequency (Hz)
    std::string stdNum, stdOD,
        unitOD;                 // the file's lines "Std#...", "\"Std OD\"...", "\"Unit OD\"..."
    std::filesystem::path path; // the calibration file to write
    std::vector<double> x, y;   // the points: unit OD, standard OD
};

// The "Best Fit" window's behaviour: the fits of one volume, the automatic choice, the blocks
// accepted per volume, Save, Autocalibration and closing.
class TFormCurveLogic {
public:
    enum class TMode { Auto, Manual };

    TFormCurveLogic(IFormCurveView& view, IPoster& poster, TBatteryRunner::Battery battery = {});

    // Set-up by a unit frame: the window's fits are cleared and the battery runs on a worker.
    void SetUp(ICurveUnitFrame& frame, TCurveVolume volume);

    // The units whose frames closing the window reports to.
    void SetUnitFrames(std::vector<ICurveUnitFrame*> frames) { frames_ = std::move(frames); }

    // The operator's actions.
    void FormulaClicked(std::size_t index);
    void BestFitClicked();
    void ModeChanged(TMode mode);
    void VolumeChanged(std::size_t k);
    void SelectCalibrationClicked();
    void SaveClicked();
    void DiscardClicked();
    void AutocalibrationClicked();
    // The window closes (by Save, Autocalibration or the operator).
    void Closing();
    // A unit's frame is freed (the unit went): nothing is asked of it or written for it again;
    // when the window works for it, its fits and a running Autocalibration end and the window
    // closes.
    void FrameGone(const ICurveUnitFrame& frame);

    const std::vector<TFormulaClass>& List() const { return list_; }
    const TFinalList& FinalList() const { return finalList_; }
    bool Busy() const { return waitingFor_ != 0; }
    TMode Mode() const { return mode_; }

private:
    void BatteryDone(std::uint64_t request, std::vector<TFormulaClass> fits);
    void ShowFit(std::size_t index);
    TCurveChart Chart(const TFormulaClass& fit) const;
    bool SelectCurrent(std::size_t index, bool quiet);
    bool Write();
    void AutocalibrationStep();

    IFormCurveView& view_;
    TBatteryRunner runner_;
    std::vector<ICurveUnitFrame*> frames_;
    ICurveUnitFrame* frame_ = nullptr;
    TCurveVolume volume_;
    std::vector<TFormulaClass> list_;
    TFinalList finalList_;
    std::size_t selected_ = 0;
    TMode mode_ = TMode::Auto;
    std::uint64_t waitingFor_ = 0;
    // The next volume Autocalibration prepares; -1 when it does not run.
    long autoStep_ = -1;
    std::set<std::filesystem::path> written_;
    // Results posted after the window's end find this gone.
    std::shared_ptr<TFormCurveLogic*> self_ = std::make_shared<TFormCurveLogic*>(this);
};

} // namespace kyt
