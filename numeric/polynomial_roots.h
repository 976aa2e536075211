#pragma once

#include "numeric/vector_matrix.h"

namespace kyt {

// Roots of real polynomials. Coef[0..n] holds the coefficient of x^k at index k; the roots go to
// Z[1..n] (index 0 is not written; Z is grown to cover n if it is smaller), a real root with Y
// exactly 0 and complex roots as conjugate pairs, positive imaginary part first. Each routine
// returns the number of real roots among the results, repeated roots counted as often as they
// occur. The analytic routines (degrees 1 to 4) do not touch the error code.

// The root of a0 + a1 x into Z[1] (0 when there is none). Returns 1, or -1 when a0 = a1 = 0
// (every x solves it) and -2 when only a1 = 0 (nothing does).
int LinearRoot(double a0, double a1, TCompVector& Z);

// Degree 2, 3 and 4 by closed formulas. A zero leading coefficient falls back to the degree
// below (so the linear results -1 and -2 can come back); a zero constant term splits off the
// root 0, which then comes last. A Coef that does not hold 0..degree is refused: the code is set
// to MathDimension and returned, Z untouched.
int QuadraticRoots(const TVector& Coef, TCompVector& Z);
int CubicRoots(const TVector& Coef, TCompVector& Z);
int QuarticRoots(const TVector& Coef, TCompVector& Z);

// The eigenvalues of the balanced companion matrix of a polynomial of degree Deg >= 1, unsorted.
// Zero leading coefficients are dropped first (the polynomial has the lower degree it really has,
// and Z above that degree is set to 0); roots at 0 (a zero constant term) are split off and come
// last. Sets the error code and returns it when it fails: MathDomain when Deg < 1 or every
// coefficient above the constant is 0, or when the first row of the companion matrix or the sum
// of its magnitudes is not finite (a leading coefficient so small that the ratios overflow, or a
// coefficient that is not finite);
// MathDimension when Coef does not hold 0..Deg; -k when eigenvalue k did not converge. Otherwise
// the code is 0 and the number of real roots is returned.
int CompanionRoots(const TVector& Coef, int Deg, TCompVector& Z);

// The entry: degree <= 0 gives 0 with MathDomain; a Coef that does not hold 0..Deg gives
// MathDimension (set and returned); degrees 1 to 4 are solved by the formulas (code 0), higher
// degrees by the companion matrix. Zero leading coefficients of a degree of 5 or more are dropped
// first, so such a polynomial is solved as the one of lower degree it is; the roots it lacks are
// set to 0.
int PolynomialRoots(const TVector& Coef, int Deg, TCompVector& Z);

} // namespace kyt
