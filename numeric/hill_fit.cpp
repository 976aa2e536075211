/*
 * Fits the Hill curve through the shared model-fitting driver. FitHill stores ConsTerm in a
 * thread-local flag. RunModelFit then calls ModelValue, ModelDerivatives and InitialEstimates,
 * which all read that flag. With the flag the parameters run 0..3 and B[0] is the lower level;
 * without it they run 1..3 and the lower level is 0.
 */
#include "numeric/hill_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/math_error.h"
#include "numeric/min_max.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::uhillfit {
namespace {

// Only FitHill sets this flag, so a direct call to these functions uses the last value stored in
// the same thread.
thread_local bool gConsTerm = false;

} // namespace

int FirstIndex() {
    return gConsTerm ? 0 : 1;
}

int LastIndex() {
    return 3;
}

double ModelValue(double x, const TVector& B) {
    const double lower = gConsTerm ? B[0] : 0.0;
    if (x == 0.0)
        return B[3] > 0.0 ? lower : B[1];
    // Example: K = 2, x = 1, n = 2 gives q = 4 and d = 5, so the value is A + (B - A)/5.
    const double d = 1.0 + RealPower(B[2] / x, B[3]);
    return lower + (B[1] - lower) / d;
}

void ModelDerivatives(double x, double y, const TVector& B, TVector& D) {
    if (x == 0.0) {
        // At x = 0 the model reduces to A when n > 0 and to B otherwise, so the derivatives are 1
        // on that parameter and 0 elsewhere.
        if (gConsTerm)
            D[0] = B[3] > 0.0 ? 1.0 : 0.0;
        D[1] = B[3] > 0.0 ? 0.0 : 1.0;
        D[2] = 0.0;
        D[3] = 0.0;
        return;
    }
    const double lower = gConsTerm ? B[0] : 0.0;
    const double q = RealPower(B[2] / x, B[3]);
    const double d = 1.0 / (1.0 + q);
    // With y the model value, y - A = (B - A) d, so r is the derivative with respect to q. q
    // depends on K through n q / K and on n through q ln(K / x), which gives D[2] and D[3].
    const double r = -(y - lower) * d * q;
    if (gConsTerm)
        D[0] = 1.0 - d;
    D[1] = d;
    D[2] = (B[3] / B[2]) * r;
    D[3] = GuardedLn(B[2] / x) * r;
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (!HasData(Lb, Ub))
        return;
    const double first = Y[IndexOfSmallest(X, Lb, Ub)];
    const double last = Y[IndexOfLargest(X, Lb, Ub)];
    const double lower = gConsTerm ? first : 0.0;
    // Taking the larger end gives a positive step for rising and falling data alike.
    const double upper = gConsTerm ? last : LargerOf(first, last);
    const double range = upper - lower;
    if (!FiniteStart({lower, upper}))
        return;

    double a0 = 0.0;
    double a1 = 0.0;
    const bool line = LinearisedLineFit(
        Lb, Ub,
        [&](int k, double& x, double& y, double& s) {
            if (!(X[k] > 0.0))
                return false;
            x = std::log(X[k]);
            return LogOfStepRatio(Y[k], lower, range, y, s);
        },
        a0, a1);
    // The line a0 + a1 ln x equals n ln K - n ln x, so n = -a1 and ln K = a0 / n. For example, a0
    // = 2 and a1 = -2 give n = 2 and K = e.
    const double n = -a1;
    double k = 0.0;
    if (line) {
        if (n == 0.0) {
            SetLastMathError(MathDomain);
            return;
        }
        k = GuardedExp(a0 / n);
        if (!FiniteStart({k, n}))
            return;
    }
    // A and B are stored even when no line was fitted.
    EnsureVector(B, 3);
    B[0] = lower;
    B[1] = upper;
    if (!line)
        return;
    B[2] = k;
    B[3] = n;
}

void FitHill(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm, int MaxIter,
             double Tol, TVector& B, TMatrix& V) {
    // Set before the argument list calls FirstIndex, which reads it.
    gConsTerm = ConsTerm;
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::uhillfit
