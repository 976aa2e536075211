/*
 * Eigenvalues of a real square matrix in two stages. BalanceMatrix moves rows and columns that
 * already isolate an eigenvalue to the ends, then rescales the remaining block Lo..Hi by powers of
 * 2 until its row and column sums are close; Scale records the exchange index or the factor for
 * each position. HessenbergEigenvalues reads the isolated eigenvalues off the diagonal and finds
 * the rest of Lo..Hi by shifted double QR steps, deflating one real root or one pair at a time
 * from the bottom. It works with H as upper Hessenberg.
 */
#include "numeric/eigenvalues.h"

#include "numeric/ensure_size.h"
#include "numeric/math_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace kyt {
namespace {

// Moves row and column j to position m, recording j in Scale[m]: the exchange is a similarity
// transform that keeps the eigenvalues and the isolated one lands on the diagonal at m.
void Exchange(TMatrix& A, int j, int m, int Lo, int Ub, int Hi, int Lb, TVector& Scale) {
    // The index is recorded even when no exchange is needed, so every isolated position holds the
    // row it came from.
    Scale[m] = j;
    if (j == m)
        return;
    for (int i = Lb; i <= Hi; ++i)
        std::swap(A[i][j], A[i][m]);
    for (int i = Lo; i <= Ub; ++i)
        std::swap(A[j][i], A[m][i]);
}

// True when row j is zero off the diagonal over columns Lo..Hi.
bool RowIsolates(const TMatrix& A, int j, int Lo, int Hi) {
    // Only columns Lo..Hi count: entries outside them lie in parts already set aside.
    for (int i = Lo; i <= Hi; ++i)
        if (i != j && A[j][i] != 0.0)
            return false;
    return true;
}

// True when column j is zero off the diagonal over rows Lo..Hi.
bool ColumnIsolates(const TMatrix& A, int j, int Lo, int Hi) {
    for (int i = Lo; i <= Hi; ++i)
        if (i != j && A[i][j] != 0.0)
            return false;
    return true;
}

} // namespace

void BalanceMatrix(TMatrix& A, int Lb, int Ub, int& Lo, int& Hi, TVector& Scale) {
    // A power of 2 as radix makes each scaling exact in binary floating point, since only
    // exponents change.
    constexpr long double Radix = 2.0L;
    constexpr long double Radix2 = Radix * Radix;
    if (!CoversBlock(A, Lb, Ub, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    EnsureVector(Scale, Ub);

    // k..l is the part not yet isolated; it shrinks from the bottom first, then from the top.
    int k = Lb;
    int l = Ub;
    // Rows that isolate an eigenvalue go to the bottom.
    bool found = true;
    // After each exchange the search restarts from the new l, since setting one row aside can make
    // another row isolate.
    while (found && l >= Lb) {
        found = false;
        for (int j = l; j >= Lb; --j) {
            if (RowIsolates(A, j, Lb, l)) {
                Exchange(A, j, l, k, Ub, l, Lb, Scale);
                --l;
                found = true;
                break;
            }
        }
    }
    // Columns that isolate an eigenvalue go to the top left of what remains.
    found = true;
    while (found && k <= l) {
        found = false;
        for (int j = k; j <= l; ++j) {
            if (ColumnIsolates(A, j, k, l)) {
                Exchange(A, j, k, k, Ub, l, Lb, Scale);
                ++k;
                found = true;
                break;
            }
        }
    }
    // Positions inside Lo..Hi start with factor 1, while those outside keep their exchange index.
    Lo = k;
    Hi = l;
    for (int i = k; i <= l; ++i)
        Scale[i] = 1.0;

    bool changed = true;
    while (changed) {
        changed = false;
        for (int j = k; j <= l; ++j) {
            // Sums in long double: the factor loops below cannot overflow on them. A sum that is
            // not finite is left alone, since scaling by 4 would never bring it below its bound.
            long double c = 0.0L;
            long double r = 0.0L;
            for (int i = k; i <= l; ++i) {
                if (i == j)
                    continue;
                c += std::fabs(A[i][j]);
                r += std::fabs(A[j][i]);
            }
            if (c == 0.0L || r == 0.0L || !std::isfinite(c) || !std::isfinite(r))
                continue;
            // c grows by 4 while f doubles until c f^2 lies between r/2 and 2r. For c = 1 and r =
            // 100 this gives f = 8, so the sums become 8 and 12.5.
            long double g = r / Radix;
            long double f = 1.0L;
            const long double s = c + r;
            while (c < g) {
                f *= Radix;
                c *= Radix2;
            }
            g = r * Radix;
            while (c >= g) {
                f /= Radix;
                c /= Radix2;
            }
            // The factor is applied only when the combined sum c f + r/f drops below 95% of c + r;
            // the outer loop ends when no column is changed any more. In the example above 20.5 is
            // well below 95.95.
            if ((c + r) / f < 0.95L * s) {
                const double factor = static_cast<double>(f);
                Scale[j] *= factor;
                changed = true;
                // Dividing the row and multiplying the column by the same factor is a similarity
                // transform D^-1 A D, so the eigenvalues stay the same.
                for (int i = k; i <= Ub; ++i)
                    A[j][i] /= factor;
                for (int i = Lb; i <= l; ++i)
                    A[i][j] *= factor;
            }
        }
    }
}

int HessenbergEigenvalues(TMatrix& H, int Lb, int Ub, int Lo, int Hi, TVector& Wr, TVector& Wi) {
    // Lo = Hi + 1 is accepted as an empty block: the QR loop then does not run.
    if (!CoversBlock(H, Lb, Ub, Lb, Ub) || Lo < Lb || Hi > Ub || Lo > Hi + 1) {
        SetLastMathError(MathDimension);
        return MathDimension;
    }
    EnsureVector(Wr, Ub);
    EnsureVector(Wi, Ub);

    // Rows isolated by balancing hold their eigenvalue on the diagonal.
    double norm = 0.0;
    for (int i = Lb; i <= Ub; ++i) {
        if (i < Lo || i > Hi) {
            Wr[i] = H[i][i];
            Wi[i] = 0.0;
        }
        for (int j = std::max(i - 1, Lb); j <= Ub; ++j)
            norm += std::fabs(H[i][j]);
    }

    int en = Hi;
    double t = 0.0; // accumulated exceptional shifts
    // The budget is 30 iterations per row of the whole matrix, shared by all eigenvalues.
    int itn = 30 * (Ub - Lb + 1);
    while (en >= Lo) {
        int its = 0;
        const int na = en - 1;
        const int enm2 = na - 1;
        for (;;) {
            // A negligible subdiagonal element splits the matrix at l.
            int l = en;
            for (; l > Lo; --l) {
                double s = std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]);
                if (s == 0.0)
                    s = norm;
                // A subdiagonal entry is negligible when adding it to its diagonal neighbours
                // leaves their sum unchanged.
                if (s + std::fabs(H[l][l - 1]) == s)
                    break;
            }
            double x = H[en][en];
            if (l == en) { // one real root
                Wr[en] = x + t;
                Wi[en] = 0.0;
                en = na;
                break;
            }
            double y = H[na][na];
            double w = H[en][na] * H[na][en];
            if (l == na) { // a pair, real or complex
                // Roots of the trailing 2x2 block. zz takes the sign of p, so that p + zz does not
                // cancel, and the second root comes from the product. With x = 1, y = 3 and w = 0:
                // p = 1, zz = 2, so the roots are 3 and 1.
                const double p = (y - x) / 2.0;
                const double q = p * p + w;
                double zz = std::sqrt(std::fabs(q));
                x += t;
                if (q >= 0.0) {
                    zz = p + std::copysign(zz, p);
                    Wr[na] = x + zz;
                    Wr[en] = zz != 0.0 ? x - w / zz : Wr[na];
                    Wi[na] = 0.0;
                    Wi[en] = 0.0;
                } else {
                    // With q < 0 the pair is x + p +/- i sqrt(-q).
                    Wr[na] = x + p;
                    Wr[en] = x + p;
                    Wi[na] = zz;
                    Wi[en] = -zz;
                }
                en = enm2;
                break;
            }
            // Eigenvalues with index above en, and those isolated by balancing, are already stored
            // when this code is returned.
            if (itn == 0) {
                SetLastMathError(MathEigenNotConverged(en));
                return MathEigenNotConverged(en);
            }
            // After 10 or 20 iterations without a split, the diagonal is shifted by x, and t keeps
            // the total so that later roots get it added back. The next step is driven by values
            // built from the last two subdiagonal entries.
            if (its == 10 || its == 20) { // exceptional shift
                t += x;
                for (int i = Lo; i <= en; ++i)
                    H[i][i] -= x;
                const double s = std::fabs(H[en][na]) + std::fabs(H[na][enm2]);
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            ++its;
            --itn;

            // Two consecutive small subdiagonal elements: start the double step at m.
            int m = enm2;
            double p = 0.0;
            double q = 0.0;
            double r = 0.0;
            for (;; --m) {
                const double zz = H[m][m];
                const double rr = x - zz;
                const double ss = y - zz;
                p = (rr * ss - w) / H[m + 1][m] + H[m][m + 1];
                q = H[m + 1][m + 1] - zz - rr - ss;
                r = H[m + 2][m + 1];
                const double s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                const double tst1 = std::fabs(p) * (std::fabs(H[m - 1][m - 1]) + std::fabs(zz) +
                                                    std::fabs(H[m + 1][m + 1]));
                const double tst2 = tst1 + std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r));
                if (tst2 == tst1)
                    break;
            }
            // Entries below the subdiagonal are cleared, since the step reads them as the bulge it
            // chases.
            for (int i = m + 2; i <= en; ++i) {
                H[i][i - 2] = 0.0;
                if (i != m + 2)
                    H[i][i - 3] = 0.0;
            }

            // Double QR step on rows l..en and columns m..en.
            for (int k = m; k <= na; ++k) {
                // At k = na the reflector has only two components, so r is 0 and row k + 2 is not
                // touched.
                const bool notLast = k != na;
                if (k != m) {
                    p = H[k][k - 1];
                    q = H[k + 1][k - 1];
                    r = notLast ? H[k + 2][k - 1] : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    // A column that is already zero needs no reflector for this k.
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                // s takes the sign of p so that p + s below adds magnitudes and does not cancel.
                const double s = std::copysign(std::sqrt(p * p + q * q + r * r), p);
                if (k != m)
                    H[k][k - 1] = -s * x;
                else if (l != m)
                    H[k][k - 1] = -H[k][k - 1];
                p += s;
                x = p / s;
                y = q / s;
                const double zz = r / s;
                q /= p;
                r /= p;
                // The reflector is applied from the left to rows k..k+2, columns k..en.
                for (int j = k; j <= en; ++j) {
                    double pp = H[k][j] + q * H[k + 1][j];
                    if (notLast) {
                        pp += r * H[k + 2][j];
                        H[k + 2][j] -= pp * zz;
                    }
                    H[k + 1][j] -= pp * y;
                    H[k][j] -= pp * x;
                }
                // It is applied from the right to columns k..k+2 over rows l to k + 3; rows
                // further down hold no nonzero entries in those columns.
                const int last = std::min(en, k + 3);
                for (int i = l; i <= last; ++i) {
                    double pp = x * H[i][k] + y * H[i][k + 1];
                    if (notLast) {
                        pp += zz * H[i][k + 2];
                        H[i][k + 2] -= pp * r;
                    }
                    H[i][k + 1] -= pp * q;
                    H[i][k] -= pp;
                }
            }
        }
    }
    // Each eigenvalue of Lb..Ub is in Wr and Wi, conjugate pairs with the positive imaginary part
    // first.
    SetLastMathError(MathOk);
    return MathOk;
}

} // namespace kyt
