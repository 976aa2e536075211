#pragma once

#include "numeric/vector_matrix.h"

// Power function y = A x^n with A at B[0] and n at B[1].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::upowfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// ln y = ln A + n ln x is a line through the points with x > 0 and y > 0.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitPower(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
              TVector& B, TMatrix& V);

} // namespace kyt::upowfit
