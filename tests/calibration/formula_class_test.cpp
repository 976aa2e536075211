/*
 * Tests the two rules that pick a best fit from a list of fitted formula classes, and the check
 * that every parameter line holds a finite number. Each fit is built by FitWithS, which fixes the
 * formula and coefficients and varies only the name and the "s=" quality line. Only the s value
 * and the name can therefore steer the choice. The cases are tables, and each case carries a label
 * so that a failure names the case that broke.
 */
#include "calibration/formula_class.h"

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The third field holds the parameter lines and the fourth the quality lines, with "n=7" placed
// ahead of "s". This means the rules must find s by its key and not by its position.
TFormulaClass FitWithS(const std::string& name, const std::string& s) {
    return {"y = a + b.x", name, {"a=1", "b=2"}, {"n=7", "s=" + s}};
}

// Trace of the first case: Linear at 0.02 qualifies, Rational at 0.01 is skipped by name, Hill at
// 1.5 is above 1, and Log2 at NAN is not a number, so index 0 wins. When nothing qualifies, as in
// the "none at most 1", "only a Rational" and empty-list cases, the result falls back to 0. A fit
// with no quality lines is passed over.
TEST(BestFit, SmallestSNotAboveOneFirstOfEqualsNeverRational) {
    using L = std::vector<TFormulaClass>;
    const struct {
        const char* what;
        L fits;
        size_t chosen;
    } cases[] = {
        {"the Part's four",
         {FitWithS("Linear Gauss", "0.02"), FitWithS("Rational Marquardt", "0.01"),
          FitWithS("Hill Marquardt", "1.5"), FitWithS("Log2 Marquardt", "NAN")},
         0},
        {"ties keep the earlier",
         {FitWithS("Exp Simplex", "0.3"), FitWithS("Log1 BFGS", "0.05"),
          FitWithS("Hill BFGS", "0.05")},
         1},
        {"s = 1 counts", {FitWithS("Exp Simplex", "1.5"), FitWithS("Hill BFGS", "1")}, 1},
        {"INF and text are skipped",
         {FitWithS("Exp Simplex", "2"), FitWithS("Log1 BFGS", "INF"), FitWithS("Hill BFGS", "abc"),
          FitWithS("Michaelis BFGS", "0.9")},
         3},
        {"none at most 1", {FitWithS("Exp Simplex", "2"), FitWithS("Hill BFGS", "1.0001")}, 0},
        {"only a Rational below 1",
         {FitWithS("Exp Simplex", "2"), FitWithS("Rational BFGS", "0.1")},
         0},
        {"no quality lines",
         {TFormulaClass{"f", "Exp Simplex", {}, {}}, FitWithS("Hill BFGS", "0.5")},
         1},
        {"empty list", {}, 0},
    };
    // Streaming c.what into EXPECT_EQ makes each failure report its case label.
    for (const auto& c : cases)
        EXPECT_EQ(BestFitIndex(c.fits), c.chosen) << c.what;
}

// The editor's rule has no bound at 1 and never keeps a NaN or infinite s.
TEST(EditorBestFit, SmallestFiniteSWithoutBoundNeverRational) {
    using L = std::vector<TFormulaClass>;
    // Each case gives both answers, so one fit list shows where the editor's rule and the window's
    // rule part ways. In "above 1 still counts", 1.2 wins for the editor at index 1, but the
    // window's rule finds nothing at most 1 and falls back to 0. When no s qualifies, both rules
    // return 0, as the INF/text/9990 case shows.
    const struct {
        const char* what;
        L fits;
        size_t editor, window;
    } cases[] = {
        {"above 1 still counts",
         {FitWithS("Linear Gauss", "1.5"), FitWithS("Polynomial Gauss", "1.2")},
         1,
         0},
        {"NaN is skipped",
         {FitWithS("Linear Gauss", "0.02"), FitWithS("Log2 Marquardt", "NAN")},
         0,
         0},
        {"NaN first does not stick",
         {FitWithS("Log2 Marquardt", "NAN"), FitWithS("Linear Gauss", "3")},
         1,
         0},
        {"INF, text and 9990 are never taken",
         {FitWithS("Exp Simplex", "INF"), FitWithS("Log1 BFGS", "abc"),
          FitWithS("Hill BFGS", "9990")},
         0,
         0},
        {"Rational never", {FitWithS("Exp Simplex", "5"), FitWithS("Rational BFGS", "0.1")}, 0, 0},
        {"ties keep the earlier", {FitWithS("Exp Simplex", "2"), FitWithS("Hill BFGS", "2")}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorBestFitIndex(c.fits), c.editor) << c.what;
        EXPECT_EQ(BestFitIndex(c.fits), c.window) << c.what;
    }
}

TEST(HasFiniteParameters, RefusesNonNumbersInAnyParameter) {
    // A negative exponent form such as -2.5E-7 counts as finite, and so does an empty parameter
    // list.
    EXPECT_TRUE(HasFiniteParameters({"", "x", {"a=1", "b=-2.5E-7"}, {}}));
    EXPECT_TRUE(HasFiniteParameters({"", "x", {}, {}}));
    // NAN, either infinity, an empty value and a line with no "=" all fail, even when another
    // parameter line is valid.
    for (const char* bad : {"b=NAN", "b=INF", "b=-INF", "b=", "b"})
        EXPECT_FALSE(HasFiniteParameters({"", "x", {"a=1", bad}, {}})) << bad;
}

} // namespace
} // namespace kyt
