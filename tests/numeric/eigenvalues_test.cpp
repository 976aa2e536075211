#include "numeric/eigenvalues.h"
#include "numeric/math_error.h"
#include "tests/numeric/numeric_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using Eigenvalues = NumericTest;

TEST_F(Eigenvalues, BalancingScalesByPowersOfTwoAndKeepsTheEigenvalues) {
    // D^-1 M D with M = [[1, -2, 1], [2, 1, 1], [0, 1, 5]] and D = diag(1, 1e6, 1e-6): the
    // eigenvalues of M, hidden behind entries from 1e-12 to 1e12.
    const TMatrix M = {{1, -2, 1}, {2, 1, 1}, {0, 1, 5}};
    const double d[] = {1, 1e6, 1e-6};
    TMatrix A(4, TVector(4, 0.0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[i + 1][j + 1] = M[i][j] * d[j] / d[i];
    int lo = 0;
    int hi = 0;
    TVector scale;
    BalanceMatrix(A, 1, 3, lo, hi, scale);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    for (int i = 1; i <= 3; ++i) {
        int e = 0;
        EXPECT_EQ(std::frexp(scale[i], &e), 0.5) << i; // a power of 2
    }
    // Off-diagonal row and column norms end within a small factor of each other.
    for (int j = 1; j <= 3; ++j) {
        double c = 0;
        double r = 0;
        for (int i = 1; i <= 3; ++i) {
            if (i != j) {
                c += std::fabs(A[i][j]);
                r += std::fabs(A[j][i]);
            }
        }
        EXPECT_LT(std::max(c, r) / std::min(c, r), 16) << j;
    }
    TVector wr;
    TVector wi;
    TVector wr0;
    TVector wi0;
    TMatrix unbalanced = M;
    ASSERT_EQ(HessenbergEigenvalues(unbalanced, 0, 2, 0, 2, wr0, wi0), MathOk);
    ASSERT_EQ(HessenbergEigenvalues(A, 1, 3, lo, hi, wr, wi), MathOk);
    for (int i = 0; i < 3; ++i) {
        bool found = false;
        for (int j = 1; j <= 3; ++j)
            found = found || std::hypot(wr[j] - wr0[i], wi[j] - wi0[i]) < 1e-9;
        EXPECT_TRUE(found) << wr0[i] << " + " << wi0[i] << "i";
    }
}

TEST_F(Eigenvalues, WorksOnAnyIndexRangeAndFindsComplexPairs) {
    // Rotation by 90 degrees scaled by 2, beside the eigenvalue 5, at indices 0..2.
    TMatrix H = {{0, -2, 1}, {2, 0, 1}, {0, 0, 5}};
    TVector wr;
    TVector wi;
    SetLastMathError(MathDimension);
    EXPECT_EQ(HessenbergEigenvalues(H, 0, 2, 0, 2, wr, wi), MathOk);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(wr[2], 5, 1e-12);
    EXPECT_EQ(wi[2], 0.0);
    EXPECT_NEAR(wr[0], 0, 1e-12);
    EXPECT_NEAR(wi[0], 2, 1e-12);
    EXPECT_EQ(wr[1], wr[0]);
    EXPECT_EQ(wi[1], -wi[0]);
}

TEST_F(Eigenvalues, ASearchThatRunsOutReportsTheEigenvalueItWasOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMatrix H = {{0, 0, 0, 0}, {0, 1, 2, 3}, {0, nan, 1, 2}, {0, 0, 1, 1}};
    TVector wr;
    TVector wi;
    EXPECT_EQ(HessenbergEigenvalues(H, 1, 3, 1, 3, wr, wi), MathEigenNotConverged(3));
    EXPECT_EQ(LastMathError(), -3);
}

// Row and column sums that are not finite in double (an infinite entry, or finite entries whose
// sum overflows) must not keep the balancing's scale search from ending.
TEST_F(Eigenvalues, BalancingEndsOnSumsThatOverflow) {
    const double inf = std::numeric_limits<double>::infinity();
    const double big = 1e308;
    const TMatrix cases[] = {
        {{0, 0, 0}, {0, 1, inf}, {0, 1, 1}},
        {{0, 0, 0, 0}, {0, 0, big, big}, {0, 1, 0, 0}, {0, 0, 1, 0}},
    };
    for (const TMatrix& c : cases) {
        TMatrix A = c;
        const int ub = static_cast<int>(A.size()) - 1;
        int lo = 0;
        int hi = 0;
        TVector scale;
        SetLastMathError(-99);
        BalanceMatrix(A, 1, ub, lo, hi, scale);
        EXPECT_EQ(LastMathError(), -99); // balancing reports only a mismatch
        EXPECT_GE(lo, 1);
        EXPECT_LE(hi, ub);
    }
}

// The matrix must hold the range, and Lo..Hi lie within it; otherwise nothing is read or written.
TEST_F(Eigenvalues, AMatrixSmallerThanItsBoundsIsRefused) {
    const TMatrix original = {{1, 2, 3}, {4, 5, 6}, {7, 8}}; // row 2 lacks column 2
    TMatrix A = original;
    int lo = -7;
    int hi = -7;
    TVector scale;
    BalanceMatrix(A, 0, 2, lo, hi, scale);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(A, original);
    EXPECT_EQ(lo, -7);
    EXPECT_TRUE(scale.empty());

    TVector wr;
    TVector wi;
    EXPECT_EQ(HessenbergEigenvalues(A, 0, 2, 0, 2, wr, wi), MathDimension);
    EXPECT_EQ(HessenbergEigenvalues(A, 0, 3, 0, 3, wr, wi), MathDimension);
    TMatrix H = {{1, 2}, {3, 4}};
    EXPECT_EQ(HessenbergEigenvalues(H, 0, 1, 0, 2, wr, wi), MathDimension);  // Hi beyond Ub
    EXPECT_EQ(HessenbergEigenvalues(H, 0, 1, -1, 1, wr, wi), MathDimension); // Lo below Lb
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(H, (TMatrix{{1, 2}, {3, 4}}));
    EXPECT_TRUE(wr.empty());
    EXPECT_TRUE(wi.empty());
}

} // namespace
} // namespace kyt
