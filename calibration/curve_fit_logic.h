#pragma once

#include "calibration/algorithm_choice.h"
#include "calibration/battery_runner.h"
#include "calibration/curve_fit_data.h"
#include "calibration/curve_plot.h"
#include "calibration/formula_class.h"
#include "platform/poster.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyt {

class ICurveFitView {
public:
    virtual ~ICurveFitView() = default;
    // The "Processing" label and the gauge, shown only while a fit runs.
    virtual void ShowProcessing(bool on) = 0;
    virtual void SetGauge(int percent) = 0;
    // Hides the image and shows the memo with these lines.
    virtual void ShowMemo(const std::vector<std::string>& lines) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

// The curve-fit window's behaviour: its data set, the model and algorithm its dialogs chose,
// one fit on this (the GUI) thread, and the fitting battery on a worker.
class TCurveFitLogic {
public:
    TCurveFitLogic(ICurveFitView& view, IPoster& poster, TBatteryRunner::Battery battery = {});

    // "&Open": reads the file; on success the fit is forgotten, the scales and axis titles
    // follow the data and the graph title becomes the file's title. A file that does not read
    // is reported and the data set stays as it was.
    bool OpenDataFile(const std::filesystem::path& file);
    // Points from elsewhere (the battery's callers): titles "Title", "X" and "Y".
    void LoadPoints(const std::vector<double>& x, const std::vector<double>& y);

    // What the model dialog's OK produced (the expression for a user function).
    void SetModel(const TModel& model, const TVector& B, const std::string& expression);
    // What the algorithm dialog holds after its OK.
    void SetAlgorithm(const TAlgorithmChoice& choice) { algorithm_ = choice; }
    const TAlgorithmChoice& Algorithm() const { return algorithm_; }

    // "Fit &Model": one fit of the current model with the algorithm settings; true when it gave
    // a result. Nothing happens without data.
    bool FitModel();
    // "123": the fitting battery on the data set, on a worker; its fits are listed in the memo
    // when it ends.
    void RunBattery();
    bool BatteryBusy() const { return runner_ && runner_->Busy(); }
    // "&View Results": the last fit's formula, parameters and quality lines.
    void ViewResults();
    std::vector<std::string> ResultLines() const;

    const TCurveFitData& Data() const { return data_; }
    int FitError() const { return fit_.FitError; }
    const TPlottedFit& Fit() const { return fit_; }
    const TModel& Model() const { return fit_.Model; }
    const std::optional<TFormulaClass>& LastResult() const { return result_; }
    const std::vector<TFormulaClass>& BatteryResults() const { return batteryResults_; }

private:
    void ForgetFit();

    ICurveFitView& view_;
    IPoster& poster_;
    TBatteryRunner::Battery battery_;
    std::unique_ptr<TBatteryRunner> runner_;
    TCurveFitData data_;
    TAlgorithmChoice algorithm_;
    TPlottedFit fit_; // the model, B (the next fit's start, then its result), fit error
    TVector startB_{0.0, 0.0};
    std::string expression_;
    std::optional<TFormulaClass> result_;
    std::vector<TFormulaClass> batteryResults_;
};

} // namespace kyt
