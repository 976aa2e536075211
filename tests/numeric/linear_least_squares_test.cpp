/*
 * Tests the linear least-squares fitters: the straight line, multiple regression and polynomials,
 * each by normal equations and by singular value decomposition. Points use the range Lb..Ub, with
 * slot 0 of the point vectors unused. B and V hold the constant term at index 0 and the variables
 * from 1. LastMathError gives each outcome, and a refused fit must leave B and V as they were,
 * which the tests check by filling them with 7s first. Weighted fits must also match unweighted
 * fits of repeated points.
 */
#include "numeric/linear_fit.h"
#include "numeric/math_error.h"
#include "numeric/multiple_fit.h"
#include "numeric/polynomial_fit.h"
#include "numeric/svd_regression.h"
#include "tests/numeric/numeric_fixture.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using LineFitTest = NumericTest;
using WeightedFits = NumericTest;
using LinearFits = NumericTest;

// The singular-value tolerance given to every SVD-based fit here.
constexpr double SvdTol = 1e-12;

// An (ub + 1)-square matrix filled with fill, indexed 0..ub like V.
TMatrix Square(int ub, double fill) {
    return TMatrix(static_cast<std::size_t>(ub + 1),
                   TVector(static_cast<std::size_t>(ub + 1), fill));
}

// V is the inverse normal matrix, not scaled by any residual. It is [[Sum x^2, -Sum x], [-Sum x,
// n]] / D; for x = 1 and 3 that is [[10, -4], [-4, 2]] / 4.
TEST_F(LineFitTest, TwoPointsGiveTheExactLine) {
    const TVector x = {0, 1, 3};
    const TVector y = {0, 5, 9}; // y = 3 + 2x
    TVector B(2);
    TMatrix V = Square(1, 0);
    LineFit(x, y, 1, 2, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_DOUBLE_EQ(B[0], 3);
    EXPECT_DOUBLE_EQ(B[1], 2);
    // D = n Sum(x^2) - Sum(x)^2 = (x2 - x1)^2 = 4.
    EXPECT_DOUBLE_EQ(V[0][0], 10.0 / 4);
    EXPECT_DOUBLE_EQ(V[0][1], -4.0 / 4);
    EXPECT_DOUBLE_EQ(V[1][0], -4.0 / 4);
    EXPECT_DOUBLE_EQ(V[1][1], 2.0 / 4);

    // The decomposition gives the same line and V to rounding.
    SVDLineFit(x, y, 1, 2, SvdTol, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 3, 1e-14);
    EXPECT_NEAR(B[1], 2, 1e-14);
    EXPECT_NEAR(V[0][0], 2.5, 1e-14);
    EXPECT_NEAR(V[0][1], -1, 1e-14);
    EXPECT_NEAR(V[1][1], 0.5, 1e-14);
}

// Each refused fit sets its code and writes nothing. B and V still hold the 7s after all five
// calls.
TEST_F(LineFitTest, RefusedFitsLeaveTheOutputsAlone) {
    const TVector x = {0, 2, 2, 2};
    const TVector y = {0, 1, 2, 3};
    const TVector sd = {0, 1, 0, 1};
    TVector B = {7, 7};
    TMatrix V = Square(1, 7);
    LineFit(x, y, 1, 3, B, V); // all X equal
    EXPECT_EQ(LastMathError(), MathSingular);
    LineFit(x, y, 1, 1, B, V); // one point
    EXPECT_EQ(LastMathError(), MathSingular);
    const TVector xs = {0, 1, 2, 3};
    WeightedLineFit(xs, y, sd, 1, 3, B, V); // a zero standard deviation
    EXPECT_EQ(LastMathError(), MathNonPositiveSD);
    WeightedLineFit(xs, y, {0, 1, -1, 1}, 1, 3, B, V);
    EXPECT_EQ(LastMathError(), MathNonPositiveSD);
    // NaN fails the positive test just as zero and negative deviations do.
    WeightedLineFit(xs, y, {0, 1, NAN, 1}, 1, 3, B, V);
    EXPECT_EQ(LastMathError(), MathNonPositiveSD);
    EXPECT_EQ(B, (TVector{7, 7}));
    EXPECT_EQ(V, Square(1, 7));
}

// A weight of k (standard deviation 1/sqrt(k)) counts a point k times: a weighted fit must equal
// the unweighted fit of the points repeated, coefficients and V alike.
TEST_F(WeightedFits, AWeightCountsAPointAsOftenAsItSays) {
    const TVector x = {0, 1, 2, 3, 4, 5};
    const TVector y = {0, 1.1, 1.9, 3.4, 3.8, 5.3};
    // Repeat counts per point; slot 0 is unused.
    const TVector count = {0, 1, 3, 2, 1, 4};
    TVector sd(6);
    TVector xr = {0};
    TVector yr = {0};
    for (int i = 1; i <= 5; ++i) {
        // The weight 1/sd^2 then equals the count, e.g. sd = 1/sqrt(3) for a point counted 3
        // times.
        sd[i] = 1 / std::sqrt(count[i]);
        for (int k = 0; k < count[i]; ++k) {
            xr.push_back(x[i]);
            yr.push_back(y[i]);
        }
    }
    // The 11 repeated points occupy slots 1..11; slot 0 holds the placeholder.
    const int nr = static_cast<int>(xr.size()) - 1;
    // Multiple regression on (x, x^2).
    auto design = [](const TVector& v) {
        // Rows are built for every slot, including 0, with column 0 left zero. Only rows 1..n are
        // read.
        TMatrix m(v.size(), TVector(3));
        for (std::size_t i = 0; i < v.size(); ++i) {
            m[i][1] = v[i];
            m[i][2] = v[i] * v[i];
        }
        return m;
    };

    struct Pair {
        std::string name;
        int nvar;
        std::function<void(TVector&, TMatrix&)> weighted;
        std::function<void(TVector&, TMatrix&)> repeated;
    };
    const Pair pairs[] = {
        {"line", 1, [&](TVector& B, TMatrix& V) { WeightedLineFit(x, y, sd, 1, 5, B, V); },
         [&](TVector& B, TMatrix& V) { LineFit(xr, yr, 1, nr, B, V); }},
        {"multi", 2,
         [&](TVector& B, TMatrix& V) { WeightedMultiFit(design(x), y, sd, 1, 5, 2, true, B, V); },
         [&](TVector& B, TMatrix& V) { MultiFit(design(xr), yr, 1, nr, 2, true, B, V); }},
        {"multi without constant", 2,
         [&](TVector& B, TMatrix& V) { WeightedMultiFit(design(x), y, sd, 1, 5, 2, false, B, V); },
         [&](TVector& B, TMatrix& V) { MultiFit(design(xr), yr, 1, nr, 2, false, B, V); }},
        {"svd", 2,
         [&](TVector& B, TMatrix& V) {
             SVDRegression(true, design(x), y, sd, 1, 5, 2, true, SvdTol, B, V);
         },
         [&](TVector& B, TMatrix& V) {
             SVDMultiFit(design(xr), yr, 1, nr, 2, true, SvdTol, B, V);
         }},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        // Sized nvar + 1 so that index 0 exists even when no constant is fitted.
        TVector Bw(static_cast<std::size_t>(p.nvar + 1));
        TVector Br(Bw.size());
        TMatrix Vw = Square(p.nvar, 0);
        TMatrix Vr = Square(p.nvar, 0);
        p.weighted(Bw, Vw);
        ASSERT_EQ(LastMathError(), MathOk);
        p.repeated(Br, Vr);
        ASSERT_EQ(LastMathError(), MathOk);
        // Coefficients and every entry of V must agree, so the weighting scales the normal matrix
        // exactly as repetition does.
        for (int i = 0; i <= p.nvar; ++i) {
            EXPECT_NEAR(Bw[i], Br[i], 1e-12) << i;
            for (int j = 0; j <= p.nvar; ++j)
                EXPECT_NEAR(Vw[i][j], Vr[i][j], 1e-12) << i << j;
        }
    }
}

TEST_F(LinearFits, PointsMustOutnumberTheCoefficientsOfTheVariables) {
    // Three points: two variables (plus a constant) or degree 2 are accepted, three are not.
    const TVector x = {0, 1, 2, 4};
    const TVector y = {0, 2, 3, 7};
    // The third column is sqrt(x), keeping three variables independent on the three points.
    TMatrix X(4, TVector(4));
    for (int i = 1; i <= 3; ++i) {
        X[i][1] = x[i];
        X[i][2] = x[i] * x[i];
        X[i][3] = std::sqrt(x[i]);
    }
    struct Case {
        const char* name;
        std::function<void(TVector&, TMatrix&, int)> fit; // the last argument: Nvar or Deg
    };
    // Three variables on three points are refused whether or not a constant is fitted. So the
    // points must exceed the variables themselves, not only the coefficients.
    const Case cases[] = {
        {"MultiFit", [&](TVector& B, TMatrix& V, int n) { MultiFit(X, y, 1, 3, n, true, B, V); }},
        {"WeightedMultiFit",
         [&](TVector& B, TMatrix& V, int n) {
             WeightedMultiFit(X, y, {0, 1, 1, 1}, 1, 3, n, false, B, V);
         }},
        {"SVDMultiFit",
         [&](TVector& B, TMatrix& V, int n) { SVDMultiFit(X, y, 1, 3, n, true, SvdTol, B, V); }},
        {"SVDRegression",
         [&](TVector& B, TMatrix& V, int n) {
             SVDRegression(true, X, y, {0, 1, 1, 1}, 1, 3, n, false, SvdTol, B, V);
         }},
        {"PolyFit", [&](TVector& B, TMatrix& V, int n) { PolyFit(x, y, 1, 3, n, B, V); }},
        {"SVDPolyFit",
         [&](TVector& B, TMatrix& V, int n) { SVDPolyFit(x, y, 1, 3, n, SvdTol, B, V); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVector B(4, 7);
        TMatrix V = Square(3, 7);
        c.fit(B, V, 3);
        EXPECT_EQ(LastMathError(), MathDimension);
        // The refused call wrote nothing.
        EXPECT_EQ(B, TVector(4, 7));
        EXPECT_EQ(V, Square(3, 7));
        // Two variables on the same three points are accepted.
        c.fit(B, V, 2);
        EXPECT_EQ(LastMathError(), MathOk);
    }
}

TEST_F(LinearFits, AQuadraticIsRecoveredByBothWays) {
    TVector x(8);
    TVector y(8);
    for (int i = 1; i <= 7; ++i) {
        // x runs from -3.5 to 2.5, and y lies exactly on 1 + 2x + 3x^2.
        x[i] = i - 4.5;
        y[i] = 1 + 2 * x[i] + 3 * x[i] * x[i];
    }
    TVector B(3);
    TMatrix V = Square(2, 0);
    PolyFit(x, y, 1, 7, 2, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 1, 1e-13);
    EXPECT_NEAR(B[1], 2, 1e-13);
    EXPECT_NEAR(B[2], 3, 1e-13);
    const TMatrix Vnormal = V;
    SVDPolyFit(x, y, 1, 7, 2, SvdTol, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 1, 1e-13);
    EXPECT_NEAR(B[1], 2, 1e-13);
    EXPECT_NEAR(B[2], 3, 1e-13);
    // Both ways must give the same covariance, not only the same coefficients.
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            EXPECT_NEAR(V[i][j], Vnormal[i][j], 1e-14) << i << j;
}

TEST_F(LinearFits, PowerColumnsHoldTheSuccessivePowers) {
    const TVector x = {9, 2, -3};
    TMatrix M;
    // Rows 1..2 receive x, x^2 and x^3 in columns 1..3, and M is sized to Ub + 1 rows.
    PowerColumns(x, 1, 2, M, 3);
    ASSERT_EQ(M.size(), 3u);
    EXPECT_EQ(M[1], (TVector{0, 2, 4, 8}));
    EXPECT_EQ(M[2], (TVector{0, -3, 9, -27}));
    EXPECT_EQ(M[0], (TVector{0, 0, 0, 0})); // row 0 is outside the range
}

// Column 2 is all zero. The decomposition discards its singular value, so B[2] and row and column
// 2 of V come out exactly 0 while the rest fits y = 4 - 0.5i. The normal matrix is singular and is
// refused.
TEST_F(LinearFits, AVariableThatIsAlwaysZeroDropsOutOfTheDecomposition) {
    TMatrix X(6, TVector(3));
    TVector y(6);
    for (int i = 1; i <= 5; ++i) {
        X[i][1] = i;
        X[i][2] = 0;
        y[i] = 4 - 0.5 * i;
    }
    TVector B(3, 7);
    TMatrix V = Square(2, 7);
    SVDMultiFit(X, y, 1, 5, 2, true, SvdTol, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[0], 4, 1e-13);
    EXPECT_NEAR(B[1], -0.5, 1e-14);
    EXPECT_EQ(B[2], 0.0);
    for (int i = 0; i <= 2; ++i) {
        EXPECT_TRUE(std::isfinite(V[i][i]));
        EXPECT_EQ(V[2][i], 0.0);
        EXPECT_EQ(V[i][2], 0.0);
    }
    // The normal equations cannot solve it.
    MultiFit(X, y, 1, 5, 2, true, B, V);
    EXPECT_EQ(LastMathError(), MathSingular);
}

// Through the origin, B[1] = Sum xy / Sum x^2 = (2 + 8 + 19.5) / 14 = 29.5 / 14, with V[1][1] =
// 1/14. MultiFit writes zeros at index 0, while SVDMultiFit leaves the 7s there.
TEST_F(LinearFits, WithoutAConstantTheNormalFitsClearIndexZeroAndTheDecompositionLeavesIt) {
    TMatrix X(4, TVector(2));
    const TVector y = {0, 2, 4, 6.5};
    for (int i = 1; i <= 3; ++i)
        X[i][1] = i;
    TVector B(2, 7);
    TMatrix V = Square(1, 7);
    MultiFit(X, y, 1, 3, 1, false, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[1], 29.5 / 14, 1e-15);
    EXPECT_NEAR(V[1][1], 1.0 / 14, 1e-16);
    EXPECT_EQ(B[0], 0.0);
    EXPECT_EQ(V[0][0], 0.0);
    EXPECT_EQ(V[0][1], 0.0);

    TVector Bs(2, 7);
    TMatrix Vs = Square(1, 7);
    SVDMultiFit(X, y, 1, 3, 1, false, SvdTol, Bs, Vs);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(Bs[1], 29.5 / 14, 1e-15);
    EXPECT_NEAR(Vs[1][1], 1.0 / 14, 1e-16);
    EXPECT_EQ(Bs[0], 7.0);
    EXPECT_EQ(Vs[0][0], 7.0);
    EXPECT_EQ(Vs[0][1], 7.0);
}

TEST_F(LinearFits, OutputsThatAreTooSmallAreGrown) {
    const TVector x = {0, 1, 2, 3, 4};
    const TVector y = {0, 1, 4, 9, 16};
    // Empty outputs are grown to Deg + 1 entries rather than refused.
    TVector B;
    TMatrix V;
    PolyFit(x, y, 1, 4, 2, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    ASSERT_EQ(B.size(), 3u);
    ASSERT_EQ(V.size(), 3u);
    EXPECT_NEAR(B[2], 1, 1e-13);
    TVector Bs;
    TMatrix Vs;
    SVDPolyFit(x, y, 1, 4, 2, SvdTol, Bs, Vs);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(Bs[2], 1, 1e-13);
}

// Inputs are never grown: X, Y, S (and every row of a multiple regression's X) must hold the
// points Lb..Ub and the variables 1..Nvar, or the fit is a dimension error that reads nothing
// outside them and leaves B and V as they were.
TEST_F(LinearFits, InputsSmallerThanTheirBoundsAreRefused) {
    const TVector x = {0, 1, 2, 3, 4};
    const TVector y = {0, 2, 3, 7, 9};
    const TVector sd = {0, 1, 1, 1, 1};
    // Ends at index 3, so point 4 of the range 1..4 is missing.
    const TVector shortVec = {0, 1, 2, 3}; // lacks point 4
    TMatrix X(5, TVector(3));
    for (int i = 1; i <= 4; ++i) {
        X[i][1] = x[i];
        X[i][2] = x[i] * x[i];
    }
    TMatrix raggedX = X;
    // Only row 3 is short, so a check on row 1 alone would miss it.
    raggedX[3].pop_back(); // point 3 lacks variable 2
    // Rows 0..3 only, one row fewer than the range needs.
    const TMatrix fewRowsX(X.begin(), X.begin() + 4);

    struct Case {
        const char* name;
        std::function<void(TVector&, TMatrix&)> fit;
    };
    const Case cases[] = {
        {"LineFit X", [&](TVector& B, TMatrix& V) { LineFit(shortVec, y, 1, 4, B, V); }},
        {"LineFit Y", [&](TVector& B, TMatrix& V) { LineFit(x, shortVec, 1, 4, B, V); }},
        {"LineFit Lb", [&](TVector& B, TMatrix& V) { LineFit(x, y, -1, 4, B, V); }},
        {"WeightedLineFit S",
         [&](TVector& B, TMatrix& V) { WeightedLineFit(x, y, shortVec, 1, 4, B, V); }},
        {"SVDLineFit X",
         [&](TVector& B, TMatrix& V) { SVDLineFit(shortVec, y, 1, 4, SvdTol, B, V); }},
        {"SVDLineFit Y",
         [&](TVector& B, TMatrix& V) { SVDLineFit(x, shortVec, 1, 4, SvdTol, B, V); }},
        {"MultiFit row",
         [&](TVector& B, TMatrix& V) { MultiFit(raggedX, y, 1, 4, 2, true, B, V); }},
        {"MultiFit rows",
         [&](TVector& B, TMatrix& V) { MultiFit(fewRowsX, y, 1, 4, 2, true, B, V); }},
        {"MultiFit Y", [&](TVector& B, TMatrix& V) { MultiFit(X, shortVec, 1, 4, 2, true, B, V); }},
        {"MultiFit no coefficient",
         [&](TVector& B, TMatrix& V) { MultiFit(X, y, 1, 4, 0, false, B, V); }},
        {"WeightedMultiFit S",
         [&](TVector& B, TMatrix& V) { WeightedMultiFit(X, y, shortVec, 1, 4, 2, true, B, V); }},
        {"SVDMultiFit row",
         [&](TVector& B, TMatrix& V) { SVDMultiFit(raggedX, y, 1, 4, 2, true, SvdTol, B, V); }},
        {"SVDMultiFit Y",
         [&](TVector& B, TMatrix& V) { SVDMultiFit(X, shortVec, 1, 4, 2, true, SvdTol, B, V); }},
        {"SVDRegression S",
         [&](TVector& B, TMatrix& V) {
             SVDRegression(true, X, y, shortVec, 1, 4, 2, true, SvdTol, B, V);
         }},
        {"SVDRegression no coefficient",
         [&](TVector& B, TMatrix& V) {
             SVDRegression(true, X, y, sd, 1, 4, 0, false, SvdTol, B, V);
         }},
        {"PolyFit X", [&](TVector& B, TMatrix& V) { PolyFit(shortVec, y, 1, 4, 2, B, V); }},
        {"PolyFit Y", [&](TVector& B, TMatrix& V) { PolyFit(x, shortVec, 1, 4, 2, B, V); }},
        {"PolyFit negative degree", [&](TVector& B, TMatrix& V) { PolyFit(x, y, 1, 4, -1, B, V); }},
        {"SVDPolyFit X",
         [&](TVector& B, TMatrix& V) { SVDPolyFit(shortVec, y, 1, 4, 2, SvdTol, B, V); }},
        {"SVDPolyFit Y",
         [&](TVector& B, TMatrix& V) { SVDPolyFit(x, shortVec, 1, 4, 2, SvdTol, B, V); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVector B(3, 7);
        TMatrix V = Square(2, 7);
        // A code that no fit sets, so the test can tell that the refusal itself set MathDimension.
        SetLastMathError(-99);
        c.fit(B, V);
        EXPECT_EQ(LastMathError(), MathDimension);
        EXPECT_EQ(B, TVector(3, 7));
        EXPECT_EQ(V, Square(2, 7));
    }
    // The same inputs at their full size are fitted.
    TVector B(3);
    TMatrix V = Square(2, 0);
    // The same weights, rows and bounds at full size are fitted, so the refusals above come only
    // from the shortened inputs.
    WeightedMultiFit(X, y, sd, 1, 4, 2, true, B, V);
    EXPECT_EQ(LastMathError(), MathOk);
    SVDRegression(true, X, y, sd, 1, 4, 2, true, SvdTol, B, V);
    EXPECT_EQ(LastMathError(), MathOk);

    TMatrix M = {{5}};
    SetLastMathError(-99);
    // PowerColumns refuses a short x in the same way and leaves M unchanged.
    PowerColumns(shortVec, 1, 4, M, 2);
    EXPECT_EQ(LastMathError(), MathDimension);
    EXPECT_EQ(M, (TMatrix{{5}}));
}

} // namespace
} // namespace kyt
