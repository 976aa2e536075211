#pragma once

#include "calibration/formula_class.h"
#include "numeric/regression_models.h"
#include "numeric/regression_statistics.h"

#include <optional>
#include <string>
#include <vector>

namespace kyt {

// The calibration fitting battery: the ten calibration models fitted to the standards of one
// volume (x the unit OD, y the standard OD) by the linear methods and the three optimisers.

enum class TFitMethod { GaussJordan, Singular, Marquardt, Simplex, BFGS, Annealing, Genetic };

// One fit of the battery: its name (the FormulaName it stores), model and method. A REG_EVAL
// model carries its expression.
struct TBatteryFit {
    std::string Name;
    TModel Model;
    std::string Expression;
    TFitMethod Method = TFitMethod::GaussJordan;
};

struct TFitSettings {
    int MaxIter = 1000;
    double Tol = 1e-6;
    // The linear methods' SVD tolerance is SVDTolFactor × N (Gauss-Jordan uses none).
    double SVDTolFactor = 1e-15;
    // Compute starting values before the fit (the expressions start from the data instead).
    bool Estimate = true;
    double BoundMin = -1e6;
    double BoundMax = 1e6;
};

inline constexpr const char* FourParameterExpression = "((A-D)/(1+((x/C)^B))) + D";
inline constexpr const char* FiveParameterExpression = "A+(D/(1+(X/C)^B)^E)";

// The 28 fits in the order they run and are listed.
const std::vector<TBatteryFit>& CalibrationBatteryFits();

// What a fit leaves besides its TFormulaClass, for a caller that plots or reviews it.
struct TFitDetail {
    TVector B;     // the parameters, 0..last
    TVector Ycalc; // the fitted values, 1..n
    TFitStatistics Stats;
    int FitError = -1; // 0 when the fit gave a result, else the code that refused it
};

// One fit on this thread. It sets this thread's optimiser, parameter bounds (reserved up to the
// model's last index) and, for an expression, the registered expression, and starts from B = 0.
// Nothing is returned when the points are too few for the model, when the fit failed (any code
// but "did not converge", which still gives a usable fit, and Marquardt's "damping too large",
// whose parameters are the last accepted point), or when it threw.
// With `detail`, the fit starts from detail->B where it holds the model's parameters (a 0 among
// them asks for computed ones, as B = 0 does), and detail receives what the fit left.
std::optional<TFormulaClass> FitOne(const TBatteryFit& fit, const TFitSettings& settings,
                                    const std::vector<double>& x, const std::vector<double>& y,
                                    TFitDetail* detail = nullptr);

// Every fit of the battery that succeeds, in table order, with the default settings. x and y
// have one entry per standard, standard 0 (the blank, (0, 0)) included.
std::vector<TFormulaClass> RunCalibrationBattery(const std::vector<double>& x,
                                                 const std::vector<double>& y);

} // namespace kyt
