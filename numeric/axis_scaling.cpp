#include "numeric/axis_scaling.h"

#include "numeric/guarded_math.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kyt {
namespace {

// From a step of 10^e the search needs two rounds for the usual 2..6 divisions; the cap only
// stops a search whose divisions cannot be met (MinDiv 3, MaxDiv 3 swings between 2 and 4).
constexpr int MaxStepRounds = 64;

// Int(X1/Step)*Step lies within a step of X1 unless the step is below X1's precision, where
// moving by it changes nothing; a few moves always suffice otherwise.
constexpr int MaxBoundMoves = 4;

int Saturated(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

} // namespace

int RoundUp(double x) {
    return Saturated(std::ceil(x));
}

int RoundDown(double x) {
    return Saturated(std::floor(x));
}

void NiceInterval(double X1, double X2, int MinDiv, int MaxDiv, double& Min, double& Max,
                  double& Step) {
    if (!(X1 < X2))
        return;
    const double D = X2 - X1;
    if (!std::isfinite(D))
        return;
    double e = std::trunc(GuardedLog10(D));
    if (D < 1.0)
        e -= 1.0;
    double step = PowerOf10(e);
    for (int round = 0; round < MaxStepRounds; ++round) {
        const double N = std::trunc(D / step);
        if (N >= MinDiv && N <= MaxDiv)
            break;
        if (N < MinDiv)
            step /= 2.0;
        if (N > MaxDiv)
            step *= 2.0;
    }
    // A range near the smallest doubles underflows the step to 0.
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    double lo = std::trunc(X1 / step) * step;
    double hi = std::trunc(X2 / step) * step;
    for (int k = 0; k < MaxBoundMoves && lo > X1; ++k)
        lo -= step;
    for (int k = 0; k < MaxBoundMoves && hi < X2; ++k)
        hi += step;
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return;
    Min = lo;
    Max = hi;
    Step = step;
}

void AutoScaleRange(const TVector& Z, int Lb, int Ub, bool LogScale, double& Min, double& Max,
                    double& Step) {
    const int last = std::min(Ub, static_cast<int>(Z.size()) - 1);
    int k = std::max(Lb, 0);
    while (k <= last && std::isnan(Z[static_cast<std::size_t>(k)]))
        ++k;
    if (k > last)
        return;
    double Zmin = Z[static_cast<std::size_t>(k)];
    double Zmax = Zmin;
    for (++k; k <= last; ++k) {
        const double z = Z[static_cast<std::size_t>(k)];
        if (z < Zmin)
            Zmin = z;
        if (z > Zmax)
            Zmax = z;
    }

    if (!LogScale) {
        NiceInterval(Zmin, Zmax, 2, 6, Min, Max, Step);
        return;
    }
    Min = 1.0E-3;
    Max = 1.0E3;
    Step = 10.0;
    if (Zmin > 0.0) {
        double a = std::trunc(GuardedLog10(Zmin));
        if (Zmin < 1.0)
            a -= 1.0;
        double b = std::trunc(GuardedLog10(Zmax));
        if (Zmax > 1.0)
            b += 1.0;
        Min = PowerOf10(a);
        Max = PowerOf10(b);
    }
}

} // namespace kyt
