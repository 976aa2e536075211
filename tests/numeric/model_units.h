/*
 * Packs each model unit's free functions into a TModelUnit table and wraps each unit's fit
 * function, with its model options bound, as a TFitEntry of one shared signature, so tests can
 * loop over every unit the same way. A unit's options live in the unit and are set only by calling
 * its fit function. Select uses this: it calls an entry with MaxIter 0, no points and a start
 * without zeros, which stores the options and nothing else. Call Select before reading a unit's
 * index range or values.
 */
#pragma once

// Selecting a model unit's options in tests: a fit entry with MaxIter = 0, no points and a
// starting vector without zeros stores the options and changes nothing else.

#include "numeric/acid_base_fit.h"
#include "numeric/exponential_linear_fit.h"
#include "numeric/exponential_sum_fit.h"
#include "numeric/gamma_curve_fit.h"
#include "numeric/hill_fit.h"
#include "numeric/increasing_exponential_fit.h"
#include "numeric/integrated_michaelis_fit.h"
#include "numeric/logistic_fit.h"
#include "numeric/michaelis_fit.h"
#include "numeric/power_fit.h"

#include <functional>

namespace kyt::testing_models {

// The operations every model unit has, taken from one unit.
struct TModelUnit {
    // FirstIndex and LastIndex give the inclusive range of fitted parameter indices under the
    // options last stored. For example, the logistic unit gives 0..3 with a lower asymptote and
    // 1..3 without.
    int (*FirstIndex)();
    int (*LastIndex)();
    double (*ModelValue)(double, const TVector&);
    // Takes x, the model value at x and the parameter vector, and writes the derivative for each
    // fitted index into the last argument.
    void (*ModelDerivatives)(double, double, const TVector&, TVector&);
    void (*InitialEstimates)(const TVector&, const TVector&, int, int, TVector&);
};

// Aggregate initialisation, so the members must be listed in the same order as the fields of
// TModelUnit.
#define KYT_MODEL_UNIT(ns)                                                                         \
    TModelUnit {                                                                                   \
        ns::FirstIndex, ns::LastIndex, ns::ModelValue, ns::ModelDerivatives, ns::InitialEstimates  \
    }

// These are inline variables, so each unit has a single table even when several test files include
// this header.
inline const TModelUnit ExponentialSum = KYT_MODEL_UNIT(uexpfit);
inline const TModelUnit IncreasingExponential = KYT_MODEL_UNIT(uiexpfit);
inline const TModelUnit ExponentialLinear = KYT_MODEL_UNIT(uexlfit);
inline const TModelUnit Logistic = KYT_MODEL_UNIT(ulogifit);
inline const TModelUnit Power = KYT_MODEL_UNIT(upowfit);
inline const TModelUnit GammaCurve = KYT_MODEL_UNIT(ugamfit);
inline const TModelUnit Michaelis = KYT_MODEL_UNIT(umichfit);
inline const TModelUnit IntegratedMichaelis = KYT_MODEL_UNIT(umintfit);
inline const TModelUnit Hill = KYT_MODEL_UNIT(uhillfit);
inline const TModelUnit AcidBase = KYT_MODEL_UNIT(upkfit);

#undef KYT_MODEL_UNIT

// A fit entry with its options bound: (X, Y, Lb, Ub, MaxIter, Tol, B, V).
using TFitEntry =
    std::function<void(const TVector&, const TVector&, int, int, int, double, TVector&, TMatrix&)>;

// Captures the options by value. With Nexp exponentials the range ends at 2*Nexp and starts at 0
// only with ConsTerm: 3 exponentials plus Y0 span 0..6.
inline TFitEntry ExponentialSumFit(int Nexp, bool ConsTerm) {
    return [=](const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
               TVector& B, TMatrix& V) {
        uexpfit::FitExponentialSum(X, Y, Lb, Ub, Nexp, ConsTerm, MaxIter, Tol, B, V);
    };
}
inline TFitEntry IncreasingExponentialFit(bool ConsTerm) {
    return [=](const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
               TVector& B, TMatrix& V) {
        uiexpfit::FitIncreasingExponential(X, Y, Lb, Ub, ConsTerm, MaxIter, Tol, B, V);
    };
}
// Units without options convert their fit function straight to the std::function, which works only
// because its signature matches TFitEntry exactly.
inline TFitEntry ExponentialLinearFit() {
    return uexlfit::FitExponentialLinear;
}
inline TFitEntry LogisticFit(bool ConsTerm, bool General) {
    return [=](const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
               TVector& B, TMatrix& V) {
        ulogifit::FitLogistic(X, Y, Lb, Ub, ConsTerm, General, MaxIter, Tol, B, V);
    };
}
inline TFitEntry PowerFit() {
    return upowfit::FitPower;
}
inline TFitEntry GammaCurveFit() {
    return ugamfit::FitGammaCurve;
}
inline TFitEntry MichaelisFit() {
    return umichfit::FitMichaelis;
}
// With Var_S, Fit_S0 has no effect: the range stays 1..2 either way.
inline TFitEntry IntegratedMichaelisFit(TMintVar MintVar, bool Fit_S0) {
    return [=](const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
               TVector& B, TMatrix& V) {
        umintfit::FitIntegratedMichaelis(X, Y, Lb, Ub, MintVar, Fit_S0, MaxIter, Tol, B, V);
    };
}
inline TFitEntry HillFit(bool ConsTerm) {
    return
        [=](const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol, TVector& B,
            TMatrix& V) { uhillfit::FitHill(X, Y, Lb, Ub, ConsTerm, MaxIter, Tol, B, V); };
}
inline TFitEntry AcidBaseFit() {
    return upkfit::FitAcidBase;
}

// Stores the entry's options in its unit.
inline void Select(const TFitEntry& Entry) {
    // The start is all ones, so it holds no zero that would call for estimates.
    TVector B(16, 1.0);
    TMatrix V;
    // X and Y hold only index 0, and Lb 1 above Ub 0 leaves no points. MaxIter 0 stops before any
    // iteration, so B and V are left as they are.
    Entry(TVector{0.0}, TVector{0.0}, 1, 0, 0, 0.0, B, V);
}

} // namespace kyt::testing_models
