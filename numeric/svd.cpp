#include "numeric/svd.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"
#include "numeric/min_max.h"
#include "numeric/trigonometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kyt {
namespace {

constexpr int MaxSweeps = 30;

// Applies the plane rotation (c, s) to columns p and q of M over rows Lb..Ub.
void RotateColumns(TMatrix& M, int p, int q, double c, double s, int Lb, int Ub) {
    for (int j = Lb; j <= Ub; ++j) {
        const double y = M[j][p];
        const double z = M[j][q];
        M[j][p] = y * c + z * s;
        M[j][q] = z * c - y * s;
    }
}

} // namespace

void SVDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V) {
    if (Ub1 < Ub2) {
        SetLastMathError(MathDimension);
        return;
    }
    EnsureVector(S, Ub2);
    EnsureMatrix(V, Ub2, Ub2);
    std::vector<double> eStore(static_cast<std::size_t>(Ub2 - Lb + 1), 0.0);
    auto e = [&](int i) -> double& { return eStore[static_cast<std::size_t>(i - Lb)]; };

    // Householder reduction to bidiagonal form: S the diagonal, e the superdiagonal (e(i) sits
    // left of S[i], e(Lb) = 0).
    double g = 0.0;
    double scale = 0.0;
    double norm = 0.0;
    int l = Lb;
    for (int i = Lb; i <= Ub2; ++i) {
        l = i + 1;
        e(i) = scale * g;
        g = 0.0;
        scale = 0.0;
        for (int k = i; k <= Ub1; ++k)
            scale += std::fabs(A[k][i]);
        if (scale != 0.0) {
            long double s = 0.0L;
            for (int k = i; k <= Ub1; ++k) {
                A[k][i] /= scale;
                s += static_cast<long double>(A[k][i]) * A[k][i];
            }
            const double f = A[i][i];
            g = -WithSignOf(static_cast<double>(std::sqrt(s)), f);
            const double h = static_cast<double>(f * static_cast<long double>(g) - s);
            A[i][i] = f - g;
            for (int j = l; j <= Ub2; ++j) {
                long double t = 0.0L;
                for (int k = i; k <= Ub1; ++k)
                    t += static_cast<long double>(A[k][i]) * A[k][j];
                const long double ff = t / h;
                for (int k = i; k <= Ub1; ++k)
                    A[k][j] = static_cast<double>(A[k][j] + ff * A[k][i]);
            }
            for (int k = i; k <= Ub1; ++k)
                A[k][i] *= scale;
        }
        S[i] = scale * g;

        g = 0.0;
        scale = 0.0;
        if (i != Ub2) {
            for (int k = l; k <= Ub2; ++k)
                scale += std::fabs(A[i][k]);
            if (scale != 0.0) {
                long double s = 0.0L;
                for (int k = l; k <= Ub2; ++k) {
                    A[i][k] /= scale;
                    s += static_cast<long double>(A[i][k]) * A[i][k];
                }
                const double f = A[i][l];
                g = -WithSignOf(static_cast<double>(std::sqrt(s)), f);
                const double h = static_cast<double>(f * static_cast<long double>(g) - s);
                A[i][l] = f - g;
                for (int k = l; k <= Ub2; ++k)
                    e(k) = A[i][k] / h;
                for (int j = l; j <= Ub1; ++j) {
                    long double t = 0.0L;
                    for (int k = l; k <= Ub2; ++k)
                        t += static_cast<long double>(A[j][k]) * A[i][k];
                    for (int k = l; k <= Ub2; ++k)
                        A[j][k] = static_cast<double>(A[j][k] + t * e(k));
                }
                for (int k = l; k <= Ub2; ++k)
                    A[i][k] *= scale;
            }
        }
        norm = std::max(norm, std::fabs(S[i]) + std::fabs(e(i)));
    }

    // Right-hand transformations into V.
    for (int i = Ub2; i >= Lb; --i) {
        if (i < Ub2) {
            if (g != 0.0) {
                for (int j = l; j <= Ub2; ++j)
                    V[j][i] = (A[i][j] / A[i][l]) / g; // two divisions: no underflow
                for (int j = l; j <= Ub2; ++j) {
                    long double t = 0.0L;
                    for (int k = l; k <= Ub2; ++k)
                        t += static_cast<long double>(A[i][k]) * V[k][j];
                    for (int k = l; k <= Ub2; ++k)
                        V[k][j] = static_cast<double>(V[k][j] + t * V[k][i]);
                }
            }
            for (int j = l; j <= Ub2; ++j) {
                V[i][j] = 0.0;
                V[j][i] = 0.0;
            }
        }
        V[i][i] = 1.0;
        g = e(i);
        l = i;
    }

    // Left-hand transformations into A, which becomes U.
    for (int i = Ub2; i >= Lb; --i) {
        l = i + 1;
        g = S[i];
        for (int j = l; j <= Ub2; ++j)
            A[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= Ub2; ++j) {
                long double t = 0.0L;
                for (int k = l; k <= Ub1; ++k)
                    t += static_cast<long double>(A[k][i]) * A[k][j];
                const long double f = (t / A[i][i]) * g;
                for (int k = i; k <= Ub1; ++k)
                    A[k][j] = static_cast<double>(A[k][j] + f * A[k][i]);
            }
            for (int j = i; j <= Ub1; ++j)
                A[j][i] *= g;
        } else {
            for (int j = i; j <= Ub1; ++j)
                A[j][i] = 0.0;
        }
        A[i][i] += 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicit-shift QR sweeps, one singular value at a
    // time from the last. An element is negligible when adding it to the norm changes nothing.
    auto negligible = [norm](double x) { return std::fabs(x) + norm == norm; };
    for (int k = Ub2; k >= Lb; --k) {
        for (int sweep = 0;; ++sweep) {
            // Split point l: e(l) negligible (e(Lb) is 0 and splits even when a NaN has made
            // every test fail), or S[l-1] negligible, in which case e(l) is cancelled first.
            bool cancel = false;
            int nm = Lb;
            for (l = k; l > Lb; --l) {
                nm = l - 1;
                if (negligible(e(l)))
                    break;
                if (negligible(S[nm])) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e(i);
                    e(i) = c * e(i);
                    if (negligible(f))
                        break;
                    g = S[i];
                    double h = Hypot(f, g);
                    S[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    RotateColumns(A, nm, i, c, s, Lb, Ub1);
                }
            }
            double z = S[k];
            if (l == k) { // converged: make the value non-negative
                if (z < 0.0) {
                    S[k] = -z;
                    for (int j = Lb; j <= Ub2; ++j)
                        V[j][k] = -V[j][k];
                }
                break;
            }
            if (sweep == MaxSweeps) {
                SetLastMathError(MathNoConvergence);
                return;
            }

            // Shift from the bottom 2x2 minor.
            double x = S[l];
            nm = k - 1;
            double y = S[nm];
            g = e(nm);
            double h = e(k);
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;

            // Next QR transformation.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e(i);
                y = S[i];
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                e(j) = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(V, j, i, c, s, Lb, Ub2);
                z = Hypot(f, h);
                S[j] = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateColumns(A, j, i, c, s, Lb, Ub1);
            }
            e(l) = 0.0;
            e(k) = f;
            S[k] = x;
        }
    }
    SetLastMathError(MathOk);
}

void SVZeroSmall(TVector& S, int Lb, int Ub, double Tol) {
    if (Ub < Lb)
        return;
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
    std::vector<long double> t(static_cast<std::size_t>(Ub2 - Lb + 1), 0.0L);
    for (int i = Lb; i <= Ub2; ++i) {
        if (S[i] > 0.0) {
            long double sum = 0.0L;
            for (int j = Lb; j <= Ub1; ++j)
                sum += static_cast<long double>(U[j][i]) * B[j];
            t[static_cast<std::size_t>(i - Lb)] = sum / S[i];
        }
    }
    EnsureVector(X, Ub2);
    for (int j = Lb; j <= Ub2; ++j) {
        long double sum = 0.0L;
        for (int k = Lb; k <= Ub2; ++k)
            sum += V[j][k] * t[static_cast<std::size_t>(k - Lb)];
        X[j] = static_cast<double>(sum);
    }
}

} // namespace kyt
