#pragma once

#include "numeric/vector_matrix.h"

#include <functional>

namespace kyt {

// Least-squares fit of a model that is not linear in its parameters, by the selected optimiser
// within per-parameter bounds.
//
// The optimiser choice and the bounds are settings kept per thread, like the library's error code:
// a calibration thread selects and bounds its own fits, and the GUI thread's choice does not
// change under it. Everything else of a fit (the data, weights, model values) lives only for the
// call.

inline constexpr int OptimizerMarquardt = 0;
inline constexpr int OptimizerSimplex = 1;
inline constexpr int OptimizerBFGS = 2;
inline constexpr int OptimizerAnnealing = 3;
inline constexpr int OptimizerGenetic = 4;

// The model value at x for the parameters B[FirstPar..LastPar].
using TModelFunc = std::function<double(double x, const TVector& B)>;

// Writes the partial derivatives of the model at x into D[FirstPar..LastPar]; y is the model
// value at x for the same B.
using TModelDerivProc = std::function<void(double x, double y, const TVector& B, TVector& D)>;

// Stores the optimiser (one of the codes above, initially Marquardt); other codes are ignored.
void SelectOptimizer(int Code);
int CurrentOptimizer();

// Parameter bounds, for parameters 0..capacity (initially 10). Parameters whose bounds were never
// set (or do not satisfy Min < Max) get -1E6..1E6 at the next fit, and keep them.

// Grows the capacity to N (up to 255) keeping stored bounds; a smaller N changes nothing.
void ReserveParamBounds(int N);
// Stores Min..Max for parameter I when I <= capacity and Min < Max; otherwise ignored.
void SetParamBounds(int I, double Min, double Max);
// The stored pair for I <= capacity (0, 0 if never set); otherwise Min and Max are left alone.
void GetParamBounds(int I, double& Min, double& Max);

// True when some B[i], i = Lb..Ub, is exactly 0.
bool HasZeroParam(const TVector& B, int Lb, int Ub);

// Fits Model to the points X[i], Y[i], i = Lb..Ub, over the parameters B[FirstPar..LastPar]:
// B holds the starting values and receives the fitted ones, V the matrix (J^T J)^-1 at them
// (J the model's derivatives), from which the regression statistics derive the variance-
// covariance matrix. B and V are grown to cover 0..LastPar when too small. Marquardt, Simplex and
// BFGS run with MaxIter and Tol; annealing and the genetic algorithm with their own settings,
// inside the bounds.
//
// Codes: MathTooManyParams when LastPar exceeds the bound capacity; MathDimension without more
// points than parameters; MathZeroInitialParam when Marquardt, Simplex or BFGS would start from a
// parameter of exactly 0 (nothing changed); otherwise the optimiser's code, or MathSingular when
// J^T J cannot be inverted at the result. On a non-zero code V is not recomputed.
void NonlinearFit(const TModelFunc& Model, const TModelDerivProc& Deriv, const TVector& X,
                  const TVector& Y, int Lb, int Ub, int MaxIter, double Tol, TVector& B,
                  int FirstPar, int LastPar, TMatrix& V);

// The same fit weighted by 1/S[i]^2, V then (J^T W J)^-1; MathNonPositiveSD when some S[i] is not
// greater than 0, before anything is stored.
void WeightedNonlinearFit(const TModelFunc& Model, const TModelDerivProc& Deriv, const TVector& X,
                          const TVector& Y, const TVector& S, int Lb, int Ub, int MaxIter,
                          double Tol, TVector& B, int FirstPar, int LastPar, TMatrix& V);

} // namespace kyt
