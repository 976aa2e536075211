#pragma once

namespace kyt {

// The gamma function and its relatives. Each sets the error code (numeric/math_error.h) to 0
// first and reports poles, overflow and bad arguments through it with the value named below.

// Beyond these the results leave the double range.
inline constexpr double MaxGammaArg = 171.624376956302;
inline constexpr double MaxLogGammaArg = 2.556348E+305;
inline constexpr int MaxFactArg = 170;

// The sign of gamma(x): 1 for x > 0; for x <= 0, -1 when Trunc(|x|) is even and 1 when it is
// odd (so 0 gives -1). Leaves the error code alone.
int GammaSign(double x);

// gamma(x). At 0 and the negative integers GammaSign(x) * MaxReal with MathPole; above
// MaxGammaArg, and for positive x so small that 1/x overflows, MaxReal with MathOverflow.
double Gamma(double x);

// ln |gamma(x)|. Poles give MaxReal with MathPole, x > MaxLogGammaArg MaxReal with MathOverflow.
// Near its zeros at 1 and 2 the result keeps its relative accuracy (series about each zero).
double LogGamma(double x);

// n! as a real: the exact table up to 33!, gamma(n + 1) above. n < 0 gives 1 with MathDomain,
// n > MaxFactArg MaxReal with MathOverflow.
double Fact(int n);

// The binomial coefficient N over K, rounded to a whole number: 0 for K < 0 and for K > N.
// A result beyond the double range gives MaxReal with MathOverflow. Exact (to the nearest
// double) while the running products stay below 2^64, C(66, 33) among them.
double Binomial(int N, int K);

// gamma(a) gamma(b) / gamma(a + b) through log-gamma. A pole of gamma(a + b) gives 0, a pole of
// gamma(a) or gamma(b) GammaSign(a) GammaSign(b) GammaSign(a + b) * MaxReal; the code is the
// one log-gamma left.
double Beta(double a, double b);

// The same functions carried in long double for the library's routines that build on them:
// same rules and codes, and an error value (MaxReal) stays as it is. Their results overflow only
// beyond the long double range (gamma of a tiny x, binomial coefficients above 1E308).
long double GammaExtended(long double x);
long double LogGammaExtended(long double x);
long double BinomialExtended(int N, int K);

} // namespace kyt
