/*
 * The model unit for an exponential rise plus a line gives the model value, its partial
 * derivatives in B[0..2], and starting values taken from secants. FitExponentialLinear passes all
 * three, with the parameter range 0..2, to RunModelFit. InitialEstimates reports failure only
 * through the math error code, and it writes B only after all three starting values have passed
 * FiniteStart.
 */
#include "numeric/exponential_linear_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/math_error.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::uexlfit {

int FirstIndex() {
    return 0;
}

int LastIndex() {
    return 2;
}

double ModelValue(double x, const TVector& B) {
    return B[0] * (1.0 - GuardedExp(-B[1] * x)) + B[2] * x;
}

void ModelDerivatives(double x, double, const TVector& B, TVector& D) {
    // The exponential is computed once and shared by two derivatives: d/dB[0] is 1 - e and d/dB[1]
    // is B[0] x e.
    const double e = GuardedExp(-B[1] * x);
    D[0] = 1.0 - e;
    D[1] = B[0] * x * e;
    D[2] = x;
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (Ub - Lb < 1) { // a secant needs two points
        SetLastMathError(MathDomain);
        return;
    }
    // The tenths are counted as if the data started at 1, the way calibration series do; the
    // points are kept inside the data all the same.
    int k = static_cast<int>(std::nearbyint(0.9 * Ub));
    // k is about 0.9 Ub, clamped into Lb..Ub-1 so that the secant spans two indices. Lb = 0, Ub =
    // 20 gives 18. Lb = 0, Ub = 1 gives nearbyint(0.9) = 1, clamped down to 0.
    if (k >= Ub)
        k = Ub - 1;
    if (k < Lb)
        k = Lb;
    if (X[Ub] == X[k]) {
        SetLastMathError(MathDomain);
        return;
    }
    const double slope = (Y[Ub] - Y[k]) / (X[Ub] - X[k]);
    const double amplitude = Y[Ub] - slope * X[Ub];

    k = static_cast<int>(std::nearbyint(0.1 * Ub));
    // Ub = 20 gives k = 2. Ub = 4 gives nearbyint(0.4) = 0, raised to Lb + 1.
    if (k <= Lb)
        k = Lb + 1;
    if (X[k] == X[Lb] || amplitude == 0.0) {
        SetLastMathError(MathDomain);
        return;
    }
    const double initialSlope = (Y[k] - Y[Lb]) / (X[k] - X[Lb]);
    // The model's slope at x = 0 is A k + B, so k = (initial slope - B) / A.
    const double rate = (initialSlope - slope) / amplitude;
    if (!FiniteStart({amplitude, rate, slope}))
        return;
    // B is grown only here, so every early return above leaves it untouched.
    EnsureVector(B, 2);
    B[0] = amplitude;
    B[1] = rate;
    B[2] = slope;
    SetLastMathError(MathOk);
}

void FitExponentialLinear(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter,
                          double Tol, TVector& B, TMatrix& V) {
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::uexlfit
