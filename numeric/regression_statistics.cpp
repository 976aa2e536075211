/*
 * Measures how well fitted values match the data over a point range. It sums the squares around
 * the mean of Y, of the fitted values around that mean, and of the residuals. From these it
 * derives R2, adjusted R2, the residual variance and F. It then turns the fit's unscaled matrix V
 * into the parameters' variance-covariance matrix.
 */
#include "numeric/regression_statistics.h"

#include "numeric/constants.h"
#include "numeric/ensure_size.h"
#include "numeric/math_error.h"

#include <limits>

namespace kyt {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double FStatistic(long double ssr, int dfModel, double residualVariance) {
    // A single parameter leaves no model degrees of freedom, so F has no value; a positive SSR is
    // still reported as MaxReal.
    if (dfModel <= 0)
        return ssr > 0.0L ? MaxReal : NaN;
    if (residualVariance == 0.0)
        return MaxReal;
    const long double f = ssr / dfModel / residualVariance;
    // The quotient is formed in long double so it can be clamped to MaxReal before narrowing.
    return f > MaxReal ? MaxReal : static_cast<double>(f);
}

} // namespace

void RegressionTest(const TVector& Y, const TVector& Ycalc, int Lb, int Ub, TMatrix& V,
                    int FirstPar, int LastPar, TFitStatistics& Stats) {
    const int n = Ub - Lb + 1;
    const int p = LastPar - FirstPar + 1;
    // For example, 3 points with 3 parameters would leave DFResidual 0, which the divisions below
    // cannot accept.
    if (p >= n) {
        SetLastMathError(MathTooFewPoints);
        return;
    }

    long double sum = 0.0L;
    for (int k = Lb; k <= Ub; ++k)
        sum += Y[k];
    const long double ym = sum / n;
    long double sst = 0.0L;
    long double ssr = 0.0L;
    long double sse = 0.0L;
    for (int k = Lb; k <= Ub; ++k) {
        const long double total = Y[k] - ym;
        const long double explained = Ycalc[k] - ym;
        const long double residual = static_cast<long double>(Y[k]) - Ycalc[k];
        sst += total * total;
        ssr += explained * explained;
        sse += residual * residual;
    }

    Stats.DFModel = p - 1;
    Stats.DFResidual = n - p;
    Stats.R2 = sst > 0.0L ? static_cast<double>(ssr / sst) : NaN;
    // A NaN R2 carries into R2a. With n 10, p 3 and R2 0.9, R2a = 1 - 0.1 * 9 / 7 ≈ 0.871.
    Stats.R2a = static_cast<double>(1.0L - (1.0L - Stats.R2) * (n - 1) / Stats.DFResidual);
    Stats.ResidualVariance = static_cast<double>(sse / Stats.DFResidual);
    Stats.F = FStatistic(ssr, Stats.DFModel, Stats.ResidualVariance);

    if (p > 0) {
        EnsureMatrix(V, LastPar, LastPar);
        for (int i = FirstPar; i <= LastPar; ++i)
            for (int j = i; j <= LastPar; ++j)
                V[i][j] *= Stats.ResidualVariance;
        // The lower triangle is mirrored from the upper one after it has been scaled.
        for (int i = FirstPar + 1; i <= LastPar; ++i)
            for (int j = FirstPar; j < i; ++j)
                V[i][j] = V[j][i];
    }
    SetLastMathError(MathOk);
}

} // namespace kyt
