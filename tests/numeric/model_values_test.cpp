// The model units' parameter ranges, values and derivatives.

#include "model_units.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using namespace testing_models;

// Pairs an entry carrying its options with the unit those options land in and the inclusive fitted
// range they should give.
struct IndexCase {
    const char* name;
    TFitEntry entry;
    TModelUnit unit;
    int first;
    int last;
};

// The range depends only on the options stored by the latest Select, so each case selects before
// it reads.
TEST(ModelUnits, FittedParameterRangeFollowsTheOptions) {
    const IndexCase cases[] = {
        {"exponential sum 1", ExponentialSumFit(1, false), ExponentialSum, 1, 2},
        {"exponential sum 3 + Y0", ExponentialSumFit(3, true), ExponentialSum, 0, 6},
        {"increasing exponential", IncreasingExponentialFit(false), IncreasingExponential, 1, 2},
        {"increasing exponential + Ymin", IncreasingExponentialFit(true), IncreasingExponential, 0,
         2},
        {"exponential + linear", ExponentialLinearFit(), ExponentialLinear, 0, 2},
        {"logistic", LogisticFit(false, false), Logistic, 1, 3},
        {"logistic + A", LogisticFit(true, false), Logistic, 0, 3},
        {"logistic + A + n", LogisticFit(true, true), Logistic, 0, 4},
        {"power", PowerFit(), Power, 0, 1},
        {"gamma curve", GammaCurveFit(), GammaCurve, 1, 4},
        {"Michaelis", MichaelisFit(), Michaelis, 0, 1},
        {"integrated Michaelis t", IntegratedMichaelisFit(TMintVar::Var_T, false),
         IntegratedMichaelis, 1, 2},
        {"integrated Michaelis t + s0", IntegratedMichaelisFit(TMintVar::Var_T, true),
         IntegratedMichaelis, 0, 2},
        {"integrated Michaelis e0 + s0", IntegratedMichaelisFit(TMintVar::Var_E, true),
         IntegratedMichaelis, 0, 2},
        {"integrated Michaelis s0 (never fits s0)", IntegratedMichaelisFit(TMintVar::Var_S, true),
         IntegratedMichaelis, 1, 2},
        {"Hill", HillFit(false), Hill, 1, 3},
        {"Hill + A", HillFit(true), Hill, 0, 3},
        {"acid-base", AcidBaseFit(), AcidBase, 0, 2},
    };
    // Each Select replaces the options the previous case left, so the result of a case does not
    // depend on the cases run before it.
    for (const IndexCase& c : cases) {
        Select(c.entry);
        EXPECT_EQ(c.unit.FirstIndex(), c.first) << c.name;
        EXPECT_EQ(c.unit.LastIndex(), c.last) << c.name;
    }
}

// The derivatives against central differences of the model value, over the fitted parameters.
// Parameters outside the fitted range hold values that would show if they leaked in (B[0] of
// the logistic and Hill equations without a lower asymptote).
struct DerivativeCase {
    const char* name;
    TFitEntry entry;
    TModelUnit unit;
    // The full parameter vector, with any unfitted entries included, so a value that leaks in
    // would change ModelValue.
    TVector B;
    std::vector<double> xs;
};

// The integrated Michaelis case for s0 gets B[0] = 9. With Var_S that parameter is outside the
// range 1..2, so it must not affect either side.
TEST(ModelUnits, DerivativesMatchCentralDifferences) {
    const DerivativeCase cases[] = {
        {"exponential sum 1",
         ExponentialSumFit(1, false),
         ExponentialSum,
         {0.3, 5, 0.5},
         {0, 0.7, 3}},
        {"exponential sum 2 + Y0",
         ExponentialSumFit(2, true),
         ExponentialSum,
         {0.4, 3, 1.2, 2, 0.15},
         {0.1, 1, 5}},
        {"increasing exponential",
         IncreasingExponentialFit(false),
         IncreasingExponential,
         {0.9, 3, 0.8},
         {0.2, 1, 4}},
        {"increasing exponential + Ymin",
         IncreasingExponentialFit(true),
         IncreasingExponential,
         {1.5, 3, 0.8},
         {0.2, 1, 4}},
        {"exponential + linear",
         ExponentialLinearFit(),
         ExponentialLinear,
         {2, 0.7, 0.3},
         {0.2, 1, 6}},
        {"logistic", LogisticFit(false, false), Logistic, {0.7, 1.8, 1.3, 2}, {0.5, 1.5, 3}},
        {"logistic + n",
         LogisticFit(false, true),
         Logistic,
         {0.7, 1.8, 1.3, 2, 1.7},
         {0.5, 1.5, 3}},
        {"logistic + A", LogisticFit(true, false), Logistic, {0.2, 1.8, 1.3, 2}, {0.5, 1.5, 3}},
        {"logistic + A + n",
         LogisticFit(true, true),
         Logistic,
         {0.2, 1.8, 1.3, 2, 0.6},
         {0.5, 1.5, 3}},
        {"power", PowerFit(), Power, {2.5, 0.6}, {0.5, 1.5, 4}},
        {"gamma curve", GammaCurveFit(), GammaCurve, {9, 2, 0.5, 1.8, 1.2}, {1, 2, 4}},
        {"Michaelis", MichaelisFit(), Michaelis, {3, 0.4}, {0.1, 0.5, 3}},
        {"integrated Michaelis t",
         IntegratedMichaelisFit(TMintVar::Var_T, false),
         IntegratedMichaelis,
         {2, 0.5, 0.8},
         {0.5, 1, 2}},
        {"integrated Michaelis t + s0",
         IntegratedMichaelisFit(TMintVar::Var_T, true),
         IntegratedMichaelis,
         {2, 0.5, 0.8},
         {0.5, 1, 2}},
        {"integrated Michaelis e0 + s0",
         IntegratedMichaelisFit(TMintVar::Var_E, true),
         IntegratedMichaelis,
         {2, 0.5, 0.3},
         {0.5, 1, 3}},
        {"integrated Michaelis s0",
         IntegratedMichaelisFit(TMintVar::Var_S, false),
         IntegratedMichaelis,
         {9, 0.5, 0.8},
         {0.5, 1, 3}},
        {"Hill", HillFit(false), Hill, {0.7, 2, 1.5, 2.2}, {0.3, 1.5, 4}},
        {"Hill + A", HillFit(true), Hill, {0.1, 2, 1.5, 0.8}, {0.3, 1.5, 4}},
        {"acid-base", AcidBaseFit(), AcidBase, {1, 9, 4.7}, {3, 4.7, 6}},
    };
    for (const DerivativeCase& c : cases) {
        Select(c.entry);
        const int first = c.unit.FirstIndex();
        const int last = c.unit.LastIndex();
        for (double x : c.xs) {
            // Sized to the whole of B. Only indices first..last are compared, so entries outside
            // the range may stay untouched.
            TVector D(c.B.size(), 0.0);
            // The second argument is the model value at x for the same B, which lets a unit reuse
            // it when it builds its derivatives.
            c.unit.ModelDerivatives(x, c.unit.ModelValue(x, c.B), c.B, D);
            for (int k = first; k <= last; ++k) {
                // The step grows with the parameter but is never smaller than 1e-6. B[k] = 9 gives
                // h = 9e-6 and B[k] = 0.3 gives h = 1e-6.
                const double h = 1e-6 * std::max(1.0, std::fabs(c.B[k]));
                TVector up = c.B;
                TVector down = c.B;
                up[k] += h;
                down[k] -= h;
                const double numeric =
                    (c.unit.ModelValue(x, up) - c.unit.ModelValue(x, down)) / (2 * h);
                // The bound mixes an absolute and a relative part. A numeric slope of 2 allows a
                // difference of up to 3e-7.
                EXPECT_NEAR(D[k], numeric, 1e-7 * (1 + std::fabs(numeric)))
                    << c.name << ", x " << x << ", parameter " << k;
            }
        }
    }
}

// At x = 0 the Hill equation takes the limit from the right: the lower asymptote (0 without
// one) for n > 0, the upper one otherwise; its derivatives follow the parameter that is taken.
TEST(ModelUnits, HillEquationAtZero) {
    struct Case {
        bool consTerm;
        // The Hill exponent, placed at B[3]. Its sign decides which asymptote the value at 0
        // takes.
        double n;
        double y;
        TVector D; // 0..3; D[0] is only written with a lower asymptote
    };
    // With an asymptote and n = 2 the value is B[0] = 0.1 and only D[0] is 1. With n = -2 or 0 it
    // is B[1] = 2, so D[1] = 1. Without an asymptote, n = 2 gives 0 and D[0] stays at its -1 fill.
    const Case cases[] = {
        {true, 2, 0.1, {1, 0, 0, 0}}, {true, -2, 2, {0, 1, 0, 0}},   {true, 0, 2, {0, 1, 0, 0}},
        {false, 2, 0, {-1, 0, 0, 0}}, {false, -2, 2, {-1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        Select(HillFit(c.consTerm));
        const TVector B{0.1, 2, 1.5, c.n};
        // Compared exactly, because the value is one of the parameters or 0 and not the result of
        // a computed formula.
        EXPECT_EQ(uhillfit::ModelValue(0, B), c.y) << c.consTerm << " " << c.n;
        // Filled with -1 so that an entry the unit never writes shows up as -1 in the expected
        // vector.
        TVector D(4, -1.0);
        uhillfit::ModelDerivatives(0, c.y, B, D);
        EXPECT_EQ(D, c.D) << c.consTerm << " " << c.n;
    }
}

// Values against the formulas written out, at a few points.
TEST(ModelUnits, ValuesFollowTheFormulas) {
    // Only units with options are selected before use. The acid-base, gamma curve and
    // exponential-plus-linear units have no options, so their lines need no Select.
    const double x = 1.7;
    Select(ExponentialSumFit(2, true));
    EXPECT_NEAR(uexpfit::ModelValue(x, {0.4, 3, 1.2, 2, 0.15}),
                0.4 + 3 * std::exp(-1.2 * x) + 2 * std::exp(-0.15 * x), 1e-15);
    // Without a lower asymptote B[0] = 5 must not enter the value, so the formula below leaves it
    // out.
    Select(LogisticFit(false, true));
    EXPECT_NEAR(ulogifit::ModelValue(x, {5, 1.8, 1.3, 2, 0.6}),
                1.8 / std::pow(1 + std::exp(-1.3 * x + 2), 0.6), 1e-15);
    Select(LogisticFit(true, false));
    // B[1] is the upper asymptote, so the span is 1.8 - 0.2 = 1.6 above the lower one.
    EXPECT_NEAR(ulogifit::ModelValue(x, {0.2, 1.8, 1.3, 2}),
                0.2 + 1.6 / (1 + std::exp(-1.3 * x + 2)), 1e-15);
    Select(HillFit(true));
    EXPECT_NEAR(uhillfit::ModelValue(x, {0.1, 2, 1.5, 2.2}),
                0.1 + 1.9 / (1 + std::pow(1.5 / x, 2.2)), 1e-15);
    EXPECT_NEAR(upkfit::ModelValue(x, {1, 9, 1.2}), 1 + 8 / (1 + std::pow(10, 1.2 - x)), 1e-14);
    EXPECT_NEAR(ugamfit::ModelValue(x, {0, 2, 0.5, 1.8, 1.2}),
                2 * std::pow(x - 0.5, 1.8) * std::exp(-(x - 0.5) / 1.2), 1e-15);
    // At and to the left of B[2] = 0.5, x - B[2] is zero or negative, and the value there must be
    // exactly 0.
    EXPECT_EQ(ugamfit::ModelValue(0.5, {0, 2, 0.5, 1.8, 1.2}), 0.0);
    EXPECT_EQ(ugamfit::ModelValue(0.2, {0, 2, 0.5, 1.8, 1.2}), 0.0);
    EXPECT_NEAR(uexlfit::ModelValue(x, {2, 0.7, 0.3}), 2 * (1 - std::exp(-0.7 * x)) + 0.3 * x,
                1e-15);
}

// The integrated Michaelis equation gives the product p that solves
// p + Km ln(s0 / (s0 - p)) = v, v being Vmax t, the fitted Vmax t, or kcat t e0.
TEST(ModelUnits, IntegratedMichaelisSolvesTheIntegratedRateLaw) {
    const double s0 = 2;
    const double km = 0.5;
    const double rate = 0.8;
    // Zero exactly when p solves the integrated rate law for starting substrate s and drive v.
    const auto residual = [&](double p, double s, double v) {
        return p + km * std::log(s / (s - p)) - v;
    };
    // Var_T and Var_E drive the law with B[2] times x. At x = 4 that gives v = 3.2, so p must
    // satisfy p + 0.5 ln(2/(2-p)) = 3.2.
    for (TMintVar var : {TMintVar::Var_T, TMintVar::Var_E}) {
        Select(IntegratedMichaelisFit(var, true));
        for (double x : {0.1, 1.0, 4.0}) {
            const double p = umintfit::ModelValue(x, {s0, km, rate});
            // The bounds keep s0 - p positive, so the logarithm in the residual stays finite.
            EXPECT_GT(p, 0);
            EXPECT_LT(p, s0);
            EXPECT_NEAR(residual(p, s0, rate * x), 0, 1e-14) << x;
        }
    }
    // With Var_S, x is the starting substrate and v is B[2] itself. B[0] is outside the fitted
    // range, so it is set to 0.
    Select(IntegratedMichaelisFit(TMintVar::Var_S, false));
    for (double x : {0.5, 2.0, 8.0}) {
        const double p = umintfit::ModelValue(x, {0, km, rate});
        // At x = 0.5, for example, p must solve p + 0.5 ln(0.5/(0.5-p)) = 0.8, with p below 0.5.
        EXPECT_NEAR(residual(p, x, rate), 0, 1e-14) << x;
    }
}

} // namespace
} // namespace kyt
