#pragma once

#include "numeric/vector_matrix.h"

// Increasing exponential with an optional constant term:
//   y = Ymin + A (1 - exp(-k x))
// with Ymin at B[0] (fitted only with ConsTerm), A at B[1] and k at B[2].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::uiexpfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// Ymin := the smallest y with ConsTerm, else 0; then ln(ymax - y) = ln A - k x is a line
// through the points below the largest y.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitIncreasingExponential(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm,
                              int MaxIter, double Tol, TVector& B, TMatrix& V);

} // namespace kyt::uiexpfit
