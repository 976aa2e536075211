#pragma once

#include "numeric/vector_matrix.h"

// What x stands for in the integrated Michaelis equation.
enum class TMintVar {
    Var_T, // the time t
    Var_S, // the initial substrate concentration s0
    Var_E, // the enzyme concentration e0
};

// Integrated Michaelis equation, the product formed from the substrate s0:
//   y = s0 - Km W[(s0 / Km) exp((s0 - Vmax t) / Km)]
// (W the upper branch of Lambert's function), with s0 at B[0], Km at B[1] and at B[2] Vmax
// (x = t), Vmax t (x = s0, which then replaces B[0]) or kcat t (x = e0, the rate Vmax = kcat e0).
// s0 is fitted only with Fit_S0 and when x is not s0; otherwise B[0] holds the known s0.
// The common operations of a model unit are described in numeric/model_fit.h.
namespace kyt::umintfit {

int FirstIndex();
int LastIndex();
double ModelValue(double x, const TVector& B);
void ModelDerivatives(double x, double y, const TVector& B, TVector& D);

// The equation solved for x is linear in Km and B[2]: for x = s0, y = B[2] + Km ln(1 - y/x);
// otherwise y/x = B[2] + Km ln(1 - y/s0)/x, with s0 := 1.1 times the largest y unless B[0] is
// already positive. A straight line through all points gives both. MathDomain when a point has
// no value there (x = 0, or y not below s0).
void InitialEstimates(const TVector& X, const TVector& Y, int Lb, int Ub, TVector& B);

void FitIntegratedMichaelis(const TVector& X, const TVector& Y, int Lb, int Ub, TMintVar MintVar,
                            bool Fit_S0, int MaxIter, double Tol, TVector& B, TMatrix& V);

} // namespace kyt::umintfit
