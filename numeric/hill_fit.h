#pragma once

#include "numeric/vector_matrix.h"

// Hill equation with an optional lower asymptote:
//   y = A + (B - A) / [1 + (K / x)^n]
// with A at B[0] (with ConsTerm; the model is B / [...] without), B at B[1], K at B[2] and n at
// B[3]. At x = 0 the model takes its limit from the right for K > 0: A (0 without ConsTerm) when
// n > 0, else B.
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::uhillfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// A := y at the smallest x and B := y at the largest x with ConsTerm; without, A := 0 and B :=
// the larger of the two. Then ln((B - A) / (y - A) - 1) = n ln K - n ln x is a line through the
// points with x > 0 where it has a value. A slope of exactly 0 gives MathDomain.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitHill(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm, int MaxIter,
             double Tol, TVector& B, TMatrix& V);

} // namespace kyt::uhillfit
