#include "numeric/incomplete_beta.h"

#include "numeric/constants.h"
#include "numeric/gamma.h"
#include "numeric/math_error.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kyt {
namespace {

constexpr long double Big = 4503599627370496.0L; // 2^52
constexpr long double BigInverse = MachineEpsilon;
constexpr long double FractionTolerance = 3.0L * MachineEpsilon;
constexpr int MaxFractionRounds = 401;

// gamma(a + b) / (gamma(a) gamma(b)) where none of the three overflows.
long double InverseBetaByGamma(long double a, long double b) {
    return GammaExtended(a + b) / (GammaExtended(a) * GammaExtended(b));
}

long double LogInverseBeta(long double a, long double b) {
    return LogGammaExtended(a + b) - LogGammaExtended(a) - LogGammaExtended(b);
}

// Power series for b x <= 1 and x <= 0.95.
long double IBetaSeries(long double a, long double b, long double x) {
    const long double ai = 1.0L / a;
    long double u = (1.0L - b) * x;
    long double v = u / (a + 1.0L);
    const long double t1 = v;
    long double t = u;
    long double n = 2.0L;
    long double s = 0.0L;
    const long double z = MachineEpsilon * ai;
    while (std::fabs(v) > z) {
        u = (n - b) * x / n;
        t *= u;
        v = t / (a + n);
        s += v;
        n += 1.0L;
    }
    s += t1 + ai;
    u = a * std::log(x);
    if (a + b < MaxGammaArg && std::fabs(u) < MaxExpArg)
        return InverseBetaByGamma(a, b) * s * std::pow(x, a);
    t = LogInverseBeta(a, b) + u + std::log(s);
    return t < MinExpArg ? 0.0L : std::exp(t);
}

// Both continued fractions run the forward recurrence two partial numerators per round:
// numerator n1(k) x/d1(k) with a minus sign, then n2(k) x/d2(k), the four running factors moving
// by fixed steps. Rescaling keeps the convergents inside the exponent range.
struct FractionTerms {
    long double k1, k2, k3, k4; // odd term: -(x k1 k2)/(k3 k4)
    long double k5, k6, k7, k8; // even term: (x k5 k6)/(k7 k8)
    long double step2, step6;   // how k2 and k6 move each round; the others are fixed
};

long double EvaluateFraction(FractionTerms k, long double x, bool& converged) {
    long double pkm2 = 0.0L;
    long double qkm2 = 1.0L;
    long double pkm1 = 1.0L;
    long double qkm1 = 1.0L;
    long double ans = 1.0L;
    long double r = 1.0L;
    for (int round = 0; round < MaxFractionRounds; ++round) {
        long double xk = -(x * k.k1 * k.k2) / (k.k3 * k.k4);
        long double pk = pkm1 + pkm2 * xk;
        long double qk = qkm1 + qkm2 * xk;
        pkm2 = pkm1;
        pkm1 = pk;
        qkm2 = qkm1;
        qkm1 = qk;

        xk = (x * k.k5 * k.k6) / (k.k7 * k.k8);
        pk = pkm1 + pkm2 * xk;
        qk = qkm1 + qkm2 * xk;
        pkm2 = pkm1;
        pkm1 = pk;
        qkm2 = qkm1;
        qkm1 = qk;

        if (qk != 0.0L)
            r = pk / qk;
        long double change = 1.0L;
        if (r != 0.0L) {
            change = std::fabs((ans - r) / r);
            ans = r;
        }
        if (change < FractionTolerance) {
            converged = true;
            return ans;
        }

        k.k1 += 1.0L;
        k.k2 += k.step2;
        k.k3 += 2.0L;
        k.k4 += 2.0L;
        k.k5 += 1.0L;
        k.k6 += k.step6;
        k.k7 += 2.0L;
        k.k8 += 2.0L;

        if (std::fabs(qk) + std::fabs(pk) > Big) {
            pkm2 *= BigInverse;
            pkm1 *= BigInverse;
            qkm2 *= BigInverse;
            qkm1 *= BigInverse;
        }
        if (std::fabs(qk) < BigInverse || std::fabs(pk) < BigInverse) {
            pkm2 *= Big;
            pkm1 *= Big;
            qkm2 *= Big;
            qkm1 *= Big;
        }
    }
    converged = false;
    return ans;
}

// I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) times this fraction; converges fast for
// x < (a - 1)/(a + b - 2).
long double IBetaFraction1(long double a, long double b, long double x, bool& converged) {
    const FractionTerms k{a, a + b, a, a + 1.0L, 1.0L, b - 1.0L, a + 1.0L, a + 2.0L, 1.0L, -1.0L};
    return EvaluateFraction(k, x, converged);
}

// The same integral as a fraction in z = x/(1 - x): I_x(a, b) = x^a (1 - x)^(b - 1) / (a B(a, b))
// times this fraction.
long double IBetaFraction2(long double a, long double b, long double x, bool& converged) {
    const FractionTerms k{a, b - 1.0L, a, a + 1.0L, 1.0L, a + b, a + 1.0L, a + 2.0L, -1.0L, 1.0L};
    return EvaluateFraction(k, x / (1.0L - x), converged);
}

// I_x(a, b) as x^a (1 - x)^b / (a B(a, b)) times whichever fraction converges at x; xc = 1 - x.
long double IBetaByFraction(long double a, long double b, long double x, long double xc,
                            bool& converged) {
    long double w = 0.0L;
    if (x * (a + b - 2.0L) - (a - 1.0L) < 0.0L)
        w = IBetaFraction1(a, b, x, converged);
    else
        w = IBetaFraction2(a, b, x, converged) / xc;

    const long double y = a * std::log(x);
    const long double u = b * std::log(xc);
    if (a + b < MaxGammaArg && std::fabs(y) < MaxExpArg && std::fabs(u) < MaxExpArg) {
        // Powers in long double: xc rounded to double would cost b eps / 2.
        return std::pow(xc, b) * std::pow(x, a) / a * w * InverseBetaByGamma(a, b);
    }
    const long double ln = y + u + LogInverseBeta(a, b) + std::log(w / a);
    return ln < MinExpArg ? 0.0L : std::exp(ln);
}

} // namespace

long double IBetaExtended(long double a, long double b, long double x) {
    SetLastMathError(MathOk);
    if (std::isnan(a) || std::isnan(b) || std::isnan(x))
        return ErrorResult(MathDomain, std::numeric_limits<double>::quiet_NaN());
    if (a <= 0.0L || b <= 0.0L || x < 0.0L)
        return ErrorResult(MathDomain, 0.0);
    if (x > 1.0L)
        return ErrorResult(MathDomain, 1.0);
    if (x == 0.0L || x == 1.0L)
        return x;

    long double t = 0.0L;
    bool exchanged = false;
    bool converged = true;
    if (b * x <= 1.0L && x <= 0.95L) {
        t = IBetaSeries(a, b, x);
    } else {
        // Work on the side of the mean where the expansions converge: I_x(a, b) = 1 - I_1-x(b, a).
        long double xc = 1.0L - x;
        if (x > a / (a + b)) {
            exchanged = true;
            std::swap(a, b);
            std::swap(x, xc);
        }
        if (exchanged && b * x <= 1.0L && x <= 0.95L)
            t = IBetaSeries(a, b, x);
        else
            t = IBetaByFraction(a, b, x, xc, converged);
    }
    if (exchanged)
        t = t <= MachineEpsilon ? 1.0L - MachineEpsilon : 1.0L - t;
    // The gamma functions above reset the code; what stays is whether a fraction settled.
    SetLastMathError(converged ? MathOk : MathPrecisionLoss);
    return t;
}

double IBeta(double a, double b, double x) {
    return static_cast<double>(IBetaExtended(a, b, x));
}

} // namespace kyt
