/*
 * The Michaelis operations have no options, so nothing is stored: FitMichaelis hands them to
 * RunModelFit with the fixed range 0..1.
 */
#include "numeric/michaelis_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/model_fit.h"

namespace kyt::umichfit {

int FirstIndex() {
    return 0;
}

int LastIndex() {
    return 1;
}

double ModelValue(double x, const TVector& B) {
    return B[0] * x / (x + B[1]);
}

void ModelDerivatives(double x, double y, const TVector& B, TVector& D) {
    // y is linear in Ymax, so dy/dYmax = y/Ymax; from 1/(x + Km), dy/dKm = -y/(Km + x).
    D[0] = y / B[0];
    D[1] = -y / (B[1] + x);
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    double a0 = 0.0;
    double a1 = 0.0;
    const bool line = LinearisedLineFit(
        Lb, Ub,
        [&](int k, double& x, double& y, double& s) {
            if (!(X[k] > 0.0 && Y[k] > 0.0))
                return false;
            x = 1.0 / X[k];
            y = 1.0 / Y[k];
            // s = 1/y^2 is |d(1/y)/dy|, the spread of 1/y for a unit spread of y.
            s = 1.0 / (Y[k] * Y[k]);
            return true;
        },
        a0, a1);
    if (!line)
        return;
    if (a0 == 0.0) {
        SetLastMathError(MathDomain);
        return;
    }
    // The intercept is a0 = 1/Ymax and the slope a1 = Km/Ymax: for a0 = 0.5 and a1 = 1 this gives
    // Ymax = 2 and Km = 2.
    const double ymax = 1.0 / a0;
    const double km = a1 / a0;
    if (!FiniteStart({ymax, km}))
        return;
    EnsureVector(B, 1);
    B[0] = ymax;
    B[1] = km;
}

void FitMichaelis(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                  TVector& B, TMatrix& V) {
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::umichfit
