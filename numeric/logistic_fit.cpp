/*
 * The logistic model's operations read two per-thread flags that only FitLogistic sets, so a value
 * or derivative computed after a fit follows that fit's options. FitLogistic stores the flags,
 * then hands the model, its derivatives and its starting estimator to RunModelFit over the index
 * range the flags select.
 */
#include "numeric/logistic_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::ulogifit {
namespace {

thread_local bool gConsTerm = false;
thread_local bool gGeneral = false;

} // namespace

int FirstIndex() {
    return gConsTerm ? 0 : 1;
}

int LastIndex() {
    return gGeneral ? 4 : 3;
}

double ModelValue(double x, const TVector& B) {
    double d = 1.0 + GuardedExp(-B[2] * x + B[3]);
    if (gGeneral)
        d = RealPower(d, B[4]);
    return gConsTerm ? B[0] + (B[1] - B[0]) / d : B[1] / d;
}

void ModelDerivatives(double x, double, const TVector& B, TVector& D) {
    // Without the constant term B[0] is no part of the model, whatever it holds.
    const double lower = gConsTerm ? B[0] : 0.0;
    const double e = GuardedExp(-B[2] * x + B[3]);
    const double q = 1.0 / (1.0 + e);
    const double r = gGeneral ? RealPower(q, B[4]) : q;
    if (gConsTerm)
        D[0] = 1.0 - r;
    D[1] = r;
    // With q = 1/(1+e) and y = A + (B - A) q^n, dy/db = n (A - B) e q^(n+1), which is r e q (A -
    // B) times n.
    D[3] = r * e * (lower - B[1]) * q;
    if (gGeneral)
        D[3] *= B[4];
    // The exponent -a x + b changes by -x per unit of a, so dy/da is -x times dy/db.
    D[2] = -x * D[3];
    if (gGeneral)
        D[4] = r * GuardedLn(q) * (B[1] - lower);
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (!HasData(Lb, Ub))
        return;
    const double lower = gConsTerm ? Y[IndexOfSmallest(X, Lb, Ub)] : 0.0;
    const double upper = Y[IndexOfLargest(X, Lb, Ub)];
    const double range = upper - lower;
    if (!FiniteStart({lower, upper}))
        return;

    double a0 = 0.0;
    double a1 = 0.0;
    const bool line = LinearisedLineFit(
        Lb, Ub,
        [&](int k, double& x, double& y, double& s) {
            x = X[k];
            return LogOfStepRatio(Y[k], lower, range, y, s);
        },
        a0, a1);
    if (line && !FiniteStart({a0, a1}))
        return;
    EnsureVector(B, LastIndex());
    B[0] = lower;
    B[1] = upper;
    if (gGeneral)
        B[4] = 1.0;
    // A failed line leaves B[2] and B[3] as they were, with its code standing.
    if (!line)
        return;
    B[2] = -a1;
    B[3] = a0;
}

void FitLogistic(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm, bool General,
                 int MaxIter, double Tol, TVector& B, TMatrix& V) {
    gConsTerm = ConsTerm;
    gGeneral = General;
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::ulogifit
