/*
 * Drives the curve-fit window. It loads points, from a file or from vectors, and keeps the model
 * and algorithm chosen in the dialogs. It then runs one fit on the calling thread or the fitting
 * battery through a runner, and feeds the results to the view. Any change of data or model calls
 * ForgetFit, so results from an earlier fit are never shown against new input.
 */
#include "calibration/curve_fit_logic.h"

#include "calibration/fitting_battery.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/plot_settings.h"

#include <cmath>

namespace kyt {

namespace {

bool IsLinearKind(const TModel& m) {
    return m.RegType == TRegType::REG_LIN || m.RegType == TRegType::REG_POL;
}

// Linear and polynomial models use the dialog's linear method, where 0 gives Gauss-Jordan and
// anything else gives singular value decomposition. Other models ignore the dialog here and follow
// the current optimizer. An unrecognised value falls back to Marquardt.
TFitMethod MethodFor(const TModel& model, const TAlgorithmChoice& algorithm) {
    if (IsLinearKind(model))
        return algorithm.LinearMethod == 0 ? TFitMethod::GaussJordan : TFitMethod::Singular;
    switch (CurrentOptimizer()) {
    case OptimizerSimplex:
        return TFitMethod::Simplex;
    case OptimizerBFGS:
        return TFitMethod::BFGS;
    case OptimizerAnnealing:
        return TFitMethod::Annealing;
    case OptimizerGenetic:
        return TFitMethod::Genetic;
    default:
        return TFitMethod::Marquardt;
    }
}

// Copies the 1-based entries v[1..n] into a 0-based vector. For example, n = 3 gives {v[1], v[2],
// v[3]}.
std::vector<double> Points(const TVector& v, int n) {
    return std::vector<double>(v.begin() + 1, v.begin() + 1 + n);
}

// The name line is added only when the name is non-empty. The formula, parameter and correlation
// lines follow in that order.
void AppendFit(std::vector<std::string>& lines, const TFormulaClass& fit) {
    if (!fit.FormulaName.empty())
        lines.push_back(fit.FormulaName);
    lines.push_back(fit.Formula);
    lines.insert(lines.end(), fit.Parameters.begin(), fit.Parameters.end());
    lines.insert(lines.end(), fit.Correlations.begin(), fit.Correlations.end());
}

} // namespace

// The view and poster are held by reference, so both must outlive this object.
TCurveFitLogic::TCurveFitLogic(ICurveFitView& view, IPoster& poster,
                               TBatteryRunner::Battery battery)
    : view_(view), poster_(poster), battery_(std::move(battery)) {}

// A FitError of -1 marks "no fit yet". Resetting the result empties ViewResults until the next
// fit.
void TCurveFitLogic::ForgetFit() {
    fit_.FitError = -1;
    result_.reset();
}

bool TCurveFitLogic::OpenDataFile(const std::filesystem::path& file) {
    const std::string error = ReadDataFile(file, data_);
    if (!error.empty()) {
        view_.ShowMessage(error);
        return false;
    }
    ForgetFit();
    AutoScaleAxes(data_.X, data_.Y, data_.N, data_.XName, data_.YName);
    SetGraphTitle(data_.Title);
    return true;
}

void TCurveFitLogic::LoadPoints(const std::vector<double>& x, const std::vector<double>& y) {
    // Extra values in the longer vector are dropped. For example, 5 x and 3 y give 3 points.
    const size_t n = std::min(x.size(), y.size());
    TVector X(n + 1), Y(n + 1);
    for (size_t i = 0; i < n; ++i) {
        X[i + 1] = x[i];
        Y[i + 1] = y[i];
    }
    data_.SetPoints(std::move(X), std::move(Y), int(n));
    data_.Title = "Title";
    data_.XName = "X";
    data_.YName = "Y";
    ForgetFit();
    AutoScaleAxes(data_.X, data_.Y, data_.N, data_.XName, data_.YName);
    SetGraphTitle(data_.Title);
}

void TCurveFitLogic::SetModel(const TModel& model, const TVector& B,
                              const std::string& expression) {
    fit_.Model = model;
    startB_ = B;
    expression_ = expression;
    ForgetFit();
}

bool TCurveFitLogic::FitModel() {
    // Returns early without touching the view.
    if (data_.N == 0)
        return false;
    view_.ShowProcessing(true);
    view_.SetGauge(0);
    TFitSettings settings;
    settings.MaxIter = GetMaxIter(algorithm_);
    settings.Tol = GetTol(algorithm_);
    settings.SVDTolFactor = GetSVDTol(algorithm_);
    settings.Estimate = GetEstParam(algorithm_);
    const TBatteryFit fit{"", fit_.Model, expression_, MethodFor(fit_.Model, algorithm_)};
    TFitDetail detail;
    // The fit starts from the parameters given by SetModel, not from the last fit's result.
    detail.B = startB_;
    result_ = FitOne(fit, settings, Points(data_.X, data_.N), Points(data_.Y, data_.N), &detail);
    fit_.FitError = detail.FitError;
    // The processing label is switched off before the result is checked, so it also clears when
    // the fit fails.
    view_.ShowProcessing(false);
    if (!result_) {
        view_.ShowMessage("The fit failed (error code " + std::to_string(detail.FitError) + ").");
        return false;
    }
    fit_.B = detail.B;
    // A single residual standard deviation is used for every point. For example, variance 0.25
    // gives s = 0.5, and y = 5 with ycalc = 4.5 gives residual 0.5 and normalised residual 1.
    const double s = std::sqrt(detail.Stats.ResidualVariance);
    for (int i = 1; i <= data_.N; ++i) {
        data_.Ycalc[size_t(i)] = detail.Ycalc[size_t(i)];
        data_.S[size_t(i)] = s;
        data_.Residuals[size_t(i)] = data_.Y[size_t(i)] - data_.Ycalc[size_t(i)];
        data_.NormResiduals[size_t(i)] = data_.Residuals[size_t(i)] / s;
    }
    view_.SetGauge(100);
    return true;
}

void TCurveFitLogic::RunBattery() {
    if (data_.N == 0)
        return;
    // The runner is created on the first run and reused afterwards.
    if (!runner_)
        runner_ = std::make_unique<TBatteryRunner>(poster_, battery_);
    runner_->Start("curve fit", Points(data_.X, data_.N), Points(data_.Y, data_.N),
                   [this](std::uint64_t, std::vector<TFormulaClass> fits) {
                       // Each completed run replaces the previous battery list. The first argument
                       // of the callback is ignored.
                       batteryResults_ = std::move(fits);
                       std::vector<std::string> lines;
                       for (const TFormulaClass& fit : batteryResults_) {
                           AppendFit(lines, fit);
                           // Adds a blank line between fits in the memo.
                           lines.emplace_back();
                       }
                       view_.ShowMemo(lines);
                   });
}

std::vector<std::string> TCurveFitLogic::ResultLines() const {
    std::vector<std::string> lines;
    if (result_)
        AppendFit(lines, *result_);
    return lines;
}

void TCurveFitLogic::ViewResults() {
    view_.ShowMemo(ResultLines());
}

} // namespace kyt
