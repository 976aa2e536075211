#pragma once

#include "numeric/vector_matrix.h"

// Logistic curve with an optional lower asymptote and an optional exponent:
//   y = A + (B - A) / [1 + exp(-a x + b)]^n
// with A at B[0] (with ConsTerm; the model is B / [...]^n without), B at B[1], a at B[2],
// b at B[3] and n at B[4] (fitted only with General; n = 1 without).
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::ulogifit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// A := y at the smallest x (0 without ConsTerm), B := y at the largest x; then
// ln((B - A) / (y - A) - 1) = b - a x is a line through the points where it has a value, and
// n := 1 with General (also when that line cannot be fitted).
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitLogistic(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm, bool General,
                 int MaxIter, double Tol, TVector& B, TMatrix& V);

} // namespace kyt::ulogifit
