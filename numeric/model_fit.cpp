/*
 * RunModelFit is the shared driver of the model units: it fills zero starts with the unit's
 * estimator when the optimiser needs them, then runs NonlinearFit. The other functions serve those
 * estimators: LinearisedLineFit gathers transformed points and fits a weighted line, and the rest
 * check data and pick extreme points.
 */
#include "numeric/model_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/linear_fit.h"
#include "numeric/math_error.h"

#include <cmath>

namespace kyt {

void RunModelFit(const TModelFunc& Model, const TModelDerivProc& Deriv,
                 TInitialEstimatesProc Estimates, int FirstPar, int LastPar, const TVector& X,
                 const TVector& Y, int Lb, int Ub, int MaxIter, double Tol, TVector& B,
                 TMatrix& V) {
    EnsureVector(B, LastPar);
    const int optimizer = CurrentOptimizer();
    const bool needsStart = optimizer == OptimizerMarquardt || optimizer == OptimizerSimplex ||
                            optimizer == OptimizerBFGS;
    // Estimates runs only when some start is exactly 0; an estimator that gives up leaves B alone,
    // and NonlinearFit then refuses the zero.
    if (needsStart && HasZeroParam(B, FirstPar, LastPar))
        Estimates(X, Y, Lb, Ub, B);
    if (MaxIter == 0)
        return;
    NonlinearFit(Model, Deriv, X, Y, Lb, Ub, MaxIter, Tol, B, FirstPar, LastPar, V);
}

bool LinearisedLineFit(int Lb, int Ub, const TLinearisedPoint& Transform, double& a0, double& a1) {
    // Kept points are packed from Lb on, in the order of the data.
    TVector x;
    TVector y;
    TVector s;
    const int size = Ub < Lb ? Lb : Ub;
    AllocVector(x, size);
    AllocVector(y, size);
    AllocVector(s, size);
    // last ends at Lb - 1 when no point is kept, which gives WeightedLineFit an empty range.
    int last = Lb - 1;
    for (int k = Lb; k <= Ub; ++k) {
        double xk = 0.0;
        double yk = 0.0;
        double sk = 0.0;
        if (Transform(k, xk, yk, sk)) {
            ++last;
            x[last] = xk;
            y[last] = yk;
            s[last] = sk;
        }
    }
    TVector line;
    TMatrix unused;
    WeightedLineFit(x, y, s, Lb, last, line, unused);
    if (LastMathError() != MathOk)
        return false;
    a0 = line[0];
    a1 = line[1];
    return true;
}

bool LogOfStepRatio(double y, double Lower, double Range, double& LnR, double& S) {
    if (y == Lower)
        return false;
    // For Lower = 0 and Range = 10, y = 2 gives r = 4, while y = 12, past the upper level, gives r
    // < 0 and is dropped; NaN fails the test too.
    const double r = Range / (y - Lower) - 1.0;
    if (!(r > 0.0))
        return false;
    LnR = std::log(r);
    // |d ln r / dy| = Range / ((y - Lower)^2 r), since dr/dy = -Range / (y - Lower)^2.
    S = std::fabs(Range / ((y - Lower) * (y - Lower) * r));
    return true;
}

bool HasData(int Lb, int Ub) {
    if (Ub >= Lb)
        return true;
    SetLastMathError(MathDomain);
    return false;
}

bool FiniteStart(std::initializer_list<double> Values) {
    for (double v : Values) {
        if (!std::isfinite(v)) {
            SetLastMathError(MathDomain);
            return false;
        }
    }
    return true;
}

int IndexOfSmallest(const TVector& X, int Lb, int Ub) {
    int k = Lb;
    for (int i = Lb + 1; i <= Ub; ++i)
        if (X[i] < X[k])
            k = i;
    return k;
}

int IndexOfLargest(const TVector& X, int Lb, int Ub) {
    int k = Ub;
    for (int i = Lb; i < Ub; ++i)
        if (X[i] > X[k])
            k = i;
    return k;
}

} // namespace kyt
