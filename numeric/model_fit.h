#pragma once

#include "numeric/nonlinear_fit.h"
#include "numeric/vector_matrix.h"

#include <functional>
#include <initializer_list>

namespace kyt {

// What the model-specific fits (exponential, logistic, Hill, Michaelis, ...) share. Each model
// has a namespace of its own holding the same operations, so that a dispatcher can treat them
// alike:
//   FirstIndex(), LastIndex()           the fitted parameter range
//   ModelValue(x, B)                    the model (a TModelFunc)
//   ModelDerivatives(x, y, B, D)        its partial derivatives over the fitted range (a
//                                       TModelDerivProc); y is the model value at x for B
//   InitialEstimates(X, Y, Lb, Ub, B)   starting values computed from the data
// and one fit entry. A model's options (constant term, number of exponentials, ...) are stored
// by its fit entry and read by the other operations, so values computed after a fit use the
// fit's options. They are kept per thread, like the optimiser choice: calibration fits run on
// per-unit threads.
//
// Starting-value estimators that are handed data they cannot use (a logarithm of a value that is
// not positive, a division by zero, no points) leave B as it was and set MathDomain. Where an
// estimator fits a line or a multiple regression and that fit fails, the parameters it would
// have given keep their values and its code stands.

using TInitialEstimatesProc = void (*)(const TVector& X, const TVector& Y, int Lb, int Ub,
                                       TVector& B);

// The fit of a model whose options are already stored. B is grown to cover 0..LastPar. When the
// selected optimiser is Marquardt, Simplex or BFGS and some B[FirstPar..LastPar] is exactly 0,
// Estimates fills in starting values first (the stochastic optimisers search within the bounds
// instead). MaxIter = 0 stops there, leaving V alone; otherwise NonlinearFit runs and its code
// stands, so a start that is still 0 is refused with MathZeroInitialParam.
void RunModelFit(const TModelFunc& Model, const TModelDerivProc& Deriv,
                 TInitialEstimatesProc Estimates, int FirstPar, int LastPar, const TVector& X,
                 const TVector& Y, int Lb, int Ub, int MaxIter, double Tol, TVector& B, TMatrix& V);

// Writes the transformed point (x, y) with standard deviation s for point k and returns true, or
// returns false to leave point k out.
using TLinearisedPoint = std::function<bool(int k, double& x, double& y, double& s)>;

// Fits a weighted straight line y = a0 + a1 x to the transformed points Lb..Ub that Transform
// keeps. Returns true with code 0; false when the line fit fails (fewer than two distinct x), its
// code then standing and a0, a1 untouched.
bool LinearisedLineFit(int Lb, int Ub, const TLinearisedPoint& Transform, double& a0, double& a1);

// The linearisation of a curve that goes from Lower to Lower + Range as 1 / (1 + r): ln r at
// y, with S the spread of ln r for a unit spread of y. False where ln r has no value (y = Lower
// or r <= 0).
bool LogOfStepRatio(double y, double Lower, double Range, double& LnR, double& S);

// True when Lb..Ub holds a point; otherwise MathDomain.
bool HasData(int Lb, int Ub);

// True when every value is finite; otherwise MathDomain.
bool FiniteStart(std::initializer_list<double> Values);

// The index of the smallest X[Lb..Ub] (the first one on ties) and of the largest (X[Ub] when it
// is one of the largest, else the first of them).
int IndexOfSmallest(const TVector& X, int Lb, int Ub);
int IndexOfLargest(const TVector& X, int Lb, int Ub);

} // namespace kyt
