/*
 * Runs the calibration battery of 28 fits on the demo standards and on made-up data. It checks
 * each fit's parameters and its quality lines (n, s, r, r2, r2a, and the F value with its critical
 * value) against reference figures, and that fits which fail are left out while the rest stay in
 * table order. It also checks that a run gives identical results after other fits have changed
 * this thread's settings, and when run on several threads at once.
 */
#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "calibration/fitting_battery.h"
#include "numeric/nonlinear_fit.h"
#include "tests/calibration/demo_fixture.h"

#include <cmath>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kyt {
namespace {

using testing::ElementsAre;

// Returns the first fit with that formula name, or null so a test can assert that it is present.
const TFormulaClass* Find(const std::vector<TFormulaClass>& fits, const std::string& name) {
    for (const TFormulaClass& fit : fits)
        if (fit.FormulaName == name)
            return &fit;
    return nullptr;
}

// name=value items and "label=value" / "label = value" quality lines as numbers.
double ValueOf(const std::string& line) {
    // Takes the text after the last '=', so both "a=-0.13" and "F(p ~ 0.95) = 6.6" yield their
    // number. Without any '=', npos + 1 wraps to 0 and the whole line is parsed.
    const size_t equals = line.rfind('=');
    return double(*ParseCalibrationReal(std::string_view(line).substr(equals + 1)));
}

void ExpectRelative(const std::string& line, double expected, double relative) {
    // The tolerance scales with the expected value, so an expected 0 demands an exact match.
    EXPECT_NEAR(ValueOf(line), expected, std::fabs(expected) * relative) << line;
}

std::vector<std::string> Names(const std::vector<TFormulaClass>& fits) {
    std::vector<std::string> names;
    for (const TFormulaClass& fit : fits)
        names.push_back(fit.FormulaName);
    return names;
}

TEST(CalibrationBattery, TableHoldsTheTwentyEightFitsInOrder) {
    const auto& fits = CalibrationBatteryFits();
    ASSERT_EQ(fits.size(), 28u);
    EXPECT_EQ(fits[0].Name, "Linear Gauss");
    EXPECT_EQ(fits[7].Name, "4 Parameter Marquardt");
    EXPECT_EQ(fits[10].Name, "Linear Singular");
    EXPECT_EQ(fits[11].Name, "Polynomial Singular");
    EXPECT_EQ(fits[19].Name, "Rational Simplex");
    EXPECT_EQ(fits[27].Name, "Rational BFGS");
    // Every name identifies its model in the calibration file.
    for (const TBatteryFit& fit : fits)
        EXPECT_NE(FormulaToIndex(fit.Name), 255) << fit.Name;
}

// Both linear methods must agree on the same figures to within 1e-9.
TEST(CalibrationBattery, DemoFiguresAtTenAndFifteenMl) {
    const auto fits10 = RunCalibrationBattery(test::DemoUnitODs(test::Demo10), test::DemoODs);
    for (const char* name : {"Linear Gauss", "Linear Singular"}) {
        const TFormulaClass* linear = Find(fits10, name);
        ASSERT_TRUE(linear) << name;
        EXPECT_EQ(linear->Formula, "y = a + b.x");
        ASSERT_EQ(linear->Parameters.size(), 2u);
        EXPECT_THAT(linear->Parameters[0], testing::StartsWith("a="));
        ExpectRelative(linear->Parameters[0], -0.131258092118792, 1e-9);
        ExpectRelative(linear->Parameters[1], 4.65346051228961, 1e-9);
        const auto& c = linear->Correlations;
        ASSERT_EQ(c.size(), 7u);
        EXPECT_EQ(c[0], "n=7");
        EXPECT_THAT(c[1], testing::StartsWith("s="));
        ExpectRelative(c[1], 0.128363939649182, 1e-9);
        EXPECT_THAT(c[2], testing::StartsWith("r="));
        ExpectRelative(c[2], std::sqrt(0.996063443446559), 1e-9);
        EXPECT_THAT(c[3], testing::StartsWith("r2="));
        ExpectRelative(c[3], 0.996063443446559, 1e-9);
        EXPECT_THAT(c[4], testing::StartsWith("r2a="));
        EXPECT_THAT(c[5], testing::StartsWith("F(1, 5) = "));
        // F = r2 / ((1 - r2) / 5) = 0.996063 / 0.000787311, about 1265.15. The 5 is n = 7 less the
        // two parameters.
        ExpectRelative(c[5], 1265.14560368245, 1e-9);
        EXPECT_THAT(c[6], testing::StartsWith("F(p ~ 0.95) = "));
        ExpectRelative(c[6], 6.60789097370337, 1e-9);
    }
    const TFormulaClass* poly = Find(fits10, "Polynomial Gauss");
    ASSERT_TRUE(poly);
    // Five coefficients; these are checked only to 1e-7, looser than the linear figures.
    const double b[] = {0.00317785056632102, 3.92975007192303, -0.722243868351974, 2.66945278033843,
                        -1.26187835894473};
    ASSERT_EQ(poly->Parameters.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        ExpectRelative(poly->Parameters[i], b[i], 1e-7);
    ExpectRelative(poly->Correlations[1], 0.0175191890881647, 1e-9);

    const auto fits15 = RunCalibrationBattery(test::DemoUnitODs(test::Demo15), test::DemoODs);
    const TFormulaClass* linear15 = Find(fits15, "Linear Gauss");
    ASSERT_TRUE(linear15);
    ExpectRelative(linear15->Parameters[0], -0.153246438371521, 1e-9);
    ExpectRelative(linear15->Parameters[1], 4.47865056566589, 1e-9);
}

// The blank at (0, 0) leaves the constant terms' estimates at 0; the fits start elsewhere and
// are listed with their s.
TEST(CalibrationBattery, ExponentialAndLogisticFitsOfTheDemoStandardsAreListed) {
    // The linear fit's s is the bar each listed curve must beat.
    const auto fits = RunCalibrationBattery(test::DemoUnitODs(test::Demo10), test::DemoODs);
    const double linearS = ValueOf(Find(fits, "Linear Gauss")->Correlations[1]);
    // Marquardt and BFGS take the two exponentials into a singular corner here: truly failed,
    // those two stay out.
    for (const std::string name : {"Exp Simplex", "Log1 Marquardt", "Log1 Simplex", "Log1 BFGS",
                                   "Log2 Marquardt", "Log2 Simplex", "Log2 BFGS"}) {
        const TFormulaClass* fit = Find(fits, name);
        ASSERT_TRUE(fit) << name;
        ASSERT_GE(fit->Correlations.size(), 2u) << name;
        EXPECT_THAT(fit->Correlations[1], testing::StartsWith("s=")) << name;
        const double s = ValueOf(fit->Correlations[1]);
        EXPECT_TRUE(std::isfinite(s) && s >= 0) << name << " " << s;
        EXPECT_LT(s, linearS) << name << ": a curve follows the standards closer than a line";
    }
}

TEST(CalibrationBattery, AnOutlierAmongTheStandardsEndsTheBattery) {
    // The general logistic's damping fell by tenths until it was zero and then never grew again:
    // the battery ran on without end (found by the calibration editor's fuzz target).
    const std::vector<double> standards = {0, 0.5, 1, 2, 3, 4, 5};
    // The fifth unit value, about 8.7, sits far above its neighbours, which rise smoothly towards
    // 1.07.
    const std::vector<double> unit = {0,
                                      0.1249387366083,
                                      0.259637310505756,
                                      0.488116639021126,
                                      8.698970004336019,
                                      0.886056647693163,
                                      1.07058107428571};
    // The same points run with x and y swapped as well, so the outlier is tried on both axes.
    for (const auto& [x, y] : {std::pair(standards, unit), std::pair(unit, standards)}) {
        const auto fits = RunCalibrationBattery(x, y);
        ASSERT_FALSE(fits.empty());
        EXPECT_EQ(fits.front().FormulaName, "Linear Gauss");
    }
}

TEST(CalibrationBattery, FailedFitsAreAbsentAndTheRestKeepTableOrder) {
    // Three points leave the exponential, logistic, Hill and expression models with no degrees
    // of freedom, and the polynomial and rational ones too.
    const auto fits = RunCalibrationBattery({0, 0.5, 1}, {0, 1, 2.1});
    EXPECT_THAT(Names(fits), ElementsAre("Linear Gauss", "Michaelis Marquardt", "Linear Singular",
                                         "Michaelis Simplex", "Michaelis BFGS"));
    // A fit whose r2 exceeds 1 keeps s as its second line and has no r lines.
    for (const TFormulaClass& fit : fits) {
        EXPECT_EQ(fit.Correlations[0], "n=3");
        EXPECT_THAT(fit.Correlations[1], testing::StartsWith("s="));
        EXPECT_TRUE(fit.Correlations.size() == 4 || fit.Correlations.size() == 7);
    }
    // No points give no fits at all.
    EXPECT_TRUE(RunCalibrationBattery({}, {}).empty());
}

TEST(CalibrationBattery, ExpressionFitsListTheirLettersAndRecoverAFourParameterCurve) {
    // OD = D + (A - D) / (1 + (x / C)^B) with A = 0.05, D = 6, C = 0.8, B = 1.7.
    std::vector<double> x, y;
    // Eleven exact points from x = 0 to 1.5, so a correct four-parameter fit leaves s near zero.
    for (int i = 0; i <= 10; ++i) {
        x.push_back(0.15 * i);
        y.push_back(6 + (0.05 - 6) / (1 + std::pow(x.back() / 0.8, 1.7)));
    }
    const auto fits = RunCalibrationBattery(x, y);
    const TFormulaClass* four = Find(fits, "4 Parameter Marquardt");
    ASSERT_TRUE(four);
    EXPECT_EQ(four->Formula, std::string("y = ") + FourParameterExpression);
    const double expected[] = {0.05, 6, 0.8, 1.7};
    // Parameters are listed in the order A, D, C, B, not alphabetically.
    const char* letters[] = {"A=", "D=", "C=", "B="};
    ASSERT_EQ(four->Parameters.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_THAT(four->Parameters[i], testing::StartsWith(letters[i]));
        ExpectRelative(four->Parameters[i], expected[i], 1e-4);
    }
    EXPECT_LT(ValueOf(four->Correlations[1]), 1e-6);

    // Five-parameter fits may fail on this data; their letters are checked only when they are
    // listed.
    for (const char* name : {"5 Parameter Marquardt", "5 Parameter Simplex", "5 Parameter BFGS"})
        if (const TFormulaClass* five = Find(fits, name)) {
            ASSERT_EQ(five->Parameters.size(), 5u) << name;
            const char* fiveLetters[] = {"A=", "D=", "C=", "B=", "E="};
            for (size_t i = 0; i < 5; ++i)
                EXPECT_THAT(five->Parameters[i], testing::StartsWith(fiveLetters[i]));
        }
}

TEST(CalibrationBattery, RunsAreRepeatableAroundOtherFitsAndAcrossThreads) {
    const auto x = test::DemoUnitODs(test::Demo10);
    const auto& y = test::DemoODs;
    const auto first = RunCalibrationBattery(x, y);
    // Another fit between the two changes this thread's optimiser, bounds and expression.
    TFitSettings other;
    other.BoundMin = -1;
    other.BoundMax = 1;
    other.MaxIter = 3;
    FitOne({"5 Parameter Simplex", TModel{TRegType::REG_EVAL}, "A*x^B", TFitMethod::Simplex}, other,
           x, y);
    SelectOptimizer(OptimizerAnnealing);
    // The comparison needs every formula, parameter line and quality line to match character for
    // character.
    EXPECT_EQ(RunCalibrationBattery(x, y), first);

    std::vector<std::vector<TFormulaClass>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = RunCalibrationBattery(x, y); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, first);
}

// Standards alternating between 0 and 20 leave every model with an s above 1. The best-fit rule
// then falls back to the first entry, Linear Gauss.
TEST(CalibrationBattery, ZigZagStandardsFitNothingWithinOne) {
    const auto fits =
        RunCalibrationBattery(test::DemoUnitODs(test::Demo10), {0, 20, 0, 20, 0, 20, 0});
    ASSERT_FALSE(fits.empty());
    EXPECT_EQ(fits[0].FormulaName, "Linear Gauss");
    for (const TFormulaClass& fit : fits)
        EXPECT_GT(ValueOf(fit.Correlations[1]), 1) << fit.FormulaName;
    EXPECT_EQ(BestFitIndex(fits), 0u);
    ExpectRelative(fits[0].Parameters[0], 8.70773762942703, 1e-9);
    ExpectRelative(fits[0].Parameters[1], -0.270431452668358, 1e-9);
}

} // namespace
} // namespace kyt
