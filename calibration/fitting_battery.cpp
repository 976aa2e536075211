/*
 * Fits a fixed battery of regression models to a calibration's points and turns each fit that
 * succeeds into a formula with its parameters and quality lines. MakeBattery lists the models
 * once, each paired with a solver. RunCalibrationBattery runs FitOne over all of them with default
 * settings. FitOne sets the regression library's user function, optimizer and parameter bounds
 * before each fit and reads its last error codes after it, so fits share that library state and
 * run one after another. A fit that is refused or throws is dropped.
 */
#include "calibration/fitting_battery.h"

#include "calibration/calibration_text.h"
#include "numeric/expression_fit.h"
#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/quantiles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kyt {

namespace {

TModel Linear() {
    return TModel{};
}
// A degree-4 polynomial, fitted linearly.
TModel Polynomial() {
    TModel m;
    m.RegType = TRegType::REG_POL;
    m.Deg = 4;
    return m;
}
TModel Exp() {
    TModel m;
    m.RegType = TRegType::REG_EXPO;
    m.Expo_ConsTerm = true;
    m.Nexp = 2;
    return m;
}
// `general` distinguishes the "Log2" entries from the "Log1" ones.
TModel Logistic(bool general) {
    TModel m;
    m.RegType = TRegType::REG_LOGIS;
    m.Logis_ConsTerm = true;
    m.Logis_General = general;
    return m;
}
TModel Hill() {
    TModel m;
    m.RegType = TRegType::REG_HILL;
    m.Hill_ConsTerm = false;
    return m;
}
TModel Michaelis() {
    TModel m;
    m.RegType = TRegType::REG_MICH;
    return m;
}
TModel Expression() {
    TModel m;
    m.RegType = TRegType::REG_EVAL;
    return m;
}
TModel Rational() {
    TModel m;
    m.RegType = TRegType::REG_FRAC;
    m.Frac_ConsTerm = false;
    m.Deg1 = 2;
    m.Deg2 = 1;
    return m;
}

// The order is Gauss-Jordan linear and polynomial, the eight nonlinear models with Marquardt, the
// singular-value linear and polynomial, then the eight again with Simplex and with BFGS: 28 fits,
// and results follow this order.
std::vector<TBatteryFit> MakeBattery() {
    std::vector<TBatteryFit> fits;
    const auto nonlinear = [&](const std::string& method, TFitMethod code) {
        fits.push_back({"Exp " + method, Exp(), "", code});
        fits.push_back({"Log1 " + method, Logistic(false), "", code});
        fits.push_back({"Log2 " + method, Logistic(true), "", code});
        fits.push_back({"Hill " + method, Hill(), "", code});
        fits.push_back({"Michaelis " + method, Michaelis(), "", code});
        fits.push_back({"4 Parameter " + method, Expression(), FourParameterExpression, code});
        fits.push_back({"5 Parameter " + method, Expression(), FiveParameterExpression, code});
        fits.push_back({"Rational " + method, Rational(), "", code});
    };
    fits.push_back({"Linear Gauss", Linear(), "", TFitMethod::GaussJordan});
    fits.push_back({"Polynomial Gauss", Polynomial(), "", TFitMethod::GaussJordan});
    nonlinear("Marquardt", TFitMethod::Marquardt);
    fits.push_back({"Linear Singular", Linear(), "", TFitMethod::Singular});
    fits.push_back({"Polynomial Singular", Polynomial(), "", TFitMethod::Singular});
    nonlinear("Simplex", TFitMethod::Simplex);
    nonlinear("BFGS", TFitMethod::BFGS);
    return fits;
}

bool IsLinearKind(const TModel& m) {
    return m.RegType == TRegType::REG_LIN || m.RegType == TRegType::REG_POL;
}

// Any method not listed, including GaussJordan and Singular, maps to Marquardt; the linear kinds
// never select an optimizer, though.
int OptimizerOf(TFitMethod method) {
    switch (method) {
    case TFitMethod::Simplex:
        return OptimizerSimplex;
    case TFitMethod::BFGS:
        return OptimizerBFGS;
    case TFitMethod::Annealing:
        return OptimizerAnnealing;
    case TFitMethod::Genetic:
        return OptimizerGenetic;
    default:
        return OptimizerMarquardt;
    }
}

// A starting value the optimisers accept: they refuse to start from exactly 0.
double NonZero(double v, double scale) {
    // NonZero(0, 50) gives 0.05; a NaN with scale 0 gives 0.001.
    if (v != 0 && std::isfinite(v))
        return v;
    return scale != 0 && std::isfinite(scale) ? 1e-3 * scale : 1e-3;
}

// The x where the points, taken in order of x, first reach half way between the smallest and
// the largest y (linearly between neighbours); the middle x when they never do.
double HalfHeightX(std::vector<std::pair<double, double>> points, double low, double high) {
    // Pairs sort by x, then by y for equal x.
    std::sort(points.begin(), points.end());
    const double half = (low + high) / 2;
    for (size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        // A sign change or a touch of the half height counts. Equal y values are skipped, which
        // avoids dividing by zero. For (1, 0) and (3, 10), half is 5 and x = 1 + 5 × 2 / 10 = 2.
        if ((y0 - half) * (y1 - half) <= 0 && y0 != y1)
            return x0 + (half - y0) * (x1 - x0) / (y1 - y0);
    }
    // points must not be empty here, since front and back are read.
    return (points.front().first + points.back().first) / 2;
}

// The expressions' starting values from the data: the generic "all ones" start leaves the
// 4-parameter curve flat, where Marquardt fails at once.
void ExpressionStart(const std::string& expression, const std::vector<double>& x,
                     const std::vector<double>& y, TVector& B) {
    std::vector<std::pair<double, double>> points;
    for (size_t i = 0; i < x.size(); ++i)
        points.emplace_back(x[i], y[i]);
    // y must not be empty, since both iterators are dereferenced.
    const auto [lowIt, highIt] = std::minmax_element(y.begin(), y.end());
    const double low = *lowIt, high = *highIt;
    const double scale = std::max(std::fabs(low), std::fabs(high));
    // The smallest x, ties broken by y; its y is the 4-parameter A start.
    const auto smallestX = std::min_element(points.begin(), points.end());
    // The points are still in input order here (HalfHeightX sorts its own copy), so this uses the
    // first and last input x.
    const double xScale = std::max(std::fabs(points.front().first), std::fabs(points.back().first));
    const double c = NonZero(HalfHeightX(points, low, high), xScale);
    const std::string letters = ParamLetters(expression);
    const auto set = [&](char letter, double value) {
        const size_t at = letters.find(letter);
        // Parameters start at B[1], so a letter's position in ParamLetters is shifted by one.
        // Letters the expression lacks are left untouched.
        if (at != std::string::npos)
            B[at + 1] = NonZero(value, scale);
    };
    // For five parameters, A starts at the top, D at the drop to the bottom and C at the
    // half-height x. The four-parameter start uses the smallest-x point's y and the top instead.
    if (expression == FiveParameterExpression) {
        set('A', high);
        set('D', low - high);
        set('C', c);
        set('B', 1);
        set('E', 1);
    } else {
        set('A', smallestX->second);
        set('D', high);
        set('C', c);
        set('B', 1);
    }
}

// Yields lines such as "n=6" and "s=…". The r, r2 and r2a lines appear only when R2 is at most 1.
std::vector<std::string> QualityLines(int n, const TFitStatistics& stats, double fc) {
    std::vector<std::string> lines{"n=" + std::to_string(n),
                                   "s=" +
                                       GeneralText(std::sqrt((long double)stats.ResidualVariance))};
    if (stats.R2 <= 1) {
        lines.push_back("r=" + GeneralText(std::sqrt((long double)stats.R2)));
        lines.push_back("r2=" + GeneralText(stats.R2));
        lines.push_back("r2a=" + GeneralText(stats.R2a));
    }
    lines.push_back("F(" + std::to_string(stats.DFModel) + ", " + std::to_string(stats.DFResidual) +
                    ") = " + GeneralText(stats.F));
    // fc is the critical F at 0.95, labelled with that probability.
    lines.push_back("F(p ~ " + GeneralText(1 - 0.05L) + ") = " + GeneralText(fc));
    return lines;
}

} // namespace

const std::vector<TBatteryFit>& CalibrationBatteryFits() {
    // The battery is built once, on first use, and shared by every call.
    static const std::vector<TBatteryFit> fits = MakeBattery();
    return fits;
}

std::optional<TFormulaClass> FitOne(const TBatteryFit& fit, const TFitSettings& settings,
                                    const std::vector<double>& x, const std::vector<double>& y,
                                    TFitDetail* detail) {
    // FitError stays -1 when the fit never runs, as with no points.
    if (detail)
        detail->FitError = -1;
    // Only as many points as the shorter vector holds are fitted.
    const int n = int(std::min(x.size(), y.size()));
    if (n == 0)
        return std::nullopt;
    try {
        const TModel& model = fit.Model;
        if (model.RegType == TRegType::REG_EVAL)
            SetUserFunction(fit.Expression);
        const int first = FirstParamIndex(model);
        const int last = LastParamIndex(model);
        if (last < first)
            return std::nullopt;
        // Only nonlinear models use an optimizer, so linear kinds leave the library's choice as it
        // was.
        if (!IsLinearKind(model))
            SelectOptimizer(OptimizerOf(fit.Method));
        ReserveParamBounds(last);
        // Bounds are set for indices 0..last, index 0 included.
        for (int i = 0; i <= last; ++i)
            SetParamBounds(i, settings.BoundMin, settings.BoundMax);

        // The library's vectors are 1-based: n points need n + 1 elements, index 0 unused.
        TVector X(size_t(n) + 1), Y(size_t(n) + 1), Ycalc, B(size_t(last) + 1);
        // A previous B of matching size from the caller seeds the fit; the 4- and 5-parameter
        // expressions overwrite it below.
        if (detail && detail->B.size() == B.size())
            B = detail->B;
        for (int i = 0; i < n; ++i) {
            X[size_t(i) + 1] = x[size_t(i)];
            Y[size_t(i) + 1] = y[size_t(i)];
        }
        TMatrix V, U;
        TFitStatistics stats;
        // The singular-value tolerance grows with n, so factor f with 6 points gives 6f; other
        // methods get 0.
        const double svdTol = fit.Method == TFitMethod::Singular ? settings.SVDTolFactor * n : 0;

        if (fit.Expression == FourParameterExpression || fit.Expression == FiveParameterExpression)
            ExpressionStart(fit.Expression, x, y, B);
        else if (!IsLinearKind(model) && settings.Estimate) {
            // B[1] is cleared, and the fit runs with 0 where the real fit passes MaxIter, giving
            // the estimate that call starts from.
            B[1] = 0;
            FitRegressionModel(model, X, Y, Ycalc, U, 1, n, 0, settings.Tol, svdTol, B, V, stats);
            // The blank at (0, 0) leaves the constant term of the exponential and logistic
            // estimates at exactly 0, where the optimisers refuse to start.
            if (model.RegType == TRegType::REG_EXPO || model.RegType == TRegType::REG_LOGIS) {
                double yScale = 0;
                for (double v : y)
                    yScale = std::max(yScale, std::fabs(v));
                for (int i = first; i <= last; ++i)
                    if (B[size_t(i)] == 0)
                        B[size_t(i)] = NonZero(0, yScale);
            }
        }
        FitRegressionModel(model, X, Y, Ycalc, U, 1, n, settings.MaxIter, settings.Tol, svdTol, B,
                           V, stats);
        const int fitError = LastFitError();
        int refusal = LastMathError();
        // A math error wins. Otherwise the fit error refuses the result unless it is
        // non-convergence or a too-large lambda, whose parameters are still kept.
        if (refusal == MathOk && fitError != MathOk && fitError != MathNoConvergence &&
            fitError != MathLambdaTooLarge)
            refusal = fitError;
        // The detail is filled even for a refused fit, so the caller can see its parameters and
        // error.
        if (detail) {
            detail->B = B;
            detail->Ycalc = Ycalc;
            detail->Stats = stats;
            detail->FitError = refusal;
        }
        if (refusal != MathOk)
            return std::nullopt;

        const double fc = InverseSnedecorF(stats.DFModel, stats.DFResidual, 0.95);
        TFormulaClass result;
        result.Formula = ModelFormula(model);
        result.FormulaName = fit.Name;
        for (int i = first; i <= last; ++i)
            result.Parameters.push_back(ModelParamName(model, i) + "=" + GeneralText(B[size_t(i)]));
        result.Correlations = QualityLines(n, stats, fc);
        return result;
    } catch (...) {
        // A fit that throws drops only itself.
        return std::nullopt;
    }
}

std::vector<TFormulaClass> RunCalibrationBattery(const std::vector<double>& x,
                                                 const std::vector<double>& y) {
    std::vector<TFormulaClass> results;
    const TFitSettings settings;
    // Failed fits are skipped, so the result may be shorter than the battery or empty.
    for (const TBatteryFit& fit : CalibrationBatteryFits())
        if (auto result = FitOne(fit, settings, x, y))
            results.push_back(std::move(*result));
    return results;
}

} // namespace kyt
