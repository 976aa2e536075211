/*
 * Minimises an objective by quasi-Newton steps. Each iteration scales the direction -Hinv G so
 * that no component exceeds 1, runs a line search along it, takes the gradient at the new point
 * and updates the inverse-Hessian estimate with the BFGS formula from the change of point and of
 * gradient. A thread-local log, opened beforehand by OpenBFGSLog, receives the objective of each
 * iteration. The thread's error code carries the outcome of the run.
 */
#include "numeric/bfgs.h"

#include "numeric/constants.h"
#include "numeric/ensure_size.h"
#include "numeric/iteration_log.h"
#include "numeric/line_search.h"
#include "numeric/math_error.h"
#include "numeric/number_format.h"

#include <cmath>

namespace kyt {
namespace {

// One log per thread, so runs on different threads never write to the same log object.
thread_local TIterationLog bfgsLog;

} // namespace

void OpenBFGSLog(const std::filesystem::path& FileName) {
    bfgsLog.Open(FileName);
}

void BFGSMinimize(const TObjectiveFunc& Func, const TGradientProc& Gradient, TVector& X, int Lb,
                  int Ub, int MaxIter, double Tol, double& F, TVector& G, TMatrix& Hinv) {
    const TLogRun logRun(bfgsLog);
    EnsureVector(G, Ub);
    EnsureMatrix(Hinv, Ub, Ub);

    F = Func(X);
    Gradient(X, G);
    // With the identity as the start, the first direction is plain steepest descent, -G.
    for (int i = Lb; i <= Ub; ++i)
        for (int j = Lb; j <= Ub; ++j)
            Hinv[i][j] = i == j ? 1.0 : 0.0;

    // F and G are still evaluated at X here, so a caller with MaxIter < 1 gets the objective and
    // gradient at the starting point.
    if (MaxIter < 1) {
        SetLastMathError(MathOk);
        return;
    }
    if (bfgsLog.IsOn()) {
        bfgsLog.WriteLine("BFGS");
        bfgsLog.WriteLine("Iter         F");
    }

    double gMax = 0.0;
    for (int i = Lb; i <= Ub; ++i)
        gMax = std::fmax(gMax, std::fabs(G[i]));
    if (gMax < MachineEpsilon) {
        SetLastMathError(MathOk);
        return;
    }

    TVector deltaX;
    TVector X1;
    TVector G1;
    TVector dX;
    TVector dG;
    TVector HdG;
    TVector U;
    for (TVector* v : {&deltaX, &X1, &G1, &dX, &dG, &HdG, &U})
        AllocVector(*v, Ub);
    for (int i = Lb; i <= Ub; ++i)
        deltaX[i] = -G[i];

    int iter = 0;
    for (;;) {
        if (bfgsLog.IsOn())
            bfgsLog.WriteLine(IntegerText(iter, 4) + "   " + ExponentText(F, 12));
        if (++iter > MaxIter) {
            SetLastMathError(MathNoConvergence);
            return;
        }

        // Scaling by the largest component: a direction (4, -1) becomes (1, -0.25), while one with
        // every component within 1 is kept as it is.
        double m = 0.0;
        for (int i = Lb; i <= Ub; ++i)
            m = std::fmax(m, std::fabs(deltaX[i]));
        if (m > 1.0)
            for (int i = Lb; i <= Ub; ++i)
                deltaX[i] /= m;

        // X1 and G1 keep the previous point and gradient, since LineSearch moves X in place and
        // Gradient overwrites G.
        for (int i = Lb; i <= Ub; ++i) {
            X1[i] = X[i];
            G1[i] = G[i];
        }
        double r = 1.0;
        LineSearch(Func, X, deltaX, Lb, Ub, r, 10, 0.01, F);
        // Kept here: the gradient may run routines that set or clear the thread's error code.
        const int searchCode = LastMathError();
        Gradient(X, G);

        // d1 = dX·dG and d2 = dG·(Hinv dG), the two denominators of the update, are summed in long
        // double.
        long double d1 = 0.0L;
        long double d2 = 0.0L;
        for (int i = Lb; i <= Ub; ++i) {
            dX[i] = X[i] - X1[i];
            dG[i] = G[i] - G1[i];
        }
        for (int i = Lb; i <= Ub; ++i) {
            long double s = 0.0L;
            for (int j = Lb; j <= Ub; ++j)
                s += static_cast<long double>(Hinv[i][j]) * dG[j];
            HdG[i] = static_cast<double>(s);
        }
        for (int i = Lb; i <= Ub; ++i) {
            d1 += static_cast<long double>(dX[i]) * dG[i];
            d2 += static_cast<long double>(dG[i]) * HdG[i];
        }
        // No further progress is possible from here: the run ends with the line search's code.
        if (d1 == 0.0L || d2 == 0.0L) {
            SetLastMathError(searchCode);
            return;
        }

        // U is the correction vector of the BFGS form: Hinv + dX dX'/d1 - HdG HdG'/d2 + d2 U U'.
        for (int i = Lb; i <= Ub; ++i)
            U[i] = static_cast<double>(dX[i] / d1 - HdG[i] / d2);
        for (int i = Lb; i <= Ub; ++i)
            for (int j = Lb; j <= Ub; ++j)
                Hinv[i][j] =
                    static_cast<double>(Hinv[i][j] + static_cast<long double>(dX[i]) * dX[j] / d1 -
                                        static_cast<long double>(HdG[i]) * HdG[j] / d2 +
                                        d2 * static_cast<long double>(U[i]) * U[j]);

        // The next direction comes from the updated estimate and the gradient at the new point.
        for (int i = Lb; i <= Ub; ++i) {
            long double s = 0.0L;
            for (int j = Lb; j <= Ub; ++j)
                s -= static_cast<long double>(Hinv[i][j]) * G[j];
            deltaX[i] = static_cast<double>(s);
        }

        // The test comes after the update, so the Hinv and G handed back belong to the final
        // point.
        if (SmallRelativeChange(X, X1, Lb, Ub, Tol)) {
            SetLastMathError(MathOk);
            return;
        }
    }
}

} // namespace kyt
