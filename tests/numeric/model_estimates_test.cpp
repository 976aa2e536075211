// Starting values of the model units, and the minimum, maximum and mean they use.

#include "model_units.h"
#include "numeric/math_error.h"
#include "numeric/min_max_mean.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace testing_models;

TEST(MinMaxMean, ScanTheRange) {
    const TVector x{9, 3, 1, 1, -7};
    EXPECT_EQ(MinOf(x, 1, 3), 1);
    EXPECT_EQ(MaxOf(x, 1, 3), 3);
    EXPECT_EQ(MaxOf(x, 0, 4), 9);
    EXPECT_EQ(MinOf(x, 0, 4), -7);
    EXPECT_EQ(MeanOf(TVector{0, 1, 2, 3, 4}, 1, 4), 2.5);
    EXPECT_EQ(MeanOf(x, 2, 2), 1);
    EXPECT_TRUE(std::isnan(MinOf(x, 3, 2)));
    EXPECT_TRUE(std::isnan(MaxOf(x, 3, 2)));
    EXPECT_TRUE(std::isnan(MeanOf(x, 3, 2)));
}

// Points 1..n of f at the given x.
struct Series {
    TVector x{0.0};
    TVector y{0.0};
    int n = 0;
};

Series Sample(const std::vector<double>& xs, const std::function<double(double)>& f) {
    Series s;
    for (double x : xs) {
        s.x.push_back(x);
        s.y.push_back(f(x));
    }
    s.n = static_cast<int>(xs.size());
    return s;
}

std::vector<double> Grid(double from, double to, double step) {
    std::vector<double> xs;
    for (int i = 0; from + i * step <= to + 1e-12; ++i)
        xs.push_back(from + i * step);
    return xs;
}

// Estimates from clean data. The linearisations that are exact for the model (power, Michaelis,
// integrated Michaelis, gamma curve) give the parameters to rounding; the others approximate
// them (trapezoid integrals, asymptotes read off the end points, secants) and only need to be
// close enough for the fit to start.
struct EstimateCase {
    const char* name;
    TFitEntry entry;
    TModelUnit unit;
    Series data;
    TVector expected; // over the fitted range; entries below it are the given B
    double tolerance; // relative
};

TEST(ModelEstimates, RecoverTheParametersOfCleanData) {
    const EstimateCase cases[] = {
        {"exponential sum, 1",
         ExponentialSumFit(1, false),
         ExponentialSum,
         Sample(Grid(0, 10, 1), [](double x) { return 5 * std::exp(-0.5 * x); }),
         {0, 5, 0.5},
         0.03},
        // The amplitude is that of the unshifted series, not of its value at the first point.
        {"exponential sum, 1, from x = 2",
         ExponentialSumFit(1, false),
         ExponentialSum,
         Sample(Grid(2, 12, 1), [](double x) { return 5 * std::exp(-0.5 * x); }),
         {0, 5, 0.5},
         0.03},
        // The larger rate comes first.
        {"exponential sum, 2",
         ExponentialSumFit(2, false),
         ExponentialSum,
         Sample(Grid(0, 20, 0.25),
                [](double x) { return 2 * std::exp(-0.2 * x) + 3 * std::exp(-1.5 * x); }),
         {0, 3, 1.5, 2, 0.2},
         0.03},
        // Y0 := 0.9 min y leaves an offset in the data that the integral equations do not
        // model: a rough start, from which the fit goes on.
        {"exponential sum, 2 + Y0",
         ExponentialSumFit(2, true),
         ExponentialSum,
         Sample(Grid(0, 30, 0.25),
                [](double x) { return 0.5 + 2 * std::exp(-0.2 * x) + 3 * std::exp(-1.5 * x); }),
         {0.5, 3, 1.5, 2, 0.2},
         0.4},
        {"increasing exponential + Ymin",
         IncreasingExponentialFit(true),
         IncreasingExponential,
         Sample(Grid(0, 15, 0.5), [](double x) { return 2 + 3 * (1 - std::exp(-0.8 * x)); }),
         {2, 3, 0.8},
         0.01},
        // The secant over the first tenth underestimates the initial slope, hence k.
        {"exponential + linear",
         ExponentialLinearFit(),
         ExponentialLinear,
         Sample(Grid(0, 60, 1), [](double x) { return 4 * (1 - std::exp(-0.3 * x)) + 0.1 * x; }),
         {4, 0.3, 0.1},
         0.5},
        {"logistic + A",
         LogisticFit(true, false),
         Logistic,
         Sample(Grid(0, 10, 0.5),
                [](double x) { return 0.2 + 1.6 / (1 + std::exp(-1.2 * x + 6)); }),
         {0.2, 1.8, 1.2, 6},
         0.03},
        {"logistic + A + n (n starts at 1)",
         LogisticFit(true, true),
         Logistic,
         Sample(Grid(0, 10, 0.5),
                [](double x) { return 0.2 + 1.6 / (1 + std::exp(-1.2 * x + 6)); }),
         {0.2, 1.8, 1.2, 6, 1},
         0.03},
        {"logistic",
         LogisticFit(false, false),
         Logistic,
         Sample(Grid(0, 10, 0.5), [](double x) { return 1.8 / (1 + std::exp(-1.2 * x + 6)); }),
         {0, 1.8, 1.2, 6},
         0.03},
        {"power",
         PowerFit(),
         Power,
         Sample(Grid(0.5, 10, 0.5), [](double x) { return 2.5 * std::pow(x, 0.6); }),
         {2.5, 0.6},
         1e-12},
        {"gamma curve",
         GammaCurveFit(),
         GammaCurve,
         Sample(Grid(1, 20, 1),
                [](double x) { return 2 * std::pow(x - 0.9, 1.8) * std::exp(-(x - 0.9) / 1.2); }),
         {0, 2, 0.9, 1.8, 1.2},
         1e-9},
        {"Michaelis",
         MichaelisFit(),
         Michaelis,
         Sample(Grid(0.1, 3, 0.1), [](double x) { return 3 * x / (0.4 + x); }),
         {3, 0.4},
         1e-12},
        {"integrated Michaelis s0",
         IntegratedMichaelisFit(TMintVar::Var_S, false),
         IntegratedMichaelis,
         // x = s0 for the product p formed: s0 = p + ... solved for s0 is not explicit, so the
         // series is written from p: p + 0.5 ln(s0 / (s0 - p)) = 0.8 at s0 = p / (1 - e^((p -
         // 0.8) / 0.5)).
         [] {
             Series s;
             for (double p : Grid(0.1, 0.75, 0.05)) {
                 s.x.push_back(p / (1 - std::exp((p - 0.8) / 0.5)));
                 s.y.push_back(p);
             }
             s.n = static_cast<int>(s.x.size()) - 1;
             return s;
         }(),
         {0, 0.5, 0.8},
         1e-12},
        {"Hill",
         HillFit(false),
         Hill,
         Sample(Grid(0.1, 20, 0.1), [](double x) { return 2 / (1 + std::pow(1.5 / x, 2.2)); }),
         {0, 2, 1.5, 2.2},
         0.05},
        {"acid-base",
         AcidBaseFit(),
         AcidBase,
         Sample(Grid(1, 9, 0.25), [](double x) { return 1 + 8 / (1 + std::pow(10, 4.7 - x)); }),
         {1, 9, 4.7},
         0.01},
    };
    for (const EstimateCase& c : cases) {
        Select(c.entry);
        TVector B(c.expected.size(), 0.0);
        c.unit.InitialEstimates(c.data.x, c.data.y, 1, c.data.n, B);
        EXPECT_EQ(LastMathError(), MathOk) << c.name;
        for (int k = c.unit.FirstIndex(); k <= c.unit.LastIndex(); ++k)
            EXPECT_NEAR(B[k], c.expected[k], c.tolerance * std::fabs(c.expected[k]))
                << c.name << ", parameter " << k;
    }
}

// Integrated Michaelis over time with s0 known (given in B[0], not fitted): exact. With s0
// unknown it starts at 1.1 times the largest product.
TEST(ModelEstimates, IntegratedMichaelisOverTime) {
    const double s0 = 2;
    const double km = 0.5;
    const double vmax = 0.8;
    Series s;
    for (double p : Grid(0.1, 1.9, 0.1)) {
        s.x.push_back((p + km * std::log(s0 / (s0 - p))) / vmax);
        s.y.push_back(p);
    }
    s.n = static_cast<int>(s.x.size()) - 1;

    Select(IntegratedMichaelisFit(TMintVar::Var_T, false));
    TVector B{s0, 0, 0};
    umintfit::InitialEstimates(s.x, s.y, 1, s.n, B);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(B[0], s0);
    EXPECT_NEAR(B[1], km, 1e-12);
    EXPECT_NEAR(B[2], vmax, 1e-12);

    Select(IntegratedMichaelisFit(TMintVar::Var_T, true));
    B = {0, 0, 0};
    umintfit::InitialEstimates(s.x, s.y, 1, s.n, B);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_DOUBLE_EQ(B[0], 1.1 * 1.9);
    EXPECT_GT(B[1], 0);
    EXPECT_GT(B[2], 0);
}

// Data the estimators cannot use (logarithms of values that are not positive, divisions by
// zero, nothing to estimate from): B stays as it was and the code is MathDomain.
struct UnusableCase {
    const char* name;
    TFitEntry entry;
    TModelUnit unit;
    Series data;
    TVector B;
};

TEST(ModelEstimates, DataWithoutStartingValuesLeaveBAlone) {
    const auto product = [](double t) { return 2 - 0.5 * std::exp(-0.3 * t) * 3; };
    const UnusableCase cases[] = {
        {"integrated Michaelis, a point at t = 0",
         IntegratedMichaelisFit(TMintVar::Var_T, true),
         IntegratedMichaelis,
         Sample({0, 1, 2, 3}, [](double t) { return 0.3 * t; }),
         {0, 0, 0}},
        {"integrated Michaelis, product not below s0",
         IntegratedMichaelisFit(TMintVar::Var_T, false),
         IntegratedMichaelis,
         Sample({1, 2, 3}, product),
         {1.2, 0, 0}},
        {"integrated Michaelis s0, product not below s0",
         IntegratedMichaelisFit(TMintVar::Var_S, false),
         IntegratedMichaelis,
         Sample({1, 2, 3}, [](double s) { return s * 0.5 + (s > 2.5 ? 2 : 0); }),
         {0, 0, 0}},
        {"integrated Michaelis, no points",
         IntegratedMichaelisFit(TMintVar::Var_T, true),
         IntegratedMichaelis,
         Sample({}, product),
         {0, 0, 0}},
        {"gamma curve, y > 0 at x <= 0",
         GammaCurveFit(),
         GammaCurve,
         Sample({-1, 1, 2, 3, 4}, [](double x) { return 1 + x * x; }),
         {0, 0, 0, 0, 0}},
        {"gamma curve, no y > 0",
         GammaCurveFit(),
         GammaCurve,
         Sample({1, 2, 3, 4}, [](double) { return 0.0; }),
         {0, 0, 0, 0, 0}},
        {"exponential + linear, end points at one x",
         ExponentialLinearFit(),
         ExponentialLinear,
         Sample({1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, [](double x) { return x; }),
         {0, 0, 0}},
        {"exponential + linear, A = 0",
         ExponentialLinearFit(),
         ExponentialLinear,
         Sample(Grid(1, 10, 1), [](double x) { return 2 * x; }),
         {0, 0, 0}},
        {"exponential + linear, one point",
         ExponentialLinearFit(),
         ExponentialLinear,
         Sample({1}, [](double x) { return x; }),
         {0, 0, 0}},
        // 1/y against 1/x through the origin: Ymax = 1/0.
        {"Michaelis, intercept 0",
         MichaelisFit(),
         Michaelis,
         Sample({1, 0.5}, [](double x) { return x; }),
         {0, 0}},
        // r is 1 at x = 2 and x = 3 (the only usable points): n = 0 and K = exp(0/0).
        {"Hill, slope 0",
         HillFit(true),
         Hill,
         Sample({1, 2, 3, 4}, [](double x) { return x == 1   ? 0.0
                                                    : x == 4 ? 2.0
                                                             : 1.0; }),
         {0, 0, 0, 0}},
        {"logistic, no points",
         LogisticFit(true, true),
         Logistic,
         Sample({}, nullptr),
         {0, 0, 0, 0, 0}},
        {"acid-base, no points", AcidBaseFit(), AcidBase, Sample({}, nullptr), {0, 0, 0}},
        // Damped oscillation: the characteristic polynomial has complex roots.
        {"exponential sum, complex rates",
         ExponentialSumFit(2, false),
         ExponentialSum,
         Sample(Grid(0, 20, 0.2), [](double x) { return std::exp(-0.1 * x) * std::cos(x); }),
         {0, 0, 0, 0, 0}},
    };
    for (const UnusableCase& c : cases) {
        Select(c.entry);
        TVector B = c.B;
        SetLastMathError(MathOk);
        c.unit.InitialEstimates(c.data.x, c.data.y, 1, c.data.n, B);
        EXPECT_EQ(LastMathError(), MathDomain) << c.name;
        EXPECT_EQ(B, c.B) << c.name;
    }
}

// A line fit that cannot be made (fewer than two usable points) leaves the parameters it would
// have given as they were, with its code; the others are set.
TEST(ModelEstimates, FailedLineKeepsItsParameters) {
    // Only the middle point lies strictly between the end values.
    const Series s = Sample({1, 2, 3}, [](double x) { return x; });
    Select(LogisticFit(true, true));
    TVector B{0, 0, 7, 8, 0};
    ulogifit::InitialEstimates(s.x, s.y, 1, 1, B); // a single point
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(B, (TVector{1, 1, 7, 8, 1}));

    B = {0, 0, 7, 8, 0};
    ulogifit::InitialEstimates(s.x, s.y, 1, 3, B);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(B, (TVector{1, 3, 7, 8, 1}));

    Select(HillFit(false));
    B = {5, 0, 7, 8};
    uhillfit::InitialEstimates(s.x, s.y, 1, 2, B);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(B, (TVector{0, 2, 7, 8}));

    // Integrated Michaelis: s0 is set, Km and Vmax stay (a single point gives no line).
    Select(IntegratedMichaelisFit(TMintVar::Var_T, true));
    B = {0, 7, 8};
    umintfit::InitialEstimates(TVector{0, 2}, TVector{0, 1}, 1, 1, B);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(B, (TVector{1.1, 7, 8}));

    Select(GammaCurveFit());
    B = {0, 6, 0, 7, 8};
    ugamfit::InitialEstimates(TVector{0, 2, 3}, TVector{0, 1, 2}, 1, 2, B);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(B, (TVector{0, 6, 1.8, 7, 8}));
}

// Points the linearisations cannot take are left out of the line, not fitted as garbage.
TEST(ModelEstimates, PointsWithoutATransformAreSkipped) {
    Series s = Sample(Grid(0.1, 3, 0.1), [](double x) { return 3 * x / (0.4 + x); });
    s.x.push_back(0); // x = 0
    s.y.push_back(0);
    s.x.push_back(5); // y <= 0
    s.y.push_back(-1);
    s.n += 2;
    Select(MichaelisFit());
    TVector B{0, 0};
    umichfit::InitialEstimates(s.x, s.y, 1, s.n, B);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 3, 1e-12);
    EXPECT_NEAR(B[1], 0.4, 1e-12);

    // A logistic point equal to the lower asymptote, or above the upper one (r <= 0).
    s = Sample(Grid(0, 10, 0.5), [](double x) { return 0.2 + 1.6 / (1 + std::exp(-1.2 * x + 6)); });
    Select(LogisticFit(true, false));
    TVector clean{0, 0, 0, 0};
    ulogifit::InitialEstimates(s.x, s.y, 1, s.n, clean);
    const double atLower = s.y[1];
    s.x.insert(s.x.begin() + 5, 1.9);
    s.y.insert(s.y.begin() + 5, atLower);
    s.x.insert(s.x.begin() + 9, 3.9);
    s.y.insert(s.y.begin() + 9, 5.0);
    s.n += 2;
    B = {0, 0, 0, 0};
    ulogifit::InitialEstimates(s.x, s.y, 1, s.n, B);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(B, clean);
}

} // namespace
} // namespace kyt
