/*
 * Fits the product curve of the integrated Michaelis equation through Lambert's W. Two per-thread
 * settings, what x stands for and whether s0 is fitted, are stored by FitIntegratedMichaelis
 * before RunModelFit calls back into this unit. ModelValue evaluates W directly. The derivatives
 * and the starting guess avoid W by using the implicit form y - Km ln(1 - y/s0) = B[2] x.
 */
#include "numeric/integrated_michaelis_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/guarded_math.h"
#include "numeric/lambert_w.h"
#include "numeric/linear_fit.h"
#include "numeric/math_error.h"
#include "numeric/min_max_mean.h"
#include "numeric/model_fit.h"

#include <cmath>

namespace kyt::umintfit {
namespace {

thread_local TMintVar gMintVar = TMintVar::Var_T;
thread_local bool gFitS0 = false;

// The substrate left of s0, Km W[(s0 / Km) exp((s0 - v) / Km)], when an enzyme running at its
// full rate all along would have turned over v.
double Remaining(double s0, double km, double v) {
    return km * LambertW((s0 / km) * GuardedExp((s0 - v) / km), true, false);
}

} // namespace

int FirstIndex() {
    // With x = s0 there is no separate s0 to fit, so the fitted parameters start at Km whatever
    // Fit_S0 says.
    return gFitS0 && gMintVar != TMintVar::Var_S ? 0 : 1;
}

int LastIndex() {
    return 2;
}

double ModelValue(double x, const TVector& B) {
    if (gMintVar == TMintVar::Var_S)
        return x - Remaining(x, B[1], B[2]);
    return B[0] - Remaining(B[0], B[1], B[2] * x);
}

// These come from differentiating y - Km ln(1 - y/s0) = B[2] x implicitly, with e = (s0 - y)/Km.
// They therefore agree with the model only where y is its value at x.
void ModelDerivatives(double x, double y, const TVector& B, TVector& D) {
    if (gMintVar == TMintVar::Var_S) {
        const double e = (x - y) / B[1];
        D[2] = e / (e + 1.0);
        D[1] = (y - B[2]) * D[2] / B[1];
        return;
    }
    const double e = (B[0] - y) / B[1];
    const double f = 1.0 / (e + 1.0);
    const double g = e * f;
    if (gFitS0)
        D[0] = y * f / B[0];
    D[1] = (y - B[2] * x) * g / B[1];
    D[2] = x * g;
}

void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B) {
    if (!HasData(Lb, Ub))
        return;
    EnsureVector(B, 2);
    const bool bySubstrate = gMintVar == TMintVar::Var_S;
    // For x = s0 the known B[0] is kept, because each point then divides by its own x. Otherwise a
    // largest y of 5, for example, gives s0 = 5.5.
    const double s0 = bySubstrate || B[0] > 0.0 ? B[0] : 1.1 * MaxOf(Y, Lb, Ub);
    if (!bySubstrate && !(s0 > 0.0)) {
        SetLastMathError(MathDomain);
        return;
    }

    TVector u;
    TVector v;
    AllocVector(u, Ub);
    AllocVector(v, Ub);
    for (int k = Lb; k <= Ub; ++k) {
        if (X[k] == 0.0) {
            SetLastMathError(MathDomain);
            return;
        }
        const double unconverted = 1.0 - Y[k] / (bySubstrate ? X[k] : s0);
        if (!(unconverted > 0.0)) {
            SetLastMathError(MathDomain);
            return;
        }
        // Example with x = t: s0 = 5.5 and y = 2.2 at x = 2 give 1 - y/s0 = 0.6, u = ln 0.6 / 2 ≈
        // -0.255 and v = 1.1. The line v = line[0] + line[1] u then yields B[2] and Km.
        u[k] = bySubstrate ? std::log(unconverted) : std::log(unconverted) / X[k];
        v[k] = bySubstrate ? Y[k] : Y[k] / X[k];
    }
    TVector line;
    TMatrix unused;
    LineFit(u, v, Lb, Ub, line, unused);
    // LineFit sets MathOk on success. On failure B[0] still receives s0, and the caller sees
    // LineFit's error code.
    const bool fitted = LastMathError() == MathOk;
    if (fitted && !FiniteStart({line[0], line[1]}))
        return;
    if (!bySubstrate)
        B[0] = s0;
    if (!fitted)
        return;
    B[1] = line[1];
    B[2] = line[0];
}

void FitIntegratedMichaelis(const TVector& X, const TVector& Y, int Lb, int Ub, TMintVar MintVar,
                            bool Fit_S0, int MaxIter, double Tol, TVector& B, TMatrix& V) {
    gMintVar = MintVar;
    gFitS0 = Fit_S0;
    RunModelFit(ModelValue, ModelDerivatives, InitialEstimates, FirstIndex(), LastIndex(), X, Y, Lb,
                Ub, MaxIter, Tol, B, V);
}

} // namespace kyt::umintfit
