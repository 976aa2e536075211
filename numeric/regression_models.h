#pragma once

#include "numeric/integrated_michaelis_fit.h"
#include "numeric/regression_statistics.h"
#include "numeric/vector_matrix.h"

#include <string>

namespace kyt {

// The front door of the library's curve fitting: a model is named by its kind and that kind's
// options, and every fit, formula text, parameter name and model value goes through here.

// The kinds of regression model, in their stored order (0..14).
enum class TRegType : int {
    REG_LIN,   // y = a + b.x
    REG_MULT,  // y = b0 + b1.x1 + ... + bNvar.xNvar
    REG_POL,   // polynomial of degree Deg
    REG_FRAC,  // rational fraction of degrees Deg1 / Deg2
    REG_EXPO,  // sum of Nexp exponentials
    REG_IEXPO, // increasing exponential
    REG_EXLIN, // exponential + linear
    REG_LOGIS, // logistic
    REG_POWER, // power
    REG_GAMMA, // gamma-distribution curve
    REG_MICH,  // Michaelis equation
    REG_MINT,  // integrated Michaelis equation
    REG_HILL,  // Hill equation
    REG_PK,    // acid-base titration
    REG_EVAL,  // the typed expression registered with SetUserFunction
};

// A model choice: its kind and the options of that kind (the other fields are ignored).
struct TModel {
    TRegType RegType = TRegType::REG_LIN;
    bool Mult_ConsTerm = true;          // REG_MULT: constant term b0
    int Nvar = 1;                       // REG_MULT: number of predictors
    int Deg = 1;                        // REG_POL: degree
    bool Frac_ConsTerm = false;         // REG_FRAC: constant term p0
    int Deg1 = 1;                       // REG_FRAC: numerator degree
    int Deg2 = 1;                       // REG_FRAC: denominator degree
    bool Expo_ConsTerm = false;         // REG_EXPO: constant term Y0
    int Nexp = 1;                       // REG_EXPO: number of exponentials
    bool IExpo_ConsTerm = false;        // REG_IEXPO: constant term Ymin
    bool Logis_ConsTerm = false;        // REG_LOGIS: lower asymptote A
    bool Logis_General = false;         // REG_LOGIS: exponent n
    TMintVar MintVar = TMintVar::Var_T; // REG_MINT: what x stands for
    bool Fit_S0 = false;                // REG_MINT: s0 is fitted
    bool Hill_ConsTerm = false;         // REG_HILL: lower asymptote A
};

// The fitted parameter range B[FirstParamIndex..LastParamIndex]: a kind with an optional constant
// term keeps it at index 0 and starts at 1 without it.
int FirstParamIndex(const TModel& Model);
int LastParamIndex(const TModel& Model);

// The name of parameter I ("b10", "q2", "Ymax", ...). Index 0 is named even where it is not
// fitted (the constant term a kind leaves out); empty beyond the last index, at index 0 of
// REG_GAMMA and REG_EVAL and for an unknown kind.
std::string ModelParamName(const TModel& Model, int I);

// The formula text, e.g. "y = Y0 + A1.exp(-a1.x) + A2.exp(-a2.x)".
std::string ModelFormula(const TModel& Model);

// The model's y at x for the parameters B. REG_LIN, REG_POL and REG_FRAC use the options in
// Model; the kinds REG_EXPO..REG_EVAL use the options their own fit stored at its most recent run
// (evaluate a model after fitting it with the same options). REG_MULT, which needs its
// predictors rather than one x, and an unknown kind give 0; a B that does not hold the
// parameters gives NaN.
double EvalModel(const TModel& Model, const TVector& B, double x);

// Ycalc[k] for k = Lb..Ub: for REG_MULT the linear combination of the predictors U[k][1..Nvar]
// (plus B[0] with its constant term), for every other kind EvalModel at X[k]. Ycalc is grown to
// cover Ub. MathDimension, nothing written, when X (or U) or B does not hold what is needed.
void ComputeFittedValues(const TModel& Model, const TVector& X, TVector& Ycalc, const TVector& B,
                         int Lb, int Ub, const TMatrix& U);

// Fits the model to the points Lb..Ub, without weights: X, Y the data, U the predictors of
// REG_MULT (row k holds x1..xNvar of point k in columns 1..Nvar; other kinds ignore it).
// MaxIter and Tol go to the iterative fits unchanged (MaxIter = 0 computes starting values only);
// SVDTol > 0 fits REG_LIN, REG_MULT and REG_POL by singular value decomposition with that
// tolerance, else by the normal equations. B holds starting values (a 0 among them asks for
// computed ones) and receives the fitted parameters, V their variance-covariance matrix, Ycalc the
// fitted values and Stats the regression statistics; all are grown to fit.
//
// The fitted values and statistics follow whatever the fit reported, from the parameters it
// left, and the error code afterwards is the regression test's: 0, or MathTooFewPoints when the
// points do not outnumber the fitted parameters. The fit's own code (a fit that did not converge,
// a singular system, ...) is kept for LastFitError.
//
// A model that names no parameter range (Nexp < 1, Deg < 0, an unknown kind, ...) or data that do
// not hold Lb..Ub give MathDimension as both codes and leave everything untouched.
void FitRegressionModel(const TModel& Model, const TVector& X, const TVector& Y, TVector& Ycalc,
                        const TMatrix& U, int Lb, int Ub, int MaxIter, double Tol, double SVDTol,
                        TVector& B, TMatrix& V, TFitStatistics& Stats);

// The code that the fit itself reported in the most recent FitRegressionModel on this thread
// (0 before any), before the regression test replaced it.
int LastFitError();

} // namespace kyt
