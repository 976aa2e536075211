#pragma once

#include "numeric/vector_matrix.h"

// Curve of the gamma-distribution shape:
//   y = a (x - b)^c exp[-(x - b) / d]   for x > b, 0 for x <= b
// with a at B[1], b at B[2], c at B[3] and d at B[4] (B[0] is not used).
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::ugamfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// b := 0.9 times the smallest x > 0 among the points with y > 0; then ln y = ln a + c ln(x - b)
// - (x - b)/d is a regression on ln(x - b) and x - b through the points with y > 0.
// MathDomain when one of these lies at or left of b (an x <= 0) or there is none.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitGammaCurve(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                   TVector& B, TMatrix& V);

} // namespace kyt::ugamfit
