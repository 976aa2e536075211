#include "numeric/polynomial_roots.h"

#include "numeric/constants.h"
#include "numeric/eigenvalues.h"
#include "numeric/ensure_size.h"
#include "numeric/math_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace kyt {
namespace {

using Real = long double;

// A root carried in long double until it is stored, so the quartic's shift and the resolvent's
// root lose nothing on the way.
struct Root {
    Real X = 0.0L;
    Real Y = 0.0L;
};

constexpr Real HalfSqrt3 = 0.866025403784438646763723170752936183L;
constexpr Real TwoPiDiv3 = 2.0L * std::numbers::pi_v<Real> / 3.0L;

int Linear(Real a0, Real a1, Root* z) {
    z[0] = {};
    if (a1 == 0.0L)
        return a0 == 0.0L ? -1 : -2;
    z[0].X = -a0 / a1;
    return 1;
}

int Quadratic(Real a0, Real a1, Real a2, Root* z) {
    z[0] = {};
    z[1] = {};
    if (a2 == 0.0L)
        return Linear(a0, a1, z);
    if (a0 == 0.0L) {
        z[0].X = -a1 / a2;
        return 2;
    }
    const Real delta = a1 * a1 - 4.0L * a2 * a0;
    if (delta > 0.0L) {
        // The root of larger magnitude first, then the other from the product of the roots:
        // no cancellation between -a1 and the square root.
        const Real q =
            a1 >= 0.0L ? -(a1 + std::sqrt(delta)) / 2.0L : -(a1 - std::sqrt(delta)) / 2.0L;
        z[0].X = q / a2;
        z[1].X = a0 / q;
        return 2;
    }
    if (delta < 0.0L) {
        const Real f = 0.5L / a2;
        z[0] = {-a1 * f, std::sqrt(-delta) * std::fabs(f)};
        z[1] = {z[0].X, -z[0].Y};
        return 0;
    }
    z[0].X = -0.5L * a1 / a2;
    z[1].X = z[0].X;
    return 2;
}

int Cubic(Real a0, Real a1, Real a2, Real a3, Root* z) {
    z[0] = {};
    z[1] = {};
    z[2] = {};
    if (a3 == 0.0L)
        return Quadratic(a0, a1, a2, z);
    if (a0 == 0.0L)
        return Quadratic(a1, a2, a3, z) + 1;

    const Real A = a0 / a3;
    const Real B = a1 / a3;
    const Real C = a2 / (3.0L * a3);
    const Real R = C * (C * C - B / 2.0L) + A / 2.0L;
    const Real Q = C * C - B / 3.0L;
    if (R * R >= Q * Q * Q) {
        Real s = std::sqrt(R * R - Q * Q * Q) + std::fabs(R);
        if (s > 0.0L)
            s = std::cbrt(s);
        const Real T = R > 0.0L ? -s : s;
        const Real U = T != 0.0L ? Q / T : 0.0L;
        const Real w = T + U;
        z[0].X = w - C;
        z[1] = {-w / 2.0L - C, std::fabs(T - U) * HalfSqrt3};
        z[2] = {z[1].X, -z[1].Y};
        // T = U makes the pair a real double root: count it, as the quadratic counts its double
        // root twice.
        return z[1].Y == 0.0L ? 3 : 1;
    }
    // Three distinct real roots. R^2 < Q^3 keeps |t| below 1 in exact arithmetic; rounding may
    // push it just past, where the arc cosine would give NaN.
    const Real q = std::sqrt(Q);
    const Real t = std::clamp(R / (Q * q), -1.0L, 1.0L);
    const Real theta = std::acos(t) / 3.0L;
    z[0].X = -2.0L * q * std::cos(theta) - C;
    z[1].X = -2.0L * q * std::cos(theta + TwoPiDiv3) - C;
    z[2].X = -2.0L * q * std::cos(theta - TwoPiDiv3) - C;
    return 3;
}

// The largest real root of the cubic, -MaxReal when it has none.
Real LargestRealRoot(Real a0, Real a1, Real a2, Real a3) {
    Root z[3];
    Cubic(a0, a1, a2, a3, z);
    Real largest = -MaxReal;
    for (const Root& r : z)
        if (r.Y == 0.0L && r.X > largest)
            largest = r.X;
    return largest;
}

int Quartic(Real a0, Real a1, Real a2, Real a3, Real a4, Root* z) {
    for (int i = 0; i < 4; ++i)
        z[i] = {};
    if (a4 == 0.0L)
        return Cubic(a0, a1, a2, a3, z);
    if (a0 == 0.0L)
        return Cubic(a1, a2, a3, a4, z) + 1;

    // x = u - D turns x^4 + 4D x^3 + C x^2 + B x + A into u^4 + P u^2 + U u + S, factored as
    // (u^2 + 2b u + alpha)(u^2 - 2b u + beta) with b^2 a root of the resolvent cubic.
    const Real A = a0 / a4;
    const Real B = a1 / a4;
    const Real C = a2 / a4;
    const Real D = a3 / (4.0L * a4);
    Real P = C - 6.0L * D * D;
    const Real S = A - D * B + D * D * (C - 3.0L * D * D);
    const Real U = B + D * (8.0L * D * D - 2.0L * C);
    const Real t2 = P / 2.0L;
    const Real t1 = (t2 * t2 - S) / 4.0L;

    Real y;
    if (U != 0.0L || t1 >= 0.0L) {
        y = LargestRealRoot(-U * U / 64.0L, t1, t2, 1.0L);
    } else {
        Root q[2];
        Quadratic(t1, t2, 1.0L, q);
        y = std::max(q[0].X, q[1].X); // t1 < 0: the roots are real, one of them positive
    }
    // The resolvent has a root >= 0 whenever the coefficients are real; a root a rounding error
    // below 0 is that root.
    y = std::max(y, 0.0L);

    const Real b = std::sqrt(y);
    Real c;
    if (b != 0.0L) {
        c = U / (2.0L * b);
        P += 4.0L * y;
    } else {
        c = std::sqrt(P * P - 4.0L * S);
    }
    const int n = Quadratic((P - c) / 2.0L, 2.0L * b, 1.0L, z) +
                  Quadratic((P + c) / 2.0L, -2.0L * b, 1.0L, z + 2);
    for (int i = 0; i < 4; ++i)
        z[i].X -= D;
    return n;
}

// Stores roots r[0..n-1] into Z[1..n].
void Store(const Root* r, int n, TCompVector& Z) {
    EnsureCompVector(Z, n);
    for (int i = 0; i < n; ++i)
        Z[i + 1] = {static_cast<double>(r[i].X), static_cast<double>(r[i].Y)};
}

// Degrees 1 to 4 by the formulas; Coef holds 0..Deg.
int Analytic(const TVector& Coef, int Deg, TCompVector& Z) {
    Root r[4];
    int n = 0;
    switch (Deg) {
    case 1:
        n = Linear(Coef[0], Coef[1], r);
        break;
    case 2:
        n = Quadratic(Coef[0], Coef[1], Coef[2], r);
        break;
    case 3:
        n = Cubic(Coef[0], Coef[1], Coef[2], Coef[3], r);
        break;
    default:
        n = Quartic(Coef[0], Coef[1], Coef[2], Coef[3], Coef[4], r);
        break;
    }
    Store(r, Deg, Z);
    return n;
}

// The formulas do not report, except that a Coef too short for their degree is refused.
int CheckedAnalytic(const TVector& Coef, int Deg, TCompVector& Z) {
    if (!CoversRange(Coef, 0, Deg)) {
        SetLastMathError(MathDimension);
        return MathDimension;
    }
    return Analytic(Coef, Deg, Z);
}

} // namespace

int LinearRoot(double a0, double a1, TCompVector& Z) {
    Root r[1];
    const int n = Linear(a0, a1, r);
    Store(r, 1, Z);
    return n;
}

int QuadraticRoots(const TVector& Coef, TCompVector& Z) {
    return CheckedAnalytic(Coef, 2, Z);
}

int CubicRoots(const TVector& Coef, TCompVector& Z) {
    return CheckedAnalytic(Coef, 3, Z);
}

int QuarticRoots(const TVector& Coef, TCompVector& Z) {
    return CheckedAnalytic(Coef, 4, Z);
}

int CompanionRoots(const TVector& Coef, int Deg, TCompVector& Z) {
    if (Deg < 1) {
        SetLastMathError(MathDomain);
        return MathDomain;
    }
    if (!CoversRange(Coef, 0, Deg)) {
        SetLastMathError(MathDimension);
        return MathDimension;
    }
    // Leading zeros lower the degree: the companion matrix divides by the leading coefficient.
    // The roots a lower degree lacks are set to 0.
    int degree = Deg;
    while (degree >= 1 && Coef[degree] == 0.0)
        --degree;
    if (degree < 1) {
        SetLastMathError(MathDomain);
        return MathDomain;
    }
    EnsureCompVector(Z, Deg);
    for (int i = degree + 1; i <= Deg; ++i)
        Z[i] = {};

    // Roots at 0 are split off first, and put last as the formulas do. Only a zero constant term
    // lets the balancing isolate an eigenvalue of a companion matrix, and the exchanges that do
    // it break the Hessenberg form the QR iteration relies on.
    int zeros = 0;
    while (Coef[zeros] == 0.0)
        ++zeros;
    const int n = degree - zeros;
    for (int i = n + 1; i <= degree; ++i)
        Z[i] = {};

    // First row -c[n-1]/c[n] .. -c[0]/c[n] with c[k] = Coef[zeros + k], ones below the diagonal:
    // the eigenvalues are the roots. A leading coefficient so small that the first row (or its
    // sum of magnitudes) overflows, or a coefficient that is not finite, is refused: the
    // balancing needs finite entries, and the eigenvalue search measures negligible elements
    // against that sum, so an infinite one would return zeros for roots.
    TMatrix H;
    AllocMatrix(H, n, n);
    double rowSum = n - 1.0;
    for (int i = 1; i <= n; ++i) {
        H[1][i] = -Coef[degree - i] / Coef[degree];
        rowSum += std::fabs(H[1][i]);
    }
    if (!std::isfinite(rowSum)) {
        SetLastMathError(MathDomain);
        return MathDomain;
    }
    for (int j = 2; j <= n; ++j)
        H[j][j - 1] = 1.0;

    int real = zeros;
    if (n > 0) {
        int lo = 1;
        int hi = n;
        TVector scale;
        BalanceMatrix(H, 1, n, lo, hi, scale);
        TVector wr;
        TVector wi;
        const int code = HessenbergEigenvalues(H, 1, n, lo, hi, wr, wi);
        if (code != MathOk)
            return code;
        for (int i = 1; i <= n; ++i) {
            Z[i] = {wr[i], wi[i]};
            if (wi[i] == 0.0)
                ++real;
        }
    }
    SetLastMathError(MathOk);
    return real;
}

int PolynomialRoots(const TVector& Coef, int Deg, TCompVector& Z) {
    if (Deg <= 0) {
        SetLastMathError(MathDomain);
        return 0;
    }
    if (!CoversRange(Coef, 0, Deg)) {
        SetLastMathError(MathDimension);
        return MathDimension;
    }
    EnsureCompVector(Z, Deg);
    int degree = Deg;
    while (degree > 4 && Coef[degree] == 0.0) {
        Z[degree] = {};
        --degree;
    }
    if (degree > 4)
        return CompanionRoots(Coef, degree, Z);
    SetLastMathError(MathOk);
    return Analytic(Coef, degree, Z);
}

} // namespace kyt
