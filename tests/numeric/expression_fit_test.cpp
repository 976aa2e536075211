#include "numeric/expression_evaluator.h"
#include "numeric/expression_fit.h"
#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"

#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The calibration's two typed models.
constexpr const char* FourParameter = "((A-D)/(1+((x/C)^B))) + D";
constexpr const char* FiveParameter = "A+(D/(1+(X/C)^B)^E)";

class ExpressionFit : public ::testing::Test {
protected:
    void SetUp() override { SelectOptimizer(OptimizerMarquardt); }
    void TearDown() override { SelectOptimizer(OptimizerMarquardt); }
};

TEST_F(ExpressionFit, ParameterLetters) {
    const struct {
        const char* text;
        const char* letters;
    } cases[] = {
        {FourParameter, "ADCB"},
        {FiveParameter, "ADCBE"},
        // One variable whatever its case: the first spelling is kept.
        {"a*x + A", "a"},
        {"A1 + B", "AB"},
        {"SIN(K*X)", "K"},
        {"x + y + z", ""},
        {"w*x+v", "wv"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParamLetters(c.text), c.letters);
    }
}

TEST_F(ExpressionFit, RegistrationKeepsTheTextAndItsLetters) {
    SetUserFunction(FourParameter);
    EXPECT_EQ(UserFunctionText(), FourParameter);
    EXPECT_EQ(ParamCount(), 4);
    EXPECT_EQ(ParamLetter(1), "A");
    EXPECT_EQ(ParamLetter(4), "B");
    EXPECT_EQ(ParamLetter(0), "");
    EXPECT_EQ(ParamLetter(5), "");

    SetUserFunction("b*x + a");
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamLetter(1), "b");
}

TEST_F(ExpressionFit, RegistrationDropsAddedFunctions) {
    AddFunction("Twice", [](TArgC, const TVector& ArgV) { return 2 * ArgV[1]; });
    EXPECT_EQ(Evaluate("Twice(2)"), 4);
    SetUserFunction("A*x");
    Evaluate("Twice(2)");
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::UnknownFunction);
}

TEST_F(ExpressionFit, ValueAssignsXAndTheParameters) {
    SetUserFunction(FiveParameter);
    const TVector B{0, 0.1, 3, 2, 1.5, 0.8};
    const double x = 1.3;
    const double expected = 0.1 + 3 / std::pow(1 + std::pow(x / 2, 1.5), 0.8);
    EXPECT_NEAR(UserFunctionValue(x, B), expected, 1e-14);
    // The variables keep the values of the last evaluation.
    EXPECT_EQ(Evaluate("X"), x);
    EXPECT_EQ(Evaluate("E"), 0.8);

    // "a*x + A" has one parameter, so the second term reads it too.
    SetUserFunction("a*x + A");
    EXPECT_EQ(UserFunctionValue(2, TVector{0, 3}), 9);
}

TEST_F(ExpressionFit, NumericalDerivatives) {
    SetUserFunction(FourParameter);
    const TVector B{0, 2.0, 0.05, 1.5, 2.2};
    const double x = 0.9;
    const double y = UserFunctionValue(x, B);
    TVector D(5, 0.0);
    UserFunctionDerivatives(x, y, B, D);
    // Analytic partial derivatives of (A - D) / (1 + u) + D with u = (x/C)^B.
    const double a = B[1], d = B[2], c = B[3], b = B[4];
    const double u = std::pow(x / c, b);
    const double q = 1 + u;
    const double analytic[] = {0, 1 / q, 1 - 1 / q, (a - d) * u * b / (c * q * q),
                               -(a - d) * u * std::log(x / c) / (q * q)};
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(D[i], analytic[i], 1e-3 * std::fabs(analytic[i])) << ParamLetter(i);
    // The parameters are assigned back after each step.
    EXPECT_EQ(Evaluate("B"), 2.2);
}

TEST_F(ExpressionFit, AParameterOfZeroStillGetsAStep) {
    SetUserFunction("A*x + B");
    const TVector B{0, 0.0, 0.0};
    TVector D(3, 0.0);
    UserFunctionDerivatives(3, 0, B, D);
    EXPECT_NEAR(D[1], 3, 1e-9);
    EXPECT_NEAR(D[2], 1, 1e-9);
}

// Points of the registered model at x = 0, 0.25, 0.5, ... for the parameters P.
struct Data {
    TVector x{0};
    TVector y{0};
    int n = 0;
};

Data Sample(const TVector& P, int n) {
    Data d;
    for (int i = 1; i <= n; ++i) {
        const double x = 0.25 * (i - 1);
        d.x.push_back(x);
        d.y.push_back(UserFunctionValue(x, P));
    }
    d.n = n;
    return d;
}

struct FitCase {
    const char* text;
    int optimizer;
    TVector truth;
    TVector start; // all 0, as the calibration gives it, unless stated
};

TEST_F(ExpressionFit, TheCalibrationModelsRecoverTheirParameters) {
    const TVector four{0, 2.0, 0.05, 1.5, 2.2};
    const TVector five{0, 0.1, 3, 2, 1.5, 0.8};
    const FitCase cases[] = {
        // From all ones A = D makes the columns of C and B zero, which Marquardt cannot solve.
        {FourParameter, OptimizerMarquardt, four, {0, 2.6, 0.065, 1.95, 2.86}},
        {FourParameter, OptimizerSimplex, four, {0, 0, 0, 0, 0}},
        {FourParameter, OptimizerBFGS, four, {0, 0, 0, 0, 0}},
        {FiveParameter, OptimizerMarquardt, five, {0, 0, 0, 0, 0, 0}},
        {FiveParameter, OptimizerSimplex, five, {0, 0, 0, 0, 0, 0}},
        {FiveParameter, OptimizerBFGS, five, {0, 0, 0, 0, 0, 0}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ", optimiser " + std::to_string(c.optimizer));
        SelectOptimizer(c.optimizer);
        SetUserFunction(c.text);
        const Data d = Sample(c.truth, 16);
        TVector B = c.start;
        TMatrix V;
        // The calibration's two passes: starting values only, then the fit.
        FitUserFunction(d.x, d.y, 1, d.n, 0, 1e-10, B, V);
        FitUserFunction(d.x, d.y, 1, d.n, 1000, 1e-10, B, V);
        EXPECT_EQ(LastMathError(), MathOk);
        for (int i = 1; i <= ParamCount(); ++i)
            EXPECT_NEAR(B[i], c.truth[i], 1e-5 * std::fabs(c.truth[i])) << ParamLetter(i);
        // V is (J^T J)^-1 at the result.
        for (int i = 1; i <= ParamCount(); ++i)
            EXPECT_GT(V[i][i], 0.0);
    }
}

TEST_F(ExpressionFit, StartingValues) {
    SetUserFunction(FourParameter);
    const Data d = Sample({0, 2.0, 0.05, 1.5, 2.2}, 8);
    TMatrix V;

    // One zero is enough for every parameter to start from 1.
    TVector B{0, 5, 0, 5, 5};
    FitUserFunction(d.x, d.y, 1, d.n, 0, 1e-8, B, V);
    EXPECT_EQ(B, (TVector{0, 1, 1, 1, 1}));

    // Without zeros the given start stands.
    B = {0, 5, 6, 7, 8};
    FitUserFunction(d.x, d.y, 1, d.n, 0, 1e-8, B, V);
    EXPECT_EQ(B, (TVector{0, 5, 6, 7, 8}));

    // Annealing does not start from the given values: the zeros stay.
    SelectOptimizer(OptimizerAnnealing);
    B = {0, 0, 0, 0, 0};
    FitUserFunction(d.x, d.y, 1, d.n, 0, 1e-8, B, V);
    EXPECT_EQ(B, (TVector{0, 0, 0, 0, 0}));

    // A vector too short for the parameters is grown.
    SelectOptimizer(OptimizerSimplex);
    B = {0};
    FitUserFunction(d.x, d.y, 1, d.n, 0, 1e-8, B, V);
    EXPECT_EQ(B, (TVector{0, 1, 1, 1, 1}));
}

TEST_F(ExpressionFit, FailuresOfTheFitAreItsCodes) {
    TMatrix V;
    SetUserFunction("2*x");
    TVector B{0};
    FitUserFunction(TVector{0, 1, 2, 3}, TVector{0, 2, 4, 6}, 1, 3, 100, 1e-8, B, V);
    EXPECT_EQ(LastMathError(), MathDimension);

    // As many parameters as points.
    SetUserFunction("A + B*x");
    B = {0, 1, 1};
    FitUserFunction(TVector{0, 1, 2}, TVector{0, 2, 4}, 1, 2, 100, 1e-8, B, V);
    EXPECT_EQ(LastMathError(), MathDimension);
}

TEST_F(ExpressionFit, TheRegistrationBelongsToItsThread) {
    SetUserFunction(FourParameter);
    std::thread([] {
        EXPECT_EQ(ParamCount(), 0);
        SetUserFunction("A*x");
        EXPECT_EQ(ParamCount(), 1);
    }).join();
    EXPECT_EQ(UserFunctionText(), FourParameter);
    EXPECT_EQ(ParamCount(), 4);
}

} // namespace
} // namespace kyt
