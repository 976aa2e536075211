#include "numeric/linear_systems.h"
#include "numeric/math_error.h"
#include "tests/numeric/numeric_fixture.h"

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using GaussJordan = NumericTest;
using SolveLinearTest = NumericTest;

// Entries of a matrix product, for checking A A^-1 = I.
double ProductEntry(const TMatrix& A, const TMatrix& B, int i, int j, int Lb, int Ub) {
    double s = 0;
    for (int k = Lb; k <= Ub; ++k)
        s += A[i][k] * B[k][j];
    return s;
}

TEST_F(GaussJordan, ExchangeMatrixIsItsOwnInverseWithDeterminantMinusOne) {
    TMatrix A = {{0, 1}, {1, 0}};
    double det = 0;
    SetLastMathError(-99);
    GaussJordanSolve(A, 0, 1, 1, det);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(A, (TMatrix{{0, 1}, {1, 0}}));
    EXPECT_EQ(det, -1.0);
}

TEST_F(GaussJordan, InvertsAndSolvesTheRightHandSidesBesideTheMatrix) {
    // Rows and columns 1..3, with the right-hand sides (1, 2, 3) and (0, 0, 1) in columns 4, 5;
    // row and column 0 and the column 6 lie outside the range and must stay as they are.
    TMatrix A = {
        {7, 7, 7, 7, 7, 7, 7}, {7, 2, 1, 1, 1, 0, 7}, {7, 1, 3, 2, 2, 0, 7}, {7, 1, 0, 0, 3, 1, 7}};
    const TMatrix original = A;
    double det = 0;
    GaussJordanSolve(A, 1, 3, 5, det);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_DOUBLE_EQ(det, -1.0); // 2(0) - 1(0 - 2) + 1(0 - 3)
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(ProductEntry(original, A, i, j, 1, 3), i == j ? 1 : 0, 1e-15) << i << j;
    // x = A^-1 b for both right-hand sides.
    for (int rhs = 4; rhs <= 5; ++rhs)
        for (int i = 1; i <= 3; ++i) {
            double s = 0;
            for (int k = 1; k <= 3; ++k)
                s += original[i][k] * A[k][rhs];
            EXPECT_NEAR(s, original[i][rhs], 1e-14) << rhs << i;
        }
    EXPECT_EQ(A[0], original[0]);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(A[i][0], 7.0);
        EXPECT_EQ(A[i][6], 7.0);
    }
}

TEST_F(GaussJordan, FullPivotingInvertsRandomMatrices) {
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 20; ++trial) {
        TMatrix A(6, TVector(6));
        for (auto& row : A)
            for (double& a : row)
                a = u(gen) * std::pow(10.0, 3 * u(gen)); // entries over six decades
        const TMatrix original = A;
        double det = 0;
        GaussJordanSolve(A, 0, 5, 5, det);
        ASSERT_EQ(LastMathError(), MathOk);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_NEAR(ProductEntry(original, A, i, j, 0, 5), i == j ? 1 : 0, 1e-9);
    }
}

TEST_F(GaussJordan, FailuresAndTheirCodes) {
    double det = 5;
    // Fewer columns than rows: nothing changes.
    TMatrix A = {{1, 2}, {3, 4}};
    GaussJordanSolve(A, 0, 1, 0, det);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(A, (TMatrix{{1, 2}, {3, 4}}));
    EXPECT_EQ(det, 5.0);

    // A zero row: the second pivot is 0.
    TMatrix Z = {{1, 2}, {0, 0}};
    GaussJordanSolve(Z, 0, 1, 1, det);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(det, 0.0);

    // The threshold is absolute: a pivot below MachineEpsilon is singular however small the
    // matrix is.
    TMatrix tiny = {{1e-16}};
    GaussJordanSolve(tiny, 0, 0, 0, det);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(det, 1e-16); // the product so far
    TMatrix small = {{1e-15}};
    GaussJordanSolve(small, 0, 0, 0, det);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_DOUBLE_EQ(small[0][0], 1e15);
}

TEST_F(SolveLinearTest, SolvesAndInvertsInPlace) {
    TMatrix A = {{0, 0, 0, 0}, {0, 4, -2, 1}, {0, -2, 4, -2}, {0, 1, -2, 4}};
    const TMatrix original = A;
    TVector b = {99, 11, -16, 17}; // x = (1, -2, 3)
    double det = 0;
    SolveLinear(A, b, 1, 3, det);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(b[1], 1, 1e-15);
    EXPECT_NEAR(b[2], -2, 1e-15);
    EXPECT_NEAR(b[3], 3, 1e-15);
    EXPECT_EQ(b[0], 99.0);
    EXPECT_DOUBLE_EQ(det, 36.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(ProductEntry(original, A, i, j, 1, 3), i == j ? 1 : 0, 1e-15);

    TMatrix singular = {{1, 2}, {2, 4}};
    TVector c = {1, 2};
    SolveLinear(singular, c, 0, 1, det);
    EXPECT_EQ(LastMathError(), MathSingular);
}

TEST_F(SolveLinearTest, ColumnExchangesReorderTheSolution) {
    // The largest element sits off the diagonal, so the pivot search exchanges columns.
    TMatrix A = {{1, 10, 0}, {0, 1, 20}, {30, 0, 1}};
    TVector b = {21, 62, 33}; // x = (1, 2, 3)
    double det = 0;
    SolveLinear(A, b, 0, 2, det);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(b[0], 1, 1e-14);
    EXPECT_NEAR(b[1], 2, 1e-14);
    EXPECT_NEAR(b[2], 3, 1e-14);
    EXPECT_DOUBLE_EQ(det, 6001.0);
}

// A matrix or right-hand side that does not hold the range its bounds name is a dimension error,
// with nothing read outside it or changed; so is an empty range.
TEST_F(SolveLinearTest, InputsSmallerThanTheirBoundsAreRefused) {
    const TMatrix square = {{2, 1}, {1, 3}};
    const TMatrix ragged = {{2, 1}, {1}};
    struct Case {
        const char* name;
        TMatrix a;
        TVector b;
        int lb;
        int ub;
    };
    const Case cases[] = {
        {"B too short", square, {1}, 0, 1},        {"a row too few", {{2, 1}}, {1, 2}, 0, 1},
        {"a row too short", ragged, {1, 2}, 0, 1}, {"negative lower bound", square, {1, 2}, -1, 1},
        {"empty range", square, {1, 2}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMatrix a = c.a;
        TVector b = c.b;
        double det = 5;
        SolveLinear(a, b, c.lb, c.ub, det);
        EXPECT_EQ(LastMathError(), MathDimension);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(det, 5.0);

        // Gauss-Jordan with the same square block and no right-hand side.
        SetLastMathError(MathOk);
        if (std::string(c.name) != "B too short") {
            GaussJordanSolve(a, c.lb, c.ub, c.ub, det);
            EXPECT_EQ(LastMathError(), MathDimension);
            EXPECT_EQ(a, c.a);
        }
    }
    // Right-hand-side columns that some row lacks.
    TMatrix a = {{2, 1, 5}, {1, 3}};
    const TMatrix before = a;
    double det = 5;
    GaussJordanSolve(a, 0, 1, 2, det);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(a, before);
}

} // namespace
} // namespace kyt
