// The model units' fit entries: starting values, then the nonlinear fit.

#include "model_units.h"
#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace testing_models;

void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

struct Series {
    TVector x{0.0};
    TVector y{0.0};
    int n = 0;
};

// f on an even grid, plus a small deterministic wobble of amplitude `noise`.
Series Sample(double from, double to, double step, const std::function<double(double)>& f,
              double noise) {
    Series s;
    for (int i = 0; from + i * step <= to + 1e-12; ++i) {
        const double x = from + i * step;
        s.x.push_back(x);
        s.y.push_back(f(x) + noise * std::sin(2.7 * i));
    }
    s.n = static_cast<int>(s.x.size()) - 1;
    return s;
}

struct FitCase {
    const char* name;
    TFitEntry entry;
    TModelUnit unit;
    Series data;
    TVector expected; // over the fitted range
    double tolerance; // relative
};

// From zero starting values with Marquardt: the estimates give the start and the fit ends near
// the parameters the data were made with.
TEST(ModelFits, FitSyntheticData) {
    const FitCase cases[] = {
        {"exponential sum, 2 + Y0",
         ExponentialSumFit(2, true),
         ExponentialSum,
         Sample(
             0, 30, 0.5,
             [](double x) { return 0.5 + 3 * std::exp(-1.5 * x) + 2 * std::exp(-0.2 * x); }, 1e-4),
         {0.5, 3, 1.5, 2, 0.2},
         0.01},
        {"increasing exponential + Ymin",
         IncreasingExponentialFit(true),
         IncreasingExponential,
         Sample(
             0, 10, 0.25, [](double x) { return 2 + 3 * (1 - std::exp(-0.8 * x)); }, 1e-3),
         {2, 3, 0.8},
         0.01},
        {"exponential + linear",
         ExponentialLinearFit(),
         ExponentialLinear,
         Sample(
             0.5, 20, 0.5, [](double x) { return 4 * (1 - std::exp(-1.5 * x)) + 0.3 * x; }, 1e-3),
         {4, 1.5, 0.3},
         0.01},
        {"logistic + A",
         LogisticFit(true, false),
         Logistic,
         Sample(
             0, 10, 0.25, [](double x) { return 0.2 + 1.6 / (1 + std::exp(-1.2 * x + 6)); }, 1e-3),
         {0.2, 1.8, 1.2, 6},
         0.01},
        {"logistic + A + n",
         LogisticFit(true, true),
         Logistic,
         Sample(
             0, 10, 0.25,
             [](double x) { return 0.2 + 1.6 / std::pow(1 + std::exp(-1.2 * x + 6), 0.7); }, 1e-4),
         {0.2, 1.8, 1.2, 6, 0.7},
         0.02},
        {"power",
         PowerFit(),
         Power,
         Sample(
             0.5, 10, 0.5, [](double x) { return 2.5 * std::pow(x, 0.6); }, 1e-3),
         {2.5, 0.6},
         0.01},
        {"gamma curve",
         GammaCurveFit(),
         GammaCurve,
         Sample(
             1, 20, 0.5,
             [](double x) { return 2 * std::pow(x - 0.7, 1.8) * std::exp(-(x - 0.7) / 1.2); },
             1e-3),
         {0, 2, 0.7, 1.8, 1.2},
         0.01},
        {"Michaelis",
         MichaelisFit(),
         Michaelis,
         Sample(
             0.1, 3, 0.1, [](double x) { return 3 * x / (0.4 + x); }, 1e-3),
         {3, 0.4},
         0.01},
        {"Hill",
         HillFit(false),
         Hill,
         Sample(
             0.1, 10, 0.1, [](double x) { return 2 / (1 + std::pow(1.5 / x, 2.2)); }, 1e-3),
         {0, 2, 1.5, 2.2},
         0.01},
        {"Hill + A",
         HillFit(true),
         Hill,
         Sample(
             0.1, 10, 0.1, [](double x) { return 0.3 + 1.7 / (1 + std::pow(1.5 / x, 2.2)); }, 1e-3),
         {0.3, 2, 1.5, 2.2},
         0.01},
        {"acid-base",
         AcidBaseFit(),
         AcidBase,
         Sample(
             1, 9, 0.25, [](double x) { return 1 + 8 / (1 + std::pow(10, 4.7 - x)); }, 1e-3),
         {1, 9, 4.7},
         0.01},
    };
    for (const FitCase& c : cases) {
        TVector B(c.expected.size(), 0.0);
        TMatrix V;
        c.entry(c.data.x, c.data.y, 1, c.data.n, 200, 1e-10, B, V);
        EXPECT_EQ(LastMathError(), MathOk) << c.name;
        for (int k = c.unit.FirstIndex(); k <= c.unit.LastIndex(); ++k) {
            EXPECT_NEAR(B[k], c.expected[k], c.tolerance * std::fabs(c.expected[k]))
                << c.name << ", parameter " << k;
            EXPECT_GT(V[k][k], 0) << c.name << ", parameter " << k;
        }
    }
}

// Product over time with s0 fitted, and product against s0.
TEST(ModelFits, IntegratedMichaelis) {
    const double s0 = 2;
    const double km = 0.5;
    const double vmax = 0.8;
    Series overTime;
    Series overSubstrate;
    for (int i = 1; i <= 19; ++i) {
        const double p = 0.1 * i;
        const double wobble = 1e-4 * std::sin(2.7 * i);
        overTime.x.push_back((p + km * std::log(s0 / (s0 - p))) / vmax);
        overTime.y.push_back(p + wobble);
        const double q = 0.04 * i; // product formed by Vmax t = 0.8 from s0 = x
        overSubstrate.x.push_back(q / (1 - std::exp((q - vmax) / km)));
        overSubstrate.y.push_back(q + wobble);
    }
    overTime.n = overSubstrate.n = 19;

    TVector B{0, 0, 0};
    TMatrix V;
    umintfit::FitIntegratedMichaelis(overTime.x, overTime.y, 1, 19, TMintVar::Var_T, true, 200,
                                     1e-10, B, V);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], s0, 0.01 * s0);
    EXPECT_NEAR(B[1], km, 0.01 * km);
    EXPECT_NEAR(B[2], vmax, 0.01 * vmax);

    B = {0, 0, 0};
    umintfit::FitIntegratedMichaelis(overSubstrate.x, overSubstrate.y, 1, 19, TMintVar::Var_S,
                                     false, 200, 1e-10, B, V);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(B[0], 0);
    EXPECT_NEAR(B[1], km, 0.01 * km);
    EXPECT_NEAR(B[2], vmax, 0.01 * vmax);
}

const Series& MichaelisData() {
    static const Series s = Sample(
        0.1, 3, 0.1, [](double x) { return 3 * x / (0.4 + x); }, 1e-3);
    return s;
}

// MaxIter = 0 stops after the starting values: a zero among them calls for estimates, a start
// without zeros is kept as given; V is not touched either way.
TEST(ModelFits, MaxIterZeroGivesTheStart) {
    const Series& s = MichaelisData();
    TVector expected{0, 0};
    umichfit::InitialEstimates(s.x, s.y, 1, s.n, expected);

    TVector B{2, 0};
    TMatrix V{{7}};
    umichfit::FitMichaelis(s.x, s.y, 1, s.n, 0, 1e-10, B, V);
    EXPECT_EQ(B, expected);
    EXPECT_EQ(V, (TMatrix{{7}}));

    B = {2, 1};
    umichfit::FitMichaelis(s.x, s.y, 1, s.n, 0, 1e-10, B, V);
    EXPECT_EQ(B, (TVector{2, 1}));
    EXPECT_EQ(V, (TMatrix{{7}}));

    // From that start the fit itself gets there.
    umichfit::FitMichaelis(s.x, s.y, 1, s.n, 200, 1e-10, B, V);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 3, 0.01);
    EXPECT_NEAR(B[1], 0.4, 0.01);
}

// The stochastic optimisers search within the bounds: no starting values are computed for them.
TEST(ModelFits, NoEstimatesForTheStochasticOptimizers) {
    OnFreshThread([] {
        const Series& s = MichaelisData();
        for (int optimizer : {OptimizerAnnealing, OptimizerGenetic}) {
            SelectOptimizer(optimizer);
            TVector B{0, 0};
            TMatrix V;
            umichfit::FitMichaelis(s.x, s.y, 1, s.n, 0, 1e-10, B, V);
            EXPECT_EQ(B, (TVector{0, 0})) << optimizer;
        }
    });
}

// Estimates that cannot be made leave the zeros, which the nonlinear fit then refuses.
TEST(ModelFits, UnusableDataEndInTheZeroStartRefusal) {
    const TVector x{0, -1, 1, 2, 3, 4, 5};
    const TVector y{0, 1, 2, 3, 2, 1, 0.5};
    TVector B{0, 0, 0, 0, 0};
    TMatrix V;
    ugamfit::FitGammaCurve(x, y, 1, 6, 100, 1e-8, B, V);
    EXPECT_EQ(LastMathError(), MathZeroInitialParam);
    EXPECT_EQ(B, (TVector{0, 0, 0, 0, 0}));
}

TEST(ModelFits, ExponentialSumNeedsAnExponential) {
    Select(ExponentialSumFit(2, true));
    const Series s = Sample(
        0, 10, 1, [](double x) { return std::exp(-x); }, 0);
    TVector B{0, 0, 0};
    TMatrix V;
    uexpfit::FitExponentialSum(s.x, s.y, 1, s.n, 0, false, 100, 1e-8, B, V);
    EXPECT_EQ(LastMathError(), MathDomain);
    EXPECT_EQ(B, (TVector{0, 0, 0}));
    EXPECT_EQ(uexpfit::FirstIndex(), 0); // the options of the last fit stand
    EXPECT_EQ(uexpfit::LastIndex(), 4);
}

// Options are stored per thread: a fit on one thread does not change how another evaluates.
TEST(ModelFits, OptionsArePerThread) {
    Select(LogisticFit(true, false));
    OnFreshThread([] {
        EXPECT_EQ(ulogifit::FirstIndex(), 1); // a fresh thread starts without options
        EXPECT_EQ(ulogifit::LastIndex(), 3);
        Select(LogisticFit(false, true));
        EXPECT_EQ(ulogifit::LastIndex(), 4);
    });
    EXPECT_EQ(ulogifit::FirstIndex(), 0);
    EXPECT_EQ(ulogifit::LastIndex(), 3);
    EXPECT_NEAR(ulogifit::ModelValue(0, {0.5, 1.5, 1, 0}), 1.0, 1e-15);
}

} // namespace
} // namespace kyt
