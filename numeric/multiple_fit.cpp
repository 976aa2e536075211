/*
 * Both fits check their inputs, then build the normal equations (X^T W X) B = X^T W y over the
 * coefficient range and solve them in place with SolveLinear. The unweighted fit passes a weight
 * of 1 and the weighted one 1/S[i]^2. A failed check returns before B and V are touched.
 */
#include "numeric/multiple_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/linear_systems.h"
#include "numeric/math_error.h"

namespace kyt {
namespace {

// The checks both fits share: enough points for the coefficients, and inputs that hold the points
// (and the variables 1..Nvar) the bounds name.
bool Dimensions(const TMatrix& X, const TVector& Y, const TVector* S, int Lb, int Ub, int Nvar,
                bool ConsTerm) {
    const int first = ConsTerm ? 0 : 1;
    // Ub - Lb >= Nvar means more points than variables: Lb = 1, Ub = 3, Nvar = 2 gives 3 points
    // and passes. With Nvar = 0 only the constant column is used, so X is not checked.
    return Ub - Lb >= Nvar && Nvar >= first && (Nvar < 1 || CoversBlock(X, Lb, Ub, 1, Nvar)) &&
           CoversRange(Y, Lb, Ub) && (S == nullptr || CoversRange(*S, Lb, Ub));
}

template <typename Weight>
void FitNormalEquations(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
                        Weight w, TVector& B, TMatrix& V) {
    EnsureVector(B, Nvar);
    EnsureMatrix(V, Nvar, Nvar);
    // Row and column 0 are cleared even without ConsTerm, so B[0] and V's row 0 stay 0 there.
    for (int k = 0; k <= Nvar; ++k) {
        B[k] = 0.0;
        for (int l = 0; l <= Nvar; ++l)
            V[k][l] = 0.0;
    }

    // Each sum is carried in long double and rounded once; column 0 is the constant 1.
    auto column = [&X](int i, int k) -> long double { return k == 0 ? 1.0L : X[i][k]; };
    const int first = ConsTerm ? 0 : 1;
    for (int k = first; k <= Nvar; ++k) {
        // Only l >= k is summed; the mirror assignment fills the lower triangle.
        for (int l = k; l <= Nvar; ++l) {
            long double sum = 0.0L;
            for (int i = Lb; i <= Ub; ++i)
                sum += w(i) * column(i, k) * column(i, l);
            V[k][l] = static_cast<double>(sum);
            V[l][k] = V[k][l];
        }
        long double sum = 0.0L;
        for (int i = Lb; i <= Ub; ++i)
            sum += w(i) * Y[i] * column(i, k);
        B[k] = static_cast<double>(sum);
    }

    double det = 0.0;
    // B and V are solved in place, and SolveLinear's code stands as the fit's.
    SolveLinear(V, B, first, Nvar, det);
}

} // namespace

void MultiFit(const TMatrix& X, const TVector& Y, int Lb, int Ub, int Nvar, bool ConsTerm,
              TVector& B, TMatrix& V) {
    if (!Dimensions(X, Y, nullptr, Lb, Ub, Nvar, ConsTerm)) {
        SetLastMathError(MathDimension);
        return;
    }
    FitNormalEquations(
        X, Y, Lb, Ub, Nvar, ConsTerm, [](int) { return 1.0L; }, B, V);
}

void WeightedMultiFit(const TMatrix& X, const TVector& Y, const TVector& S, int Lb, int Ub,
                      int Nvar, bool ConsTerm, TVector& B, TMatrix& V) {
    if (!Dimensions(X, Y, &S, Lb, Ub, Nvar, ConsTerm)) {
        SetLastMathError(MathDimension);
        return;
    }
    for (int i = Lb; i <= Ub; ++i) {
        // The negated test also rejects NaN.
        if (!(S[i] > 0.0)) {
            SetLastMathError(MathNonPositiveSD);
            return;
        }
    }
    FitNormalEquations(
        X, Y, Lb, Ub, Nvar, ConsTerm,
        [&S](int i) {
            const long double s = S[i];
            return 1.0L / (s * s);
        },
        B, V);
}

} // namespace kyt
