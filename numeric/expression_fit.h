#pragma once

#include "numeric/vector_matrix.h"

#include <string>
#include <string_view>

namespace kyt {

// A model typed as a formula in x with one-letter parameters, such as the calibration's
// "((A-D)/(1+((x/C)^B))) + D", fitted through the nonlinear fit with numerical derivatives. The
// parameters are B[1..ParamCount()], B[i] standing for ParamLetter(i).
//
// The registered formula is kept per thread, like the evaluator's tables: register it on the
// thread that fits and evaluates it.

// The parameter letters of Text in order of first appearance, in the case first typed: the
// letters A..W that stand alone (no letter on either side, so the S of SIN is not one), each
// letter once whatever its case. X, Y and Z are never parameters; X is the independent variable.
// "A+(D/(1+(X/C)^B)^E)" gives
// "ADCBE", "a*x + A" gives "a".
std::string ParamLetters(std::string_view Text);

// Registers Text as the model: re-initialises the evaluator's function table (InitBuiltins, which
// also drops functions added with AddFunction) and finds its parameter letters.
void SetUserFunction(std::string_view Text);

// The registered text as typed.
const std::string& UserFunctionText();

int ParamCount();

// The I-th parameter letter (I from 1) as typed; empty outside 1..ParamCount().
std::string ParamLetter(int I);

// The model value at x: assigns X := x and each parameter letter its B[i], then evaluates the
// text. Variables keep these values afterwards.
double UserFunctionValue(double x, const TVector& B);

// Numerical partial derivatives at x into D[1..ParamCount()]: each parameter in turn moves by
// h = |B[i]| 1E-4 (1E-4 for a parameter of 0) and D[i] = (value - y) / h, y being the model value
// at x for B.
void UserFunctionDerivatives(double x, double y, const TVector& B, TVector& D);

// Fits the registered model to X[i], Y[i], i = Lb..Ub. When the selected optimiser is Marquardt,
// Simplex or BFGS and some B[1..ParamCount()] is exactly 0, they all start from 1. MaxIter = 0
// stops there (B then holds the starting values, V is not written); otherwise B and V are as the
// unweighted nonlinear fit leaves them, with its code. A formula without parameters gives
// MathDimension.
void FitUserFunction(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                     TVector& B, TMatrix& V);

} // namespace kyt
