/*
 * Connects each regression model kind to its formula text, parameter names, parameter index range,
 * evaluation and fit routine. FirstParamIndex and LastParamIndex define the range B[first..last]
 * that sizes B and V and that the statistics treat as fitted. FitRegressionModel checks the
 * options and data, runs the kind's fit, keeps the fit's own error code in a thread-local
 * variable, then computes fitted values through ComputeFittedValues and EvalModel and passes them
 * to RegressionTest. For REG_EXPO onward, evaluation goes to the fit unit's ModelValue, guarded by
 * that unit's LastIndex rather than by Model.
 */
#include "numeric/regression_models.h"

#include "numeric/acid_base_fit.h"
#include "numeric/ensure_size.h"
#include "numeric/exponential_linear_fit.h"
#include "numeric/exponential_sum_fit.h"
#include "numeric/expression_fit.h"
#include "numeric/gamma_curve_fit.h"
#include "numeric/hill_fit.h"
#include "numeric/increasing_exponential_fit.h"
#include "numeric/integrated_michaelis_fit.h"
#include "numeric/linear_fit.h"
#include "numeric/logistic_fit.h"
#include "numeric/math_error.h"
#include "numeric/michaelis_fit.h"
#include "numeric/multiple_fit.h"
#include "numeric/polynomial.h"
#include "numeric/polynomial_fit.h"
#include "numeric/power_fit.h"
#include "numeric/rational_fraction_fit.h"
#include "numeric/svd_regression.h"

#include <array>
#include <limits>
#include <string_view>

namespace kyt {
namespace {

// Holds the code the fit routine itself reported, per thread and starting at MathOk, because
// RegressionTest later replaces the shared LastMathError code.
thread_local int lastFitError = MathOk;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Relies on the enumerators being contiguous from REG_LIN to REG_EVAL, so a value cast from an
// out-of-range int fails this test.
bool KnownKind(TRegType kind) {
    const int ordinal = static_cast<int>(kind);
    return ordinal >= static_cast<int>(TRegType::REG_LIN) &&
           ordinal <= static_cast<int>(TRegType::REG_EVAL);
}

// Options that describe a model at all; the parameter range is checked beside them.
bool ValidOptions(const TModel& m) {
    // REG_MULT accepts Nvar 0, and REG_MINT rejects any MintVar other than the three listed; kinds
    // without count options only need to be known.
    switch (m.RegType) {
    case TRegType::REG_MULT:
        return m.Nvar >= 0;
    case TRegType::REG_POL:
        return m.Deg >= 0;
    case TRegType::REG_FRAC:
        return m.Deg1 >= 0 && m.Deg2 >= 0;
    case TRegType::REG_EXPO:
        return m.Nexp >= 1;
    case TRegType::REG_MINT:
        return m.MintVar == TMintVar::Var_T || m.MintVar == TMintVar::Var_S ||
               m.MintVar == TMintVar::Var_E;
    default:
        return KnownKind(m.RegType);
    }
}

// Numbered("b", 10) gives "b10".
std::string Numbered(std::string_view prefix, int i) {
    return std::string(prefix) + std::to_string(i);
}

// The fixed names of a kind, by index from 0.
template <std::size_t N>
std::string FixedName(const std::array<const char*, N>& names, int I) {
    // An index past the array gives an empty name; callers have already rejected negative indices.
    return I < static_cast<int>(N) ? names[static_cast<std::size_t>(I)] : "";
}

// " + c2.x^2 + c3.x^3 ..." for the powers from..to.
std::string PowerTerms(std::string_view coefficient, int from, int to) {
    std::string text;
    // PowerTerms("b", 2, 4) gives " + b2.x^2 + b3.x^3 + b4.x^4"; with from > to, as for degree 1,
    // it gives an empty string.
    for (int i = from; i <= to; ++i)
        text += " + " + Numbered(coefficient, i) + ".x^" + std::to_string(i);
    return text;
}

std::string PolynomialFormula(int deg) {
    // Degree 0, or a negative degree, leaves only the constant.
    if (deg < 1)
        return "y = b0";
    return "y = b0 + b1.x" + PowerTerms("b", 2, deg);
}

std::string MultipleFormula(bool consTerm, int nvar) {
    std::string terms;
    // The separator is added only after the first term, so nvar 2 with a constant gives "y = b0 +
    // b1.x1 + b2.x2", and nvar 0 without one gives "y = ".
    for (int i = 1; i <= nvar; ++i)
        terms += (terms.empty() ? "" : " + ") + Numbered("b", i) + Numbered(".x", i);
    if (consTerm)
        terms = terms.empty() ? "b0" : "b0 + " + terms;
    return "y = " + terms;
}

std::string FractionFormula(bool consTerm, int deg1, int deg2) {
    // Deg1 2, Deg2 1 with constant gives "y = (p0 + p1.x + p2.x^2) / (1 + q1.x)"; no constant and
    // Deg1 0 leave the numerator empty, so it is written as "0".
    std::string numerator = consTerm ? "p0" : "";
    if (deg1 >= 1)
        numerator +=
            (numerator.empty() ? "" : " + ") + std::string("p1.x") + PowerTerms("p", 2, deg1);
    if (numerator.empty())
        numerator = "0";
    std::string denominator = "1";
    if (deg2 >= 1)
        denominator += " + q1.x" + PowerTerms("q", 2, deg2);
    return "y = (" + numerator + ") / (" + denominator + ")";
}

std::string ExponentialSumFormula(bool consTerm, int nexp) {
    std::string text = consTerm ? "y = Y0 + " : "y = ";
    // The first exponential is written unconditionally; the loop adds terms 2..nexp.
    text += "A1.exp(-a1.x)";
    for (int i = 2; i <= nexp; ++i)
        text += " + " + Numbered("A", i) + ".exp(-" + Numbered("a", i) + ".x)";
    return text;
}

std::string StepFormula(bool consTerm, std::string_view tail) {
    // With the constant term the step goes from A to B; without it the lower level is 0 and only B
    // appears.
    return (consTerm ? "y = A + (B - A)" : "y = B") + std::string(tail);
}

bool HoldsParameters(const TVector& B, int last) {
    // B must contain index last, so its size must exceed it; std::ssize keeps the comparison
    // signed, so last = -1 accepts any B, even an empty one.
    return std::ssize(B) > last;
}

// The value of a model unit, with the options its latest fit stored.
double UnitValue(double (*value)(double, const TVector&), int last, const TVector& B, double x) {
    // Gives NaN instead of calling the unit when B is too short to contain the unit's last index.
    return HoldsParameters(B, last) ? value(x, B) : NaN;
}

// The name of the third REG_MINT parameter depends on what x stands for.
const char* MichaelisRateName(TMintVar var) {
    switch (var) {
    case TMintVar::Var_T:
        return "Vmax";
    case TMintVar::Var_S:
        return "Vmax * t";
    case TMintVar::Var_E:
        return "kcat * t";
    }
    return "";
}

} // namespace

// Kinds with an optional constant term keep it at index 0 and start at 1 without it. REG_MINT fits
// s0 at index 0 only when Fit_S0 is set and x is not Var_S. REG_GAMMA and REG_EVAL never use index
// 0, and unknown kinds give 0.
int FirstParamIndex(const TModel& Model) {
    switch (Model.RegType) {
    case TRegType::REG_MULT:
        return Model.Mult_ConsTerm ? 0 : 1;
    case TRegType::REG_FRAC:
        return Model.Frac_ConsTerm ? 0 : 1;
    case TRegType::REG_EXPO:
        return Model.Expo_ConsTerm ? 0 : 1;
    case TRegType::REG_IEXPO:
        return Model.IExpo_ConsTerm ? 0 : 1;
    case TRegType::REG_LOGIS:
        return Model.Logis_ConsTerm ? 0 : 1;
    case TRegType::REG_HILL:
        return Model.Hill_ConsTerm ? 0 : 1;
    case TRegType::REG_MINT:
        return Model.Fit_S0 && Model.MintVar != TMintVar::Var_S ? 0 : 1;
    case TRegType::REG_GAMMA:
    case TRegType::REG_EVAL:
        return 1;
    default:
        return 0;
    }
}

// REG_FRAC stores p0..pDeg1 and then q1..qDeg2, so Deg1 2, Deg2 1 ends at 3. REG_EXPO stores a
// pair A_i, a_i at 2i-1 and 2i, ending at 2 * Nexp. An unknown kind gives -1, which makes first >
// last in FitRegressionModel.
int LastParamIndex(const TModel& Model) {
    switch (Model.RegType) {
    case TRegType::REG_LIN:
    case TRegType::REG_POWER:
    case TRegType::REG_MICH:
        return 1;
    case TRegType::REG_MULT:
        return Model.Nvar;
    case TRegType::REG_POL:
        return Model.Deg;
    case TRegType::REG_FRAC:
        return Model.Deg1 + Model.Deg2;
    case TRegType::REG_EXPO:
        return 2 * Model.Nexp;
    case TRegType::REG_IEXPO:
    case TRegType::REG_EXLIN:
    case TRegType::REG_MINT:
    case TRegType::REG_PK:
        return 2;
    case TRegType::REG_LOGIS:
        return Model.Logis_General ? 4 : 3;
    case TRegType::REG_GAMMA:
        return 4;
    case TRegType::REG_HILL:
        return 3;
    case TRegType::REG_EVAL:
        return ParamCount();
    default:
        return -1;
    }
}

std::string ModelParamName(const TModel& Model, int I) {
    // Index 0 passes this check even where it is not fitted, so its name is still returned.
    if (I < 0 || I > LastParamIndex(Model))
        return "";
    switch (Model.RegType) {
    case TRegType::REG_LIN:
        return I == 0 ? "a" : "b";
    case TRegType::REG_MULT:
    case TRegType::REG_POL:
        return Numbered("b", I);
    case TRegType::REG_FRAC:
        // With Deg1 2, I = 2 gives "p2" and I = 3 gives "q1".
        return I <= Model.Deg1 ? Numbered("p", I) : Numbered("q", I - Model.Deg1);
    case TRegType::REG_EXPO:
        if (I == 0)
            return "Y0";
        // Odd indices are amplitudes and even ones are rates: I = 3 gives "A2", I = 4 gives "a2".
        return I % 2 == 1 ? Numbered("A", (I + 1) / 2) : Numbered("a", I / 2);
    case TRegType::REG_IEXPO:
        return FixedName(std::array{"Ymin", "A", "k"}, I);
    case TRegType::REG_EXLIN:
        return FixedName(std::array{"A", "k", "B"}, I);
    case TRegType::REG_LOGIS:
        return FixedName(std::array{"A", "B", "a", "b", "n"}, I);
    case TRegType::REG_POWER:
        return FixedName(std::array{"A", "n"}, I);
    case TRegType::REG_GAMMA:
        // The empty first entry makes index 0 of REG_GAMMA nameless.
        return FixedName(std::array{"", "a", "b", "c", "d"}, I);
    case TRegType::REG_MICH:
        return FixedName(std::array{"Ymax", "Km"}, I);
    case TRegType::REG_MINT:
        return FixedName(std::array{"s0", "Km", MichaelisRateName(Model.MintVar)}, I);
    case TRegType::REG_HILL:
        return FixedName(std::array{"A", "B", "K", "n"}, I);
    case TRegType::REG_PK:
        return FixedName(std::array{"A", "B", "pKa"}, I);
    case TRegType::REG_EVAL:
        // REG_EVAL names come from the user-function unit.
        return ParamLetter(I);
    default:
        return "";
    }
}

std::string ModelFormula(const TModel& Model) {
    switch (Model.RegType) {
    case TRegType::REG_LIN:
        return "y = a + b.x";
    case TRegType::REG_MULT:
        return MultipleFormula(Model.Mult_ConsTerm, Model.Nvar);
    case TRegType::REG_POL:
        return PolynomialFormula(Model.Deg);
    case TRegType::REG_FRAC:
        return FractionFormula(Model.Frac_ConsTerm, Model.Deg1, Model.Deg2);
    case TRegType::REG_EXPO:
        return ExponentialSumFormula(Model.Expo_ConsTerm, Model.Nexp);
    case TRegType::REG_IEXPO:
        return Model.IExpo_ConsTerm ? "y = Ymin + A[1 - exp(-k.x)]" : "y = A[1 - exp(-k.x)]";
    case TRegType::REG_EXLIN:
        return "y = A.[1 - exp(-k.x)] + B.x";
    case TRegType::REG_LOGIS:
        return StepFormula(Model.Logis_ConsTerm, Model.Logis_General ? " / [1 + exp(-a.x + b)]^n"
                                                                     : " / [1 + exp(-a.x + b)]");
    case TRegType::REG_POWER:
        return "y = A.x^n";
    case TRegType::REG_GAMMA:
        return "y = a (x - b)^c exp[- (x - b) / d]";
    case TRegType::REG_MICH:
        return "y = Ymax x / (Km + x)";
    case TRegType::REG_MINT:
        // Only Var_E changes the formula text, writing the rate as kcat * t * e0; Var_T and Var_S
        // share the Vmax form.
        return Model.MintVar == TMintVar::Var_E
                   ? "y = s0 - Km W[(s0 / Km) exp((s0 - kcat * t * e0) / Km)]"
                   : "y = s0 - Km W[(s0 / Km) exp((s0 - Vmax * t) / Km)]";
    case TRegType::REG_HILL:
        return StepFormula(Model.Hill_ConsTerm, " / [1 + (K / x)^n]");
    case TRegType::REG_PK:
        return "y = A + (B - A) / [1 + 10^(pKa - x)]";
    case TRegType::REG_EVAL:
        return "y = " + UserFunctionText();
    default:
        return "";
    }
}

// REG_LIN, REG_POL and REG_FRAC check B against the counts in Model. The other known kinds defer
// to their unit.
double EvalModel(const TModel& Model, const TVector& B, double x) {
    switch (Model.RegType) {
    case TRegType::REG_LIN:
        return HoldsParameters(B, 1) ? B[0] + B[1] * x : NaN;
    case TRegType::REG_POL:
        return Model.Deg >= 0 && HoldsParameters(B, Model.Deg) ? PolyValue(x, B, Model.Deg) : NaN;
    case TRegType::REG_FRAC:
        return Model.Deg1 >= 0 && Model.Deg2 >= 0 &&
                       HoldsParameters(B, FracLastParam(Model.Deg1, Model.Deg2))
                   ? FracModel(x, B, Model.Deg1, Model.Deg2)
                   : NaN;
    case TRegType::REG_EXPO:
        return UnitValue(uexpfit::ModelValue, uexpfit::LastIndex(), B, x);
    case TRegType::REG_IEXPO:
        return UnitValue(uiexpfit::ModelValue, uiexpfit::LastIndex(), B, x);
    case TRegType::REG_EXLIN:
        return UnitValue(uexlfit::ModelValue, uexlfit::LastIndex(), B, x);
    case TRegType::REG_LOGIS:
        return UnitValue(ulogifit::ModelValue, ulogifit::LastIndex(), B, x);
    case TRegType::REG_POWER:
        return UnitValue(upowfit::ModelValue, upowfit::LastIndex(), B, x);
    case TRegType::REG_GAMMA:
        return UnitValue(ugamfit::ModelValue, ugamfit::LastIndex(), B, x);
    case TRegType::REG_MICH:
        return UnitValue(umichfit::ModelValue, umichfit::LastIndex(), B, x);
    case TRegType::REG_MINT:
        return UnitValue(umintfit::ModelValue, umintfit::LastIndex(), B, x);
    case TRegType::REG_HILL:
        return UnitValue(uhillfit::ModelValue, uhillfit::LastIndex(), B, x);
    case TRegType::REG_PK:
        return UnitValue(upkfit::ModelValue, upkfit::LastIndex(), B, x);
    case TRegType::REG_EVAL:
        // ParamCount serves as the last index that B must contain.
        return UnitValue(UserFunctionValue, ParamCount(), B, x);
    default:
        // REG_MULT lands here because one x cannot supply its predictors, so it returns 0 rather
        // than NaN.
        return 0.0;
    }
}

void ComputeFittedValues(const TModel& Model, const TVector& X, TVector& Ycalc, const TVector& B,
                         int Lb, int Ub, const TMatrix& U) {
    if (Model.RegType == TRegType::REG_MULT) {
        // The range checked in B starts at index 0 only with the constant term, so B[0] is not
        // required without it.
        const int first = FirstParamIndex(Model);
        // All checks run before Ycalc is grown, so a failing call leaves Ycalc untouched.
        if (Model.Nvar < 0 || !CoversBlock(U, Lb, Ub, 1, Model.Nvar) ||
            !CoversRange(B, first, Model.Nvar)) {
            SetLastMathError(MathDimension);
            return;
        }
        EnsureVector(Ycalc, Ub);
        for (int k = Lb; k <= Ub; ++k) {
            // Accumulates in long double and reads B[0] only when the constant term is on.
            long double y = Model.Mult_ConsTerm ? B[0] : 0.0;
            for (int i = 1; i <= Model.Nvar; ++i)
                y += static_cast<long double>(B[i]) * U[k][i];
            Ycalc[k] = static_cast<double>(y);
        }
        return;
    }
    // Other kinds need only X here; a B that is too short shows up as NaN from EvalModel at each
    // point.
    if (!CoversRange(X, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    EnsureVector(Ycalc, Ub);
    for (int k = Lb; k <= Ub; ++k)
        Ycalc[k] = EvalModel(Model, B, X[k]);
}

void FitRegressionModel(const TModel& Model, const TVector& X, const TVector& Y, TVector& Ycalc,
                        const TMatrix& U, int Lb, int Ub, int MaxIter, double Tol, double SVDTol,
                        TVector& B, TMatrix& V, TFitStatistics& Stats) {
    const int first = FirstParamIndex(Model);
    const int last = LastParamIndex(Model);
    const bool multiple = Model.RegType == TRegType::REG_MULT;
    // REG_MULT takes its points from the columns 1..Nvar of U, so X is not checked for it.
    const bool dataHeld =
        CoversRange(Y, Lb, Ub) &&
        (multiple ? CoversBlock(U, Lb, Ub, 1, Model.Nvar) : CoversRange(X, Lb, Ub));
    // first > last also rejects a valid-looking REG_MULT with Nvar 0 and no constant (first 1,
    // last 0). The return comes before any output is grown or written.
    if (!ValidOptions(Model) || first > last || !dataHeld) {
        lastFitError = MathDimension;
        SetLastMathError(MathDimension);
        return;
    }
    // Growing B and V to cover last lets every fit routine write up to that index.
    EnsureVector(B, last);
    EnsureMatrix(V, last, last);

    // A fit that runs no reporting routine (starting values only, say) must not pass on an
    // older code as its own.
    SetLastMathError(MathOk);
    // Only REG_LIN, REG_MULT and REG_POL consult svd; the iterative kinds ignore SVDTol.
    const bool svd = SVDTol > 0.0;
    // No default branch is needed: ValidOptions has already rejected every value outside
    // REG_LIN..REG_EVAL.
    switch (Model.RegType) {
    case TRegType::REG_LIN:
        if (svd)
            SVDLineFit(X, Y, Lb, Ub, SVDTol, B, V);
        else
            LineFit(X, Y, Lb, Ub, B, V);
        break;
    case TRegType::REG_MULT:
        if (svd)
            SVDMultiFit(U, Y, Lb, Ub, Model.Nvar, Model.Mult_ConsTerm, SVDTol, B, V);
        else
            MultiFit(U, Y, Lb, Ub, Model.Nvar, Model.Mult_ConsTerm, B, V);
        break;
    case TRegType::REG_POL:
        if (svd)
            SVDPolyFit(X, Y, Lb, Ub, Model.Deg, SVDTol, B, V);
        else
            PolyFit(X, Y, Lb, Ub, Model.Deg, B, V);
        break;
    case TRegType::REG_FRAC:
        RationalFractionFit(X, Y, Lb, Ub, Model.Deg1, Model.Deg2, Model.Frac_ConsTerm, MaxIter, Tol,
                            B, V);
        break;
    case TRegType::REG_EXPO:
        uexpfit::FitExponentialSum(X, Y, Lb, Ub, Model.Nexp, Model.Expo_ConsTerm, MaxIter, Tol, B,
                                   V);
        break;
    case TRegType::REG_IEXPO:
        uiexpfit::FitIncreasingExponential(X, Y, Lb, Ub, Model.IExpo_ConsTerm, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_EXLIN:
        uexlfit::FitExponentialLinear(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_LOGIS:
        ulogifit::FitLogistic(X, Y, Lb, Ub, Model.Logis_ConsTerm, Model.Logis_General, MaxIter, Tol,
                              B, V);
        break;
    case TRegType::REG_POWER:
        upowfit::FitPower(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_GAMMA:
        ugamfit::FitGammaCurve(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_MICH:
        umichfit::FitMichaelis(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_MINT:
        umintfit::FitIntegratedMichaelis(X, Y, Lb, Ub, Model.MintVar, Model.Fit_S0, MaxIter, Tol, B,
                                         V);
        break;
    case TRegType::REG_HILL:
        uhillfit::FitHill(X, Y, Lb, Ub, Model.Hill_ConsTerm, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_PK:
        upkfit::FitAcidBase(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    case TRegType::REG_EVAL:
        FitUserFunction(X, Y, Lb, Ub, MaxIter, Tol, B, V);
        break;
    }
    // Captured here, before RegressionTest sets its own code.
    lastFitError = LastMathError();

    // Uses whatever B the fit left, even after a reported failure, so the statistics always
    // describe the current parameters.
    ComputeFittedValues(Model, X, Ycalc, B, Lb, Ub, U);
    // RegressionTest scales V into the covariance matrix and sets the final error code.
    RegressionTest(Y, Ycalc, Lb, Ub, V, first, last, Stats);
}

// Returns the code recorded by the latest FitRegressionModel on the calling thread.
int LastFitError() {
    return lastFitError;
}

} // namespace kyt
