/*
 * Fits a model to data by least squares, using the minimiser chosen per thread and staying inside
 * per-thread parameter bounds. RunNonlinearFit checks the inputs, replaces improper bounds with
 * ±1e6, builds a TLeastSquares over the data and wraps its three methods as the callbacks the
 * minimisers take. After Marquardt, V holds that minimiser's own inverse matrix; after the others,
 * when they report 0, V is rebuilt from the Gauss-Newton matrix at the result. The bound vectors
 * are created on first use at the reserved capacity.
 */
#include "numeric/nonlinear_fit.h"

#include "numeric/bfgs.h"
#include "numeric/ensure_size.h"
#include "numeric/genetic_algorithm.h"
#include "numeric/linear_systems.h"
#include "numeric/marquardt.h"
#include "numeric/math_error.h"
#include "numeric/simplex.h"
#include "numeric/simulated_annealing.h"

#include <cmath>
#include <vector>

namespace kyt {
namespace {

// The largest capacity ReserveParamBounds accepts.
constexpr int MaxBoundCapacity = 255;
constexpr double DefaultBound = 1e6;
// The objective of a point outside the bounds, or of one whose sum overflows: it loses every
// comparison without the model being evaluated.
constexpr double Rejected = 1e30;

struct TFitSettings {
    int optimizer = OptimizerMarquardt;
    // The highest parameter index the bounds hold; the vectors run 0..capacity.
    int capacity = 10;
    bool boundsCreated = false;
    TVector paramMin;
    TVector paramMax;

    // Allocates once, at the capacity current at the first call; later growth goes through
    // ReserveParamBounds.
    void CreateBounds() {
        if (boundsCreated)
            return;
        AllocVector(paramMin, capacity);
        AllocVector(paramMax, capacity);
        boundsCreated = true;
    }
};

thread_local TFitSettings settings;

bool UsesStartingValues(int optimizer) {
    return optimizer == OptimizerMarquardt || optimizer == OptimizerSimplex ||
           optimizer == OptimizerBFGS;
}

// One fit's least-squares objective and its derivatives. It refers to the caller's data only while
// the fit runs.
//
// The gradient and the Gauss-Newton matrix need the model values at the very parameters they are
// asked for. The minimisers ask for them after a line search whose last evaluation is often
// another point, so the model values are kept together with the parameters they belong to and
// computed again whenever those differ.
class TLeastSquares {
public:
    TLeastSquares(const TModelFunc& model, const TModelDerivProc& deriv, const TVector& x,
                  const TVector& y, const TVector* w, int lb, int ub, int firstPar, int lastPar,
                  const TVector& paramMin, const TVector& paramMax)
        : model_(model), deriv_(deriv), x_(x), y_(y), w_(w), lb_(lb), ub_(ub), firstPar_(firstPar),
          lastPar_(lastPar), paramMin_(paramMin), paramMax_(paramMax) {
        AllocVector(ycalc_, ub);
        AllocVector(r_, ub);
        AllocVector(d_, lastPar);
        AllocVector(evaluatedAt_, lastPar);
    }

    // valid_ is cleared first: an early return leaves ycalc_ and r_ partly overwritten, so the
    // cache must not still claim the last point.
    double SumSquares(const TVector& B) {
        valid_ = false;
        if (OutOfBounds(B))
            return Rejected;
        long double sum = 0.0L;
        for (int i = lb_; i <= ub_; ++i) {
            ycalc_[i] = model_(x_[i], B);
            r_[i] = y_[i] - ycalc_[i];
            sum += Weight(i) * r_[i] * r_[i];
            // The negated test also catches NaN, so a NaN sum is rejected like an overflow.
            if (!(sum <= Rejected))
                return Rejected;
        }
        Remember(B);
        return static_cast<double>(sum);
    }

    // The full gradient of the objective.
    void Gradient(const TVector& B, TVector& G) {
        EnsureModelValues(B);
        // Indexed by parameter number from 0, so g[j] needs no offset from firstPar_.
        std::vector<long double> g(static_cast<std::size_t>(lastPar_ + 1), 0.0L);
        for (int i = lb_; i <= ub_; ++i) {
            deriv_(x_[i], ycalc_[i], B, d_);
            const long double wr = Weight(i) * r_[i];
            for (int j = firstPar_; j <= lastPar_; ++j)
                g[j] -= d_[j] * wr;
        }
        for (int j = firstPar_; j <= lastPar_; ++j)
            G[j] = static_cast<double>(2.0L * g[j]);
    }

    // Half the gradient and J^T W J, half the Gauss-Newton Hessian: -H^-1 G is the Gauss-Newton
    // step.
    void HessGrad(const TVector& B, TVector& G, TMatrix& H) {
        EnsureModelValues(B);
        const auto n = static_cast<std::size_t>(lastPar_ + 1);
        std::vector<long double> g(n, 0.0L);
        std::vector<std::vector<long double>> h(n, std::vector<long double>(n, 0.0L));
        for (int i = lb_; i <= ub_; ++i) {
            deriv_(x_[i], ycalc_[i], B, d_);
            const long double w = Weight(i);
            for (int j = firstPar_; j <= lastPar_; ++j) {
                const long double wd = w * d_[j];
                g[j] -= wd * r_[i];
                for (int k = j; k <= lastPar_; ++k)
                    h[j][k] += wd * d_[k];
            }
        }
        for (int j = firstPar_; j <= lastPar_; ++j) {
            // No factor 2 here, matching the halved H, so -H^-1 G stays the full Gauss-Newton
            // step.
            G[j] = static_cast<double>(g[j]);
            for (int k = j; k <= lastPar_; ++k) {
                H[j][k] = static_cast<double>(h[j][k]);
                H[k][j] = H[j][k];
            }
        }
    }

private:
    // w_ holds 1/S^2 per point, or is null for an unweighted fit.
    long double Weight(int i) const { return w_ != nullptr ? (*w_)[i] : 1.0L; }

    // The bounds themselves are allowed.
    bool OutOfBounds(const TVector& B) const {
        for (int i = firstPar_; i <= lastPar_; ++i)
            if (B[i] < paramMin_[i] || B[i] > paramMax_[i])
                return true;
        return false;
    }

    void Remember(const TVector& B) {
        for (int j = firstPar_; j <= lastPar_; ++j)
            evaluatedAt_[j] = B[j];
        valid_ = true;
    }

    bool EvaluatedAt(const TVector& B) const {
        if (!valid_)
            return false;
        // The comparison is exact: any change, or a NaN coordinate, counts as a different point
        // and forces recomputation.
        for (int j = firstPar_; j <= lastPar_; ++j)
            if (!(evaluatedAt_[j] == B[j]))
                return false;
        return true;
    }

    // Model values and residuals at B for every point, also outside the bounds.
    void EnsureModelValues(const TVector& B) {
        // There is no bounds check, so the derivative methods still work at a point that
        // SumSquares rejected.
        if (EvaluatedAt(B))
            return;
        for (int i = lb_; i <= ub_; ++i) {
            ycalc_[i] = model_(x_[i], B);
            r_[i] = y_[i] - ycalc_[i];
        }
        Remember(B);
    }

    // The members refer to the caller's objects and must not outlive the fit.
    const TModelFunc& model_;
    const TModelDerivProc& deriv_;
    const TVector& x_;
    const TVector& y_;
    const TVector* w_;
    int lb_;
    int ub_;
    int firstPar_;
    int lastPar_;
    const TVector& paramMin_;
    const TVector& paramMax_;
    TVector ycalc_;
    TVector r_;
    TVector d_;
    TVector evaluatedAt_;
    bool valid_ = false;
};

void RunNonlinearFit(const TModelFunc& Model, const TModelDerivProc& Deriv, const TVector& X,
                     const TVector& Y, const TVector* S, int Lb, int Ub, int MaxIter, double Tol,
                     TVector& B, int FirstPar, int LastPar, TMatrix& V) {
    // Preparation, stopping at the first failure.
    if (LastPar > settings.capacity) {
        SetLastMathError(MathTooManyParams);
        return;
    }
    // There must be more points than parameters: FirstPar = 0 and LastPar = 2 make 3 parameters,
    // which need Ub - Lb + 1 >= 4.
    if (LastPar - FirstPar + 1 >= Ub - Lb + 1) {
        SetLastMathError(MathDimension);
        return;
    }
    TVector W;
    if (S != nullptr) {
        for (int i = Lb; i <= Ub; ++i) {
            if (!((*S)[i] > 0.0)) {
                SetLastMathError(MathNonPositiveSD);
                return;
            }
        }
        AllocVector(W, Ub);
        for (int i = Lb; i <= Ub; ++i) {
            const long double s = (*S)[i];
            W[i] = static_cast<double>(1.0L / (s * s));
        }
    }
    settings.CreateBounds();
    for (int i = FirstPar; i <= LastPar; ++i) {
        // A pair that is not a proper interval (Min not below Max, or NaN) is replaced by ±1e6.
        if (!(settings.paramMin[i] < settings.paramMax[i])) {
            settings.paramMin[i] = -DefaultBound;
            settings.paramMax[i] = DefaultBound;
        }
    }
    // Cleared here so that a code left by an estimator or an earlier call does not stand once the
    // checks pass.
    SetLastMathError(MathOk);

    EnsureVector(B, LastPar);
    const int optimizer = settings.optimizer;
    if (UsesStartingValues(optimizer) && HasZeroParam(B, FirstPar, LastPar)) {
        SetLastMathError(MathZeroInitialParam);
        return;
    }

    EnsureMatrix(V, LastPar, LastPar);
    // The fit and the stochastic minimisers use these copies, so changes to the stored bounds
    // during the run do not reach it.
    const TVector paramMin = settings.paramMin;
    const TVector paramMax = settings.paramMax;
    TLeastSquares fit(Model, Deriv, X, Y, S != nullptr ? &W : nullptr, Lb, Ub, FirstPar, LastPar,
                      paramMin, paramMax);
    const TObjectiveFunc objective = [&fit](const TVector& P) { return fit.SumSquares(P); };
    const TGradientProc gradient = [&fit](const TVector& P, TVector& G) { fit.Gradient(P, G); };
    const THessGradProc hessGrad = [&fit](const TVector& P, TVector& G, TMatrix& H) {
        fit.HessGrad(P, G, H);
    };
    TVector G;
    AllocVector(G, LastPar);
    double F = 0.0;
    double Det = 0.0;

    switch (optimizer) {
    case OptimizerMarquardt:
        MarquardtMinimize(objective, hessGrad, B, FirstPar, LastPar, MaxIter, Tol, F, G, V, Det);
        // MarquardtMinimize has already written its Hinv into V and set the code, so the shared
        // step below is skipped.
        return;
    case OptimizerSimplex:
        SimplexMinimize(objective, B, FirstPar, LastPar, MaxIter, Tol, F);
        break;
    case OptimizerBFGS:
        BFGSMinimize(objective, gradient, B, FirstPar, LastPar, MaxIter, Tol, F, G, V);
        break;
    case OptimizerAnnealing:
        AnnealingMinimize(objective, B, paramMin, paramMax, FirstPar, LastPar, F);
        break;
    case OptimizerGenetic:
        GeneticMinimize(objective, B, paramMin, paramMax, FirstPar, LastPar, F);
        break;
    }

    // On success V is rebuilt as J^T W J at the result and handed to GaussJordanSolve over
    // FirstPar..LastPar, whose code then stands.
    if (LastMathError() == MathOk) {
        hessGrad(B, G, V);
        GaussJordanSolve(V, FirstPar, LastPar, LastPar, Det);
    }
}

} // namespace

void SelectOptimizer(int Code) {
    // Codes outside the Marquardt..Genetic range are ignored.
    if (Code >= OptimizerMarquardt && Code <= OptimizerGenetic)
        settings.optimizer = Code;
}

int CurrentOptimizer() {
    return settings.optimizer;
}

void ReserveParamBounds(int N) {
    // The capacity only grows, up to 255; a smaller or too large N is ignored.
    if (N < settings.capacity || N > MaxBoundCapacity)
        return;
    settings.capacity = N;
    // Before the bounds exist only the capacity changes; CreateBounds then allocates at it.
    if (settings.boundsCreated) {
        AllocVector(settings.paramMin, N);
        AllocVector(settings.paramMax, N);
    }
}

void SetParamBounds(int I, double Min, double Max) {
    settings.CreateBounds();
    // I = capacity is valid because the vectors run 0..capacity; an improper interval is ignored.
    if (I < 0 || I > settings.capacity || !(Min < Max))
        return;
    settings.paramMin[I] = Min;
    settings.paramMax[I] = Max;
}

void GetParamBounds(int I, double& Min, double& Max) {
    settings.CreateBounds();
    // An index out of range leaves Min and Max untouched.
    if (I < 0 || I > settings.capacity)
        return;
    Min = settings.paramMin[I];
    Max = settings.paramMax[I];
}

bool HasZeroParam(const TVector& B, int Lb, int Ub) {
    for (int i = Lb; i <= Ub; ++i)
        if (B[i] == 0.0)
            return true;
    return false;
}

void NonlinearFit(const TModelFunc& Model, const TModelDerivProc& Deriv, const TVector& X,
                  const TVector& Y, int Lb, int Ub, int MaxIter, double Tol, TVector& B,
                  int FirstPar, int LastPar, TMatrix& V) {
    // Unweighted: a null S makes every weight 1.
    RunNonlinearFit(Model, Deriv, X, Y, nullptr, Lb, Ub, MaxIter, Tol, B, FirstPar, LastPar, V);
}

void WeightedNonlinearFit(const TModelFunc& Model, const TModelDerivProc& Deriv, const TVector& X,
                          const TVector& Y, const TVector& S, int Lb, int Ub, int MaxIter,
                          double Tol, TVector& B, int FirstPar, int LastPar, TMatrix& V) {
    RunNonlinearFit(Model, Deriv, X, Y, &S, Lb, Ub, MaxIter, Tol, B, FirstPar, LastPar, V);
}

} // namespace kyt
