/*
 * Fits a straight line by least squares. LineFit and WeightedLineFit check their ranges and then
 * share FitLine, differing only in each point's weight. SVDLineFit puts X into column 1 of a
 * design matrix and hands the fit to SVDRegression.
 */
#include "numeric/linear_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/svd_regression.h"

namespace kyt {
namespace {

// The line from the (weighted) sums; w is the weight of point i.
template <typename Weight>
void FitLine(const TVector& X, const TVector& Y, int Lb, int Ub, Weight w, TVector& B, TMatrix& V) {
    // The sums are kept in long double to reduce rounding in d = sw sxx - sx^2 when the X values
    // are large and close together.
    long double sw = 0.0L;
    long double sx = 0.0L;
    long double sy = 0.0L;
    long double sxx = 0.0L;
    long double sxy = 0.0L;
    for (int i = Lb; i <= Ub; ++i) {
        const long double wi = w(i);
        const long double x = X[i];
        const long double y = Y[i];
        sw += wi;
        sx += wi * x;
        sy += wi * y;
        sxx += wi * x * x;
        sxy += wi * x * y;
    }
    const long double d = sw * sxx - sx * sx;
    // The negated test also rejects a NaN d, and it returns before B or V is grown or written.
    if (!(d > 0.0L)) {
        SetLastMathError(MathSingular);
        return;
    }
    EnsureVector(B, 1);
    EnsureMatrix(V, 1, 1);
    // V is the inverse of the normal matrix [[sw, sx], [sx, sxx]], and B = V (sy, sxy). For
    // example, (0,1), (1,3), (2,5) give sw = 3, sx = 3, sy = 9, sxx = 5, sxy = 13, d = 6 and B =
    // (1, 2).
    const long double v00 = sxx / d;
    const long double v01 = -sx / d;
    const long double v11 = sw / d;
    V[0][0] = static_cast<double>(v00);
    V[0][1] = static_cast<double>(v01);
    V[1][0] = V[0][1];
    V[1][1] = static_cast<double>(v11);
    B[0] = static_cast<double>(v00 * sy + v01 * sxy);
    B[1] = static_cast<double>(v01 * sy + v11 * sxy);
    SetLastMathError(MathOk);
}

} // namespace

void LineFit(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B, TMatrix& V) {
    if (!CoversRange(X, Lb, Ub) || !CoversRange(Y, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    FitLine(
        X, Y, Lb, Ub, [](int) { return 1.0L; }, B, V);
}

void WeightedLineFit(const TVector& X, const TVector& Y, const TVector& S, int Lb, int Ub,
                     TVector& B, TMatrix& V) {
    if (!CoversRange(X, Lb, Ub) || !CoversRange(Y, Lb, Ub) || !CoversRange(S, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    // Every S is checked before any sum is formed, so a bad one leaves B and V untouched. The
    // negated test also catches NaN.
    for (int i = Lb; i <= Ub; ++i) {
        if (!(S[i] > 0.0)) {
            SetLastMathError(MathNonPositiveSD);
            return;
        }
    }
    FitLine(
        X, Y, Lb, Ub,
        [&S](int i) {
            const long double s = S[i];
            return 1.0L / (s * s);
        },
        B, V);
}

void SVDLineFit(const TVector& X, const TVector& Y, int Lb, int Ub, double SVDTol, TVector& B,
                TMatrix& V) {
    if (!CoversRange(X, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    TMatrix design;
    AllocMatrix(design, Ub, 1);
    for (int i = Lb; i <= Ub; ++i)
        design[i][1] = X[i];
    SVDRegression(false, design, Y, TVector(), Lb, Ub, 1, true, SVDTol, B, V);
}

} // namespace kyt
