#include "numeric/svd_regression.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/svd.h"

namespace kyt {

void SVDRegression(bool Weighted, const TMatrix& X, const TVector& Y, const TVector& S, int Lb,
                   int Ub, int Nvar, bool ConsTerm, double SVDTol, TVector& B, TMatrix& V) {
    if (Ub - Lb < Nvar) {
        SetLastMathError(MathDimension);
        return;
    }
    if (Weighted) {
        for (int i = Lb; i <= Ub; ++i) {
            if (!(S[i] > 0.0)) {
                SetLastMathError(MathNonPositiveSD);
                return;
            }
        }
    }

    // Design rows F..F+(Ub-Lb), one per point, each scaled by its weight 1/S[i].
    const int first = ConsTerm ? 0 : 1;
    const int lastRow = first + (Ub - Lb);
    TMatrix U;
    TVector rhs;
    AllocMatrix(U, lastRow, Nvar);
    AllocVector(rhs, lastRow);
    for (int r = first; r <= lastRow; ++r) {
        const int i = Lb + r - first;
        const double w = Weighted ? 1.0 / S[i] : 1.0;
        rhs[r] = w * Y[i];
        if (ConsTerm)
            U[r][0] = w;
        for (int j = 1; j <= Nvar; ++j)
            U[r][j] = w * X[i][j];
    }

    TVector sv;
    TMatrix v;
    SVDecompose(U, first, lastRow, Nvar, sv, v);
    if (LastMathError() != MathOk)
        return;
    SVZeroSmall(sv, first, Nvar, SVDTol);

    TVector b(B);
    SVBackSolve(U, sv, v, rhs, first, lastRow, Nvar, b);
    EnsureVector(B, Nvar);
    for (int j = first; j <= Nvar; ++j)
        B[j] = b[j];

    // V = V' diag(1/s^2) V'^T over the singular values kept.
    EnsureMatrix(V, Nvar, Nvar);
    for (int i = first; i <= Nvar; ++i) {
        for (int j = first; j <= i; ++j) {
            long double sum = 0.0L;
            for (int k = first; k <= Nvar; ++k) {
                if (sv[k] > 0.0) {
                    const long double s = sv[k];
                    sum += static_cast<long double>(v[i][k]) * v[j][k] / (s * s);
                }
            }
            V[i][j] = static_cast<double>(sum);
            V[j][i] = V[i][j];
        }
    }
    SetLastMathError(MathOk);
}

void SVDMultiFit(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
                 double SVDTol, TVector& B, TMatrix& V) {
    SVDRegression(false, X, Y, TVector(), Lb, Ub, Nvar, ConsTerm, SVDTol, B, V);
}

} // namespace kyt
