#pragma once

#include "numeric/vector_matrix.h"

// Sum of exponentials with an optional constant term:
//   y = Y0 + A1 exp(-a1 x) + ... + A_Nexp exp(-a_Nexp x)
// with Y0 at B[0] (fitted only with ConsTerm), A_i at B[2i-1] and a_i at B[2i].
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::uexpfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// The successive-integrals method: the sum is the solution of a linear differential equation
// whose characteristic roots are the rates. Integrating it Nexp times turns it into a linear
// regression on powers of x and running (trapezoid) integrals of y; the rates are the roots of
// the polynomial its coefficients give, sorted so that a1 is the largest, and the amplitudes a
// regression on the exponentials. The integrals run from the first point, the amplitudes are
// those of the series at x = 0. With ConsTerm, Y0 := 0.9 times the smallest y comes first.
// MathDomain when the polynomial does not have Nexp real roots.
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

// Fits the sum of Nexp >= 1 exponentials to X[Lb..Ub], Y[Lb..Ub] (numeric/model_fit.h has the
// steps). Nexp < 1 gives MathDomain with nothing stored or changed.
void FitExponentialSum(const TVector& X, const TVector& Y, int Lb, int Ub, int Nexp, bool ConsTerm,
                       int MaxIter, double Tol, TVector& B, TMatrix& V);

} // namespace kyt::uexpfit
