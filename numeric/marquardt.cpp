#include "numeric/marquardt.h"

#include "numeric/ensure_size.h"
#include "numeric/iteration_log.h"
#include "numeric/line_search.h"
#include "numeric/linear_systems.h"
#include "numeric/math_error.h"
#include "numeric/number_format.h"

#include <algorithm>
#include <limits>

namespace kyt {
namespace {

thread_local TIterationLog marquardtLog;

void LogIteration(int iter, double f, double lambda) {
    if (marquardtLog.IsOn())
        marquardtLog.WriteLine(IntegerText(iter, 4) + "   " + ExponentText(f, 12) + "   " +
                               ExponentText(lambda, 12));
}

// Solves (H + Lambda diag(H)) Delta = -G in A (rows Lb..Ub, columns Lb..Ub+1): the inverse block
// goes to Hinv and the step is left in column Ub+1. False when the system is singular.
bool SolveDamped(const TMatrix& H, const TVector& G, double lambda, int Lb, int Ub, TMatrix& A,
                 TMatrix& Hinv, double& Det) {
    for (int i = Lb; i <= Ub; ++i) {
        for (int j = Lb; j <= Ub; ++j)
            A[i][j] = H[i][j];
        if (lambda > 0.0)
            A[i][i] = (1.0 + lambda) * H[i][i];
        A[i][Ub + 1] = -G[i];
    }
    GaussJordanSolve(A, Lb, Ub, Ub + 1, Det);
    if (LastMathError() != MathOk)
        return false;
    for (int i = Lb; i <= Ub; ++i)
        for (int j = Lb; j <= Ub; ++j)
            Hinv[i][j] = A[i][j];
    return true;
}

void CopyRange(TVector& To, const TVector& From, int Lb, int Ub) {
    for (int i = Lb; i <= Ub; ++i)
        To[i] = From[i];
}

} // namespace

void OpenMarquardtLog(const std::filesystem::path& FileName) {
    marquardtLog.Open(FileName);
}

void MarquardtMinimize(const TObjectiveFunc& Func, const THessGradProc& HessGrad, TVector& X,
                       int Lb, int Ub, int MaxIter, double Tol, double& F, TVector& G,
                       TMatrix& Hinv, double& Det) {
    const TLogRun logRun(marquardtLog);
    EnsureVector(G, Ub);
    EnsureMatrix(Hinv, Ub, Ub);

    TMatrix H;
    TMatrix A;
    AllocMatrix(H, Ub, Ub);
    AllocMatrix(A, Ub, Ub + 1);
    TVector X1(X);
    TVector deltaX;
    AllocVector(deltaX, Ub);

    if (marquardtLog.IsOn()) {
        marquardtLog.WriteLine("Marquardt");
        marquardtLog.WriteLine("Iter         F            Lambda");
    }

    int iter = 0;
    double lambda = 0.01;
    F = Func(X);

    for (;;) {
        LogIteration(iter, F, lambda);
        CopyRange(X1, X, Lb, Ub);
        HessGrad(X, G, H);

        if (MaxIter < 1) {
            SetLastMathError(SolveDamped(H, G, 0.0, Lb, Ub, A, Hinv, Det) ? MathOk : MathSingular);
            return;
        }
        if (++iter > MaxIter) {
            SetLastMathError(MathNoConvergence);
            return;
        }

        // Trials from the saved point with growing damping until one does not raise the
        // objective by more than a rounding error.
        double f1 = F;
        for (;;) {
            if (!SolveDamped(H, G, lambda, Lb, Ub, A, Hinv, Det)) {
                CopyRange(X, X1, Lb, Ub);
                SetLastMathError(MathSingular);
                return;
            }
            CopyRange(X, X1, Lb, Ub);
            for (int i = Lb; i <= Ub; ++i)
                deltaX[i] = A[i][Ub + 1];

            double r = 0.1;
            LineSearch(Func, X, deltaX, Lb, Ub, r, 100, 0.01, f1);
            if (f1 - F < 1e-10 * F)
                break;
            lambda *= 10.0;
            if (lambda > 1000.0) {
                CopyRange(X, X1, Lb, Ub);
                SetLastMathError(MathLambdaTooLarge);
                return;
            }
        }

        // Never down to zero: a zero damping would never grow again in the trials above.
        lambda = std::max(lambda * 0.1, std::numeric_limits<double>::min());
        F = f1;
        if (SmallRelativeChange(X, X1, Lb, Ub, Tol))
            break;
    }

    // Converged: one full Gauss-Newton step from the final point, taken on the terms of a trial.
    // Where the minimum lies on a parameter bound the step would leave the bounds, and the
    // objective out there is no better.
    HessGrad(X, G, H);
    lambda = 0.0;
    const bool solved = SolveDamped(H, G, lambda, Lb, Ub, A, Hinv, Det);
    if (solved) {
        for (int i = Lb; i <= Ub; ++i)
            deltaX[i] = A[i][Ub + 1];
        MovePoint(X, deltaX, Lb, Ub, 1.0, X1);
        const double f1 = Func(X1);
        if (f1 - F < 1e-10 * F) {
            CopyRange(X, X1, Lb, Ub);
            F = f1;
        }
    }
    LogIteration(iter, F, lambda);
    SetLastMathError(solved ? MathOk : MathSingular);
}

} // namespace kyt
