#include "numeric/gamma.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/table_polynomials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace kyt {
namespace {

constexpr long double Pi = 3.1415926535897932383L;
constexpr long double Sqrt2Pi = 2.5066282746310005025L;
constexpr long double LnSqrt2Pi = 0.91893853320467274175L;
constexpr long double LnPi = 1.1447298858494001741L;

// Rational approximation of gamma on [2, 3]: gamma(2 + x) = P(x)/Q(x).
constexpr std::array<double, 8> P = {
    4.212760487471622e-05, 0.00045429319606080093, 0.004092666828394036, 0.023853632434611083,
    0.11130628160193616,   0.36295154366402393,    0.8378004301573126,   1.0,
};
constexpr std::array<double, 9> Q = {
    -1.3971485174761705e-05, 0.0002346584059160635, -0.0012377992466531523,
    -0.0007955933682494738,  0.02773706565840073,   -0.04633887671244534,
    -0.22435109056703292,    0.41501609505884557,   1.0,
};

// gamma(x) = 1/(x S(x)) for 0 < x <= 1/32 and 1/(-x SN(-x)) for -1/32 <= x < 0.
constexpr std::array<double, 9> S = {
    -0.00119394505138151,  0.00722059947803691, -0.009622023360406271,
    -0.042197733607059154, 0.1665386113720805,  -0.04200263503403344,
    -0.655878071520254,    0.5772156649015329,  1.0,
};
constexpr std::array<double, 9> SN = {
    0.0011333741672438944, 0.00722083726189317,  0.009621911155035977,
    -0.04219773343731192,  -0.16653861139444134, -0.04200263503402113,
    0.6558780715202537,    0.5772156649015329,   -1.0,
};

// Stirling's correction factor 1 + w STIR(w), w = 1/x, for 13 < x <= 1024.
constexpr std::array<double, 9> STIR = {
    0.0007147391378143611,  -2.363848809501759e-05, -0.000595023755405633,
    6.989332260623193e-05,  0.0007840334842744753,  -0.00022947197478731854,
    -0.0026813271618763043, 0.003472222222230075,   0.08333333333333331,
};

// Beyond 1024 the plain series is exact enough: 1/12, 1/288, -139/51840, -571/2488320,
// 163879/209018880, 5246819/75246796800, highest power first.
constexpr std::array<double, 6> StirlingSeries = {
    6.972813758365857e-05,  0.0007840392217200666, -0.00022947209362139917,
    -0.0026813271604938273, 0.003472222222222222,  0.08333333333333333,
};

// ln gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) = A(1/x^2)/x.
constexpr std::array<double, 7> A = {
    0.004885026142432271,  -0.001880801938119377,  0.0008412723297322498, -0.0005952345851765688,
    0.0007936507795855071, -0.0027777777777503497, 0.08333333333333331,
};

// ln gamma(2 + x) = x B(x)/C(x) on [0, 1], C monic.
constexpr std::array<double, 7> B = {
    -2163.690827643813,  -87238.71522843512,  -1104326.8146914642, -6111225.012005215,
    -16255680.625437006, -20039374.181038152, -8875666.783650704,
};
constexpr std::array<double, 7> C = {
    -513.948148443537,  -34035.708405343044, -622744.116406622,  -4814940.379411882,
    -17854332.87045078, -31386464.076561827, -20993367.17757896,
};

// n! for n = 0..33, each the double nearest the exact value.
constexpr std::array<double, 34> Factorials = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    1.21645100408832e+17,
    2.43290200817664e+18,
    5.109094217170944e+19,
    1.1240007277776077e+21,
    2.585201673888498e+22,
    6.204484017332394e+23,
    1.5511210043330986e+25,
    4.0329146112660565e+26,
    1.0888869450418352e+28,
    3.0488834461171387e+29,
    8.841761993739702e+30,
    2.6525285981219107e+32,
    8.222838654177922e+33,
    2.631308369336935e+35,
    8.683317618811886e+36,
};

bool IsPole(long double x) {
    return x <= 0.0L && x == std::trunc(x);
}

// z gamma(x) for |x| <= 1/32, where z carries the factors already split off.
long double GammaNearZero(long double z, long double x) {
    if (x == 0.0L)
        return ErrorResult(MathPole, MaxReal);
    if (x < 0.0L)
        return z / (-x * PolyEvalHighFirst(-x, SN, 8));
    return z / (x * PolyEvalHighFirst(x, S, 8));
}

long double StirlingGamma(long double x) {
    const long double w = 1.0L / x;
    const long double c =
        x > 1024.0L ? PolyEvalHighFirst(w, StirlingSeries, 5) : PolyEvalHighFirst(w, STIR, 8);
    return std::exp(std::log(x) * (x - 0.5L) - x) * Sqrt2Pi * (1.0L + w * c);
}

// Taylor coefficients of ln gamma(1 + e) and ln gamma(2 + e), of e^1 up: -EulerGamma and
// (-1)^k zeta(k) / k, resp. 1 - EulerGamma and (-1)^k (zeta(k) - 1) / k.
constexpr std::array<long double, 30> LnGammaAbout1 = {
    -5.772156649015328606065e-1L, 8.224670334241132182362e-1L,  -4.006856343865314284666e-1L,
    2.70580808427784547879e-1L,   -2.073855510286739852663e-1L, 1.695571769974081899524e-1L,
    -1.4404989676884611812e-1L,   1.255096695247430424223e-1L,  -1.113342658695646904909e-1L,
    1.000994575127818085337e-1L,  -9.095401714582904223261e-2L, 8.335384054610900402489e-2L,
    -7.693251641135219147283e-2L, 7.143294629536133605923e-2L,  -6.66687058824204680329e-2L,
    6.250095514121304074198e-2L,  -5.882397865868458233896e-2L, 5.555576762740361110221e-2L,
    -5.263167937961666073363e-2L, 5.000004769810169363981e-2L,  -4.761907033014222799078e-2L,
    4.545455629320466944241e-2L,  -4.347826605304025936135e-2L, 4.166666915034121046914e-2L,
    -4.000000119214014058609e-2L, 3.846153903467518570635e-2L,  -3.703703731298932554946e-2L,
    3.571428584733335802816e-2L,  -3.448275868491930081079e-2L, 3.333333336437758108066e-2L,
};
constexpr std::array<long double, 20> LnGammaAbout2 = {
    4.227843350984671393935e-1L,  3.224670334241132182362e-1L,  -6.735230105319809513325e-2L,
    2.0580808427784547879e-2L,    -7.385551028673985266273e-3L, 2.890510330741523285753e-3L,
    -1.192753911703260977114e-3L, 5.096695247430424223357e-4L,  -2.231547584535793797614e-4L,
    9.94575127818085337146e-5L,   -4.492623673813314170021e-5L, 2.050721277567069155317e-5L,
    -9.439488275268395903987e-6L, 4.374866789907487804182e-6L,  -2.039215753801366236782e-6L,
    9.551412130407419832857e-7L,  -4.492469198764566043294e-7L, 2.120718480555466586923e-7L,
    -1.004322482396809960872e-7L, 4.76981016936398056576e-8L,
};
// The series serve within this distance of 1 and 2, where their last terms stay below 1E-22.
constexpr long double NearZerosRadius = 0.2L;

// sum of c[k] e^(k + 1), Horner's way.
long double SeriesAbout(long double e, const auto& c) {
    long double s = c.back();
    for (std::size_t k = c.size() - 1; k-- > 0;)
        s = s * e + c[k];
    return s * e;
}

long double LogGammaAsymptotic(long double x) {
    long double r = (x - 0.5L) * std::log(x) - x + LnSqrt2Pi;
    if (x <= 1.0E10L)
        r += PolyEvalHighFirst(1.0L / (x * x), A, 6) / x;
    return r;
}

int GammaSignOf(long double x) {
    if (x > 0.0L)
        return 1;
    return std::fmod(std::trunc(std::fabs(x)), 2.0L) == 0.0L ? -1 : 1;
}

} // namespace

int GammaSign(double x) {
    return GammaSignOf(x);
}

long double GammaExtended(long double x) {
    SetLastMathError(MathOk);
    const int sign = GammaSignOf(x);
    if (IsPole(x))
        return ErrorResult(MathPole, sign * MaxReal);
    if (x > MaxGammaArg)
        return ErrorResult(MathOverflow, MaxReal);

    if (std::fabs(x) <= 13.0L) {
        // Shift into [2, 3] by the recurrence, keeping the factors in z.
        long double z = 1.0L;
        while (x >= 3.0L) {
            x -= 1.0L;
            z *= x;
        }
        while (x < -0.03125L) {
            z /= x;
            x += 1.0L;
        }
        if (x <= 0.03125L)
            return GammaNearZero(z, x);
        while (x < 2.0L) {
            z /= x;
            x += 1.0L;
        }
        if (x == 2.0L)
            return z;
        x -= 2.0L;
        return z * PolyEvalHighFirst(x, P, 7) / PolyEvalHighFirst(x, Q, 8);
    }
    if (x > 13.0L)
        return StirlingGamma(x);

    // Reflection: gamma(x) = pi / (-x sin(pi x) gamma(-x)), with the sine taken of the distance
    // to the nearest integer so that its argument stays exact.
    const long double q = -x;
    const long double p = std::trunc(q);
    long double z = q - p;
    if (z > 0.5L)
        z = q - (p + 1.0L);
    const long double f = std::fabs(q * std::sin(Pi * z)) * StirlingGamma(q);
    if (f <= Pi / MaxReal)
        return ErrorResult(MathOverflow, sign * MaxReal);
    return sign * Pi / f;
}

double Gamma(double x) {
    const long double g = GammaExtended(x);
    if (std::fabs(g) > MaxReal)
        return ErrorResult(MathOverflow, g < 0.0L ? -MaxReal : MaxReal);
    return static_cast<double>(g);
}

long double LogGammaExtended(long double x) {
    SetLastMathError(MathOk);
    if (IsPole(x))
        return ErrorResult(MathPole, MaxReal);
    if (x > MaxLogGammaArg)
        return ErrorResult(MathOverflow, MaxReal);

    if (x >= 13.0L)
        return LogGammaAsymptotic(x);
    // Near its zeros the recurrence's logarithm would cancel against the rational part and lose
    // the result's relative accuracy; the series about the zero itself keep it.
    if (std::fabs(x - 1.0L) <= NearZerosRadius)
        return SeriesAbout(x - 1.0L, LnGammaAbout1);
    if (std::fabs(x - 2.0L) <= NearZerosRadius)
        return SeriesAbout(x - 2.0L, LnGammaAbout2);
    if (x >= -34.0L) {
        long double z = 1.0L;
        while (x >= 3.0L) {
            x -= 1.0L;
            z *= x;
        }
        while (x < 2.0L) {
            if (std::fabs(x) <= 0.03125L)
                return std::log(std::fabs(GammaNearZero(z, x)));
            z /= x;
            x += 1.0L;
        }
        if (x == 2.0L)
            return std::log(std::fabs(z));
        x -= 2.0L;
        return x * PolyEvalHighFirst(x, B, 6) / MonicPolyEval(x, C, 7) + std::log(std::fabs(z));
    }

    const long double q = -x;
    const long double p = std::trunc(q);
    long double z = q - p;
    if (z > 0.5L)
        z = p + 1.0L - q;
    const long double w = q * std::sin(Pi * z);
    if (w == 0.0L)
        return ErrorResult(MathOverflow, MaxReal);
    return LnPi - std::log(w) - LogGammaAsymptotic(q);
}

double LogGamma(double x) {
    return static_cast<double>(LogGammaExtended(x));
}

double Fact(int n) {
    SetLastMathError(MathOk);
    if (n < 0)
        return ErrorResult(MathDomain, 1.0);
    if (n > MaxFactArg)
        return ErrorResult(MathOverflow, MaxReal);
    if (n >= static_cast<int>(Factorials.size()))
        return Gamma(n + 1.0);
    return Factorials[n];
}

long double BinomialExtended(int N, int K) {
    SetLastMathError(MathOk);
    if (K < 0 || K > N)
        return 0.0L;
    if (K == 0 || K == N)
        return 1.0L;
    if (K == 1 || K == N - 1)
        return N;
    K = std::min(K, N - K);
    // Each step leaves the binomial coefficient N over i, so r stays whole while the products
    // are exact; it only grows up to i = K <= N/2, so an overflow can stop the loop at once.
    long double r = N;
    for (int i = 2; i <= K; ++i) {
        r = r * (static_cast<long double>(N) - i + 1.0L) / i;
        if (std::isinf(r))
            return ErrorResult(MathOverflow, MaxReal);
    }
    return std::floor(r + 0.5L);
}

double Binomial(int N, int K) {
    const long double r = BinomialExtended(N, K);
    if (r > MaxReal)
        return ErrorResult(MathOverflow, MaxReal);
    return static_cast<double>(r);
}

double Beta(double a, double b) {
    SetLastMathError(MathOk);
    const long double sum = static_cast<long double>(a) + b;
    const int sign = GammaSignOf(a) * GammaSignOf(b) * GammaSignOf(sum);
    const long double lnSum = LogGammaExtended(sum);
    if (LastMathError() != MathOk)
        return 0.0;
    const long double lnB = LogGammaExtended(b);
    if (LastMathError() != MathOk)
        return sign * MaxReal;
    const long double lnA = LogGammaExtended(a);
    if (LastMathError() != MathOk)
        return sign * MaxReal;
    return static_cast<double>(sign * std::exp(lnA + lnB - lnSum));
}

} // namespace kyt
