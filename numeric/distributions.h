#pragma once

namespace kyt {

// Densities, distribution functions and tail probabilities of the common distributions. Each
// sets the error code (numeric/math_error.h) to 0 on success (PNorm, FNorm and the routines that
// only hand over to another one report what that one reports). A "domain" error below returns 0
// with MathDomain, an "underflow" 0 with MathUnderflow. Tail probabilities formed as 1 - F carry
// an absolute, not relative, accuracy of about 1E-19.

// Probability of exactly K successes in N trials of probability p: Binomial(N, K) p^K
// (1 - p)^(N - K), carried in long double so that N in the thousands stays exact to an ulp.
// Domain: p outside [0, 1], N <= 0, K outside 0..N.
double PBinom(int N, double p, int K);

// Poisson probabilities P(X = K) and P(X <= K) for the mean Mu > 0 and K >= 0 (else domain).
// Underflow where e^-Mu does (Mu > 708.39), even where the result itself would be representable.
double PPoisson(double Mu, int K);
double FPoisson(double Mu, int K);

// Exponential distribution of rate a > 0 at x >= 0 (else domain). DExpo underflows where
// e^(-a x) does; FExpo then gives 1 with MathUnderflow.
double DExpo(double a, double x);
double FExpo(double a, double x);

// Standard normal: density, P(Z <= x), and the two-sided P(|Z| > |x|) (1 with code 0 at x = 0).
// DNorm underflows beyond |x| of about 37.6.
double DNorm(double x);
double FNorm(double x);
double PNorm(double x);

// Gamma distribution of shape a > 0 and rate b > 0 at x >= 0 (else domain): density
// b^a x^(a-1) e^(-b x) / gamma(a) and IGamma(a, b x). At x = 0 the density is 0 for a > 1, b for
// a = 1 and MaxReal with MathPole for a < 1.
double DGamma(double a, double b, double x);
double FGamma(double a, double b, double x);

// Beta distribution with a, b > 0 on [0, 1] (else domain): density and IBeta(a, b, x). At x = 0
// the density is 0 for a > 1, b for a = 1 and MaxReal with MathPole for a < 1; at x = 1 the
// same with a and b exchanged.
double DBeta(double a, double b, double x);
double FBeta(double a, double b, double x);

// Chi-square with Nu degrees of freedom: density (DGamma(Nu/2, 1/2, x)), P(X <= x) and
// P(X > x). FKhi2 and PKhi2 need Nu > 0 and x > 0 (else domain).
double DKhi2(int Nu, double x);
double FKhi2(int Nu, double x);
double PKhi2(int Nu, double x);

// Student's t with Nu > 0 degrees of freedom (else domain): density, P(T <= x) and the
// two-sided P(|T| > |x|).
double DStudent(int Nu, double x);
double FStudent(int Nu, double x);
double PStudent(int Nu, double x);

// Fisher-Snedecor's F with Nu1, Nu2 > 0 degrees of freedom at x > 0 (else domain, x = 0
// included): density, P(F <= x) and P(F > x).
double DSnedecor(int Nu1, int Nu2, double x);
double FSnedecor(int Nu1, int Nu2, double x);
double PSnedecor(int Nu1, int Nu2, double x);

} // namespace kyt
