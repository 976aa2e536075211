// Time of one FitRegressionModel per kind of model, from the kind's own starting values with
// Marquardt (the linear kinds also by singular value decomposition): on 20 points, the size of a
// calibration series, and on 10,000 points.

#include "numeric/expression_fit.h"
#include "numeric/lambert_w.h"
#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/regression_models.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// One benchmarked model: its options, the function that generates y over [x0, x1], a singular
// value decomposition tolerance and, for REG_EVAL only, the expression text. The Multiple3 entries
// leave f null because MakeData builds their y from the U columns instead.
struct KindCase {
    const char* name;
    TModel model;
    double (*f)(double x);
    double x0;
    double x1;
    double svdTol = 0.0;              // > 0: the linear kinds by singular value decomposition
    const char* expression = nullptr; // REG_EVAL: the registered text
};

// Sets only RegType; every other option keeps the value a default-constructed TModel has.
TModel Kind(TRegType kind) {
    TModel m;
    m.RegType = kind;
    return m;
}

// Degree 4, so that the quartic generating function in Cases can be fitted exactly.
TModel Polynomial4() {
    TModel m = Kind(TRegType::REG_POL);
    m.Deg = 4;
    return m;
}

TModel Multiple3() {
    TModel m = Kind(TRegType::REG_MULT);
    m.Nvar = 3;
    return m;
}

// Two degrees, 2 and 1, matching the generating function (2x + 0.5x²) / (1 + 0.3x), quadratic over
// linear.
TModel Fraction21() {
    TModel m = Kind(TRegType::REG_FRAC);
    m.Deg1 = 2;
    m.Deg2 = 1;
    return m;
}

// The options of the calibration's models.
TModel TwoExponentials() {
    TModel m = Kind(TRegType::REG_EXPO);
    m.Expo_ConsTerm = true;
    m.Nexp = 2;
    return m;
}

TModel Logistic(bool general) {
    TModel m = Kind(TRegType::REG_LOGIS);
    m.Logis_ConsTerm = true;
    m.Logis_General = general;
    return m;
}

TModel IntegratedMichaelis() {
    TModel m = Kind(TRegType::REG_MINT);
    m.MintVar = TMintVar::Var_T;
    m.Fit_S0 = true;
    return m;
}

// With d = 1 + exp(-x + 5) at x = 5, d is 2 and Step(1, 10, 2) = 5.5, halfway between the two
// limits.
double Step(double A, double B, double d) {
    return A + (B - A) / d;
}

// Every case is fitted by Marquardt. The three SVD entries repeat the linear kinds with svdTol
// 1e-15. In AcidBase, x runs from 3 to 9, so 10^(6-x) falls from 1000 to 0.001 and y rises from 1
// + 8/1001 ≈ 1.008 to 1 + 8/1.001 ≈ 8.992.
const KindCase Cases[] = {
    {"Line", Kind(TRegType::REG_LIN), [](double x) { return 1.5 - 0.25 * x; }, 0, 10},
    {"Multiple3", Multiple3(), nullptr, 0, 10},
    {"Polynomial4", Polynomial4(),
     [](double x) { return 1 - 2 * x + 0.5 * x * x + 0.25 * x * x * x - 0.02 * x * x * x * x; }, 0,
     10},
    {"LineSVD", Kind(TRegType::REG_LIN), [](double x) { return 1.5 - 0.25 * x; }, 0, 10, 1e-15},
    {"Multiple3SVD", Multiple3(), nullptr, 0, 10, 1e-15},
    {"Polynomial4SVD", Polynomial4(),
     [](double x) { return 1 - 2 * x + 0.5 * x * x + 0.25 * x * x * x - 0.02 * x * x * x * x; }, 0,
     10, 1e-15},
    {"Fraction21", Fraction21(), [](double x) { return (2 * x + 0.5 * x * x) / (1 + 0.3 * x); },
     0.5, 10},
    {"TwoExponentials", TwoExponentials(),
     [](double x) { return 1 + 10 * std::exp(-1.5 * x) + 5 * std::exp(-0.2 * x); }, 0, 10},
    {"IncreasingExponential", Kind(TRegType::REG_IEXPO),
     [](double x) { return 5 * (1 - std::exp(-0.5 * x)); }, 0.5, 10},
    {"ExponentialLinear", Kind(TRegType::REG_EXLIN),
     [](double x) { return 5 * (1 - std::exp(-0.8 * x)) + 0.3 * x; }, 0.5, 10},
    {"Logistic", Logistic(false), [](double x) { return Step(1, 10, 1 + std::exp(-x + 5)); }, 0.5,
     10},
    {"LogisticGeneral", Logistic(true),
     [](double x) { return Step(1, 10, std::pow(1 + std::exp(-x + 5), 0.7)); }, 0.5, 10},
    {"Power", Kind(TRegType::REG_POWER), [](double x) { return 2 * std::pow(x, 1.5); }, 0.5, 10},
    {"Gamma", Kind(TRegType::REG_GAMMA),
     [](double x) { return 2 * std::pow(x - 0.5, 2) * std::exp(-(x - 0.5) / 1.5); }, 1, 10},
    {"Michaelis", Kind(TRegType::REG_MICH), [](double x) { return 10 * x / (2 + x); }, 0.5, 10},
    {"IntegratedMichaelis", IntegratedMichaelis(),
     [](double x) { return 10 - 2 * LambertW(5 * std::exp((10 - x) / 2), true, false); }, 0.5, 10},
    {"Hill", Kind(TRegType::REG_HILL), [](double x) { return 10 / (1 + std::pow(3 / x, 2)); }, 0.5,
     10},
    {"AcidBase", Kind(TRegType::REG_PK),
     [](double x) { return Step(1, 9, 1 + std::pow(10, 6 - x)); }, 3, 9},
    {"FourParameterLogisticTyped", Kind(TRegType::REG_EVAL),
     [](double x) { return (0.1 - 3) / (1 + std::pow(x / 5, 2)) + 3; }, 0.5, 10, 0.0,
     "((A-D)/(1+((x/C)^B))) + D"},
};

// Data of the case with a small wobble, so that the fits iterate as on measured data.
struct Data {
    TVector X;
    TVector Y;
    // Holds the independent variables only for REG_MULT. For every other kind it stays empty.
    TMatrix U;
};

// X and Y get n + 1 slots because the points sit at indices 1..n; slot 0 stays 0. x is evenly
// spaced: k = 1 gives x0 and k = n gives x1. For n = 20 on [0, 10] the step is 10/19.
Data MakeData(const KindCase& c, int n) {
    Data d;
    d.X.assign(static_cast<std::size_t>(n) + 1, 0.0);
    d.Y = d.X;
    if (c.model.RegType == TRegType::REG_MULT)
        AllocMatrix(d.U, n, c.model.Nvar);
    for (int k = 1; k <= n; ++k) {
        const double x = c.x0 + (c.x1 - c.x0) * (k - 1) / (n - 1);
        d.X[k] = x;
        double y = 0;
        if (c.model.RegType == TRegType::REG_MULT) {
            y = 1;
            for (int j = 1; j <= c.model.Nvar; ++j) {
                // Column j is x^(j/2) + cos(jx), and y = 1 + Σ j·U[k][j], so the exact
                // coefficients are 1, 1, 2 and 3.
                d.U[k][j] = std::pow(x, 0.5 * j) + std::cos(j * x);
                y += j * d.U[k][j];
            }
        } else {
            y = c.f(x);
        }
        // A wobble of at most ±0.1%. At k = 1 the factor is 1 + 1e-3·sin(2.7) ≈ 1.000427.
        d.Y[k] = y * (1 + 1e-3 * std::sin(2.7 * k));
    }
    return d;
}

void BM_FitRegressionModel(benchmark::State& state, const KindCase& c) {
    const int n = static_cast<int>(state.range(0));
    const Data d = MakeData(c, n);
    // The optimizer choice and the user function are set per run, before the loop, so each case
    // fits with its own settings.
    SelectOptimizer(OptimizerMarquardt);
    if (c.expression != nullptr)
        SetUserFunction(c.expression);
    const int last = LastParamIndex(c.model);
    TVector Ycalc;
    TMatrix V;
    TFitStatistics stats;
    // The typed model's own start (all 1) has no slope in two of its parameters; it starts
    // from the neighbourhood a dialog would offer.
    const TVector start = c.expression != nullptr
                              ? TVector{0, 0.5, 2.5, 4, 1.5}
                              : TVector(static_cast<std::size_t>(last) + 1, 0.0);
    for (auto _ : state) {
        // Copied afresh each iteration. Otherwise the next fit would start at the previous fit's
        // result.
        TVector B = start;
        FitRegressionModel(c.model, d.X, d.Y, Ycalc, d.U, 1, n, 1000, 1e-8, c.svdTol, B, V, stats);
        benchmark::DoNotOptimize(B.data());
        benchmark::ClobberMemory();
    }
    // Only the status left by the last iteration's fit is checked.
    if (LastFitError() != MathOk || LastMathError() != MathOk)
        state.SkipWithError(("fit code " + std::to_string(LastFitError())).c_str());
    // Items are iterations × n, so the rate reads as points fitted per second.
    state.SetItemsProcessed(state.iterations() * n);
}

// Runs at static initialization and registers every case twice, with n = 20 and with n = 10000.
// The int exists only to force the call.
const int registered = [] {
    for (const KindCase& c : Cases)
        benchmark::RegisterBenchmark((std::string("BM_FitRegressionModel/") + c.name).c_str(),
                                     BM_FitRegressionModel, c)
            ->Arg(20)
            ->Arg(10000)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
} // namespace kyt
