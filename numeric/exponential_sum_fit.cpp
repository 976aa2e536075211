/*
 * This is the model unit for a sum of Nexp exponentials, with an optional constant.
 * FitExponentialSum stores Nexp and ConsTerm in thread-local settings, and every model function
 * here reads those settings. The functions therefore describe the model of the last
 * FitExponentialSum call on the same thread, or one exponential without a constant before any
 * call. InitialEstimates linearizes the sum with running trapezoid integrals and regresses with
 * MultiFit. It then takes the rates from PolynomialRoots and the amplitudes from a second
 * regression on the exponentials.
 */
#include "numeric/exponential_sum_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/math_error.h"
#include "numeric/min_max_mean.h"
#include "numeric/model_fit.h"
#include "numeric/multiple_fit.h"
#include "numeric/polynomial_roots.h"
#include "numeric/sorting.h"

namespace kyt::uexpfit {
namespace {

thread_local int gNexp = 1;
thread_local bool gConsTerm = false;

} // namespace

int FirstIndex() {
    // Without the constant, B[0] is not a parameter, so the fitted indices start at 1.
    return gConsTerm ? 0 : 1;
}

int LastIndex() {
    return 2 * gNexp;
}

double ModelValue(double x, const TVector& B) {
    // The sum is accumulated in long double and rounded to double once.
    long double y = gConsTerm ? B[0] : 0.0;
    for (int i = 1; i <= gNexp; ++i)
        y += B[2 * i - 1] * static_cast<long double>(GuardedExp(-B[2 * i] * x));
    return static_cast<double>(y);
}

void ModelDerivatives(double x, double, const TVector& B, TVector& D) {
    if (gConsTerm)
        D[0] = 1.0;
    for (int i = 1; i <= gNexp; ++i) {
        const double e = GuardedExp(-B[2 * i] * x);
        D[2 * i - 1] = e;
        // The derivative in a_i of A_i exp(-a_i x) is -x A_i exp(-a_i x).
        D[2 * i] = -x * B[2 * i - 1] * e;
    }
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    const int nexp = gNexp;
    if (!HasData(Lb, Ub))
        return;
    EnsureVector(B, 2 * nexp);

    // The integrals start at the first point, so the series is shifted to start at x = 0.
    TVector x1(X.begin(), X.begin() + Ub + 1);
    TVector y1(Y.begin(), Y.begin() + Ub + 1);
    const double x0 = X[Lb];
    if (x0 != 0.0)
        for (int k = Lb; k <= Ub; ++k)
            x1[k] = X[k] - x0;

    // Y0 does not come from the regressions below: it is stored even when one of them fails.
    double y0 = 0.0;
    if (gConsTerm) {
        y0 = 0.9 * MinOf(y1, Lb, Ub);
        if (!FiniteStart({y0}))
            return;
        for (int k = Lb; k <= Ub; ++k)
            y1[k] -= y0;
    }
    // keepY0 runs after a MultiFit failure and on success, but not when the root count falls short
    // or a start is not finite.
    const auto keepY0 = [&] {
        if (gConsTerm)
            B[0] = y0;
    };

    // Columns 1..Nexp-1: powers of x; Nexp: integral of y; Nexp+1..Nvar: integrals of the
    // integral before.
    const int nvar = 2 * nexp - 1;
    TMatrix u;
    AllocMatrix(u, Ub, nvar);
    // Each row adds the trapezoid between points k-1 and k, so the loop starts at Lb + 1, where
    // every integral is 0 because x1[Lb] is 0.
    for (int k = Lb + 1; k <= Ub; ++k) {
        long double power = 1.0L;
        for (int j = 1; j < nexp; ++j) {
            power *= x1[k];
            u[k][j] = static_cast<double>(power);
        }
        // h is half the step. For example, x 0 and 2 with y 3 and 1 give h = 1 and a trapezoid
        // area of (3 + 1) * 1 = 4.
        const long double h = (static_cast<long double>(x1[k]) - x1[k - 1]) / 2.0L;
        u[k][nexp] =
            static_cast<double>(u[k - 1][nexp] + (static_cast<long double>(y1[k]) + y1[k - 1]) * h);
        // Column j integrates column j-1 in the same way as column Nexp integrates y.
        for (int j = nexp + 1; j <= nvar; ++j)
            u[k][j] = static_cast<double>(
                u[k - 1][j] + (static_cast<long double>(u[k][j - 1]) + u[k - 1][j - 1]) * h);
    }
    TVector p;
    TMatrix unused;
    MultiFit(u, y1, Lb, Ub, nvar, true, p, unused);
    if (LastMathError() != MathOk) {
        keepY0();
        return;
    }

    // The characteristic polynomial, written for the rates (the negated roots of the equation).
    TVector c;
    AllocVector(c, nexp);
    c[nexp] = 1.0;
    for (int l = 1; l <= nexp; ++l)
        c[nexp - l] = l % 2 == 1 ? p[nexp + l - 1] : -p[nexp + l - 1];
    TCompVector z;
    // Only a full count of roots is used, and rate m is the real part of root m.
    if (PolynomialRoots(c, nexp, z) != nexp) {
        SetLastMathError(MathDomain);
        return;
    }
    TVector rate;
    AllocVector(rate, nexp);
    for (int m = 1; m <= nexp; ++m)
        rate[m] = z[m].X;
    SortDescending(rate, 1, nexp);

    TMatrix e;
    AllocMatrix(e, Ub, nexp);
    for (int k = Lb; k <= Ub; ++k)
        for (int m = 1; m <= nexp; ++m)
            e[k][m] = GuardedExp(-x1[k] * rate[m]);
    // This regression has no constant term and gives the amplitudes of the series shifted to start
    // at x1 = 0.
    MultiFit(e, y1, Lb, Ub, nexp, false, p, unused);
    if (LastMathError() != MathOk) {
        keepY0();
        return;
    }

    TVector amplitude;
    AllocVector(amplitude, nexp);
    for (int m = 1; m <= nexp; ++m) {
        amplitude[m] = p[m];
        if (x0 != 0.0) // back to the unshifted series
            amplitude[m] *= GuardedExp(x0 * rate[m]);
        if (!FiniteStart({amplitude[m], rate[m]}))
            return;
    }
    keepY0();
    for (int m = 1; m <= nexp; ++m) {
        B[2 * m - 1] = amplitude[m];
        B[2 * m] = rate[m];
    }
}

void FitExponentialSum(const TVector& X, const TVector& Y, int Lb, int Ub, int Nexp, bool ConsTerm,
                       int MaxIter, double Tol, TVector& B, TMatrix& V) {
    if (Nexp < 1) {
        SetLastMathError(MathDomain);
        return;
    }
    // The settings must be stored before RunModelFit, whose calls into the model functions read
    // them.
    gNexp = Nexp;
    gConsTerm = ConsTerm;
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::uexpfit
