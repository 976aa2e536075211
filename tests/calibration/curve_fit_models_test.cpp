/*
 * Checks the dialog-side rules for choosing a regression model and an algorithm, along with the
 * shared help texts. Dialog controls map to a TModel and formula, and accepting a model resets
 * parameters and bounds. Battery forms must equal what the dialog would build, and user functions
 * are checked and read from models.txt. Models are compared through a string joining every option,
 * so any differing field shows up. Several tests change process-wide state (optimiser, parameter
 * bounds, number format, working directory), and some set it back at the end so later tests start
 * from it.
 */
#include "calibration/algorithm_choice.h"
#include "calibration/curve_fit_help.h"
#include "calibration/fitting_battery.h"
#include "calibration/regression_model_choice.h"
#include "numeric/expression_evaluator.h"
#include "numeric/expression_fit.h"
#include "numeric/metropolis_settings.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/number_format.h"
#include "numeric/simplex.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Every option of a model, so two models compare whole.
std::string Describe(const TModel& m) {
    // Enum fields are cast to int because std::to_string has no enum overloads.
    return std::to_string(int(m.RegType)) + " mult" + std::to_string(m.Mult_ConsTerm) + " deg" +
           std::to_string(m.Deg) + " frac" + std::to_string(m.Frac_ConsTerm) + "/" +
           std::to_string(m.Deg1) + "/" + std::to_string(m.Deg2) + " expo" +
           std::to_string(m.Expo_ConsTerm) + "/" + std::to_string(m.Nexp) + " iexpo" +
           std::to_string(m.IExpo_ConsTerm) + " logis" + std::to_string(m.Logis_ConsTerm) + "/" +
           std::to_string(m.Logis_General) + " mint" + std::to_string(int(m.MintVar)) + "/" +
           std::to_string(m.Fit_S0) + " hill" + std::to_string(m.Hill_ConsTerm);
}

// Runs in a temporary working directory, where the dialogs' relative files go.
class InFolder {
public:
    // Saves the current directory and switches into the folder; the destructor switches back. The
    // working directory is process-wide, so the change is seen by everything in the process while
    // the object lives.
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(RegressionModelChoice, ControlsGiveTheirModel) {
    struct Case {
        const char* name;
        TRegFuncChoice choice;
        TModel expected;
    };
    // Builds the expected model from a default TModel with only the type and the given tweaks.
    // Every other option must therefore stay at its default for the comparison to pass.
    const auto model = [](TRegType type, auto set) {
        TModel m;
        m.RegType = type;
        set(m);
        return m;
    };
    const auto none = [](TModel&) {};
    // The cases cover several mappings. Index 1 on the first page is polynomial unless RegMult is
    // set, which makes it multiple linear. Index 3 falls back to the last item, the fraction. Hill
    // without a constant expects the default model. Page 3 gives REG_PK whatever the other
    // controls say.
    const Case cases[] = {
        {"linear", {.Page = 0, .Function1 = 0}, model(TRegType::REG_LIN, none)},
        {"polynomial after the hidden multiple item",
         {.Page = 0, .Function1 = 1, .PolDegree = 4},
         model(TRegType::REG_POL, [](TModel& m) { m.Deg = 4; })},
        {"fraction 2/1 without constant",
         {.Page = 0, .Function1 = 2, .FracDeg1 = 2, .FracDeg2 = 1, .FracConsTerm = false},
         model(TRegType::REG_FRAC,
               [](TModel& m) {
                   m.Deg1 = 2;
                   m.Deg2 = 1;
                   m.Frac_ConsTerm = false;
               })},
        {"an index beyond the last is the last",
         {.Page = 0, .Function1 = 3},
         model(TRegType::REG_FRAC, none)},
        {"multiple linear when listed",
         {.Page = 0, .Function1 = 1, .RegMult = true},
         model(TRegType::REG_MULT, none)},
        {"logistic with constant and exponent",
         {.Page = 1, .Function2 = 4, .LogisConsTerm = true, .LogisGeneral = true},
         model(TRegType::REG_LOGIS,
               [](TModel& m) {
                   m.Logis_ConsTerm = true;
                   m.Logis_General = true;
               })},
        {"two exponentials",
         {.Page = 1, .Function2 = 0, .ExpoCount = 2, .ExpoConsTerm = true},
         model(TRegType::REG_EXPO,
               [](TModel& m) {
                   m.Nexp = 2;
                   m.Expo_ConsTerm = true;
               })},
        {"gamma", {.Page = 1, .Function2 = 5}, model(TRegType::REG_GAMMA, none)},
        {"Hill without constant",
         {.Page = 2, .Function3 = 4, .HillConsTerm = false},
         model(TRegType::REG_HILL, none)},
        {"integrated Michaelis of s0",
         {.Page = 2, .Function3 = 2},
         model(TRegType::REG_MINT, [](TModel& m) { m.MintVar = TMintVar::Var_S; })},
        {"integrated Michaelis of e0 without s0",
         {.Page = 2, .Function3 = 3, .FitS0 = false},
         model(TRegType::REG_MINT,
               [](TModel& m) {
                   m.MintVar = TMintVar::Var_E;
                   m.Fit_S0 = false;
               })},
        {"titration", {.Page = 3}, model(TRegType::REG_PK, none)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TModelUpdate update = UpdateModel(c.choice);
        EXPECT_EQ(Describe(update.Model), Describe(c.expected));
        // The formula shown must equal the one ModelFormula derives from the expected model.
        EXPECT_EQ(update.Formula, ModelFormula(c.expected));
    }
}

TEST(RegressionModelChoice, OkResetsParametersAndBoundsUpToTheLastIndex) {
    struct Case {
        const char* name;
        TRegFuncChoice choice;
        double b0;
    };
    const Case cases[] = {
        {"Michaelis", {.Page = 2, .Function3 = 0}, 0},
        {"s0 typed when not fitted", {.Page = 2, .Function3 = 3, .FitS0 = false, .S0 = "2.5"}, 2.5},
        {"s0 fitted", {.Page = 2, .Function3 = 3, .FitS0 = true, .S0 = "2.5"}, 0},
        {"a 10/10 fraction has 21 parameters",
         {.Page = 0, .Function1 = 2, .FracDeg1 = 10, .FracDeg2 = 10, .FracConsTerm = true},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bounds for indices 0 to 25 are preset to ±3, so the test can see which ones AcceptModel
        // resets to ±1e6.
        for (int i = 0; i <= 25; ++i)
            SetParamBounds(i, -3, 3);
        const TModelAccepted accepted = AcceptModel(c.choice);
        const int last = LastParamIndex(accepted.Model);
        ASSERT_EQ(accepted.B.size(), size_t(last) + 1);
        // Only the integrated Michaelis of e0 with s0 not fitted copies the typed s0 (2.5) into
        // B[0]; the other cases start at zero.
        EXPECT_EQ(accepted.B[0], c.b0);
        for (int i = 1; i <= last; ++i)
            EXPECT_EQ(accepted.B[size_t(i)], 0) << i;
        for (int i = 0; i <= last; ++i) {
            double min = 0, max = 0;
            GetParamBounds(i, min, max);
            EXPECT_EQ(min, -1e6) << i;
            EXPECT_EQ(max, 1e6) << i;
        }
    }
    // The 10/10 fraction case reset bounds up to index 20, its last of 21 parameters. This smaller
    // model leaves them there, so index 20 still reads 1e6.
    const TModelAccepted mint = AcceptModel({.Page = 2, .Function3 = 3, .FitS0 = false});
    EXPECT_EQ(mint.Model.MintVar, TMintVar::Var_E);
    double min = 0, max = 0;
    GetParamBounds(20, min, max);
    EXPECT_EQ(max, 1e6);
}

// The battery's forms, chosen in the dialog as an operator would: the two must not drift apart.
TEST(RegressionModelChoice, BatteryFormsAreWhatTheDialogBuilds) {
    // Maps a battery fit name to the dialog controls an operator would set, matching on the name's
    // prefix.
    const auto choiceFor = [](const std::string& name) -> TRegFuncChoice {
        if (name.starts_with("Linear"))
            return {.Page = 0, .Function1 = 0};
        if (name.starts_with("Polynomial"))
            return {.Page = 0, .Function1 = 1, .PolDegree = 4};
        if (name.starts_with("Exp"))
            return {.Page = 1, .Function2 = 0, .ExpoCount = 2, .ExpoConsTerm = true};
        if (name.starts_with("Log1"))
            return {.Page = 1, .Function2 = 4, .LogisConsTerm = true, .LogisGeneral = false};
        if (name.starts_with("Log2"))
            return {.Page = 1, .Function2 = 4, .LogisConsTerm = true, .LogisGeneral = true};
        if (name.starts_with("Hill"))
            return {.Page = 2, .Function3 = 4, .HillConsTerm = false};
        if (name.starts_with("Michaelis"))
            return {.Page = 2, .Function3 = 0};
        if (name.starts_with("4 Parameter"))
            return {.Page = 4, .UserFunction = FourParameterExpression};
        if (name.starts_with("5 Parameter"))
            return {.Page = 4, .UserFunction = FiveParameterExpression};
        // The battery picks the fraction with the index 3, read as the last item.
        return {.Page = 0, .Function1 = 3, .FracDeg1 = 2, .FracDeg2 = 1, .FracConsTerm = false};
    };
    std::set<std::string> forms;
    for (const TBatteryFit& fit : CalibrationBatteryFits()) {
        SCOPED_TRACE(fit.Name);
        const TModelUpdate update = UpdateModel(choiceFor(fit.Name));
        EXPECT_EQ(Describe(update.Model), Describe(fit.Model));
        // For user-function fits UpdateModel also stores the expression, which must equal the
        // battery's.
        if (fit.Model.RegType == TRegType::REG_EVAL) {
            EXPECT_EQ(UserFunctionText(), fit.Expression);
        }
        forms.insert(Describe(fit.Model) + fit.Expression);
    }
    // Ten distinct forms: the two user-function fits share a model description and differ only in
    // their expression.
    EXPECT_EQ(forms.size(), 10u);
}

TEST(RegressionModelChoice, UserFunctionThatDoesNotCompileShowsTheEvaluatorsError) {
    EXPECT_EQ(CheckUserFunction("A*x+B"), "");
    EXPECT_EQ(CheckUserFunction("A/(x-1)"), ""); // a pole at the trial point is no text error
    // The check reports the same text the evaluator gives for the same input, read back through
    // LastEvalError after evaluating it directly.
    const std::string error = CheckUserFunction("A*x+(");
    EXPECT_FALSE(error.empty());
    Evaluate("A*x+(");
    EXPECT_EQ(error, EvalErrorText(LastEvalError()));
}

TEST(RegressionModelChoice, OptionGroupsFollowTheFunction) {
    // Shows which option groups follow which function. The polynomial degree shows for Function1 1
    // and the fraction degrees for Function1 2. The Mint group shows for Function3 1 but not for
    // 2. The S0 field shows for Function3 3 when s0 is not fitted.
    const TRegFuncVisibility pol = RegFuncVisibility({.Function1 = 1});
    EXPECT_TRUE(pol.Pol);
    EXPECT_FALSE(pol.Frac);
    EXPECT_TRUE(RegFuncVisibility({.Function1 = 2}).Frac);
    EXPECT_TRUE(RegFuncVisibility({.Function3 = 1}).Mint);
    EXPECT_FALSE(RegFuncVisibility({.Function3 = 1}).S0);
    EXPECT_TRUE(RegFuncVisibility({.Function3 = 3, .FitS0 = false}).S0);
    EXPECT_FALSE(RegFuncVisibility({.Function3 = 2}).Mint);
}

TEST(RegressionModelChoice, UserFunctionListComesFromModelsTxt) {
    test::TempFolder folder;
    // A missing file yields an empty list rather than an error.
    EXPECT_TRUE(ReadUserFunctionList(folder / "models.txt").empty());
    // Both CRLF and LF end a line, and the single byte B5 must come back as the two-byte UTF-8
    // sequence checked below.
    test::WriteFile(folder / "models.txt", "A*x+B\r\nA*exp(-B*x)\r\n\xB5*x\n");
    const std::vector<std::string> lines = ReadUserFunctionList(folder / "models.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "A*x+B");
    EXPECT_EQ(lines[1], "A*exp(-B*x)");
    EXPECT_EQ(lines[2], "\xC2\xB5*x"); // Windows-1252 micro sign
}

TEST(AlgorithmChoice, DefaultsAndSettings) {
    const TAlgorithmChoice defaults;
    EXPECT_DOUBLE_EQ(GetTol(defaults), 1e-6);
    EXPECT_DOUBLE_EQ(GetSVDTol(defaults), 1e-15);
    EXPECT_EQ(GetMaxIter(defaults), 1000);
    EXPECT_TRUE(GetEstParam(defaults));
    // Genetic forces parameter display on even when Show is unchecked; BFGS keeps the unchecked
    // value.
    EXPECT_TRUE(GetShowParam({.Optimizer = OptimizerGenetic, .Show = false}));
    EXPECT_FALSE(GetShowParam({.Optimizer = OptimizerBFGS, .Show = false}));

    AcceptAlgorithm({.Optimizer = OptimizerBFGS});
    EXPECT_EQ(CurrentOptimizer(), OptimizerBFGS);
    AcceptAlgorithm({.Optimizer = OptimizerMetropolis,
                     .MCMCCycles = 7,
                     .MCMCMaxSim = 500,
                     .MCMCSavedSim = 400});
    EXPECT_EQ(CurrentOptimizer(), OptimizerBFGS) << "Metropolis-Hastings selects no optimiser";
    // Metropolis settings are kept separately and read back through MetropolisParams.
    EXPECT_EQ(MetropolisParams().Cycles, 7);
    EXPECT_EQ(MetropolisParams().SavedSim, 400);
    AcceptAlgorithm({.Optimizer = OptimizerMarquardt});
    EXPECT_EQ(CurrentOptimizer(), OptimizerMarquardt);

    // Simplex shows the initial-parameter and options group but none of the annealing, genetic or
    // MCMC groups; Metropolis shows only its MCMC group.
    const TAlgorithmGroups simplex = AlgorithmGroups(OptimizerSimplex);
    EXPECT_TRUE(simplex.InitialAndOptions);
    EXPECT_FALSE(simplex.SA || simplex.GA || simplex.MCMC);
    EXPECT_TRUE(AlgorithmGroups(OptimizerMetropolis).MCMC);
    EXPECT_FALSE(AlgorithmGroups(OptimizerMetropolis).InitialAndOptions);
}

TEST(AlgorithmChoice, SimplexLogFileIsOpenedInTheWorkingDirectory) {
    test::TempFolder folder;
    InFolder inside(folder.path());
    // Log files are created in the current directory, and only for the optimiser being accepted.
    AcceptAlgorithm({.Optimizer = OptimizerSimplex, .LogFile = true});
    EXPECT_TRUE(std::filesystem::exists(folder / "simplex.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "marquard.txt"));
    AcceptAlgorithm({.Optimizer = OptimizerAnnealing, .SALogFile = true});
    EXPECT_TRUE(std::filesystem::exists(folder / "simann.txt"));
    // Sets the optimiser back to Marquardt so tests running later in the process see the usual
    // choice.
    AcceptAlgorithm({.Optimizer = OptimizerMarquardt});
}

TEST(NumberFormatChoice, WidthRuleAndExample) {
    // The example -1.2345 is shown at the width the choice implies: 4 decimals give width 11 and 2
    // give width 7. Exponent format with 4 digits uses width 12 after a leading space.
    EXPECT_EQ(ApplyNumberFormatChoice(false, 4, 4, true), FixedText(-1.2345, 11, 4));
    EXPECT_EQ(ApplyNumberFormatChoice(false, 2, 2, true), FixedText(-1.2345, 7, 2));
    EXPECT_EQ(ApplyNumberFormatChoice(true, 4, 3, true), " " + ExponentText(-1.2345, 12));
    // Sets the shared number format back after the examples changed it.
    SetNumberFormat(10, 4, false, false);
}

TEST(CurveFitHelp, TextsAreTheDialogsOwn) {
    // Help texts are compared literally, including leading spaces and trailing blanks.
    EXPECT_EQ(RegFuncHelp().Caption, "Regression model Help");
    EXPECT_EQ(RegFuncHelp().Lines.back(), "   the formula is automatically updated.");
    EXPECT_EQ(AlgorithmHelp().Lines[3],
              "   \"Initial parameters / Estimate\" must be unchecked before ");
    EXPECT_EQ(ParamHelp().Lines.size(), 7u);
    EXPECT_EQ(SelectHelp().Lines.size(), 14u);
    EXPECT_EQ(SelectHelp().Caption, "Selection Help");
    EXPECT_EQ(AspectHelp().Lines[5], "   fitted curves.");
}

} // namespace
} // namespace kyt
