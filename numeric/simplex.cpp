/*
 * Minimises an objective with the Nelder-Mead simplex: reflection through the centroid of all
 * vertices except the worst, expansion to twice that distance, contraction halfway back, and
 * shrinking towards the best vertex. Each pass finds the best and worst vertex, tries these moves
 * in that order, and replaces the worst or shrinks all. Progress goes to a thread-local log when
 * it is open.
 */
#include "numeric/simplex.h"

#include "numeric/constants.h"
#include "numeric/iteration_log.h"
#include "numeric/math_error.h"
#include "numeric/number_format.h"

#include <cmath>

namespace kyt {
namespace {

// Each thread has its own log, opened by OpenSimplexLog.
thread_local TIterationLog simplexLog;

} // namespace

void OpenSimplexLog(const std::filesystem::path& FileName) {
    simplexLog.Open(FileName);
}

void SimplexMinimize(const TObjectiveFunc& Func, TVector& X, int Lb, int Ub, int MaxIter,
                     double Tol, double& F) {
    // The log-run object is held for the whole call, including the early return.
    const TLogRun logRun(simplexLog);
    if (MaxIter <= 0) {
        // With no iterations allowed, only the starting point is evaluated.
        F = Func(X);
        SetLastMathError(MathOk);
        return;
    }
    if (simplexLog.IsOn()) {
        simplexLog.WriteLine("Simplex");
        simplexLog.WriteLine("Iter         F");
    }

    const int n = Ub - Lb + 1;
    const int last = Ub + 1; // vertices are numbered Lb..Ub+1

    // P[i] is vertex i (over Lb..Ub), Y[i] its value.
    TMatrix P(static_cast<std::size_t>(last + 1), X);
    TVector Y(static_cast<std::size_t>(last + 1), 0.0);
    for (int j = Lb; j <= Ub; ++j)
        P[j][j] *= 1.5;
    for (int i = Lb; i <= last; ++i)
        Y[i] = Func(P[i]);

    TVector C(X);
    TVector Pr(X);
    TVector Pe(X);
    TVector Pc(X);
    auto replace = [&](int i, const TVector& v, double f) {
        for (int j = Lb; j <= Ub; ++j)
            P[i][j] = v[j];
        Y[i] = f;
    };

    int iter = 1;
    double best = MaxReal;
    int L = Lb;
    for (;;) {
        L = Lb;
        int H = Lb;
        // L and H both start at Lb; because of the else, a vertex that lowers the minimum is not
        // also tested as the maximum.
        for (int i = Lb + 1; i <= last; ++i) {
            if (Y[i] < Y[L])
                L = i;
            else if (Y[i] > Y[H])
                H = i;
        }
        if (Y[L] < best)
            best = Y[L];
        if (simplexLog.IsOn())
            simplexLog.WriteLine(IntegerText(iter, 4) + "   " + ExponentText(best, 12));

        // The centroid averages the n vertices other than the worst.
        for (int j = Lb; j <= Ub; ++j) {
            long double s = 0.0L;
            for (int i = Lb; i <= last; ++i)
                if (i != H)
                    s += P[i][j];
            C[j] = static_cast<double>(s / n);
        }

        // Reflection puts the worst vertex at the same distance on the far side of the centroid.
        for (int j = Lb; j <= Ub; ++j)
            Pr[j] = 2.0 * C[j] - P[H][j];
        const double fr = Func(Pr);

        if (fr < Y[L]) {
            for (int j = Lb; j <= Ub; ++j)
                Pe[j] = 3.0 * Pr[j] - 2.0 * C[j];
            const double fe = Func(Pe);
            if (fe < Y[L])
                replace(H, Pe, fe);
            else
                replace(H, Pr, fr);
        } else {
            bool someWorse = false;
            for (int i = Lb; i <= last; ++i)
                if (i != H && Y[i] > fr)
                    someWorse = true;
            // If the reflected point beats some vertex other than the worst, it is kept without
            // contraction.
            if (someWorse) {
                replace(H, Pr, fr);
            } else {
                // The reflection replaces the worst vertex only if it is no worse, so the
                // contraction then works from the better of the two.
                if (fr <= Y[H])
                    replace(H, Pr, fr);
                for (int j = Lb; j <= Ub; ++j)
                    Pc[j] = (P[H][j] + C[j]) / 2.0;
                const double fc = Func(Pc);
                // Contraction failed to improve on the worst vertex, so the whole simplex shrinks;
                // vertex L stays in place because it averages with itself.
                if (fc > Y[H]) {
                    // Shrink every vertex halfway towards the best one.
                    for (int i = Lb; i <= last; ++i) {
                        for (int j = Lb; j <= Ub; ++j)
                            P[i][j] = (P[i][j] + P[L][j]) / 2.0;
                        Y[i] = Func(P[i]);
                    }
                } else {
                    replace(H, Pc, fc);
                }
            }
        }

        // H and L are the indices chosen at the start of this pass, so P[H] is now the vertex just
        // put in.
        double diff = 0.0;
        for (int j = Lb; j <= Ub; ++j)
            diff = std::fmax(diff, std::fabs(P[H][j] - P[L][j]));
        ++iter;
        // A NaN spread also ends the loop, because the comparison with Tol is then false.
        if (!(diff >= Tol && iter <= MaxIter))
            break;
    }

    // The result is vertex L as ranked at the start of the final pass.
    for (int j = Lb; j <= Ub; ++j)
        X[j] = P[L][j];
    F = Y[L];
    // With MaxIter 1, iter is 2 after the only pass, so the code is MathNoConvergence whatever the
    // spread.
    SetLastMathError(iter > MaxIter ? MathNoConvergence : MathOk);
}

} // namespace kyt
