#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/polynomial_roots.h"
#include "tests/numeric/numeric_fixture.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using PolynomialRootsTest = NumericTest;
using Roots = std::vector<Complex>;

// Every expected root is matched by a distinct computed one within tol. For a polynomial of full
// degree the real roots (and only they) have an imaginary part of exactly 0 and the count says
// how many there are.
void ExpectRoots(const TCompVector& Z, int deg, int count, int expectedCount, const Roots& expected,
                 double tol) {
    const bool fullDegree = std::ssize(expected) == deg;
    EXPECT_EQ(count, expectedCount);
    ASSERT_GE(std::ssize(Z), deg + 1);
    std::vector<bool> used(deg + 1, false);
    for (const Complex& e : expected) {
        int best = -1;
        double bestDist = tol;
        for (int i = 1; i <= deg; ++i) {
            const double d = std::hypot(Z[i].X - e.X, Z[i].Y - e.Y);
            if (!used[i] && d <= bestDist) {
                best = i;
                bestDist = d;
            }
        }
        EXPECT_NE(best, -1) << "no root near " << e.X << " + " << e.Y << "i";
        if (best != -1)
            used[best] = true;
    }
    int real = 0;
    for (int i = 1; i <= deg; ++i)
        real += Z[i].Y == 0.0;
    if (fullDegree) {
        EXPECT_EQ(real, expectedCount);
    }
}

struct RootCase {
    TVector coef; // coef[k] of x^k
    int count;
    Roots roots;
};

// Closed formulas: exact or nearly so, including repeated and complex roots.
TEST_F(PolynomialRootsTest, AnalyticDegreesOneToFour) {
    const double h = std::sqrt(3.0) / 2;
    const RootCase cases[] = {
        {{0, 0}, -1, {}},         // every x
        {{1, 0}, -2, {}},         // no x
        {{0, 2}, 1, {{0, 0}}},    //
        {{3, -2}, 1, {{1.5, 0}}}, //
        {{1, 0, 1}, 0, {{0, 1}, {0, -1}}},
        {{1, -2, 1}, 2, {{1, 0}, {1, 0}}},
        {{2, -3, 1}, 2, {{1, 0}, {2, 0}}},
        {{0, 0, 2}, 2, {{0, 0}, {0, 0}}},
        {{0, 1, 1}, 2, {{-1, 0}, {0, 0}}},
        {{-4, 2, 0}, 1, {{2, 0}}}, // leading 0: the linear root
        {{1, -1e8, 1}, 2, {{1e8, 0}, {1e-8, 0}}},
        {{-6, 11, -6, 1}, 3, {{1, 0}, {2, 0}, {3, 0}}},
        {{-1, 0, 0, 1}, 1, {{1, 0}, {-0.5, h}, {-0.5, -h}}},
        {{-1, 3, -3, 1}, 3, {{1, 0}, {1, 0}, {1, 0}}},
        {{2, -3, 0, 1}, 3, {{1, 0}, {1, 0}, {-2, 0}}},
        {{0, 0, 0, 1}, 3, {{0, 0}, {0, 0}, {0, 0}}},
        {{0, 1, 0, 1}, 1, {{0, 0}, {0, 1}, {0, -1}}},
        {{1, 0, -1, 0}, 2, {{1, 0}, {-1, 0}}}, // leading 0: the quadratic
        {{-1, 0, 0, 0, 1}, 2, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
        {{24, -50, 35, -10, 1}, 4, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {{4, 0, 5, 0, 1}, 0, {{0, 1}, {0, -1}, {0, 2}, {0, -2}}},
        {{4, 0, -5, 0, 1}, 4, {{1, 0}, {-1, 0}, {2, 0}, {-2, 0}}},
        {{1, 0, 1, 0, 1}, 0, {{0.5, h}, {0.5, -h}, {-0.5, h}, {-0.5, -h}}},
        {{1, -4, 6, -4, 1}, 4, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {{1, 0, 2, 0, 1}, 0, {{0, 1}, {0, 1}, {0, -1}, {0, -1}}},
        {{1, -2, 2, -2, 1}, 2, {{1, 0}, {1, 0}, {0, 1}, {0, -1}}},
        {{0, 0, 0, -2, 1}, 4, {{0, 0}, {0, 0}, {0, 0}, {2, 0}}},
        {{-6, 11, -6, 1, 0}, 3, {{1, 0}, {2, 0}, {3, 0}}}, // leading 0: the cubic
        {{3, -1, 7, 0.5, 2}, -99, {}},                     // checked by substitution below
    };
    for (const RootCase& c : cases) {
        const int deg = static_cast<int>(c.coef.size()) - 1;
        SCOPED_TRACE(testing::Message() << "degree " << deg << ", constant " << c.coef[0]);
        TCompVector Z;
        SetLastMathError(MathDimension);
        int n = 0;
        switch (deg) {
        case 1:
            n = LinearRoot(c.coef[0], c.coef[1], Z);
            break;
        case 2:
            n = QuadraticRoots(c.coef, Z);
            break;
        case 3:
            n = CubicRoots(c.coef, Z);
            break;
        default:
            n = QuarticRoots(c.coef, Z);
            break;
        }
        EXPECT_EQ(LastMathError(), MathDimension); // the formulas do not report
        if (c.count != -99)
            ExpectRoots(Z, deg, n, c.count, c.roots, 1e-7);

        // The entry gives the same, with code 0 (its degree-1 call takes Coef[0], Coef[1]).
        TCompVector W;
        EXPECT_EQ(PolynomialRoots(c.coef, deg, W), n);
        EXPECT_EQ(LastMathError(), MathOk);
        for (int i = 1; i <= deg; ++i)
            EXPECT_EQ(W[i], Z[i]) << i;

        // Whatever was found solves the polynomial, relative to the size of its terms.
        const int solved = c.coef[deg] != 0 ? deg : static_cast<int>(c.roots.size());
        for (int i = 1; i <= solved; ++i) {
            std::complex<double> p = 0;
            double size = 0;
            const std::complex<double> z(Z[i].X, Z[i].Y);
            for (int k = deg; k >= 0; --k) {
                p = p * z + c.coef[k];
                size = size * std::abs(z) + std::fabs(c.coef[k]);
            }
            EXPECT_LE(std::abs(p), 1e-15 * size) << "root " << i;
        }
    }
}

TEST_F(PolynomialRootsTest, HigherDegreesThroughTheCompanionMatrix) {
    const double h = std::sqrt(3.0) / 2;
    const RootCase cases[] = {
        // (x-1)(x-2)...(x-6)
        {{720, -1764, 1624, -735, 175, -21, 1},
         6,
         {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
        // (x^2+1)(x-1)(x-2)(x-3)
        {{-6, 11, -12, 12, -6, 1}, 3, {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, -1}}},
        // x^5 - 1
        {{-1, 0, 0, 0, 0, 1},
         1,
         {{1, 0},
          {std::cos(0.4 * M_PI), std::sin(0.4 * M_PI)},
          {std::cos(0.4 * M_PI), -std::sin(0.4 * M_PI)},
          {std::cos(0.8 * M_PI), std::sin(0.8 * M_PI)},
          {std::cos(0.8 * M_PI), -std::sin(0.8 * M_PI)}}},
        // x^2 (x^3 - 1), scaled by 1e6: the zero roots come last
        {{0, 0, -1e6, 0, 0, 1e6}, 3, {{0, 0}, {0, 0}, {1, 0}, {-0.5, h}, {-0.5, -h}}},
    };
    for (const RootCase& c : cases) {
        const int deg = static_cast<int>(c.coef.size()) - 1;
        SCOPED_TRACE(testing::Message() << "degree " << deg << ", constant " << c.coef[0]);
        TCompVector Z;
        SetLastMathError(MathDimension);
        const int n = PolynomialRoots(c.coef, deg, Z);
        EXPECT_EQ(LastMathError(), MathOk);
        ExpectRoots(Z, deg, n, c.count, c.roots, 1e-8);
    }
}

// Coefficients of the monic polynomial with the given real roots.
TVector FromRoots(const std::vector<double>& roots) {
    TVector c = {1};
    for (double r : roots) {
        TVector next(c.size() + 1, 0.0);
        for (std::size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    return c;
}

TEST_F(PolynomialRootsTest, RootsOfVeryDifferentSizesKeepTheirRelativeAccuracy) {
    const std::vector<double> roots = {-1e3, -2, 1e-3, 0.5, 30, 1e4};
    TCompVector Z;
    EXPECT_EQ(PolynomialRoots(FromRoots(roots), 6, Z), 6);
    for (double r : roots) {
        bool found = false;
        for (int i = 1; i <= 6; ++i)
            found = found || std::fabs(Z[i].X - r) <= 1e-9 * std::fabs(r);
        EXPECT_TRUE(found) << r;
    }
}

TEST_F(PolynomialRootsTest, ARepeatedRootOfAHighDegreeIsFoundToItsConditioning) {
    // (x-1)^2 (x-2)(x-3)(x-4): the double root is only determined to about sqrt(eps), and may
    // come out as two close reals or as a pair with a tiny imaginary part.
    const TVector coef = FromRoots({1, 1, 2, 3, 4});
    TCompVector Z;
    const int n = PolynomialRoots(coef, 5, Z);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_TRUE(n == 3 || n == 5) << n;
    const double expected[] = {1, 1, 2, 3, 4};
    std::vector<bool> used(6, false);
    for (double r : expected) {
        bool found = false;
        for (int i = 1; i <= 5 && !found; ++i) {
            if (!used[i] && std::hypot(Z[i].X - r, Z[i].Y) < 1e-6) {
                used[i] = true;
                found = true;
            }
        }
        EXPECT_TRUE(found) << r;
    }
}

TEST_F(PolynomialRootsTest, DegreeBelowOneIsADomainError) {
    TCompVector Z;
    SetLastMathError(MathOk);
    EXPECT_EQ(PolynomialRoots({5}, 0, Z), 0);
    EXPECT_EQ(LastMathError(), MathDomain);
    SetLastMathError(MathOk);
    EXPECT_EQ(PolynomialRoots({5}, -1, Z), 0);
    EXPECT_EQ(LastMathError(), MathDomain);
}

TEST_F(PolynomialRootsTest, LeadingZerosOfAHighDegreeAreDropped) {
    // (x-1)(x-2)(x-3)(x-4)(x-5) written as degree 7
    const TVector coef = {-120, 274, -225, 85, -15, 1, 0, 0};
    TCompVector Z(8, Complex{9, 9});
    EXPECT_EQ(PolynomialRoots(coef, 7, Z), 5);
    EXPECT_EQ(LastMathError(), MathOk);
    ExpectRoots(Z, 5, 5, 5, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1e-8);
    EXPECT_EQ(Z[6], Complex{});
    EXPECT_EQ(Z[7], Complex{});
    // Down to degree 4 it is the quartic formula.
    const TVector quartic = {24, -50, 35, -10, 1, 0, 0};
    EXPECT_EQ(PolynomialRoots(quartic, 6, Z), 4);
    ExpectRoots(Z, 4, 4, 4, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 1e-9);
}

// A leading coefficient of 0, or one so small that the first row of the companion matrix
// overflows, must neither hang the balancing (it never settles on infinite entries) nor return
// made-up roots: zeros lower the degree, and a first row that is still not finite is refused
// with MathDomain.
TEST_F(PolynomialRootsTest, LeadingCoefficientsTheCompanionMatrixCannotHold) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // (x-1)(x-2)(x-3)(x-4)(x-5) given to the companion matrix as degree 7.
    const TVector degree5 = {-120, 274, -225, 85, -15, 1, 0, 0};
    TCompVector Z(8, Complex{9, 9});
    SetLastMathError(-99);
    EXPECT_EQ(CompanionRoots(degree5, 7, Z), 5);
    EXPECT_EQ(LastMathError(), MathOk);
    ExpectRoots(Z, 5, 5, 5, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1e-8);
    EXPECT_EQ(Z[6], Complex{});
    EXPECT_EQ(Z[7], Complex{});

    struct Refused {
        const char* name;
        TVector coef;
    };
    const Refused refused[] = {
        {"subnormal leading coefficient", {1, 1, 1, 1, 1, 1e-310}},
        {"ratio beyond the largest double", {1e300, 1, 1, 1, 1, 1e-10}},
        // Each ratio is finite, their sum is not: it kept the balancing from ending, and the
        // eigenvalue search would take every element for negligible beside it.
        {"ratios that overflow together", {1, 1, 1, 1, 1, 1e-308}},
        {"infinite coefficient", {1, inf, 1, 1, 1, 1}},
        {"NaN coefficient", {1, 1, nan, 1, 1, 1}},
        {"NaN leading coefficient", {1, 1, 1, 1, 1, nan}},
        {"only a constant is left", {5, 0, 0, 0, 0, 0}},
        {"every coefficient 0", {0, 0, 0, 0, 0, 0}},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        TCompVector W;
        SetLastMathError(-99);
        EXPECT_EQ(CompanionRoots(r.coef, 5, W), MathDomain);
        EXPECT_EQ(LastMathError(), MathDomain);
        // The entry drops zeros only down to degree 4, where the formulas take over.
        if (r.coef[5] != 0) {
            SetLastMathError(-99);
            EXPECT_EQ(PolynomialRoots(r.coef, 5, W), MathDomain);
            EXPECT_EQ(LastMathError(), MathDomain);
        }
    }
}

// Coef must hold 0..degree: a shorter one is refused before anything is read or written.
TEST_F(PolynomialRootsTest, ACoefficientVectorShorterThanTheDegreeIsRefused) {
    const TVector three = {1, 2, 3};
    struct Case {
        const char* name;
        std::function<int(TCompVector&)> call;
    };
    const Case cases[] = {
        {"QuadraticRoots",
         [](TCompVector& Z) {
             return QuadraticRoots({1, 2}, Z);
         }},
        {"CubicRoots", [&](TCompVector& Z) { return CubicRoots(three, Z); }},
        {"QuarticRoots", [&](TCompVector& Z) { return QuarticRoots(three, Z); }},
        {"CompanionRoots", [&](TCompVector& Z) { return CompanionRoots(three, 5, Z); }},
        {"PolynomialRoots", [&](TCompVector& Z) { return PolynomialRoots(three, 3, Z); }},
        {"PolynomialRoots high", [&](TCompVector& Z) { return PolynomialRoots(three, 6, Z); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCompVector Z(2, Complex{9, 9});
        SetLastMathError(-99);
        EXPECT_EQ(c.call(Z), MathDimension);
        EXPECT_EQ(LastMathError(), MathDimension);
        EXPECT_EQ(Z, TCompVector(2, Complex{9, 9}));
    }
}

} // namespace
} // namespace kyt
