#pragma once

#include "numeric/vector_matrix.h"

// Exponential rise plus a straight line:
//   y = A (1 - exp(-k x)) + B x
// with A at B[0], k at B[1] and B at B[2].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::uexlfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// From secants, no regression: the slope over the last tenth of the points is B and the line
// through the last point with that slope crosses x = 0 at A; the slope over the first tenth,
// less B, over A is k. Points that coincide in x where a secant needs two, or A = 0, give
// MathDomain.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitExponentialLinear(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter,
                          double Tol, TVector& B, TMatrix& V);

} // namespace kyt::uexlfit
