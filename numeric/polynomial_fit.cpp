/*
 * Fits polynomials by least squares. PolyFit builds the normal equations from power sums and
 * solves them in place. SVDPolyFit fills design columns with PowerColumns and passes them to
 * SVDRegression. Each rejects a negative degree or an X lacking Lb..Ub with MathDimension before
 * writing anything.
 */
#include "numeric/polynomial_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/linear_systems.h"
#include "numeric/math_error.h"
#include "numeric/svd_regression.h"

#include <cstddef>
#include <vector>

namespace kyt {

void PolyFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg, TVector& B, TMatrix& V) {
    if (Deg < 0 || Ub - Lb < Deg || !CoversRange(X, Lb, Ub) || !CoversRange(Y, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    // V[j][k] = Sum x^(j+k) depends on j + k only: the power sums 0..2 Deg, carried in long
    // double, fill the whole matrix.
    std::vector<long double> powerSum(static_cast<std::size_t>(2 * Deg + 1), 0.0L);
    std::vector<long double> momentSum(static_cast<std::size_t>(Deg + 1), 0.0L);
    // Each point adds x^k for k = 0..2 Deg, with p built by repeated multiplication. For example,
    // with Deg 1 and points (1,2), (2,3), the power sums are 2, 3, 5 and the moments 5, 8. The
    // system [[2,3],[3,5]] b = [5,8] then gives b = (1, 1), that is y = 1 + x.
    for (int i = Lb; i <= Ub; ++i) {
        const long double x = X[i];
        const long double y = Y[i];
        long double p = 1.0L;
        for (int k = 0; k <= 2 * Deg; ++k) {
            powerSum[static_cast<std::size_t>(k)] += p;
            if (k <= Deg)
                momentSum[static_cast<std::size_t>(k)] += p * y;
            p *= x;
        }
    }
    EnsureVector(B, Deg);
    EnsureMatrix(V, Deg, Deg);
    for (int j = 0; j <= Deg; ++j) {
        B[j] = static_cast<double>(momentSum[static_cast<std::size_t>(j)]);
        for (int k = 0; k <= Deg; ++k)
            V[j][k] = static_cast<double>(powerSum[static_cast<std::size_t>(j + k)]);
    }
    double det = 0.0;
    // B goes in holding the right-hand sides and comes out holding the coefficients. det is not
    // used afterwards.
    SolveLinear(V, B, 0, Deg, det);
}

void PowerColumns(const TVector& X, int Lb, int Ub, TMatrix& M, int Deg) {
    if (Deg < 0 || !CoversRange(X, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    // Column 0 is never written. p starts at x, so column j gets x^j; for example, x = 3 with Deg
    // 2 gives 3 and 9.
    EnsureMatrix(M, Ub, Deg);
    for (int i = Lb; i <= Ub; ++i) {
        const long double x = X[i];
        long double p = x;
        for (int j = 1; j <= Deg; ++j) {
            M[i][j] = static_cast<double>(p);
            p *= x;
        }
    }
}

void SVDPolyFit(const TVector& X, const TVector& Y, int Lb, int Ub, int Deg, double SVDTol,
                TVector& B, TMatrix& V) {
    if (Deg < 0 || !CoversRange(X, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    TMatrix design;
    PowerColumns(X, Lb, Ub, design, Deg);
    // Only the power columns are built here. Y is passed through with the same Lb..Ub, and the
    // range checks on Y are left to SVDRegression.
    SVDRegression(false, design, Y, TVector(), Lb, Ub, Deg, true, SVDTol, B, V);
}

} // namespace kyt
