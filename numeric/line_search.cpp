#include "numeric/line_search.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kyt {
namespace {

constexpr double GoldenRatio = 1.6180339887498948482;
constexpr double GoldenSection = 0.38196601125010515177; // 2 - GoldenRatio

} // namespace

void MovePoint(const TVector& X, const TVector& DeltaX, int Lb, int Ub, double r, TVector& P) {
    for (int i = Lb; i <= Ub; ++i)
        P[i] = X[i] + r * DeltaX[i];
}

void LineSearch(const TObjectiveFunc& Func, TVector& X, const TVector& DeltaX, int Lb, int Ub,
                double& R, int MaxIter, double Tol, double& F) {
    const double eps = std::max(Tol, std::sqrt(MachineEpsilon));
    if (!(R >= 0.0))
        R = 1.0;

    TVector trial(X);
    auto at = [&](double r) {
        MovePoint(X, DeltaX, Lb, Ub, r, trial);
        return Func(trial);
    };

    // Bracket the minimum: walk downhill by growing golden steps, the first one R. (Scaling it by
    // |DeltaX| as well would make it grow with the square of the step's size and send Marquardt's
    // first trials far beyond the Gauss-Newton point.)
    double a = 0.0;
    double b = R;
    double fa = Func(X);
    double fb = at(b);
    if (fb > fa) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = b + (b - a) * GoldenRatio;
    double fc = at(c);
    while (fc < fb) {
        a = b;
        b = c;
        fa = fb;
        fb = fc;
        c = b + (b - a) * GoldenRatio;
        fc = at(c);
    }
    if (a > c) {
        std::swap(a, c);
        std::swap(fa, fc);
    }

    // Golden section inside the bracket [x0, x3] with the inner points x1 < x2.
    double x0 = a;
    double x3 = c;
    double x1;
    double x2;
    double f1;
    double f2;
    if (b - a >= c - b) {
        x1 = b - (b - a) * GoldenSection;
        x2 = b;
        f1 = at(x1);
        f2 = fb;
    } else {
        x1 = b;
        x2 = b + (c - b) * GoldenSection;
        f1 = fb;
        f2 = at(x2);
    }

    int iter = 0;
    while (iter <= MaxIter && std::fabs(x3 - x0) > (std::fabs(x1) + std::fabs(x2)) * eps) {
        if (f2 >= f1) {
            x3 = x2;
            x2 = x1;
            x1 = x2 - (x2 - x0) * GoldenSection;
            f2 = f1;
            f1 = at(x1);
        } else {
            x0 = x1;
            x1 = x2;
            x2 = x1 + (x3 - x1) * GoldenSection;
            f1 = f2;
            f2 = at(x2);
        }
        ++iter;
    }

    if (f2 <= f1) {
        R = x2;
        F = f2;
    } else {
        R = x1;
        F = f1;
    }
    MovePoint(X, DeltaX, Lb, Ub, R, trial);
    for (int i = Lb; i <= Ub; ++i)
        X[i] = trial[i];
    SetLastMathError(iter > MaxIter ? MathNoConvergence : MathOk);
}

bool SmallRelativeChange(const TVector& X, const TVector& Xref, int Lb, int Ub, double Tol) {
    for (int i = Lb; i <= Ub; ++i)
        if (!(std::fabs(X[i] - Xref[i]) < std::max(std::fabs(Xref[i]) * Tol, MachineEpsilon)))
            return false;
    return true;
}

} // namespace kyt
