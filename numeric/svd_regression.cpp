/*
 * Builds the weighted design matrix in long double, factors it with DecomposeExtended, zeroes the
 * singular values below the tolerance, then forms the coefficients and the covariance matrix from
 * U, V and the singular values kept. Every check runs before anything is written, so B and V are
 * only grown and filled on success. SVDMultiFit passes an empty S with Weighted false, so S is
 * never read.
 */
#include "numeric/svd_regression.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/svd_core.h"

#include <cstddef>
#include <vector>

namespace kyt {
namespace {

using Real = long double;

} // namespace

void SVDRegression(bool Weighted, const TMatrix& X, const TVector& Y, const TVector& S, int Lb,
                   int Ub, int Nvar, bool ConsTerm, double SVDTol, TVector& B, TMatrix& V) {
    const int first = ConsTerm ? 0 : 1;
    // Keeps at least as many rows as columns, which the decomposition needs: Lb = 1, Ub = 5, Nvar
    // = 4 with ConsTerm gives 5 rows and 5 columns.
    if (Ub - Lb < Nvar || Nvar < first) {
        SetLastMathError(MathDimension);
        return;
    }
    // With Nvar = 0 only the constant is fitted and X is never read, so its shape is not checked.
    if ((Nvar >= 1 && !CoversBlock(X, Lb, Ub, 1, Nvar)) || !CoversRange(Y, Lb, Ub) ||
        (Weighted && !CoversRange(S, Lb, Ub))) {
        SetLastMathError(MathDimension);
        return;
    }
    if (Weighted) {
        for (int i = Lb; i <= Ub; ++i) {
            // Written as a negated test so that a NaN deviation is rejected too.
            if (!(S[i] > 0.0)) {
                SetLastMathError(MathNonPositiveSD);
                return;
            }
        }
    }

    // Design rows, one per point, each scaled by its weight 1/S[i]; column c holds coefficient
    // first + c.
    const int rows = Ub - Lb + 1;
    const int cols = Nvar - first + 1;
    ExtendedMatrix U(rows, cols);
    std::vector<Real> rhs(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const int i = Lb + r;
        const Real w = Weighted ? 1.0L / S[i] : 1.0L;
        rhs[r] = w * Y[i];
        for (int c = 0; c < cols; ++c) {
            const int j = first + c;
            // Column 0 of the constant term holds the weight itself, the weighted value of 1.
            U(r, c) = j == 0 ? w : w * X[i][j];
        }
    }

    std::vector<Real> sv;
    ExtendedMatrix v;
    const int code = DecomposeExtended(U, sv, v);
    if (code != MathOk) {
        SetLastMathError(code);
        return;
    }

    // Singular values below SVDTol times the largest count as 0: their directions drop out of
    // the solution and of V.
    Real largest = 0.0L;
    for (Real s : sv)
        largest = s > largest ? s : largest;
    const Real threshold = SVDTol * largest;
    std::vector<Real> t(static_cast<std::size_t>(cols), 0.0L);
    // Each kept direction contributes t[k] = (u_k . rhs) / s_k; a zeroed value leaves t[k] at 0.
    for (int k = 0; k < cols; ++k) {
        if (sv[k] < threshold)
            sv[k] = 0.0L;
        if (sv[k] > 0.0L) {
            const Real* uk = U.Col(k);
            Real sum = 0.0L;
            for (int r = 0; r < rows; ++r)
                sum += uk[r] * rhs[r];
            t[k] = sum / sv[k];
        }
    }

    EnsureVector(B, Nvar);
    EnsureMatrix(V, Nvar, Nvar);
    // B = V' t, shifted so that column c lands on coefficient first + c.
    for (int i = 0; i < cols; ++i) {
        Real sum = 0.0L;
        for (int k = 0; k < cols; ++k)
            sum += v(i, k) * t[k];
        B[first + i] = static_cast<double>(sum);
    }
    // V = V' diag(1/s^2) V'^T over the singular values kept.
    for (int i = 0; i < cols; ++i) {
        // Only the lower triangle is summed and then mirrored; without ConsTerm, row and column 0
        // of V are left as they were.
        for (int j = 0; j <= i; ++j) {
            Real sum = 0.0L;
            for (int k = 0; k < cols; ++k)
                if (sv[k] > 0.0L)
                    sum += v(i, k) * v(j, k) / (sv[k] * sv[k]);
            V[first + i][first + j] = static_cast<double>(sum);
            V[first + j][first + i] = V[first + i][first + j];
        }
    }
    SetLastMathError(MathOk);
}

void SVDMultiFit(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
                 double SVDTol, TVector& B, TMatrix& V) {
    SVDRegression(false, X, Y, TVector(), Lb, Ub, Nvar, ConsTerm, SVDTol, B, V);
}

} // namespace kyt
