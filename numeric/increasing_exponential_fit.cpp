/*
 * Fits y = B[0] + B[1](1 - e^(-B[2] x)) by passing the model, its derivatives and a starting guess
 * to RunModelFit. Whether B[0] is fitted is held in a per-thread flag. FitIncreasingExponential
 * sets that flag before anything reads it, so FirstIndex and every callback see the same choice.
 */
#include "numeric/increasing_exponential_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/min_max_mean.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::uiexpfit {
namespace {

thread_local bool gConsTerm = false;

} // namespace

int FirstIndex() {
    return gConsTerm ? 0 : 1;
}

int LastIndex() {
    return 2;
}

double ModelValue(double x, const TVector& B) {
    const double base = gConsTerm ? B[0] : 0.0;
    return base + B[1] * (1.0 - GuardedExp(-B[2] * x));
}

void ModelDerivatives(double x, double, const TVector& B, TVector& D) {
    const double e = GuardedExp(-B[2] * x);
    if (gConsTerm)
        D[0] = 1.0;
    D[1] = 1.0 - e;
    // The derivative of -A e^(-k x) with respect to k is A x e^(-k x). D[0] is written only when
    // B[0] is fitted.
    D[2] = B[1] * x * e;
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (!HasData(Lb, Ub))
        return;
    const double ymin = gConsTerm ? MinOf(Y, Lb, Ub) : 0.0;
    const double ymax = MaxOf(Y, Lb, Ub);
    if (!FiniteStart({ymin, ymax}))
        return;
    EnsureVector(B, 2);

    double a0 = 0.0;
    double a1 = 0.0;
    const bool line = LinearisedLineFit(
        Lb, Ub,
        [&](int k, double& x, double& y, double& s) {
            // A point at the largest y has d = 0 and is left out. s = 1/d because a unit change in
            // y moves ln d by about 1/d. For example, ymax = 10 and y = 6 give d = 4, y = ln 4 and
            // s = 0.25.
            const double d = ymax - Y[k];
            if (!(d > 0.0))
                return false;
            x = X[k];
            y = std::log(d);
            s = 1.0 / d;
            return true;
        },
        a0, a1);
    const double amplitude = std::exp(a0);
    const double rate = -a1;
    if (line && !FiniteStart({amplitude, rate}))
        return;
    // B[0] becomes ymin, or 0 without the constant term, even when the line failed. In that case
    // B[1] and B[2] stay as they were.
    B[0] = ymin;
    if (!line)
        return;
    B[1] = amplitude;
    B[2] = rate;
}

void FitIncreasingExponential(const TVector& X, const TVector& Y, int Lb, int Ub, bool ConsTerm,
                              int MaxIter, double Tol, TVector& B, TMatrix& V) {
    gConsTerm = ConsTerm;
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::uiexpfit
