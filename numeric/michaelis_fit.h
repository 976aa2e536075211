#pragma once

#include "numeric/vector_matrix.h"

// Michaelis equation y = Ymax x / (Km + x) with Ymax at B[0] and Km at B[1].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::umichfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// 1/y = 1/Ymax + (Km/Ymax) (1/x) is a line through the points with x > 0 and y > 0 (the
// double-reciprocal plot). An intercept of exactly 0 gives MathDomain.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitMichaelis(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                  TVector& B, TMatrix& V);

} // namespace kyt::umichfit
