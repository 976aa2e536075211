#include "numeric/constants.h"
#include "numeric/gamma.h"
#include "numeric/hyperbolic.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/lambert_w.h"
#include "numeric/math_error.h"
#include "numeric/table_polynomials.h"

#include <array>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kyt {
namespace {

constexpr int Stale = -99; // a code no routine sets, to see whether a routine touched it
constexpr double Inf = std::numeric_limits<double>::infinity();
const double SqrtPi = std::sqrt(3.14159265358979323846);
const double InverseE = std::exp(-1.0);

struct Case {
    const char* call;
    double (*f)(double);
    double x;
    double expected;
    int code;
};

// Each routine sets its code even when it succeeds, and returns exactly the conventional value
// where it reports a failure.
void ExpectCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->call);
        SetLastMathError(Stale);
        const double y = c->f(c->x);
        EXPECT_EQ(LastMathError(), c->code);
        if (c->code != MathOk || c->expected == 0.0)
            EXPECT_EQ(y, c->expected);
        else
            EXPECT_NEAR(y, c->expected, 4 * MachineEpsilon * std::fabs(c->expected));
    }
}

TEST(TablePolynomials, EvaluateHighestPowerFirst) {
    constexpr std::array<double, 3> c = {1, 2, 3};
    SetLastMathError(Stale);
    EXPECT_EQ(PolyEvalHighFirst(2.0L, c, 2), 11.0L);     // 1*4 + 2*2 + 3
    EXPECT_EQ(MonicPolyEval(2.0L, c, 3), 8 + 4 + 4 + 3); // 2^3 + 1*4 + 2*2 + 3
    EXPECT_EQ(PolyEvalHighFirst(5.0L, c, 0), 1.0L);
    EXPECT_EQ(LastMathError(), Stale);
}

TEST(Hyperbolic, ValuesAndCodesAtTheEdges) {
    const Case cases[] = {
        {"Sinh(0)", Sinh, 0, 0, MathOk},
        {"Sinh(1)", Sinh, 1, 1.1752011936438014, MathOk},
        {"Sinh(800)", Sinh, 800, MaxReal, MathOverflow},
        {"Sinh(-800)", Sinh, -800, -MaxReal, MathOverflow},
        {"Cosh(-800)", Cosh, -800, MaxReal, MathOverflow},
        {"Cosh(-709)", Cosh, -709, MaxReal, MathOverflow}, // below MinExpArg although finite
        {"Tanh(800)", Tanh, 800, 1, MathOverflow},
        {"Tanh(-800)", Tanh, -800, -1, MathOverflow},
        {"Tanh(-20)", Tanh, -20, -1, MathOk},
        {"ArcCosh(1)", ArcCosh, 1, 0, MathOk},
        {"ArcCosh(0.5)", ArcCosh, 0.5, 0, MathDomain},
        {"ArcCosh(-2)", ArcCosh, -2, 0, MathDomain},
        {"ArcTanh(0)", ArcTanh, 0, 0, MathOk},
        {"ArcTanh(1)", ArcTanh, 1, MaxReal, MathPole},
        {"ArcTanh(-1)", ArcTanh, -1, -MaxReal, MathPole},
        {"ArcTanh(1.5)", ArcTanh, 1.5, MaxReal, MathDomain},
        {"ArcTanh(-1.5)", ArcTanh, -1.5, -MaxReal, MathDomain},
        {"ArcSinh(-1e8)", ArcSinh, -1e8, -19.113827924512311, MathOk},
        {"ArcSinh(1.7e308)", ArcSinh, 1.7e308, 710.41998407378819, MathOk}, // x^2 beyond double
    };
    ExpectCases(std::begin(cases), std::end(cases));

    double s = 0;
    double c = 0;
    SinhAndCosh(-1, s, c);
    EXPECT_DOUBLE_EQ(s, -1.1752011936438014);
    EXPECT_DOUBLE_EQ(c, 1.5430806348152437);
    SinhAndCosh(710, s, c);
    EXPECT_EQ(LastMathError(), MathOverflow);
    EXPECT_EQ(s, MaxReal);
    EXPECT_EQ(c, MaxReal);
}

// The direct formula ln(x + sqrt(x^2 + 1)) cancels for negative x and reaches ln 0 = -Inf by
// -1E8; the function is odd all the way out.
TEST(Hyperbolic, ArcSinhIsOddEverywhere) {
    for (double x : {1e-300, 1e-10, 0.5, 3.0, 1e4, 1e8, 1e16, 1e150, 1e300}) {
        SCOPED_TRACE(x);
        const double positive = ArcSinh(x);
        EXPECT_TRUE(std::isfinite(positive));
        EXPECT_EQ(ArcSinh(-x), -positive);
        EXPECT_EQ(LastMathError(), MathOk);
    }
}

TEST(Gamma, ValuesPolesAndOverflow) {
    const Case cases[] = {
        {"Gamma(5)", Gamma, 5, 24, MathOk},
        {"Gamma(0.5)", Gamma, 0.5, SqrtPi, MathOk},
        {"Gamma(-0.5)", Gamma, -0.5, -2 * SqrtPi, MathOk},
        {"Gamma(2)", Gamma, 2, 1, MathOk},
        {"Gamma(171.6)", Gamma, 171.6, 1.5858969096672565e308, MathOk},
        // GammaSign(0) is -1 (Trunc(0) even), GammaSign(-3) is +1 (Trunc(3) odd).
        {"Gamma(0)", Gamma, 0, -MaxReal, MathPole},
        {"Gamma(-2)", Gamma, -2, -MaxReal, MathPole},
        {"Gamma(-3)", Gamma, -3, MaxReal, MathPole},
        {"Gamma(172)", Gamma, 172, MaxReal, MathOverflow},
        {"Gamma(Inf)", Gamma, Inf, MaxReal, MathOverflow},
        {"Gamma(1e-320)", Gamma, 1e-320, MaxReal, MathOverflow}, // 1/x beyond double
        {"LogGamma(1)", LogGamma, 1, 0, MathOk},
        {"LogGamma(2)", LogGamma, 2, 0, MathOk},
        {"LogGamma(10)", LogGamma, 10, std::log(362880.0), MathOk},
        {"LogGamma(-2.5)", LogGamma, -2.5, std::log(0.94530872048294190), MathOk},
        {"LogGamma(-40.5)", LogGamma, -40.5, -111.02964715732848, MathOk},
        {"LogGamma(0)", LogGamma, 0, MaxReal, MathPole},
        {"LogGamma(-3)", LogGamma, -3, MaxReal, MathPole},
        {"LogGamma(-1e20)", LogGamma, -1e20, MaxReal, MathPole}, // every double this large is whole
        {"LogGamma(3e305)", LogGamma, 3e305, MaxReal, MathOverflow},
    };
    ExpectCases(std::begin(cases), std::end(cases));
    EXPECT_EQ(GammaSign(-0.5), -1);
    EXPECT_EQ(GammaSign(-1.5), 1);
    EXPECT_EQ(GammaSign(0), -1);
    EXPECT_EQ(GammaSign(2.5), 1);
}

// gamma(x + 1) = x gamma(x) across the branch points at 1/32, 3, 13 and -13 of the algorithm.
TEST(Gamma, RecurrenceHoldsAcrossTheBranches) {
    for (double x :
         {0.03, 0.0313, 0.9, 2.5, 12.3, 12.99, 13.01, 40.2, -0.02, -0.04, -12.7, -13.2, -30.6}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(Gamma(x + 1) / (x * Gamma(x)), 1.0, 8 * MachineEpsilon);
        EXPECT_NEAR(LogGamma(x + 1) - LogGamma(x), std::log(std::fabs(x)),
                    8 * MachineEpsilon * std::fabs(LogGamma(x + 1)) + 1e-15);
    }
}

// Near its zeros at 1 and 2 log-gamma keeps its relative accuracy, on both sides of each zero
// and on both sides of where the series about them give way to the recurrence. The references
// are ln |gamma| of these very doubles to 40 digits, computed independently (mpmath).
TEST(Gamma, LogGammaKeepsItsRelativeAccuracyNearItsZeros) {
    const struct {
        double x;
        long double lnGamma;
    } cases[] = {
        {0.999, 5.780385328913802381689031230137124338969e-4L},
        {0.9999999, 5.77215746844419282631785506123520165082e-8L},
        {1.001, -5.763935982833061515191624175069279807585e-4L},
        {1 + 0x1p-30, -5.375739784311044456894989434022250354405e-10L},
        {0.8, 1.520596783998375459233034135835255847282e-1L},
        {1.2, -8.537409000331583688375291002301355491711e-2L},
        {0.79, 1.618254825938275289735084490355818398453e-1L},
        {0.5, 5.723649429247000870717136756765293558236e-1L},
        {1.9999, -4.22752087721534580113413844685376098378e-5L},
        {2.0001, 4.22816581129199463174322750081201418586e-5L},
        {1.9999999, -4.227843030986129819449294163891497785974e-8L},
        {2 + 0x1p-30, 3.937485957506932012105638051221534444672e-10L},
        {1.8, -7.108387291437215433184044546848343820874e-2L},
        {2.2, 9.694746679063887317795208543469437942516e-2L},
        {2.21, 1.024189945039586131590865455282503486867e-1L},
        {1.5, -1.207822376352452223455184457816472122519e-1L},
        {2.5, 2.846828704729191596324946696827019243201e-1L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const long double got = LogGamma(c.x);
        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_LE(std::fabs((got - c.lnGamma) / c.lnGamma), 4 * MachineEpsilon);
    }
}

TEST(Factorial, TableGammaAndLimits) {
    struct FactCase {
        int n;
        double expected;
        int code;
    };
    const FactCase cases[] = {
        {0, 1, MathOk},
        {1, 1, MathOk},
        {20, 2432902008176640000.0, MathOk},
        {33, 8683317618811886495518194401280000000.0, MathOk},
        {34, 295232799039604140847618609643520000000.0, MathOk}, // through Gamma(35)
        {170, 7.257415615307998967e306, MathOk},
        {171, MaxReal, MathOverflow},
        {-1, 1, MathDomain},
    };
    for (const FactCase& c : cases) {
        SCOPED_TRACE(c.n);
        SetLastMathError(Stale);
        const double y = Fact(c.n);
        EXPECT_EQ(LastMathError(), c.code);
        EXPECT_NEAR(y, c.expected, MachineEpsilon * c.expected);
    }
}

TEST(Binomial, WholeNumbersZeroOutsideAndOverflow) {
    struct BinomialCase {
        int N;
        int K;
        double expected;
        int code;
    };
    const BinomialCase cases[] = {
        {5, 2, 10, MathOk},
        {5, 4, 5, MathOk},
        {5, 5, 1, MathOk},
        {5, 0, 1, MathOk},
        {5, -1, 0, MathOk},
        {5, 6, 0, MathOk}, // K > N: no way to choose, not N
        {0, 1, 0, MathOk},
        {66, 33, 7219428434016265740.0, MathOk},
        // Beyond the 64-bit integers: taking the product as an integer would wrap.
        {100, 50, 100891344545564193334812497256.0, MathOk},
        {1029, 514, 1.4298206864989041e308, MathOk},
        {1100, 550, MaxReal, MathOverflow},
        {2000000000, 1000000000, MaxReal,
         MathOverflow}, // stops at the overflow, not after 1E9 steps
    };
    for (const BinomialCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.N << " over " << c.K);
        SetLastMathError(Stale);
        const double y = Binomial(c.N, c.K);
        EXPECT_EQ(LastMathError(), c.code);
        if (c.code == MathOk && c.expected > 1e18)
            EXPECT_NEAR(y, c.expected, MachineEpsilon * c.expected);
        else
            EXPECT_EQ(y, c.expected);
    }
}

TEST(Beta, SignsAndPoles) {
    SetLastMathError(Stale);
    EXPECT_NEAR(Beta(2, 3), 1.0 / 12, MachineEpsilon);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(Beta(-0.5, 2), -4, 8 * MachineEpsilon);
    // A pole of gamma(a + b) makes the quotient 0; one of gamma(a) or gamma(b) gives
    // GammaSign(a) GammaSign(b) GammaSign(a + b) * MaxReal; the code is the pole's.
    EXPECT_EQ(Beta(0.5, -0.5), 0.0);
    EXPECT_EQ(LastMathError(), MathPole);
    EXPECT_EQ(Beta(-1, 2), MaxReal);
    EXPECT_EQ(LastMathError(), MathPole);
    EXPECT_EQ(Beta(3, -2), -MaxReal); // GammaSign(-2) = -1
    EXPECT_EQ(LastMathError(), MathPole);
}

TEST(IncompleteGamma, ClosedFormsAndConventions) {
    // P(1, x) = 1 - e^-x on both sides of the switch between series and fraction at x = 1.
    for (double x : {1e-8, 0.3, 0.999, 1.001, 2.5, 30.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(IGamma(1, x), -std::expm1(-x), 2 * MachineEpsilon * -std::expm1(-x));
        EXPECT_NEAR(ComplementIGamma(1, x), std::exp(-x), 4 * MachineEpsilon * std::exp(-x));
        EXPECT_EQ(LastMathError(), MathOk);
    }
    SetLastMathError(Stale);
    EXPECT_EQ(IGamma(-1, 2), 0.0); // no domain error: a <= 0 or x <= 0 give 0 and 1
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(IGamma(2, 0), 0.0);
    EXPECT_EQ(ComplementIGamma(2, -1), 1.0);
    EXPECT_EQ(ComplementIGamma(0, 2), 1.0);
    EXPECT_EQ(LastMathError(), MathOk);
    // The factor x^a e^-x / gamma(a) underflows: 0 with the code, and 1 from the complement.
    EXPECT_EQ(IGamma(1000, 1), 0.0);
    EXPECT_EQ(LastMathError(), MathUnderflow);
    EXPECT_EQ(IGamma(2, 1000), 1.0);
    EXPECT_EQ(LastMathError(), MathUnderflow);
    EXPECT_EQ(ComplementIGamma(2, 1000), 0.0);
    EXPECT_EQ(LastMathError(), MathUnderflow);
}

// Infinite or undefined arguments end with a value instead of looping in the expansions.
TEST(IncompleteGamma, InfiniteAndNanArgumentsEnd) {
    EXPECT_EQ(IGamma(2, Inf), 1.0);
    EXPECT_EQ(ComplementIGamma(2, Inf), 0.0);
    EXPECT_EQ(LastMathError(), MathUnderflow);
    EXPECT_TRUE(std::isnan(IGamma(2, std::nan(""))));
    EXPECT_TRUE(std::isnan(ComplementIGamma(std::nan(""), 3)));
    EXPECT_EQ(LastMathError(), MathDomain);
}

TEST(ErrorFunction, OddSymmetryAndComplement) {
    SetLastMathError(Stale);
    EXPECT_EQ(Erf(0), 0.0);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(ErfComplement(0), 1.0);
    for (double x : {1e-300, 1e-9, 0.2, 0.9, 1.7, 4.0, 6.5}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(Erf(-x), -Erf(x));
        EXPECT_NEAR(Erf(x) + ErfComplement(x), 1.0, 2 * MachineEpsilon);
        EXPECT_NEAR(ErfComplement(-x), 2 - ErfComplement(x), 2 * MachineEpsilon);
    }
    EXPECT_NEAR(Erf(1e-300), 1.1283791670955126e-300, 2 * MachineEpsilon * 1.13e-300);
    EXPECT_EQ(ErfComplement(26.7), 0.0); // its factor e^-x^2 is below the double range
    EXPECT_EQ(LastMathError(), MathUnderflow);
}

TEST(IncompleteBeta, EndsDomainAndSymmetry) {
    struct BetaCase {
        double a, b, x, expected;
        int code;
    };
    const BetaCase cases[] = {
        {2, 3, 0, 0, MathOk},        {2, 3, 1, 1, MathOk},       {0.5, 7, 0, 0, MathOk},
        {2, 3, -0.1, 0, MathDomain}, {2, 3, 1.1, 1, MathDomain}, {0, 3, 0.5, 0, MathDomain},
        {2, -1, 0.5, 0, MathDomain},
    };
    for (const BetaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "IBeta(" << c.a << ", " << c.b << ", " << c.x << ")");
        SetLastMathError(Stale);
        EXPECT_EQ(IBeta(c.a, c.b, c.x), c.expected);
        EXPECT_EQ(LastMathError(), c.code);
    }
    // I_x(1, 1) = x and I_x(a, b) = 1 - I_1-x(b, a), through the series and both fractions
    // (at points whose 1 - x is exact).
    for (double x : {std::ldexp(1.0, -33), 0.125, 0.5, 0.93, 0.999}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(IBeta(1, 1, x), x, 2 * MachineEpsilon * x);
        for (auto [a, b] : {std::pair{2.5, 4.0}, {30.0, 70.0}, {0.3, 12.0}, {400.0, 600.0}}) {
            EXPECT_NEAR(IBeta(a, b, x), 1 - IBeta(b, a, 1 - x), 32 * MachineEpsilon);
            EXPECT_EQ(LastMathError(), MathOk);
        }
    }
}

// A continued fraction that has not settled after its 401 rounds returns its last value with
// MathPrecisionLoss, and the gamma functions evaluated afterwards do not clear that code.
TEST(IncompleteBeta, UnsettledFractionIsReported) {
    SetLastMathError(Stale);
    const double y = IBeta(1e6, 1e6, 0.5001);
    EXPECT_EQ(LastMathError(), MathPrecisionLoss);
    EXPECT_NEAR(y, 0.6113512821386, 1e-9); // about Phi(0.2828): the value is still close
}

TEST(LambertW, EdgeValuesAndDomain) {
    struct WCase {
        double x;
        bool upper, offset;
        double expected;
        int code;
    };
    const WCase cases[] = {
        {0, true, false, 0, MathOk},
        {std::exp(1.0), true, false, 1, MathOk},
        {1, true, false, 0.56714329040978384, MathOk},
        {-0.36787944117144233, true, false, -1, MathOk}, // -1/e as a double
        {-0.36787944117144233, false, false, -1, MathOk},
        {0, true, true, -1, MathOk}, // the branch point in the offset form
        {0, false, true, -1, MathOk},
        {-0.1, false, false, -3.5771520639572972, MathOk},
        {0.5, false, false, 0, MathDomain},
        {0, false, false, 0, MathDomain},
        {-0.37, true, false, 0, MathDomain},
        {-0.001, true, true, 0, MathDomain},
        {InverseE, false, true, 0, MathDomain}, // x - 1/e >= 0 on the lower branch
    };
    for (const WCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "LambertW(" << c.x << ", " << c.upper << ", " << c.offset << ")");
        SetLastMathError(Stale);
        const double w = LambertW(c.x, c.upper, c.offset);
        EXPECT_EQ(LastMathError(), c.code);
        EXPECT_NEAR(w, c.expected, 2 * MachineEpsilon * std::fabs(c.expected));
    }
}

// w e^w = x over both branches and every approximation the first guess comes from: the series
// about 0, the rational fits, the asymptotic forms and the branch-point series.
TEST(LambertW, InvertsWTimesExpW) {
    const auto impliedError = [](long double x, long double w) {
        // The error in w that the residual implies: dx = e^w (1 + w) dw.
        return std::fabs((w * std::exp(w) - x) / (std::exp(w) * (1 + w)));
    };
    for (int k = 0; k <= 40; ++k) {
        const double x = -0.3676 * std::pow(10.0, -k / 2.0);
        SCOPED_TRACE(x);
        const long double upper = LambertW(x, true, false);
        const long double lower = LambertW(x, false, false);
        EXPECT_LE(impliedError(x, upper), 4 * MachineEpsilon * std::fabs(upper));
        EXPECT_LE(impliedError(x, lower), 4 * MachineEpsilon * std::fabs(lower));
    }
    for (int k = -40; k <= 600; ++k) {
        const double x = std::pow(10.0, k / 2.0);
        SCOPED_TRACE(x);
        const long double w = LambertW(x, true, false);
        EXPECT_LE(impliedError(x, w), 4 * MachineEpsilon * std::fabs(w));
    }
    // Close to -1/e the residual says nothing; the branch-point series in p = +-sqrt(2e o) does.
    for (double o = 1e-20; o < 1e-10; o *= 10) {
        for (bool upper : {true, false}) {
            SCOPED_TRACE(testing::Message() << (upper ? "upper" : "lower") << " offset " << o);
            const long double p = (upper ? 1 : -1) * std::sqrt(2 * std::exp(1.0L) * o);
            const long double series = -1 + p - p * p / 3 + 11 * p * p * p / 72;
            EXPECT_NEAR(LambertW(o, upper, true), series, 2 * MachineEpsilon);
        }
    }
}

} // namespace
} // namespace kyt
