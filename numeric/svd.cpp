#include "numeric/svd.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/svd_core.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace kyt {
namespace {

using Real = long double;

constexpr int MaxSweeps = 30;

// sqrt(x^2 + y^2) as a sqrt(1 + (b/a)^2), a the larger magnitude: the library's Hypot, kept in
// long double here so the rotations do not round to double.
Real Hypot(Real x, Real y) {
    Real a = std::fabs(x);
    Real b = std::fabs(y);
    if (a < b)
        std::swap(a, b);
    if (a == 0.0L)
        return 0.0L;
    const Real q = b / a;
    return a * std::sqrt(1.0L + q * q);
}

// |a| with the sign of b (b = 0 counts as positive).
Real WithSignOf(Real a, Real b) {
    return b >= 0.0L ? std::fabs(a) : -std::fabs(a);
}

// Applies the plane rotation (c, s) to columns p and q of M.
void RotateColumns(ExtendedMatrix& M, int p, int q, Real c, Real s) {
    Real* cp = M.Col(p);
    Real* cq = M.Col(q);
    for (int j = 0; j < M.Rows(); ++j) {
        const Real y = cp[j];
        const Real z = cq[j];
        cp[j] = y * c + z * s;
        cq[j] = z * c - y * s;
    }
}

} // namespace

int DecomposeExtended(ExtendedMatrix& A, std::vector<Real>& S, ExtendedMatrix& V) {
    const int m = A.Rows();
    const int n = A.Cols();
    S.assign(static_cast<std::size_t>(n), 0.0L);
    V = ExtendedMatrix(n, n);
    if (n == 0)
        return MathOk;
    std::vector<Real> e(static_cast<std::size_t>(n), 0.0L);
    std::vector<Real> rowSum(static_cast<std::size_t>(m), 0.0L);

    // Householder reduction to bidiagonal form: S the diagonal, e the superdiagonal (e[i] sits
    // left of S[i], e[0] = 0).
    Real g = 0.0L;
    Real scale = 0.0L;
    Real norm = 0.0L;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        e[i] = scale * g;
        g = 0.0L;
        scale = 0.0L;
        Real* ci = A.Col(i);
        for (int k = i; k < m; ++k)
            scale += std::fabs(ci[k]);
        if (scale != 0.0L) {
            Real s = 0.0L;
            for (int k = i; k < m; ++k) {
                ci[k] /= scale;
                s += ci[k] * ci[k];
            }
            const Real f = ci[i];
            g = -WithSignOf(std::sqrt(s), f);
            const Real h = f * g - s;
            ci[i] = f - g;
            for (int j = l; j < n; ++j) {
                Real* cj = A.Col(j);
                Real t = 0.0L;
                for (int k = i; k < m; ++k)
                    t += ci[k] * cj[k];
                const Real ff = t / h;
                for (int k = i; k < m; ++k)
                    cj[k] += ff * ci[k];
            }
            for (int k = i; k < m; ++k)
                ci[k] *= scale;
        }
        S[i] = scale * g;

        g = 0.0L;
        scale = 0.0L;
        if (i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(A(i, k));
            if (scale != 0.0L) {
                Real s = 0.0L;
                for (int k = l; k < n; ++k) {
                    A(i, k) /= scale;
                    s += A(i, k) * A(i, k);
                }
                const Real f = A(i, l);
                g = -WithSignOf(std::sqrt(s), f);
                const Real h = f * g - s;
                A(i, l) = f - g;
                for (int k = l; k < n; ++k)
                    e[k] = A(i, k) / h;
                // Row j (j >= l) gets the multiple rowSum[j] = Sum_k A(j,k) A(i,k) of e; the sums
                // are gathered a column at a time, each still in the order of its columns.
                std::fill(rowSum.begin() + l, rowSum.end(), 0.0L);
                for (int k = l; k < n; ++k) {
                    const Real* ck = A.Col(k);
                    const Real aik = ck[i];
                    for (int j = l; j < m; ++j)
                        rowSum[j] += ck[j] * aik;
                }
                for (int k = l; k < n; ++k) {
                    Real* ck = A.Col(k);
                    for (int j = l; j < m; ++j)
                        ck[j] += rowSum[j] * e[k];
                }
                for (int k = l; k < n; ++k)
                    A(i, k) *= scale;
            }
        }
        norm = std::max(norm, std::fabs(S[i]) + std::fabs(e[i]));
    }

    // Right-hand transformations into V.
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0L) {
                Real* vi = V.Col(i);
                for (int j = l; j < n; ++j)
                    vi[j] = (A(i, j) / A(i, l)) / g; // two divisions: no underflow
                for (int j = l; j < n; ++j) {
                    Real* vj = V.Col(j);
                    Real sum = 0.0L;
                    for (int k = l; k < n; ++k)
                        sum += A(i, k) * vj[k];
                    for (int k = l; k < n; ++k)
                        vj[k] += sum * vi[k];
                }
            }
            for (int j = l; j < n; ++j) {
                V(i, j) = 0.0L;
                V(j, i) = 0.0L;
            }
        }
        V(i, i) = 1.0L;
        g = e[i];
        l = i;
    }

    // Left-hand transformations into A, which becomes U.
    for (int i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = S[i];
        Real* ci = A.Col(i);
        for (int j = l; j < n; ++j)
            A(i, j) = 0.0L;
        if (g != 0.0L) {
            g = 1.0L / g;
            for (int j = l; j < n; ++j) {
                Real* cj = A.Col(j);
                Real t = 0.0L;
                for (int k = l; k < m; ++k)
                    t += ci[k] * cj[k];
                const Real f = (t / ci[i]) * g;
                for (int k = i; k < m; ++k)
                    cj[k] += f * ci[k];
            }
            for (int j = i; j < m; ++j)
                ci[j] *= g;
        } else {
            for (int j = i; j < m; ++j)
                ci[j] = 0.0L;
        }
        ci[i] += 1.0L;
    }

    // Diagonalisation of the bidiagonal form by implicit-shift QR sweeps, one singular value at a
    // time from the last. An element is negligible when adding it to the norm changes nothing.
    auto negligible = [norm](Real x) { return std::fabs(x) + norm == norm; };
    for (int k = n - 1; k >= 0; --k) {
        for (int sweep = 0;; ++sweep) {
            // Split point l: e[l] negligible (e[0] is 0 and splits even when a NaN has made every
            // test fail), or S[l-1] negligible, in which case e[l] is cancelled first.
            bool cancel = false;
            int nm = 0;
            for (l = k; l > 0; --l) {
                nm = l - 1;
                if (negligible(e[l]))
                    break;
                if (negligible(S[nm])) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                Real c = 0.0L;
                Real s = 1.0L;
                for (int i = l; i <= k; ++i) {
                    const Real f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f))
                        break;
                    g = S[i];
                    Real h = Hypot(f, g);
                    S[i] = h;
                    h = 1.0L / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(A, nm, i, c, s);
                }
            }
            Real z = S[k];
            if (l == k) { // converged: make the value non-negative
                if (z < 0.0L) {
                    S[k] = -z;
                    Real* vk = V.Col(k);
                    for (int j = 0; j < n; ++j)
                        vk[j] = -vk[j];
                }
                break;
            }
            if (sweep == MaxSweeps)
                return MathNoConvergence;

            // Shift from the bottom 2x2 minor.
            Real x = S[l];
            nm = k - 1;
            Real y = S[nm];
            g = e[nm];
            Real h = e[k];
            Real f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0L * h * y);
            g = Hypot(f, 1.0L);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;

            // Next QR transformation.
            Real c = 1.0L;
            Real s = 1.0L;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[i];
                y = S[i];
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                e[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(V, j, i, c, s);
                z = Hypot(f, h);
                S[j] = z;
                if (z != 0.0L) {
                    z = 1.0L / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(A, j, i, c, s);
            }
            e[l] = 0.0L;
            e[k] = f;
            S[k] = x;
        }
    }
    return MathOk;
}

void SVDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V) {
    if (Ub1 < Ub2 || !CoversBlock(A, Lb, Ub1, Lb, Ub2)) {
        SetLastMathError(MathDimension);
        return;
    }
    if (Ub2 < Lb) { // no columns: nothing to decompose
        SetLastMathError(MathOk);
        return;
    }
    const int m = Ub1 - Lb + 1;
    const int n = Ub2 - Lb + 1;
    ExtendedMatrix work(m, n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            work(i, j) = A[Lb + i][Lb + j];
    std::vector<Real> s;
    ExtendedMatrix v;
    const int code = DecomposeExtended(work, s, v);

    // Stored even when the sweeps ran out: the code tells the caller the state is partial.
    EnsureVector(S, Ub2);
    EnsureMatrix(V, Ub2, Ub2);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            A[Lb + i][Lb + j] = static_cast<double>(work(i, j));
    for (int i = 0; i < n; ++i) {
        S[Lb + i] = static_cast<double>(s[i]);
        for (int j = 0; j < n; ++j)
            V[Lb + i][Lb + j] = static_cast<double>(v(i, j));
    }
    SetLastMathError(code);
}

void SVZeroSmall(TVector& S, int Lb, int Ub, double Tol) {
    if (Ub < Lb)
        return;
    if (!CoversRange(S, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    double largest = S[Lb];
    for (int i = Lb + 1; i <= Ub; ++i)
        if (S[i] > largest)
            largest = S[i];
    const double threshold = Tol * largest;
    for (int i = Lb; i <= Ub; ++i)
        if (S[i] < threshold)
            S[i] = 0.0;
}

void SVBackSolve(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb,
                 int Ub1, int Ub2, TVector& X) {
    if (Ub2 < Lb)
        return;
    if (!CoversBlock(U, Lb, Ub1, Lb, Ub2) || !CoversBlock(V, Lb, Ub2, Lb, Ub2) ||
        !CoversRange(S, Lb, Ub2) || !CoversRange(B, Lb, Ub1)) {
        SetLastMathError(MathDimension);
        return;
    }
    std::vector<Real> t(static_cast<std::size_t>(Ub2 - Lb + 1), 0.0L);
    for (int i = Lb; i <= Ub2; ++i) {
        if (S[i] > 0.0) {
            Real sum = 0.0L;
            for (int j = Lb; j <= Ub1; ++j)
                sum += static_cast<Real>(U[j][i]) * B[j];
            t[static_cast<std::size_t>(i - Lb)] = sum / S[i];
        }
    }
    EnsureVector(X, Ub2);
    for (int j = Lb; j <= Ub2; ++j) {
        Real sum = 0.0L;
        for (int k = Lb; k <= Ub2; ++k)
            sum += V[j][k] * t[static_cast<std::size_t>(k - Lb)];
        X[j] = static_cast<double>(sum);
    }
}

} // namespace kyt
