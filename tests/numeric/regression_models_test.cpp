// The model dispatcher: formulas and parameter names of every kind, model values and fitted
// values, the fit entry's codes (the regression test's, with the fit's own beside it), refused
// input, starting values only, and each kind fitted through FitRegressionModel on synthetic data.

#include "numeric/constants.h"
#include "numeric/exponential_sum_fit.h"
#include "numeric/expression_fit.h"
#include "numeric/hill_fit.h"
#include "numeric/lambert_w.h"
#include "numeric/logistic_fit.h"
#include "numeric/math_error.h"
#include "numeric/michaelis_fit.h"
#include "numeric/model_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/regression_models.h"
#include "tests/numeric/numeric_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

// Returns a model whose only set field is RegType; every option keeps TModel's default, which the
// helpers below override per kind.
TModel Kind(TRegType kind) {
    TModel m;
    m.RegType = kind;
    return m;
}

// ---------------------------------------------------------------------------------------------
// Formulas and parameter names

struct FormulaCase {
    const char* name;
    TModel model;
    const char* formula;
    // This is the index range the fit varies. Names below first are still reported, such as "b0"
    // for a multiple regression without constant, whose first index is 1.
    int first;
    int last;
    std::vector<std::string> names;   // for indices 0..last
    const char* expression = nullptr; // REG_EVAL: the registered text
};

// Each helper sets the kind plus the options its arguments name, leaving all other fields at their
// defaults.
TModel Multiple(bool consTerm, int nvar) {
    TModel m = Kind(TRegType::REG_MULT);
    m.Mult_ConsTerm = consTerm;
    m.Nvar = nvar;
    return m;
}

TModel Polynomial(int deg) {
    TModel m = Kind(TRegType::REG_POL);
    m.Deg = deg;
    return m;
}

TModel Fraction(bool consTerm, int deg1, int deg2) {
    TModel m = Kind(TRegType::REG_FRAC);
    m.Frac_ConsTerm = consTerm;
    m.Deg1 = deg1;
    m.Deg2 = deg2;
    return m;
}

TModel Exponentials(bool consTerm, int nexp) {
    TModel m = Kind(TRegType::REG_EXPO);
    m.Expo_ConsTerm = consTerm;
    m.Nexp = nexp;
    return m;
}

TModel IncreasingExponential(bool consTerm) {
    TModel m = Kind(TRegType::REG_IEXPO);
    m.IExpo_ConsTerm = consTerm;
    return m;
}

TModel Logistic(bool consTerm, bool general) {
    TModel m = Kind(TRegType::REG_LOGIS);
    m.Logis_ConsTerm = consTerm;
    m.Logis_General = general;
    return m;
}

TModel IntegratedMichaelis(TMintVar var, bool fitS0) {
    TModel m = Kind(TRegType::REG_MINT);
    m.MintVar = var;
    m.Fit_S0 = fitS0;
    return m;
}

TModel Hill(bool consTerm) {
    TModel m = Kind(TRegType::REG_HILL);
    m.Hill_ConsTerm = consTerm;
    return m;
}

// clang-format off
const FormulaCase FormulaCases[] = {
    {"Line", Kind(TRegType::REG_LIN), "y = a + b.x", 0, 1, {"a", "b"}},
    {"MultipleWithConstant", Multiple(true, 3), "y = b0 + b1.x1 + b2.x2 + b3.x3", 0, 3,
     {"b0", "b1", "b2", "b3"}},
    {"MultipleWithoutConstant", Multiple(false, 2), "y = b1.x1 + b2.x2", 1, 2, {"b0", "b1", "b2"}},
    {"PolynomialDegree1", Polynomial(1), "y = b0 + b1.x", 0, 1, {"b0", "b1"}},
    {"PolynomialDegree4", Polynomial(4), "y = b0 + b1.x + b2.x^2 + b3.x^3 + b4.x^4", 0, 4,
     {"b0", "b1", "b2", "b3", "b4"}},
    {"PolynomialDegree10", Polynomial(10),
     "y = b0 + b1.x + b2.x^2 + b3.x^3 + b4.x^4 + b5.x^5 + b6.x^6 + b7.x^7 + b8.x^8 + b9.x^9 + "
     "b10.x^10", 0, 10, {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10"}},
    {"FractionOfTheCalibration", Fraction(false, 2, 1), "y = (p1.x + p2.x^2) / (1 + q1.x)", 1, 3,
     {"p0", "p1", "p2", "q1"}},
    {"FractionWithConstant", Fraction(true, 1, 3), "y = (p0 + p1.x) / (1 + q1.x + q2.x^2 + q3.x^3)",
     0, 4, {"p0", "p1", "q1", "q2", "q3"}},
    {"TwoExponentialsWithConstant", Exponentials(true, 2),
     "y = Y0 + A1.exp(-a1.x) + A2.exp(-a2.x)", 0, 4, {"Y0", "A1", "a1", "A2", "a2"}},
    {"OneExponential", Exponentials(false, 1), "y = A1.exp(-a1.x)", 1, 2, {"Y0", "A1", "a1"}},
    {"IncreasingExponentialWithConstant", IncreasingExponential(true),
     "y = Ymin + A[1 - exp(-k.x)]", 0, 2, {"Ymin", "A", "k"}},
    {"IncreasingExponential", IncreasingExponential(false), "y = A[1 - exp(-k.x)]", 1, 2,
     {"Ymin", "A", "k"}},
    {"ExponentialLinear", Kind(TRegType::REG_EXLIN), "y = A.[1 - exp(-k.x)] + B.x", 0, 2,
     {"A", "k", "B"}},
    {"LogisticWithConstant", Logistic(true, false), "y = A + (B - A) / [1 + exp(-a.x + b)]", 0, 3,
     {"A", "B", "a", "b"}},
    {"LogisticGeneral", Logistic(false, true), "y = B / [1 + exp(-a.x + b)]^n", 1, 4,
     {"A", "B", "a", "b", "n"}},
    {"LogisticWithConstantGeneral", Logistic(true, true),
     "y = A + (B - A) / [1 + exp(-a.x + b)]^n", 0, 4, {"A", "B", "a", "b", "n"}},
    {"Power", Kind(TRegType::REG_POWER), "y = A.x^n", 0, 1, {"A", "n"}},
    {"Gamma", Kind(TRegType::REG_GAMMA), "y = a (x - b)^c exp[- (x - b) / d]", 1, 4,
     {"", "a", "b", "c", "d"}},
    {"Michaelis", Kind(TRegType::REG_MICH), "y = Ymax x / (Km + x)", 0, 1, {"Ymax", "Km"}},
    {"IntegratedMichaelisTimeFittingS0", IntegratedMichaelis(TMintVar::Var_T, true),
     "y = s0 - Km W[(s0 / Km) exp((s0 - Vmax * t) / Km)]", 0, 2, {"s0", "Km", "Vmax"}},
    {"IntegratedMichaelisTime", IntegratedMichaelis(TMintVar::Var_T, false),
     "y = s0 - Km W[(s0 / Km) exp((s0 - Vmax * t) / Km)]", 1, 2, {"s0", "Km", "Vmax"}},
    // x is s0 itself, which then cannot be fitted.
    {"IntegratedMichaelisSubstrate", IntegratedMichaelis(TMintVar::Var_S, true),
     "y = s0 - Km W[(s0 / Km) exp((s0 - Vmax * t) / Km)]", 1, 2, {"s0", "Km", "Vmax * t"}},
    {"IntegratedMichaelisEnzyme", IntegratedMichaelis(TMintVar::Var_E, true),
     "y = s0 - Km W[(s0 / Km) exp((s0 - kcat * t * e0) / Km)]", 0, 2, {"s0", "Km", "kcat * t"}},
    {"Hill", Hill(false), "y = B / [1 + (K / x)^n]", 1, 3, {"A", "B", "K", "n"}},
    {"HillWithConstant", Hill(true), "y = A + (B - A) / [1 + (K / x)^n]", 0, 3,
     {"A", "B", "K", "n"}},
    {"AcidBase", Kind(TRegType::REG_PK), "y = A + (B - A) / [1 + 10^(pKa - x)]", 0, 2,
     {"A", "B", "pKa"}},
    {"FourParameterLogisticTyped", Kind(TRegType::REG_EVAL), "y = ((A-D)/(1+((x/C)^B))) + D", 1, 4,
     {"", "A", "D", "C", "B"}, "((A-D)/(1+((x/C)^B))) + D"},
    {"FiveParameterLogisticTyped", Kind(TRegType::REG_EVAL), "y = A+(D/(1+(X/C)^B)^E)", 1, 5,
     {"", "A", "D", "C", "B", "E"}, "A+(D/(1+(X/C)^B)^E)"},
};
// clang-format on

class ModelTextTest : public NumericTest, public ::testing::WithParamInterface<FormulaCase> {};

// For REG_EVAL the formula and names come from the registered expression, so the expression is set
// before any query.
TEST_P(ModelTextTest, FormulaRangeAndNames) {
    const FormulaCase& c = GetParam();
    if (c.expression != nullptr)
        SetUserFunction(c.expression);
    EXPECT_EQ(ModelFormula(c.model), c.formula);
    EXPECT_EQ(FirstParamIndex(c.model), c.first);
    EXPECT_EQ(LastParamIndex(c.model), c.last);
    // Every index 0..last must match, including those below first; one past the end and -1 must
    // both give an empty name instead of failing.
    for (int i = 0; i <= c.last; ++i)
        EXPECT_EQ(ModelParamName(c.model, i), c.names[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(ModelParamName(c.model, c.last + 1), "");
    EXPECT_EQ(ModelParamName(c.model, -1), "");
}

// Each instance is named after its case, so the names must stay unique and use only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(EveryKind, ModelTextTest, ::testing::ValuesIn(FormulaCases),
                         [](const ::testing::TestParamInfo<FormulaCase>& info) {
                             return info.param.name;
                         });

TEST_F(NumericTest, UnknownKindHasNoTextNoParametersAndValue0) {
    // 15 matches none of the kinds listed above. The dispatcher gives it an empty range, with last
    // below first, and a value of 0.
    const TModel m = Kind(static_cast<TRegType>(15));
    EXPECT_EQ(ModelFormula(m), "");
    EXPECT_EQ(ModelParamName(m, 0), "");
    EXPECT_LT(LastParamIndex(m), FirstParamIndex(m));
    EXPECT_EQ(EvalModel(m, TVector{1, 2, 3}, 2.0), 0.0);
}

// Degrees the dialogs do not offer still give a formula that says what is fitted.
TEST_F(NumericTest, FormulasWithoutLinearTerms) {
    // Degree 0 or no predictors leave only the constant; a zero denominator degree still prints
    // the (1) divisor.
    EXPECT_EQ(ModelFormula(Polynomial(0)), "y = b0");
    EXPECT_EQ(ModelFormula(Multiple(true, 0)), "y = b0");
    EXPECT_EQ(ModelFormula(Fraction(true, 0, 1)), "y = (p0) / (1 + q1.x)");
    EXPECT_EQ(ModelFormula(Fraction(true, 2, 0)), "y = (p0 + p1.x + p2.x^2) / (1)");
}

// ---------------------------------------------------------------------------------------------
// Model values and fitted values

TEST_F(NumericTest, EvalModelOfTheLinearKinds) {
    // The line gives 1 + 2·3 = 7; the quadratic gives 1 + 2·2 + 3·2² = 17.
    EXPECT_EQ(EvalModel(Kind(TRegType::REG_LIN), TVector{1, 2}, 3.0), 7.0);
    EXPECT_EQ(EvalModel(Polynomial(2), TVector{1, 2, 3}, 2.0), 17.0);
    // (1 + 2x) / (1 + 0.5x) at x = 2.
    EXPECT_DOUBLE_EQ(EvalModel(Fraction(true, 1, 1), TVector{1, 2, 0.5}, 2.0), 2.5);
    // A multiple regression's value depends on its predictors, not on x, so EvalModel gives 0 for
    // it.
    EXPECT_EQ(EvalModel(Multiple(true, 1), TVector{1, 2}, 2.0), 0.0);
}

TEST_F(NumericTest, EvalModelWithTooFewParametersIsNaN) {
    // Each call passes one parameter fewer than last + 1: the line needs 2, degree 3 needs 4 and
    // the 2/1 fraction needs indices 0..3.
    EXPECT_TRUE(std::isnan(EvalModel(Kind(TRegType::REG_LIN), TVector{1}, 3.0)));
    EXPECT_TRUE(std::isnan(EvalModel(Polynomial(3), TVector{1, 2, 3}, 3.0)));
    EXPECT_TRUE(std::isnan(EvalModel(Fraction(false, 2, 1), TVector{0, 1, 2}, 3.0)));
}

TEST_F(NumericTest, FittedValuesOfAMultipleRegressionComeFromThePredictors) {
    // Rows 1..3 of predictors; row 0 and column 0 are unused, as with every 1-based vector here.
    const TMatrix U{{}, {0, 1, 10}, {0, 2, 20}, {0, 3, 40}};
    const TVector B{5, 2, 0.5};
    TVector Ycalc;

    // With constant over rows 1..3: 5 + 2·1 + 0.5·10 = 12, 5 + 4 + 10 = 19 and 5 + 6 + 20 = 31;
    // slot 0 stays 0.
    ComputeFittedValues(Multiple(true, 2), TVector{}, Ycalc, B, 1, 3, U);
    EXPECT_EQ(Ycalc, (TVector{0, 12, 19, 31}));

    // Without constant over rows 2..3, B[0] is ignored: 2·2 + 0.5·20 = 14 and 6 + 20 = 26, while
    // Ycalc[1] keeps 12 from the previous call.
    ComputeFittedValues(Multiple(false, 2), TVector{}, Ycalc, B, 2, 3, U);
    EXPECT_EQ(Ycalc, (TVector{0, 12, 14, 26}));
}

TEST_F(NumericTest, FittedValuesOfOtherKindsAreModelValuesAtX) {
    const TVector X{0, 1, 2, 3};
    TVector Ycalc(4, -1.0);

    // Only rows 2..3 are written: 1 + x² gives 5 and 10, and the -1 fill at indices 0 and 1
    // survives.
    ComputeFittedValues(Polynomial(2), X, Ycalc, TVector{1, 0, 1}, 2, 3, TMatrix{});

    EXPECT_EQ(Ycalc, (TVector{-1, -1, 5, 10}));
}

TEST_F(NumericTest, FittedValuesRefuseDataThatDoNotHoldTheRange) {
    TVector Ycalc{7};
    // X holds indices 0..1, but the range ends at 2.
    ComputeFittedValues(Polynomial(1), TVector{0, 1}, Ycalc, TVector{1, 1}, 1, 2, TMatrix{});
    EXPECT_EQ(LastMathError(), MathDimension);
    // Row 1 of U has only columns 0..1, too few for Nvar = 2.
    ComputeFittedValues(Multiple(true, 2), TVector{}, Ycalc, TVector{1, 1, 1}, 1, 1,
                        TMatrix{{}, {0, 1}});
    EXPECT_EQ(LastMathError(), MathDimension);
    // A refused call leaves Ycalc untouched, its size included.
    EXPECT_EQ(Ycalc, TVector{7});
}

// ---------------------------------------------------------------------------------------------
// The fit entry

struct Fit {
    // Collects the outputs of one FitRegressionModel call, so tests can preset them and then check
    // which ones were written.
    TVector Ycalc;
    TVector B;
    TMatrix V;
    TFitStatistics stats;
};

// The calibration's first case: three points on a line.
TEST_F(NumericTest, LineThroughThreePointsIsExact) {
    // Tolerance 0 and a positive tolerance, labelled _GaussJordan and _SVD in the linear-kind
    // suite below, must both fit the line exactly.
    for (double svdTol : {0.0, 3e-15}) {
        SCOPED_TRACE(svdTol);
        const TVector X{0, 1, 2, 3};
        // y = 1 + 2x exactly at x = 1, 2, 3; index 0 lies outside the range 1..3.
        const TVector Y{0, 3, 5, 7};
        Fit f;

        FitRegressionModel(Kind(TRegType::REG_LIN), X, Y, f.Ycalc, TMatrix{}, 1, 3, 1000, 1e-8,
                           svdTol, f.B, f.V, f.stats);

        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_EQ(LastFitError(), MathOk);
        EXPECT_NEAR(f.B[0], 1.0, 1e-14);
        EXPECT_NEAR(f.B[1], 2.0, 1e-14);
        EXPECT_NEAR(f.stats.ResidualVariance, 0.0, 1e-28);
        EXPECT_NEAR(f.stats.R2, 1.0, 1e-15);
        // 2 parameters over 3 points give DFModel = 2 - 1 = 1 and DFResidual = 3 - 2 = 1.
        EXPECT_EQ(f.stats.DFModel, 1);
        EXPECT_EQ(f.stats.DFResidual, 1);
        // F is checked only when the residual variance came out exactly 0; then it must be MaxReal
        // instead of the result of a division by zero.
        if (f.stats.ResidualVariance == 0.0) {
            EXPECT_EQ(f.stats.F, MaxReal);
        }
    }
}

TEST_F(NumericTest, LineThroughTwoPointsHasTooFewPointsAndLeavesStatsAlone) {
    const TVector X{0, 1, 2};
    const TVector Y{0, 3, 5};
    Fit f;
    // Sentinels in field order: ResidualVariance is the first field and DFResidual the sixth, so
    // they show whether statistics were written.
    f.stats = {1, 2, 3, 4, 5, 6};

    FitRegressionModel(Kind(TRegType::REG_LIN), X, Y, f.Ycalc, TMatrix{}, 1, 2, 1000, 1e-8, 0, f.B,
                       f.V, f.stats);

    // 2 points for 2 parameters leave no residual degree of freedom. The entry reports too few
    // points and leaves the statistics alone, yet B and Ycalc are still filled.
    EXPECT_EQ(LastMathError(), MathTooFewPoints);
    EXPECT_EQ(LastFitError(), MathOk);
    EXPECT_EQ(f.stats.ResidualVariance, 1);
    EXPECT_EQ(f.stats.DFResidual, 6);
    EXPECT_NEAR(f.B[1], 2.0, 1e-14);
    EXPECT_NEAR(f.Ycalc[2], 5.0, 1e-14);
}

// The code after the entry is the regression test's, on which the calibration decides; the fit's
// own failure stays readable beside it.
TEST_F(NumericTest, FailedFitIsFollowedByStatisticsAndStaysReadable) {
    // Every x in the range 1..4 equals 2, so the line's design is singular.
    const TVector X{0, 2, 2, 2, 2};
    const TVector Y{0, 1, 2, 3, 4};
    Fit f;
    f.B = {0.5, 0.25};

    FitRegressionModel(Kind(TRegType::REG_LIN), X, Y, f.Ycalc, TMatrix{}, 1, 4, 1000, 1e-8, 0, f.B,
                       f.V, f.stats);

    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(LastFitError(), MathSingular);
    // The failed fit keeps the starting B, and Ycalc is built from it: 0.5 + 0.25·2 = 1 at each
    // point. DFResidual is 4 - 2 = 2.
    EXPECT_EQ(f.B, (TVector{0.5, 0.25}));
    EXPECT_EQ(f.Ycalc, (TVector{0, 1, 1, 1, 1}));
    EXPECT_EQ(f.stats.DFResidual, 2);
}

TEST_F(NumericTest, IterationLimitIsTheFitsCodeNotTheEntrys) {
    const TVector X{0, 1, 2, 3, 4, 5, 6};
    TVector Y(7, 0.0);
    // The calibration's 2/1 fraction with a small wobble added, so a single iteration cannot
    // converge.
    for (int k = 1; k <= 6; ++k)
        Y[k] = (2 * X[k] + 0.5 * X[k] * X[k]) / (1 + 0.3 * X[k]) + 0.01 * std::sin(3.0 * k);
    Fit f;
    f.B = {0, 1, 1, 1};

    // MaxIter 1 with tolerance 1e-12.
    FitRegressionModel(Fraction(false, 2, 1), X, Y, f.Ycalc, TMatrix{}, 1, 6, 1, 1e-12, 0, f.B, f.V,
                       f.stats);

    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(LastFitError(), MathNoConvergence);
    // Parameters 1..3 over 6 points leave 3 residual degrees of freedom.
    EXPECT_EQ(f.stats.DFResidual, 3);
}

// With MaxIter = 0 and no zero start nothing reports: the entry must not pass on what an earlier
// routine left as the fit's outcome.
TEST_F(NumericTest, FitThatRunsNothingReportsSuccess) {
    const TVector X{0, 1, 2, 3, 4, 5};
    const TVector Y{0, 1.5, 2.6, 3.4, 4.1, 4.5};
    Fit f;
    // B[0] lies below the first index 1, so no fitted start is 0 and no linear start is computed.
    f.B = {0, 1, 0.1, 0.2};
    // A stale code from an earlier routine, which the entry must not report as the fit's result.
    SetLastMathError(MathLambdaTooLarge);

    FitRegressionModel(Fraction(false, 2, 1), X, Y, f.Ycalc, TMatrix{}, 1, 5, 0, 1e-8, 0, f.B, f.V,
                       f.stats);

    EXPECT_EQ(LastFitError(), MathOk);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(f.B, (TVector{0, 1, 0.1, 0.2}));
    // At x = 2: (1·2 + 0.1·4) / (1 + 0.2·2) = 2.4 / 1.4.
    EXPECT_DOUBLE_EQ(f.Ycalc[2], (2 + 0.1 * 4) / (1 + 0.2 * 2));
}

// MaxIter = 0 with a zero among the starting values gives the starting values with their fitted
// values and statistics.
TEST_F(NumericTest, StartingValuesOnlyWithEachDeterministicOptimiser) {
    const TVector X{0, 1, 2, 3, 4, 5, 6};
    TVector Y(7, 0.0);
    for (int k = 1; k <= 6; ++k)
        Y[k] = (2 * X[k] + 0.5 * X[k] * X[k]) / (1 + 0.3 * X[k]);
    for (int optimizer : {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS}) {
        SCOPED_TRACE(optimizer);
        SelectOptimizer(optimizer);
        Fit f;

        // MaxIter 0 on exact data: only the starting values are computed, and the fitted values
        // and statistics follow from them.
        FitRegressionModel(Fraction(false, 2, 1), X, Y, f.Ycalc, TMatrix{}, 1, 6, 0, 1e-8, 0, f.B,
                           f.V, f.stats);

        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_EQ(LastFitError(), MathOk);
        // Exact data: the linearised start is the model.
        EXPECT_NEAR(f.B[1], 2.0, 1e-9);
        EXPECT_NEAR(f.B[2], 0.5, 1e-9);
        EXPECT_NEAR(f.B[3], 0.3, 1e-9);
        EXPECT_NEAR(f.Ycalc[6], Y[6], 1e-9);
        EXPECT_NEAR(f.stats.R2, 1.0, 1e-9);
    }
    // The optimiser choice is shared state; restoring Marquardt keeps later tests independent of
    // this one.
    SelectOptimizer(OptimizerMarquardt);
}

// The same for the kinds of the calibration fitted by their own units: B is what the unit's
// estimates give (all 1 for a typed model), with the fitted values of those.
struct StartCase {
    const char* name;
    TModel model;
    TInitialEstimatesProc estimates; // none: a typed model, all parameters 1
    const char* expression = nullptr;
    double (*f)(double x) = nullptr; // the data; none: a rising curve with a bend
};

class StartingValuesTest : public NumericTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartingValuesTest, AreTheUnitsOwnWithEachDeterministicOptimiser) {
    const StartCase& c = GetParam();
    if (c.expression != nullptr)
        SetUserFunction(c.expression);
    const int first = FirstParamIndex(c.model);
    const int last = LastParamIndex(c.model);
    TVector X(21, 0.0);
    TVector Y(21, 0.0);
    for (int k = 1; k <= 20; ++k) {
        X[k] = 0.5 * k;
        Y[k] = c.f != nullptr ? c.f(X[k])
                              : 1 + 9 / (1 + std::exp(-1.2 * X[k] + 6)) + 3 * std::exp(-0.3 * X[k]);
    }
    for (int optimizer : {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS}) {
        SCOPED_TRACE(optimizer);
        SelectOptimizer(optimizer);
        Fit f;
        // All zeros ask the fit for its own starting values.
        f.B.assign(static_cast<std::size_t>(last) + 1, 0.0);

        FitRegressionModel(c.model, X, Y, f.Ycalc, TMatrix{}, 1, 20, 0, 1e-8, 0, f.B, f.V, f.stats);

        EXPECT_EQ(LastMathError(), MathOk);
        TVector expected(static_cast<std::size_t>(last) + 1, 0.0);
        // The expected start is the unit's estimate on the same data and range, so the test needs
        // no fixed numbers.
        if (c.estimates != nullptr)
            c.estimates(X, Y, 1, 20, expected);
        else
            std::fill(expected.begin() + first, expected.end(), 1.0);
        for (int i = first; i <= last; ++i) {
            // Checks that the start is nonzero as well as equal, so a start left at the zero fill
            // cannot pass.
            EXPECT_NE(f.B[i], 0.0) << i;
            EXPECT_EQ(f.B[i], expected[i]) << i;
        }
        // Exact equality: the fitted values must be the model evaluated at the returned B.
        for (int k = 1; k <= 20; ++k)
            EXPECT_EQ(f.Ycalc[k], EvalModel(c.model, f.B, X[k])) << k;
        // 20 points minus the number of fitted parameters; two exponentials with constant give 20
        // - 5 = 15.
        EXPECT_EQ(f.stats.DFResidual, 20 - (last - first + 1));
    }
    SelectOptimizer(OptimizerMarquardt);
}

// Only the exponential case brings its own data, 1 + 10e^(-1.5x) + 5e^(-0.2x); the others use the
// default rising curve.
INSTANTIATE_TEST_SUITE_P(
    CalibrationKinds, StartingValuesTest,
    ::testing::Values(
        StartCase{"TwoExponentialsWithConstant", Exponentials(true, 2), uexpfit::InitialEstimates,
                  nullptr,
                  [](double x) { return 1 + 10 * std::exp(-1.5 * x) + 5 * std::exp(-0.2 * x); }},
        StartCase{"LogisticWithConstant", Logistic(true, false), ulogifit::InitialEstimates},
        StartCase{"LogisticWithConstantGeneral", Logistic(true, true), ulogifit::InitialEstimates},
        StartCase{"Hill", Hill(false), uhillfit::InitialEstimates},
        StartCase{"Michaelis", Kind(TRegType::REG_MICH), umichfit::InitialEstimates},
        StartCase{"FourParameterLogisticTyped", Kind(TRegType::REG_EVAL), nullptr,
                  "((A-D)/(1+((x/C)^B))) + D"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// The calibration's typed four-parameter logistic starts from all 1 when asked to estimate: A - D
// is then 0, the curve has no slope in C and B, and Marquardt meets a singular system. The entry's
// code is the regression test's 0, on which the calibration would keep the fit; the fit's own code
// tells the truth.
TEST_F(NumericTest, FourParameterLogisticFromAllOnesFailsReadably) {
    SetUserFunction("((A-D)/(1+((x/C)^B))) + D");
    TVector X(21, 0.0);
    TVector Y(21, 0.0);
    // In the typed letters, A = 0.1, D = 3, C = 5 and B = 2, over x = 0.5..10.
    for (int k = 1; k <= 20; ++k) {
        X[k] = 0.5 * k;
        Y[k] = (0.1 - 3) / (1 + std::pow(X[k] / 5, 2)) + 3;
    }
    Fit f;
    // All zeros make the typed model start from all 1.
    f.B.assign(5, 0.0);

    FitRegressionModel(Kind(TRegType::REG_EVAL), X, Y, f.Ycalc, TMatrix{}, 1, 20, 1000, 1e-8, 0,
                       f.B, f.V, f.stats);

    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NE(LastFitError(), MathOk);
    // Statistics are still computed: 20 points minus 4 parameters.
    EXPECT_EQ(f.stats.DFResidual, 16);
}

// A kind fitted by its own unit is evaluated with the options that unit's latest fit stored, not
// with those of the model passed: evaluate after fitting with the same options.
TEST_F(NumericTest, EvalModelOfAUnitKindUsesItsLatestFitsOptions) {
    TVector X(21, 0.0);
    TVector Y(21, 0.0);
    for (int k = 1; k <= 20; ++k) {
        X[k] = 0.5 * k;
        Y[k] = 2 + 5 * std::exp(-0.4 * X[k]);
    }
    // The data are one decaying exponential plus a constant. The second exponential's A2 = 1 and
    // a2 = 0.1 count only when the stored options include it.
    const TVector B{2, 5, 0.4, 1, 0.1};
    Fit f;
    f.B.assign(5, 1.0);

    // MaxIter 0 with a start free of zeros: the fit only records the unit's options, here a
    // constant term and two exponentials.
    FitRegressionModel(Exponentials(true, 2), X, Y, f.Ycalc, TMatrix{}, 1, 20, 0, 1e-8, 0, f.B, f.V,
                       f.stats);
    const double two = 2 + 5 * std::exp(-0.4 * 3) + 1 * std::exp(-0.1 * 3);
    // The model passed says one exponential without constant, yet the value includes Y0 and both
    // terms.
    EXPECT_DOUBLE_EQ(EvalModel(Exponentials(false, 1), B, 3.0), two);

    FitRegressionModel(Exponentials(false, 1), X, Y, f.Ycalc, TMatrix{}, 1, 20, 0, 1e-8, 0, f.B,
                       f.V, f.stats);
    // After the one-exponential fit the stored options win again: the constant and the second term
    // drop out.
    EXPECT_DOUBLE_EQ(EvalModel(Exponentials(true, 2), B, 3.0), 5 * std::exp(-0.4 * 3));
}

struct RefusedCase {
    const char* name;
    TModel model;
    TVector X;
    TVector Y;
    TMatrix U;
};

class RefusedFitTest : public NumericTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFitTest, NothingIsTouched) {
    const RefusedCase& c = GetParam();
    Fit f;
    // Every output is preset with a sentinel, so any write shows up.
    f.Ycalc = {7};
    f.B = {8};
    f.V = {{9}};
    f.stats = {1, 2, 3, 4, 5, 6};

    // Range 1..4, which Four covers with its indices 0..4.
    FitRegressionModel(c.model, c.X, c.Y, f.Ycalc, c.U, 1, 4, 100, 1e-8, 0, f.B, f.V, f.stats);

    // Both codes report the dimension error, and nothing is written.
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(LastFitError(), MathDimension);
    EXPECT_EQ(f.Ycalc, TVector{7});
    EXPECT_EQ(f.B, TVector{8});
    EXPECT_EQ(f.V, TMatrix{{9}});
    EXPECT_EQ(f.stats.DFResidual, 6);
}

// Indices 0..4, each holding its own index, enough for the range 1..4 used by every refused case.
const TVector Four{0, 1, 2, 3, 4};

// ShortY and ShortX end below index 4, and row 4 of PredictorsMissing lacks column 2. The other
// cases have a negative degree, no exponential, no parameter or an unknown kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFitTest,
    ::testing::Values(RefusedCase{"ShortY", Kind(TRegType::REG_LIN), Four, {0, 1, 2, 3}, {}},
                      RefusedCase{"ShortX", Polynomial(2), {0, 1, 2}, Four, {}},
                      RefusedCase{"PredictorsMissing",
                                  Multiple(true, 2),
                                  Four,
                                  Four,
                                  {{}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1}}},
                      RefusedCase{"NegativeDegree", Polynomial(-1), Four, Four, {}},
                      RefusedCase{"NoExponential", Exponentials(true, 0), Four, Four, {}},
                      RefusedCase{
                          "NoParameter", Multiple(false, 0), Four, Four, {{}, {}, {}, {}, {}}},
                      RefusedCase{"UnknownKind", Kind(static_cast<TRegType>(-1)), Four, Four, {}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Every kind fitted on synthetic data

using Formula = std::function<double(double x, const TVector& B)>;

struct KindCase {
    const char* name;
    TModel model;
    TVector B; // the true parameters, 0..last
    Formula f; // the model written out independently of the library
    double x0; // points at x0, x0 + dx, ...
    double dx;
    // Number of points, stored at indices 1..n.
    int n;
    double tol;                       // relative tolerance on the fitted parameters
    const char* expression = nullptr; // REG_EVAL: the registered text
    TVector start = {};               // starting values; none: all 0, computed by the fit
};

// Fits the case from its starting values, or from all-zero ones (computed by the fit's own
// estimates), with the given optimiser.
void CheckKindFit(const KindCase& c, int optimizer, double svdTol) {
    // The optimiser and the registered expression are shared state, so both are set before the fit
    // reads them.
    SelectOptimizer(optimizer);
    if (c.expression != nullptr)
        SetUserFunction(c.expression);
    const int first = FirstParamIndex(c.model);
    const int last = LastParamIndex(c.model);
    TVector X(static_cast<std::size_t>(c.n) + 1, 0.0);
    TVector Y = X;
    TMatrix U;
    // Only multiple regression gets a predictor matrix; the other kinds pass U empty.
    if (c.model.RegType == TRegType::REG_MULT)
        AllocMatrix(U, c.n, c.model.Nvar);
    for (int k = 1; k <= c.n; ++k) {
        X[k] = c.x0 + (k - 1) * c.dx;
        double y;
        if (c.model.RegType == TRegType::REG_MULT) {
            y = c.model.Mult_ConsTerm ? c.B[0] : 0.0;
            for (int j = 1; j <= c.model.Nvar; ++j) {
                // x^(j/2) + cos(jx) keeps the predictor columns from being multiples of one
                // another.
                U[k][j] = std::pow(X[k], 0.5 * j) + std::cos(j * X[k]);
                y += c.B[j] * U[k][j];
            }
        } else {
            y = c.f(X[k], c.B);
        }
        // A small wobble keeps the residual variance positive without moving the optimum far.
        Y[k] = y * (1 + 1e-5 * std::sin(2.7 * k));
    }
    Fit f;
    f.B = c.start;
    // A start shorter than last + 1, which is empty by default, is padded with zeros; the zeros
    // ask for computed starting values.
    f.B.resize(static_cast<std::size_t>(last) + 1, 0.0);

    FitRegressionModel(c.model, X, Y, f.Ycalc, U, 1, c.n, 2000, 1e-10, svdTol, f.B, f.V, f.stats);

    EXPECT_EQ(LastMathError(), MathOk);
    // BFGS's line search gives up right at the minimum of these sums of squares (see the
    // nonlinear fit tests), which its code says.
    if (optimizer == OptimizerBFGS) {
        EXPECT_THAT(LastFitError(), ::testing::AnyOf(MathOk, MathNoConvergence));
    } else {
        EXPECT_EQ(LastFitError(), MathOk);
    }
    // The tolerance is relative to the true value. Every case has nonzero true values over
    // first..last, since a true value of 0 would demand exact recovery.
    for (int i = first; i <= last; ++i)
        EXPECT_NEAR(f.B[i], c.B[i], c.tol * std::fabs(c.B[i])) << ModelParamName(c.model, i);
    for (int k = 1; k <= c.n; ++k) {
        // For multiple regression the value is compared with itself, since EvalModel has no
        // predictors to use.
        const double expected =
            c.model.RegType == TRegType::REG_MULT ? f.Ycalc[k] : EvalModel(c.model, f.B, X[k]);
        EXPECT_EQ(f.Ycalc[k], expected) << k;
    }
    EXPECT_NEAR(f.stats.R2, 1.0, 1e-5);
    // DFModel counts the fitted parameters less one, so Polynomial(4) gives 4.
    EXPECT_EQ(f.stats.DFModel, last - first);
    EXPECT_EQ(f.stats.DFResidual, c.n - (last - first + 1));
    EXPECT_GT(f.stats.ResidualVariance, 0.0);
    // The covariance over the fitted range must be symmetric, with positive variances.
    for (int i = first; i <= last; ++i) {
        EXPECT_GT(f.V[i][i], 0.0) << i;
        for (int j = first; j <= last; ++j)
            EXPECT_EQ(f.V[i][j], f.V[j][i]);
    }
    SelectOptimizer(OptimizerMarquardt);
}

// Evaluates a rational fraction independently of the library: the numerator by Horner over
// B[0..deg1], and the denominator as 1 + B[deg1+1]x + ... + B[deg1+deg2]x^deg2. For 2/1 this gives
// (B0 + B1x + B2x²) / (1 + B3x).
double Rational(double x, const TVector& B, int deg1, int deg2) {
    double p = 0;
    for (int i = deg1; i >= 0; --i)
        p = p * x + B[static_cast<std::size_t>(i)];
    double q = 0;
    // Folding from the highest coefficient and multiplying by x at each step leaves no constant in
    // q, so the 1 is added only once, below.
    for (int i = deg1 + deg2; i > deg1; --i)
        q = (q + B[static_cast<std::size_t>(i)]) * x;
    return p / (1 + q);
}

// clang-format off
const KindCase LinearKinds[] = {
    {"Line", Kind(TRegType::REG_LIN), {1.5, -0.25},
     [](double x, const TVector& B) { return B[0] + B[1] * x; }, 0, 0.5, 20, 1e-3},
    {"MultipleWithConstant", Multiple(true, 3), {1, 2, -3, 0.5}, nullptr, 0.5, 0.5, 20, 1e-3},
    {"MultipleWithoutConstant", Multiple(false, 2), {0, 2, -3}, nullptr, 0.5, 0.5, 20, 1e-3},
    {"Polynomial", Polynomial(4), {1, -2, 0.5, 0.25, -0.02},
     [](double x, const TVector& B) {
         // Horner form of B0 + B1x + ... + B4x^4.
         return B[0] + x * (B[1] + x * (B[2] + x * (B[3] + x * B[4])));
     }, 0, 0.5, 20, 1e-2},
};
// clang-format on

// The step of a logistic or Hill curve from A to B.
double Step(double A, double B, double d) {
    // d is the denominator: d = 1 gives B, and a growing d tends to A.
    return A + (B - A) / d;
}

// Each row: name, model, true parameters, the formula, points x0, x0 + dx, ... (n of them),
// relative tolerance of the parameters, and where needed the typed text and the starting values.
// clang-format off
const KindCase IterativeKinds[] = {
    {"TwoExponentialsWithConstant", Exponentials(true, 2), {1, 10, 1.5, 5, 0.2},
     [](double x, const TVector& B) {
         return B[0] + B[1] * std::exp(-B[2] * x) + B[3] * std::exp(-B[4] * x);
     }, 0, 0.5, 21, 1e-3},
    {"IncreasingExponentialWithConstant", IncreasingExponential(true), {1, 5, 0.5},
     [](double x, const TVector& B) { return B[0] + B[1] * (1 - std::exp(-B[2] * x)); },
     0.5, 0.5, 20, 1e-3},
    {"ExponentialLinear", Kind(TRegType::REG_EXLIN), {5, 0.8, 0.3},
     [](double x, const TVector& B) { return B[0] * (1 - std::exp(-B[1] * x)) + B[2] * x; },
     0.5, 0.5, 20, 1e-3},
    {"LogisticWithConstant", Logistic(true, false), {1, 10, 1, 5},
     [](double x, const TVector& B) { return Step(B[0], B[1], 1 + std::exp(-B[2] * x + B[3])); },
     0.5, 0.5, 20, 1e-3},
    {"LogisticWithConstantGeneral", Logistic(true, true), {1, 10, 1, 5, 0.7},
     [](double x, const TVector& B) {
         return Step(B[0], B[1], std::pow(1 + std::exp(-B[2] * x + B[3]), B[4]));
     }, 0.5, 0.5, 20, 1e-2},
    {"Power", Kind(TRegType::REG_POWER), {2, 1.5},
     [](double x, const TVector& B) { return B[0] * std::pow(x, B[1]); },
     0.5, 0.5, 20, 1e-3},
    {"Gamma", Kind(TRegType::REG_GAMMA), {0, 2, 0.5, 2, 1.5},
     [](double x, const TVector& B) {
         // The value is zero at or before the shift b; with x0 = 1 and b = 0.5, every point lies
         // beyond it.
         return x <= B[2] ? 0.0 : B[1] * std::pow(x - B[2], B[3]) * std::exp(-(x - B[2]) / B[4]);
     }, 1, 0.5, 20, 1e-2},
    {"Michaelis", Kind(TRegType::REG_MICH), {10, 2},
     [](double x, const TVector& B) { return B[0] * x / (B[1] + x); },
     0.5, 0.5, 20, 1e-3},
    {"IntegratedMichaelisFittingS0", IntegratedMichaelis(TMintVar::Var_T, true), {10, 2, 1},
     [](double x, const TVector& B) {
         // s0 - Km W[(s0/Km) exp((s0 - Vmax t)/Km)], with B = {s0, Km, Vmax}.
         const double w = LambertW(B[0] / B[1] * std::exp((B[0] - B[2] * x) / B[1]), true, false);
         return B[0] - B[1] * w;
     }, 0.5, 0.5, 20, 1e-2},
    {"Hill", Hill(false), {0, 10, 3, 2},
     [](double x, const TVector& B) { return B[1] / (1 + std::pow(B[2] / x, B[3])); },
     0.5, 0.5, 20, 1e-3},
    {"AcidBase", Kind(TRegType::REG_PK), {1, 9, 6},
     [](double x, const TVector& B) { return Step(B[0], B[1], 1 + std::pow(10.0, B[2] - x)); },
     3, 0.3, 20, 1e-3},
    // The letters in the order they appear: A, D, C, B. Not from all 1, the typed model's own
    // start, where A - D is 0 and the curve has no slope in C and B (see
    // FourParameterLogisticFromAllOnesFailsReadably).
    {"FourParameterLogisticTyped", Kind(TRegType::REG_EVAL), {0, 0.1, 3, 5, 2},
     [](double x, const TVector& B) {
         // B[1..4] are A, D, C and B, matching ((A-D)/(1+(x/C)^B)) + D.
         return (B[1] - B[2]) / (1 + std::pow(x / B[3], B[4])) + B[2];
     }, 0.5, 0.5, 20, 1e-3, "((A-D)/(1+((x/C)^B))) + D", {0, 0.5, 2.5, 4, 1.5}},
    {"FractionOfTheCalibration", Fraction(false, 2, 1), {0, 2, 0.5, 0.3},
     [](double x, const TVector& B) { return Rational(x, B, 2, 1); },
     0.5, 0.5, 20, 1e-3},
    {"FractionWithConstant", Fraction(true, 1, 1), {1, 2, 0.2},
     [](double x, const TVector& B) { return Rational(x, B, 1, 1); },
     0.5, 0.5, 20, 1e-3},
};
// clang-format on

class LinearKindFit : public NumericTest,
                      public ::testing::WithParamInterface<std::tuple<KindCase, double>> {};

TEST_P(LinearKindFit, RecoversTheParameters) {
    // Linear kinds run with Marquardt selected; the second tuple value is the SVD tolerance, 0 or
    // 1e-15.
    CheckKindFit(std::get<0>(GetParam()), OptimizerMarquardt, std::get<1>(GetParam()));
}

// Each linear case runs twice: tolerance 0 is named _GaussJordan and 1e-15 is named _SVD.
INSTANTIATE_TEST_SUITE_P(GaussJordanAndSVD, LinearKindFit,
                         ::testing::Combine(::testing::ValuesIn(LinearKinds),
                                            ::testing::Values(0.0, 1e-15)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) > 0 ? "_SVD" : "_GaussJordan");
                         });

class IterativeKindFit : public NumericTest,
                         public ::testing::WithParamInterface<std::tuple<KindCase, int>> {};

TEST_P(IterativeKindFit, RecoversTheParametersFromComputedStartingValues) {
    // Every iterative case runs with each deterministic optimiser and tolerance 0.
    CheckKindFit(std::get<0>(GetParam()), std::get<1>(GetParam()), 0.0);
}

const char* OptimizerName(int optimizer) {
    switch (optimizer) {
    case OptimizerMarquardt:
        return "Marquardt";
    case OptimizerSimplex:
        return "Simplex";
    default:
        // Any other value is labelled BFGS, the only optimiser left in the instantiation.
        return "BFGS";
    }
}

// Names join the case and the optimiser, as in Power_Simplex.
INSTANTIATE_TEST_SUITE_P(EachOptimiser, IterativeKindFit,
                         ::testing::Combine(::testing::ValuesIn(IterativeKinds),
                                            ::testing::Values(OptimizerMarquardt, OptimizerSimplex,
                                                              OptimizerBFGS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    OptimizerName(std::get<1>(info.param));
                         });

} // namespace
} // namespace kyt
