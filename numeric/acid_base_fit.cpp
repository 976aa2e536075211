/*
 * Fits the sigmoid y = B0 + (B1 − B0) / (1 + 10^(B2 − x)) through the shared model fitter. It
 * supplies the model's value, its partial derivatives and starting estimates for the three
 * parameters, indexed 0 to 2.
 */
#include "numeric/acid_base_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::upkfit {
namespace {

constexpr double Ln10 = 2.302585092994045684;
constexpr double Log10OfE = 0.43429448190325182765; // 1 / ln 10

} // namespace

int FirstIndex() {
    return 0;
}

int LastIndex() {
    return 2;
}

double ModelValue(double x, const TVector& B) {
    // B0 is the level at low x, B1 the level at high x, and B2 the x of the midpoint. With B = (1,
    // 3, 7) and x = 7, the value is 1 + 2/2 = 2.
    return B[0] + (B[1] - B[0]) / (1.0 + PowerOf10(B[2] - x));
}

void ModelDerivatives(double x, double, const TVector& B, TVector& D) {
    const double q = PowerOf10(B[2] - x);
    const double d = 1.0 / (q + 1.0);
    D[0] = 1.0 - d;
    D[1] = d;
    // At that point d = 0.5, so D = (0.5, 0.5, 0.25·1·(1−3)·ln 10 ≈ −1.151).
    D[2] = d * d * q * (B[0] - B[1]) * Ln10;
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (!HasData(Lb, Ub))
        return;
    const double lower = Y[IndexOfSmallest(X, Lb, Ub)];
    const double upper = Y[IndexOfLargest(X, Lb, Ub)];
    const double range = upper - lower;
    // With no data or a non-finite end level, B is left as it was.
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
    // The line's intercept is divided by ln 10.
    const double pKa = a0 * Log10OfE;
    if (line && !FiniteStart({pKa}))
        return;
    EnsureVector(B, 2);
    B[0] = lower;
    B[1] = upper;
    // When the line fit fails, B[2] keeps whatever value it held.
    if (line)
        B[2] = pKa;
}

void FitAcidBase(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                 TVector& B, TMatrix& V) {
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::upkfit
