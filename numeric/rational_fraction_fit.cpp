/*
 * Fits a rational fraction whose denominator has constant term 1. RationalFractionFit may first
 * replace the parameters with a linear-regression start from FracLinearStart, then passes
 * FracModel and FracDerivatives, with both degrees bound in, to NonlinearFit over the range
 * FracFirstParam..FracLastParam.
 */
#include "numeric/rational_fraction_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/multiple_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/polynomial.h"

namespace kyt {

int FracFirstParam(bool ConsTerm) {
    return ConsTerm ? 0 : 1;
}

int FracLastParam(int Deg1, int Deg2) {
    return Deg1 + Deg2;
}

double FracModel(double x, const TVector& B, int Deg1, int Deg2) {
    return RationalValue(x, B, Deg1, Deg2);
}

void FracDerivatives(double x, double y, const TVector& B, TVector& D, int Deg1, int Deg2) {
    // Horner's rule over B[Deg1+Deg2] down to B[Deg1+1], multiplying by x at each step, builds
    // Q(x) - 1. For Deg1 = 1 and Deg2 = 2 it gives B[3] x, then B[2] x + B[3] x^2, and adding 1
    // completes Q.
    long double den = 0.0L;
    for (int k = Deg1 + Deg2; k > Deg1; --k)
        den = (den + B[k]) * x;
    den += 1.0L;
    long double d = 1.0L / den;
    D[0] = static_cast<double>(d);
    // The numerator derivatives are x^k / Q, built by successive multiplication by x.
    for (int k = 1; k <= Deg1; ++k) {
        d *= x;
        D[k] = static_cast<double>(d);
    }
    if (Deg2 < 1)
        return;
    // Since y = P / Q, dy/dB[Deg1+j] = -x^j y / Q; the loop starts at j = 1.
    d = -static_cast<long double>(x) * y / den;
    D[Deg1 + 1] = static_cast<double>(d);
    for (int k = Deg1 + 2; k <= Deg1 + Deg2; ++k) {
        d *= x;
        D[k] = static_cast<double>(d);
    }
}

void FracLinearStart(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg1, int Deg2,
                     bool ConsTerm, TVector& B) {
    const int nvar = Deg1 + Deg2;
    TMatrix design;
    AllocMatrix(design, Ub, nvar);
    for (int i = Lb; i <= Ub; ++i) {
        const long double x = X[i];
        long double v = 1.0L;
        for (int k = 1; k <= Deg1; ++k) {
            v *= x;
            design[i][k] = static_cast<double>(v);
        }
        // The denominator columns hold -x^j y, from y = P(x) - y (Q(x) - 1), so a linear fit
        // estimates all coefficients at once.
        v = -x * Y[i];
        for (int k = Deg1 + 1; k <= nvar; ++k) {
            design[i][k] = static_cast<double>(v);
            v *= x;
        }
    }

    // Fitted beside B so that a failure leaves B as the caller gave it.
    TVector start;
    TMatrix discarded;
    MultiFit(design, Y, Lb, Ub, nvar, ConsTerm, start, discarded);
    if (LastMathError() != MathOk)
        return;
    EnsureVector(B, nvar);
    // Copying starts at FracFirstParam, so without a constant term start[0] is not used and B[0]
    // is then set to 0.
    for (int k = FracFirstParam(ConsTerm); k <= nvar; ++k)
        B[k] = start[k];
    if (!ConsTerm)
        B[0] = 0.0;
}

void RationalFractionFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg1, int Deg2,
                         bool ConsTerm, int MaxIter, double Tol, TVector& B, TMatrix& V) {
    const int first = FracFirstParam(ConsTerm);
    const int last = FracLastParam(Deg1, Deg2);
    EnsureVector(B, last);

    const int optimizer = CurrentOptimizer();
    // With any other optimiser, parameters that are 0 go to the nonlinear fit unchanged.
    const bool needsStart = optimizer == OptimizerMarquardt || optimizer == OptimizerSimplex ||
                            optimizer == OptimizerBFGS;
    if (needsStart && HasZeroParam(B, first, last))
        FracLinearStart(X, Y, Lb, Ub, Deg1, Deg2, ConsTerm, B);

    if (MaxIter == 0)
        return;
    NonlinearFit([Deg1, Deg2](double x, const TVector& P) { return FracModel(x, P, Deg1, Deg2); },
                 [Deg1, Deg2](double x, double y, const TVector& P, TVector& D) {
                     FracDerivatives(x, y, P, D, Deg1, Deg2);
                 },
                 X, Y, Lb, Ub, MaxIter, Tol, B, first, last, V);
}

} // namespace kyt
