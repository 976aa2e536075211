#include "numeric/math_error.h"
#include "numeric/svd.h"
#include "tests/numeric/numeric_fixture.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using SVD = NumericTest;

// U (rows x cols, over Lb..) has orthonormal columns and A = U diag(S) V^T.
void ExpectDecomposition(const TMatrix& A, const TMatrix& U, const TVector& S, const TMatrix& V,
                         int Lb, int Ub1, int Ub2, double tol) {
    for (int i = Lb; i <= Ub2; ++i) {
        EXPECT_GE(S[i], 0.0);
        for (int j = Lb; j <= Ub2; ++j) {
            double uu = 0;
            double vv = 0;
            for (int k = Lb; k <= Ub1; ++k)
                uu += U[k][i] * U[k][j];
            for (int k = Lb; k <= Ub2; ++k)
                vv += V[k][i] * V[k][j];
            if (S[i] > 0 && S[j] > 0) {
                EXPECT_NEAR(uu, i == j ? 1 : 0, tol) << "U " << i << j;
            }
            EXPECT_NEAR(vv, i == j ? 1 : 0, tol) << "V " << i << j;
        }
    }
    for (int i = Lb; i <= Ub1; ++i)
        for (int j = Lb; j <= Ub2; ++j) {
            double a = 0;
            for (int k = Lb; k <= Ub2; ++k)
                a += U[i][k] * S[k] * V[j][k];
            EXPECT_NEAR(a, A[i][j], tol * 10) << i << j;
        }
}

TEST_F(SVD, DecomposesATallMatrixOverItsIndexRange) {
    // Rows 1..5, columns 1..3; row and column 0 are not part of it.
    TMatrix A = {{9, 9, 9, 9},  {9, 1, 2, 3},  {9, -4, 5, 6},
                 {9, 7, -8, 9}, {9, 1, 0, -1}, {9, 2, 2, 0.5}};
    const TMatrix original = A;
    TVector S;
    TMatrix V;
    SetLastMathError(-99);
    SVDecompose(A, 1, 5, 3, S, V);
    ASSERT_EQ(LastMathError(), MathOk);
    ExpectDecomposition(original, A, S, V, 1, 5, 3, 1e-14);
    EXPECT_EQ(A[0], original[0]);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(A[i][0], 9.0);

    // The singular values are the square roots of the eigenvalues of A^T A: their squares add up
    // to the squared Frobenius norm.
    double frob = 0;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j)
            frob += original[i][j] * original[i][j];
    EXPECT_NEAR(S[1] * S[1] + S[2] * S[2] + S[3] * S[3], frob, 1e-12 * frob);
}

TEST_F(SVD, RankDeficientMatrixHasAZeroSingularValue) {
    // Column 2 = column 0 + column 1.
    TMatrix A = {{1, 0, 1}, {0, 1, 1}, {1, 1, 2}, {2, -1, 1}};
    const TMatrix original = A;
    TVector S;
    TMatrix V;
    SVDecompose(A, 0, 3, 2, S, V);
    ASSERT_EQ(LastMathError(), MathOk);
    ExpectDecomposition(original, A, S, V, 0, 3, 2, 1e-14);
    int zeroish = 0;
    for (int i = 0; i <= 2; ++i)
        zeroish += S[i] < 1e-14;
    EXPECT_EQ(zeroish, 1);
}

TEST_F(SVD, FewerRowsThanColumnsIsADimensionError) {
    TMatrix A = {{1, 2, 3}, {4, 5, 6}};
    TVector S = {7};
    TMatrix V;
    SVDecompose(A, 0, 1, 2, S, V);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(A, (TMatrix{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(S, (TVector{7}));
}

TEST_F(SVD, ANaNEntryEndsAsNoConvergence) {
    TMatrix A = {{1, 2}, {std::numeric_limits<double>::quiet_NaN(), 4}, {5, 6}};
    TVector S;
    TMatrix V;
    SVDecompose(A, 0, 2, 1, S, V);
    EXPECT_EQ(LastMathError(), MathNoConvergence);
}

TEST_F(SVD, ZeroSmallIsRelativeToTheLargestValue) {
    TVector S = {5, 1e-3, 10, 1e-12, 2e-3, 7};
    SVZeroSmall(S, 1, 4, 2e-4); // below 2e-3, strictly; indices 0 and 5 lie outside
    EXPECT_EQ(S, (TVector{5, 0, 10, 0, 2e-3, 7}));
    TVector T = {4, 1};
    SVZeroSmall(T, 0, 1, 0.25); // 1 is not below 0.25 * 4
    EXPECT_EQ(T, (TVector{4, 1}));
}

TEST_F(SVD, BackSolveGivesTheLeastSquaresAndMinimumNormSolution) {
    // Overdetermined, full rank: the least-squares line through (0,1), (1,3), (2,4), (3,4).
    TMatrix A = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    const TVector b = {1, 3, 4, 4};
    TVector S;
    TMatrix V;
    SVDecompose(A, 0, 3, 1, S, V);
    TVector x;
    SVBackSolve(A, S, V, b, 0, 3, 1, x);
    EXPECT_NEAR(x[0], 1.5, 1e-14);
    EXPECT_NEAR(x[1], 1.0, 1e-14);

    // Rank deficient: x + y = 2 twice; the zeroed direction drops out, leaving (1, 1).
    TMatrix R = {{1, 1}, {1, 1}};
    SVDecompose(R, 0, 1, 1, S, V);
    SVZeroSmall(S, 0, 1, 1e-10);
    SVBackSolve(R, S, V, {2, 2}, 0, 1, 1, x);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 1, 1e-14);
}

// Inputs that do not hold the range their bounds name are refused before anything is read or
// written; outputs that are too small are grown.
TEST_F(SVD, InputsSmallerThanTheirBoundsAreRefused) {
    const TMatrix ragged = {{1, 2}, {3}, {5, 6}}; // row 1 lacks column 1
    TMatrix A = ragged;
    TVector S = {7};
    TMatrix V = {{7}};
    SVDecompose(A, 0, 2, 1, S, V);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(A, ragged);
    EXPECT_EQ(S, (TVector{7}));
    EXPECT_EQ(V, (TMatrix{{7}}));
    TMatrix B = {{1, 2}, {3, 4}};
    SVDecompose(B, 0, 2, 1, S, V); // a row too few
    EXPECT_EQ(LastMathError(), MathDimension);
    SVDecompose(B, -1, 1, 1, S, V);
    EXPECT_EQ(LastMathError(), MathDimension);

    TVector small = {5, 1e-20};
    SetLastMathError(-99);
    SVZeroSmall(small, 0, 2, 1e-10);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(small, (TVector{5, 1e-20}));

    // A good decomposition, then back-solves whose inputs fall short one by one.
    TMatrix U = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    TVector s;
    TMatrix v;
    SVDecompose(U, 0, 3, 1, s, v);
    ASSERT_EQ(LastMathError(), MathOk);
    const TVector b = {1, 3, 4, 4};
    struct Case {
        const char* name;
        TMatrix u;
        TVector s;
        TMatrix v;
        TVector b;
    };
    const Case cases[] = {
        {"B", U, s, v, {1, 3, 4}},
        {"S", U, {s[0]}, v, b},
        {"V", U, s, {v[0], {v[1][0]}}, b},
        {"U", {U[0], U[1], U[2]}, s, v, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVector x = {9};
        SetLastMathError(-99);
        SVBackSolve(c.u, c.s, c.v, c.b, 0, 3, 1, x);
        EXPECT_EQ(LastMathError(), MathDimension);
        EXPECT_EQ(x, (TVector{9}));
    }
    TVector x;
    SetLastMathError(-99);
    SVBackSolve(U, s, v, b, 0, 3, 1, x);
    EXPECT_EQ(LastMathError(), -99); // the back-solution reports only a mismatch
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], 1.5, 1e-14);
}

} // namespace
} // namespace kyt
