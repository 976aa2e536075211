/*
 * Fits y = A x^n by handing the model value, its two partial derivatives and a log-log
 * straight-line start to RunModelFit, over parameter indices 0 to 1.
 */
#include "numeric/power_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/model_fit.h"

namespace kyt::upowfit {

int FirstIndex() {
    return 0;
}

int LastIndex() {
    return 1;
}

double ModelValue(double x, const TVector& B) {
    return B[0] * RealPower(x, B[1]);
}

void ModelDerivatives(double x, double y, const TVector& B, TVector& D) {
    // With y the model value, dy/dA = x^n = y / A, so no second power is computed.
    D[0] = y / B[0];
    // dy/dn = A x^n ln x = y ln x.
    D[1] = y * GuardedLn(x);
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    double a0 = 0.0;
    double a1 = 0.0;
    const bool line = LinearisedLineFit(
        Lb, Ub,
        [&](int k, double& x, double& y, double& s) {
            // Points with x <= 0 or y <= 0 have no logarithm and are left out of the line.
            if (!(X[k] > 0.0 && Y[k] > 0.0))
                return false;
            x = GuardedLn(X[k]);
            y = GuardedLn(Y[k]);
            s = 1.0 / Y[k];
            return true;
        },
        a0, a1);
    if (!line)
        return;
    // The intercept is ln A, so a0 = ln 2 gives A = 2.
    const double amplitude = GuardedExp(a0);
    if (!FiniteStart({amplitude, a1}))
        return;
    // B is resized and written only after both checks pass, so a failed start leaves B as given.
    EnsureVector(B, 1);
    B[0] = amplitude;
    B[1] = a1;
}

void FitPower(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
              TVector& B, TMatrix& V) {
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::upowfit
