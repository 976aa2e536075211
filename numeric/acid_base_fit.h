#pragma once

#include "numeric/vector_matrix.h"

// Acid-base titration curve y = A + (B - A) / [1 + 10^(pKa - x)] with A at B[0], B at B[1]
// and pKa at B[2].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::upkfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// A := y at the smallest x, B := y at the largest x; then ln((B - A) / (y - A) - 1) =
// (pKa - x) ln 10 is a line through the points where it has a value, whose intercept gives pKa.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitAcidBase(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                 TVector& B, TMatrix& V);

} // namespace kyt::upkfit
