/*
 * Fits the gamma-shaped curve through the shared model-fitting driver. FitGammaCurve hands
 * RunModelFit the value, derivative and start-estimate functions along with the parameter range
 * 1..4. ModelValue and ModelDerivatives both treat x <= B[2] as lying left of the curve, where the
 * value and every derivative are 0. InitialEstimates fixes the shift B[2] first. It then finds the
 * other three parameters from a weighted two-column regression on ln y.
 */
#include "numeric/gamma_curve_fit.h"

#include "numeric/constants.h"
#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/model_fit.h"
#include "numeric/multiple_fit.h"

#include <cmath>

namespace kyt::ugamfit {

int FirstIndex() {
    return 1;
}

int LastIndex() {
    return 4;
}

double ModelValue(double x, const TVector& B) {
    if (x <= B[2])
        return 0.0;
    const double c = x - B[2];
    // t is ln(model / B[1]). Below MinExpArg, e^t would underflow, so 0 is returned directly.
    const double t = std::log(c) * B[3] - c / B[4];
    if (t <= MinExpArg)
        return 0.0;
    return B[1] * std::exp(t);
}

void ModelDerivatives(double x, double y, const TVector& B, TVector& D) {
    if (x <= B[2]) {
        D[1] = D[2] = D[3] = D[4] = 0.0;
        return;
    }
    const double c = x - B[2];
    // Each entry is y times the partial derivative of ln(model), so it is the model's own partial
    // when y is the model value at x. For example, the ln(model) term -(x - b)/d gives (x -
    // b)/d^2.
    D[1] = y / B[1];
    D[2] = y * (1.0 / B[4] - B[3] / c);
    D[3] = y * std::log(c);
    D[4] = y * c / (B[4] * B[4]);
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    double xm = MaxReal;
    for (int k = Lb; k <= Ub; ++k)
        if (X[k] > 0.0 && Y[k] > 0.0 && X[k] < xm)
            xm = X[k];
    if (xm == MaxReal) {
        SetLastMathError(MathDomain);
        return;
    }
    // 0.9 times the smallest positive x keeps that point right of the shift: xm = 2 gives shift
    // 1.8 and c = 0.2.
    const double shift = 0.9 * xm;

    // Points with y > 0, packed from Lb on: columns ln(x - b) and x - b, response ln y.
    TMatrix u;
    TVector lnY;
    TVector s;
    // Rows are sized to Ub so that indices up to Ub fit, but only points with y > 0 are packed,
    // from Lb through last.
    AllocMatrix(u, Ub, 2);
    AllocVector(lnY, Ub);
    AllocVector(s, Ub);
    int last = Lb - 1;
    for (int k = Lb; k <= Ub; ++k) {
        if (!(Y[k] > 0.0))
            continue;
        const double c = X[k] - shift;
        if (!(c > 0.0)) {
            SetLastMathError(MathDomain);
            return;
        }
        ++last;
        u[last][1] = std::log(c);
        u[last][2] = c;
        lnY[last] = std::log(Y[k]);
        s[last] = 1.0 / Y[k];
    }
    TVector a;
    TMatrix unused;
    // With the constant term, a[0] is ln a, a[1] is c and a[2] is -1/d. For example, a[2] = -0.5
    // gives a width of 2.
    WeightedMultiFit(u, lnY, s, Lb, last, 2, true, a, unused);
    const bool fitted = LastMathError() == MathOk;
    const double amplitude = fitted ? std::exp(a[0]) : 0.0;
    const double width = fitted ? -1.0 / a[2] : 0.0;
    // A rejected start returns before B is touched.
    if (fitted && !FiniteStart({amplitude, a[1], width}))
        return;
    EnsureVector(B, 4);
    // The shift is stored even when the regression failed, so the fit still starts with B[2] set.
    B[2] = shift;
    if (!fitted)
        return;
    B[1] = amplitude;
    B[3] = a[1];
    B[4] = width;
}

void FitGammaCurve(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                   TVector& B, TMatrix& V) {
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::ugamfit
