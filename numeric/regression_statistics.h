#pragma once

#include "numeric/vector_matrix.h"

#include <cstdint>

namespace kyt {

// The quality figures of one fit, from which the calibration derives its standard errors and
// Student's t and Fisher's F quantiles.
struct TFitStatistics {
    double ResidualVariance = 0.0; // SSE / DFResidual
    double R2 = 0.0;               // SSR / SST: above 1 where a nonlinear fit overshoots
    double R2a = 0.0;              // R2 adjusted for the degrees of freedom
    double F = 0.0;                // (SSR / DFModel) / ResidualVariance
    int32_t DFModel = 0;           // fitted parameters - 1
    int32_t DFResidual = 0;        // points - fitted parameters
};

// Statistics of the fitted values Ycalc against the data Y over the points Lb..Ub, for a model
// with the fitted parameters FirstPar..LastPar. With Ym the mean of Y: SST = Sum (Y - Ym)^2,
// SSR = Sum (Ycalc - Ym)^2, SSE = Sum (Y - Ycalc)^2.
//
// V holds, over FirstPar..LastPar, the unscaled inverse normal (or curvature) matrix that the fit
// left; it becomes the variance-covariance matrix of the parameters (scaled by the residual
// variance, lower triangle copied from the upper). Rows and columns outside that range are left
// alone; V is grown to cover LastPar when it is smaller.
//
// Sets the error code: 0, or MathTooFewPoints when the points do not outnumber the parameters,
// Stats and V then untouched.
//
// Where a figure has no finite value it does not pretend to one: with a constant Y (SST = 0) R2
// and R2a are NaN; without model degrees of freedom (a single parameter) F is MaxReal when SSR is
// positive and NaN when it is 0. Otherwise F is MaxReal for an exact fit (ResidualVariance 0)
// and where the quotient overflows.
void RegressionTest(const TVector& Y, const TVector& Ycalc, int Lb, int Ub, TMatrix& V,
                    int FirstPar, int LastPar, TFitStatistics& Stats);

} // namespace kyt
