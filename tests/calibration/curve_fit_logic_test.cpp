/*
 * Exercises the curve-fit controller through a recording view and a queue poster. Each test loads
 * a five-point S/V data file, picks a model the way the regression dialog would, fits it, and
 * checks the view calls, the fitted parameters and the derived residual vectors. The fixture
 * writes the file and selects the Marquardt optimiser before each test, so every fit starts from a
 * known optimiser. Battery runs happen on a worker, and their results reach the view only while
 * the poster is drained.
 */
#include "calibration/curve_fit_logic.h"
#include "calibration/regression_model_choice.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/plot_settings.h"
#include "tests/support/queue_poster.h"
#include "tests/support/temp_folder.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Records every view call for comparison: processing, gauge and messages keep each value in call
// order, while memo holds only the last lines shown.
struct FakeView final : ICurveFitView {
    void ShowProcessing(bool on) override { processing.push_back(on); }
    void SetGauge(int percent) override { gauge.push_back(percent); }
    void ShowMemo(const std::vector<std::string>& lines) override { memo = lines; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<bool> processing;
    std::vector<int> gauge;
    std::vector<std::string> memo, messages;
};

class CurveFitLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file lists the title, the variable count, one name per variable, the point count,
        // and then the x y pairs, here five points.
        test::WriteFile(folder / "mm.dat",
                        "Enzyme\n2\nS\nV\n5\n1 1.0\n2 1.6\n4 2.1\n8 2.6\n16 2.8\n");
        SelectOptimizer(OptimizerMarquardt);
    }
    // AcceptModel turns the dialog controls into a model and a reset parameter vector. Both are
    // handed to the logic together with the typed user function.
    void Choose(const TRegFuncChoice& choice) {
        const TModelAccepted accepted = AcceptModel(choice);
        logic.SetModel(accepted.Model, accepted.B, choice.UserFunction);
    }
    test::TempFolder folder;
    FakeView view;
    test::QueuePoster poster;
    // Declared after view and poster because members are built in declaration order and the logic
    // keeps references to both.
    TCurveFitLogic logic{view, poster};
};

TEST_F(CurveFitLogicTest, OpenSetsScalesAndTitlesAndABadFileKeepsTheData) {
    ASSERT_TRUE(logic.OpenDataFile(folder / "mm.dat"));
    EXPECT_EQ(logic.Data().N, 5);
    // A FitError of -1 marks data with no fit yet; the plot tests use the same value to suppress
    // the fitted curve.
    EXPECT_EQ(logic.FitError(), -1);
    EXPECT_EQ(GetGraphTitle(), "Enzyme");
    EXPECT_EQ(GetXTitle(), "S");
    EXPECT_EQ(GetYTitle(), "V");
    EXPECT_LE(GetXScale().Min, 1);
    EXPECT_GE(GetXScale().Max, 16);

    // Three variables and one point is rejected with a message, and the data and titles from the
    // earlier file stay loaded.
    test::WriteFile(folder / "three.dat", "T\n3\nA\nB\nC\n1\n1 2 3\n");
    EXPECT_FALSE(logic.OpenDataFile(folder / "three.dat"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Data file must contain 2 variables !");
    EXPECT_EQ(logic.Data().N, 5);
    EXPECT_EQ(GetGraphTitle(), "Enzyme");
}

TEST_F(CurveFitLogicTest, FitsMichaelisAndShowsItsResults) {
    ASSERT_TRUE(logic.OpenDataFile(folder / "mm.dat"));
    Choose({.Page = 2, .Function3 = 0});
    ASSERT_TRUE(logic.FitModel());
    EXPECT_EQ(logic.FitError(), 0);
    // A fit switches the processing indicator on then off and moves the gauge from 0 to 100.
    EXPECT_EQ(view.processing, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.gauge, (std::vector<int>{0, 100}));
    const TCurveFitData& d = logic.Data();
    // Ymax about 3.2, Km about 2.
    EXPECT_NEAR(logic.Fit().B[0], 3.2, 0.3) << logic.Fit().B[0];
    EXPECT_NEAR(logic.Fit().B[1], 2.0, 0.3) << logic.Fit().B[1];
    // Point vectors are indexed from 1 to N; slot 0 is not a point.
    for (int i = 1; i <= d.N; ++i) {
        EXPECT_NEAR(d.Ycalc[size_t(i)], d.Y[size_t(i)], 0.15) << i;
        // Residuals are observed minus calculated, and normalised residuals divide them by the
        // point's S.
        EXPECT_DOUBLE_EQ(d.Residuals[size_t(i)], d.Y[size_t(i)] - d.Ycalc[size_t(i)]);
        EXPECT_DOUBLE_EQ(d.NormResiduals[size_t(i)], d.Residuals[size_t(i)] / d.S[size_t(i)]);
    }
    // The file gives no per-point deviations, so the first and last S come out equal and positive.
    EXPECT_GT(d.S[1], 0);
    EXPECT_EQ(d.S[1], d.S[5]);

    // The memo shows the formula, then one line per parameter, then n and s.
    logic.ViewResults();
    ASSERT_GE(view.memo.size(), 5u);
    EXPECT_EQ(view.memo[0], "y = Ymax x / (Km + x)");
    EXPECT_TRUE(view.memo[1].starts_with("Ymax="));
    EXPECT_TRUE(view.memo[2].starts_with("Km="));
    EXPECT_EQ(view.memo[3], "n=5");
    EXPECT_TRUE(view.memo[4].starts_with("s="));
}

TEST_F(CurveFitLogicTest, TypedUserFunctionFitsFromItsEstimate) {
    ASSERT_TRUE(logic.OpenDataFile(folder / "mm.dat"));
    Choose({.Page = 4, .UserFunction = "A*x/(B+x)"});
    ASSERT_TRUE(logic.FitModel());
    EXPECT_EQ(logic.Model().RegType, TRegType::REG_EVAL);
    // In the typed function A and B land in B[1] and B[2], one slot later than in the built-in
    // Michaelis model.
    EXPECT_NEAR(logic.Fit().B[1], 3.2, 0.3);
    EXPECT_NEAR(logic.Fit().B[2], 2.0, 0.3);
}

TEST_F(CurveFitLogicTest, AFailedFitIsReportedAndDrawsNoCurve) {
    // Degree 6 needs 7 coefficients, more than the 5 points loaded, so the fit must fail once data
    // exists. Without data FitModel returns false before touching the view.
    Choose({.Page = 0, .Function1 = 1, .PolDegree = 6});
    EXPECT_FALSE(logic.FitModel()) << "no data: nothing happens";
    EXPECT_TRUE(view.processing.empty());
    ASSERT_TRUE(logic.OpenDataFile(folder / "mm.dat"));
    EXPECT_FALSE(logic.FitModel()) << "degree 6 through 5 points";
    EXPECT_NE(logic.FitError(), 0);
    EXPECT_EQ(view.processing.back(), false);
    EXPECT_EQ(view.messages.size(), 1u);
    // A failed fit leaves no result lines behind.
    EXPECT_TRUE(logic.ResultLines().empty());
}

TEST_F(CurveFitLogicTest, GaussJordanAndSvdGiveTheSameLine) {
    ASSERT_TRUE(logic.OpenDataFile(folder / "mm.dat"));
    Choose({.Page = 0, .Function1 = 0});
    // LinearMethod 0 and 1 select the two linear solvers named in the test; B[1] is the slope of
    // the line.
    logic.SetAlgorithm({.LinearMethod = 0});
    ASSERT_TRUE(logic.FitModel());
    const double gauss = logic.Fit().B[1];
    logic.SetAlgorithm({.LinearMethod = 1});
    ASSERT_TRUE(logic.FitModel());
    EXPECT_NEAR(logic.Fit().B[1], gauss, 1e-9);
}

TEST_F(CurveFitLogicTest, BatteryRunsOnAWorkerAndListsItsFitsInTheMemo) {
    std::vector<double> seenX;
    // The third constructor argument replaces the battery runner. The lambda captures the x values
    // it is given, so the test can check that the logic passes only the five points, without the
    // unused slot 0.
    TCurveFitLogic battery(view, poster,
                           [&](const std::vector<double>& x, const std::vector<double>&) {
                               seenX = x;
                               TFormulaClass fit;
                               fit.FormulaName = "Linear Gauss";
                               fit.Formula = "y = a + b.x";
                               fit.Parameters = {"a=1", "b=2"};
                               fit.Correlations = {"n=5", "s=0.1"};
                               return std::vector<TFormulaClass>{fit};
                           });
    battery.RunBattery();
    EXPECT_FALSE(battery.BatteryBusy()) << "no data: nothing runs";
    ASSERT_TRUE(battery.OpenDataFile(folder / "mm.dat"));
    battery.RunBattery();
    ASSERT_TRUE(poster.drainUntil([&] { return !view.memo.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(seenX, (std::vector<double>{1, 2, 4, 8, 16}));
    // Each battery fit adds its name, formula, parameters and correlations to the memo, followed
    // by an empty separator line.
    EXPECT_EQ(view.memo, (std::vector<std::string>{"Linear Gauss", "y = a + b.x", "a=1", "b=2",
                                                   "n=5", "s=0.1", ""}));
    EXPECT_EQ(battery.BatteryResults().size(), 1u);
}

TEST_F(CurveFitLogicTest, RealBatteryFitsTheLoadedPoints) {
    // Loading points directly with no file gives the default graph title "Title".
    logic.LoadPoints({0, 0.1, 0.2, 0.4, 0.8, 1.2, 1.6}, {0, 0.11, 0.2, 0.42, 0.79, 1.18, 1.63});
    EXPECT_EQ(logic.Data().N, 7);
    EXPECT_EQ(GetGraphTitle(), "Title");
    logic.RunBattery();
    ASSERT_TRUE(poster.drainUntil([&] { return !view.memo.empty(); }, std::chrono::seconds(120)));
    ASSERT_FALSE(logic.BatteryResults().empty());
    EXPECT_EQ(logic.BatteryResults().front().FormulaName, "Linear Gauss");
    EXPECT_EQ(CurrentOptimizer(), OptimizerMarquardt) << "the worker's choices stay on the worker";
}

} // namespace
} // namespace kyt
