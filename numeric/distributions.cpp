/*
 * Probability densities, distribution functions and tail probabilities. Each routine checks its
 * arguments, works in long double and rounds once to double on return. Densities are formed as e
 * raised to a log-density through ExpOrUnderflow, so large gamma-function values enter only as
 * logarithms. Distribution functions hand over to the incomplete gamma and beta routines, and a
 * tail is taken either from a complement routine or as 1 minus the lower part.
 */
#include "numeric/distributions.h"

#include "numeric/constants.h"
#include "numeric/gamma.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/math_error.h"

#include <cmath>
#include <cstdint>

namespace kyt {
namespace {

// Held in long double so that they keep the extended precision of the sums they enter.
constexpr long double Pi = 3.1415926535897932383L;
constexpr long double InverseSqrt2Pi = 0.39894228040143267795L;
constexpr long double InverseSqrt2 = 0.7071067811865475244L;

double Domain() {
    return ErrorResult(MathDomain, 0.0);
}

double Underflow() {
    return ErrorResult(MathUnderflow, 0.0);
}

// e^t for a log-density, 0 with MathUnderflow below the exponential's range.
double ExpOrUnderflow(long double t) {
    // Below MinExpArg the exponential leaves the normal double range, so 0 with MathUnderflow is
    // returned instead of a subnormal value.
    if (t < MinExpArg)
        return Underflow();
    SetLastMathError(MathOk);
    return static_cast<double>(std::exp(t));
}

// The density of a gamma or beta distribution at an end of its support, where the power of x
// (or 1 - x) with exponent Shape - 1 decides: 0, the value OneValue for Shape = 1, or a pole.
double DensityAtEnd(long double Shape, double OneValue) {
    // The sign of Shape - 1 decides the power of x at 0: DGamma(1, 3, 0) gives the rate 3,
    // DBeta(2, 5, 0) gives 0, and Shape 0.5 gives the pole.
    SetLastMathError(MathOk);
    if (Shape > 1.0L)
        return 0.0;
    if (Shape == 1.0L)
        return OneValue;
    return ErrorResult(MathPole, MaxReal);
}

// The argument of the incomplete beta for Student's t: Nu/(Nu + x^2).
long double StudentBetaArg(int Nu, double x) {
    // Nu = 1, x = 1 gives 0.5, and IBeta(0.5, 0.5, 0.5) = 0.5 is the two-sided tail of the Cauchy
    // case.
    const long double n = Nu;
    return n / (n + static_cast<long double>(x) * x);
}

// ... and for Fisher-Snedecor's F: Nu2/(Nu2 + Nu1 x).
long double SnedecorBetaArg(int Nu1, int Nu2, double x) {
    const long double n2 = Nu2;
    return n2 / (n2 + static_cast<long double>(Nu1) * x);
}

} // namespace

double PBinom(int N, double p, int K) {
    SetLastMathError(MathOk);
    // A NaN p fails every comparison and so falls into the domain case.
    if (!(p >= 0.0 && p <= 1.0) || N <= 0 || K < 0 || K > N)
        return Domain();
    // The powers are taken in long double: 1 - p rounded to double would cost (N - K) eps / 2.
    const long double pe = p;
    const long double q = 1.0L - pe;
    // The end cases need no binomial coefficient: N = 3, p = 0.5, K = 0 gives 0.5^3 = 0.125.
    if (K == 0)
        return static_cast<double>(std::pow(q, N));
    if (K == N)
        return static_cast<double>(std::pow(pe, N));
    const long double binomial = BinomialExtended(N, K);
    return static_cast<double>(binomial * std::pow(pe, K) * std::pow(q, N - K));
}

double PPoisson(double Mu, int K) {
    if (!(Mu > 0.0) || K < 0)
        return Domain();
    if (-Mu < MinExpArg)
        return Underflow();
    SetLastMathError(MathOk);
    const long double mu = Mu;
    if (K == 0)
        return static_cast<double>(std::exp(-mu));
    // r builds Mu^K / K! one factor at a time: Mu = 2, K = 3 gives 2, then 2, then 1.333, and the
    // result is 1.333 e^-2, about 0.180.
    long double r = mu;
    // A 64-bit counter, and no further rounds once the product is 0: K may be INT_MAX.
    for (int64_t i = 2; i <= K && r != 0; ++i)
        r = r * mu / i;
    return static_cast<double>(std::exp(-mu) * r);
}

double FPoisson(double Mu, int K) {
    if (!(Mu > 0.0) || K < 0)
        return Domain();
    // P(X <= K) equals 1 - IGamma(K + 1, Mu). Only K = 0 is taken directly as e^-Mu with the
    // underflow test.
    if (K > 0)
        return static_cast<double>(1.0L - IGammaExtended(K + 1.0L, Mu));
    if (-Mu < MinExpArg)
        return Underflow();
    SetLastMathError(MathOk);
    return static_cast<double>(std::exp(-static_cast<long double>(Mu)));
}

double DExpo(double a, double x) {
    if (!(a > 0.0 && x >= 0.0))
        return Domain();
    const long double t = -static_cast<long double>(a) * x;
    if (t < MinExpArg)
        return Underflow();
    SetLastMathError(MathOk);
    return static_cast<double>(a * std::exp(t));
}

double FExpo(double a, double x) {
    if (!(a > 0.0 && x >= 0.0))
        return Domain();
    const long double t = -static_cast<long double>(a) * x;
    // For a very large a x the distribution function has reached 1, which is still returned but
    // flagged with MathUnderflow.
    if (t < MinExpArg)
        return ErrorResult(MathUnderflow, 1.0);
    SetLastMathError(MathOk);
    return static_cast<double>(1.0L - std::exp(t));
}

double DNorm(double x) {
    const long double t = -static_cast<long double>(x) * x / 2.0L;
    if (t < MinExpArg)
        return Underflow();
    SetLastMathError(MathOk);
    return static_cast<double>(std::exp(t) * InverseSqrt2Pi);
}

double FNorm(double x) {
    // erf(b) is IGamma(1/2, b^2) with the sign of b, so x = 0 gives (0 + 1) / 2 = 0.5.
    const long double b = x * InverseSqrt2;
    const long double erf = b < 0.0L ? -IGammaExtended(0.5L, b * b) : IGammaExtended(0.5L, b * b);
    return static_cast<double>((erf + 1.0L) / 2.0L);
}

double PNorm(double x) {
    const long double a = std::fabs(static_cast<long double>(x));
    if (a == 0.0L)
        return ErrorResult(MathOk, 1.0);
    const long double b = a * InverseSqrt2;
    // From |x| = 1 on the tail is taken from the complement routine, which keeps its relative
    // accuracy where 1 - IGamma would lose digits. x = 1 gives about 0.3173.
    if (a >= 1.0L)
        return static_cast<double>(ComplementIGammaExtended(0.5L, b * b));
    return static_cast<double>(1.0L - IGammaExtended(0.5L, b * b));
}

double DGamma(double a, double b, double x) {
    if (!(a > 0.0 && b > 0.0 && x >= 0.0))
        return Domain();
    if (x == 0.0)
        return DensityAtEnd(a, b);
    const long double ae = a;
    const long double be = b;
    // The logarithm of b^a x^(a-1) e^(-b x) / gamma(a), so no power or gamma value is formed on
    // its own.
    const long double lnGamma = LogGammaExtended(ae);
    return ExpOrUnderflow(ae * std::log(be) - lnGamma +
                          (ae - 1.0L) * std::log(static_cast<long double>(x)) - be * x);
}

// There is no argument check here; the code left behind is the one IGammaExtended sets.
double FGamma(double a, double b, double x) {
    return static_cast<double>(IGammaExtended(a, static_cast<long double>(b) * x));
}

double DBeta(double a, double b, double x) {
    if (!(a > 0.0 && b > 0.0 && x >= 0.0 && x <= 1.0))
        return Domain();
    if (x == 0.0)
        return DensityAtEnd(a, b);
    // At x = 1 the factor (1 - x)^(b - 1) decides, so the shapes swap roles.
    if (x == 1.0)
        return DensityAtEnd(b, a);
    const long double ae = a;
    const long double be = b;
    const long double xe = x;
    // ln(1 / B(a, b)) = lnGamma(a + b) - lnGamma(a) - lnGamma(b).
    const long double lnInverseBeta =
        LogGammaExtended(ae + be) - LogGammaExtended(ae) - LogGammaExtended(be);
    return ExpOrUnderflow(lnInverseBeta + (ae - 1.0L) * std::log(xe) +
                          (be - 1.0L) * std::log(1.0L - xe));
}

double FBeta(double a, double b, double x) {
    return IBeta(a, b, x);
}

double DKhi2(int Nu, double x) {
    // Chi-square as gamma with shape Nu/2 and rate 1/2. Nu = 2 gives 0.5 e^(-x/2), and Nu <= 0
    // fails DGamma's shape test.
    return DGamma(Nu / 2.0, 0.5, x);
}

double FKhi2(int Nu, double x) {
    if (Nu <= 0 || !(x > 0.0))
        return Domain();
    return static_cast<double>(IGammaExtended(Nu / 2.0L, x / 2.0L));
}

double PKhi2(int Nu, double x) {
    if (Nu <= 0 || !(x > 0.0))
        return Domain();
    return static_cast<double>(1.0L - IGammaExtended(Nu / 2.0L, x / 2.0L));
}

double DStudent(int Nu, double x) {
    if (Nu <= 0)
        return Domain();
    const long double n = Nu;
    const long double xe = x;
    // The logarithm of Gamma((n+1)/2) / (Gamma(n/2) sqrt(n pi)) (1 + x^2/n)^(-(n+1)/2).
    const long double t = LogGammaExtended((n + 1.0L) / 2.0L) - LogGammaExtended(n / 2.0L) -
                          std::log(n * Pi) / 2.0L -
                          (n + 1.0L) / 2.0L * std::log(1.0L + xe * xe / n);
    return ExpOrUnderflow(t);
}

double FStudent(int Nu, double x) {
    if (Nu <= 0)
        return Domain();
    if (x == 0.0)
        return ErrorResult(MathOk, 0.5);
    // p is half the two-sided tail: Nu = 1, x = 1 gives p = 0.25, so F = 0.75, and x = -1 gives
    // 0.25.
    const long double p = IBetaExtended(Nu / 2.0L, 0.5L, StudentBetaArg(Nu, x)) / 2.0L;
    return static_cast<double>(x >= 0.0 ? 1.0L - p : p);
}

double PStudent(int Nu, double x) {
    if (Nu <= 0)
        return Domain();
    // At x = 0 the argument is 1, which makes the two-sided tail 1.
    return static_cast<double>(IBetaExtended(Nu / 2.0L, 0.5L, StudentBetaArg(Nu, x)));
}

double DSnedecor(int Nu1, int Nu2, double x) {
    if (Nu1 <= 0 || Nu2 <= 0 || !(x > 0.0))
        return Domain();
    const long double f = Nu1 / 2.0L;
    const long double h = Nu2 / 2.0L;
    const long double ratio = static_cast<long double>(Nu1) / Nu2;
    const long double xe = x;
    // The logarithm of the F density, with ratio = Nu1/Nu2 and f, h the halves of the degrees of
    // freedom.
    const long double t = LogGammaExtended(f + h) - LogGammaExtended(f) - LogGammaExtended(h) +
                          f * std::log(ratio) + (f - 1.0L) * std::log(xe) -
                          (f + h) * std::log(1.0L + xe * ratio);
    return ExpOrUnderflow(t);
}

double FSnedecor(int Nu1, int Nu2, double x) {
    if (Nu1 <= 0 || Nu2 <= 0 || !(x > 0.0))
        return Domain();
    // P(F <= x) = 1 - IBeta(Nu2/2, Nu1/2, Nu2/(Nu2 + Nu1 x)), and PSnedecor returns the IBeta term
    // itself.
    return static_cast<double>(1.0L -
                               IBetaExtended(Nu2 / 2.0L, Nu1 / 2.0L, SnedecorBetaArg(Nu1, Nu2, x)));
}

double PSnedecor(int Nu1, int Nu2, double x) {
    if (Nu1 <= 0 || Nu2 <= 0 || !(x > 0.0))
        return Domain();
    return static_cast<double>(IBetaExtended(Nu2 / 2.0L, Nu1 / 2.0L, SnedecorBetaArg(Nu1, Nu2, x)));
}

} // namespace kyt
