#include "numeric/constants.h"
#include "numeric/distributions.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/math_error.h"
#include "numeric/quantiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

constexpr int Stale = -99; // a code no routine sets, to see whether a routine touched it
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Rounds to the given number of decimals, the way a printed table shows a value.
double Rounded(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(x * scale) / scale;
}

struct Outcome {
    const char* call;
    double value;
    double expected;
    int code;
    int codeExpected;
};

void ExpectOutcomes(const std::vector<Outcome>& outcomes) {
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.call);
        EXPECT_EQ(o.code, o.codeExpected);
        const bool failed = o.codeExpected != MathOk && o.codeExpected != Stale;
        if (failed || o.expected == 0.0 || std::fabs(o.expected) == MaxReal)
            EXPECT_EQ(o.value, o.expected); // conventional values come exactly
        else
            EXPECT_NEAR(o.value, o.expected, 4 * MachineEpsilon * std::fabs(o.expected));
    }
}

// Calls f with the code set to Stale, so that the outcome shows whether f set it.
template <typename F>
Outcome Observe(const char* call, F f, double expected, int codeExpected) {
    SetLastMathError(Stale);
    const double value = f();
    return {call, value, expected, LastMathError(), codeExpected};
}

#define OUTCOME(call, expected, code)                                                              \
    Observe(                                                                                       \
        #call, [] { return call; }, expected, code)

TEST(Distributions, ValuesAndCodesAtTheEdges) {
    ExpectOutcomes({
        OUTCOME(PBinom(4, 0.5, 2), 0.375, MathOk),
        OUTCOME(PBinom(4, 0.5, 0), 0.0625, MathOk),
        OUTCOME(PBinom(10, 0.0, 0), 1, MathOk),
        OUTCOME(PBinom(10, 1.0, 3), 0, MathOk),
        OUTCOME(PBinom(4, 0.5, 5), 0, MathDomain),
        OUTCOME(PBinom(4, 0.5, -1), 0, MathDomain),
        OUTCOME(PBinom(0, 0.5, 0), 0, MathDomain),
        OUTCOME(PBinom(4, 1.5, 2), 0, MathDomain),
        OUTCOME(PBinom(4, NaN, 2), 0, MathDomain),
        // The coefficient of 2000 over 1000 is beyond the double range; the product is not.
        OUTCOME(PBinom(2000, 0.5, 1000), 0.017839011145854321, MathOk),
        OUTCOME(PPoisson(2, 0), std::exp(-2.0), MathOk),
        OUTCOME(PPoisson(0, 1), 0, MathDomain),
        OUTCOME(PPoisson(2, -1), 0, MathDomain),
        OUTCOME(PPoisson(709, 709), 0, MathUnderflow), // e^-709 underflows first
        OUTCOME(PPoisson(1, 2147483647), 0, MathOk),   // the largest count ends
        OUTCOME(FPoisson(2, 0), std::exp(-2.0), MathOk),
        OUTCOME(FPoisson(709, 0), 0, MathUnderflow),
        OUTCOME(DExpo(2, 0), 2, MathOk),
        OUTCOME(DExpo(0, 1), 0, MathDomain),
        OUTCOME(DExpo(1, -1), 0, MathDomain),
        OUTCOME(DExpo(1, 709), 0, MathUnderflow),
        OUTCOME(FExpo(1, 0), 0, MathOk),
        OUTCOME(FExpo(1, 709), 1, MathUnderflow),
        OUTCOME(DNorm(0), 0.3989422804014327, MathOk),
        OUTCOME(DNorm(38), 0, MathUnderflow),
        OUTCOME(FNorm(0), 0.5, MathOk),
        OUTCOME(PNorm(0), 1, MathOk),
        OUTCOME(DGamma(1, 2, 0), 2, MathOk),
        OUTCOME(DGamma(3, 2, 0), 0, MathOk),
        OUTCOME(DGamma(0.5, 2, 0), MaxReal, MathPole),
        OUTCOME(DGamma(2, 0, 1), 0, MathDomain),
        OUTCOME(DGamma(1, 1, 800), 0, MathUnderflow),
        OUTCOME(FGamma(2, 1, 0), 0, MathOk),
        OUTCOME(DBeta(1, 3, 0), 3, MathOk),
        OUTCOME(DBeta(2, 1, 1), 2, MathOk),
        OUTCOME(DBeta(2, 3, 0), 0, MathOk),
        OUTCOME(DBeta(0.5, 2, 0), MaxReal, MathPole),
        OUTCOME(DBeta(2, 0.5, 1), MaxReal, MathPole),
        OUTCOME(DBeta(2, 3, 1.5), 0, MathDomain),
        OUTCOME(DKhi2(2, 0), 0.5, MathOk),
        OUTCOME(DKhi2(1, 0), MaxReal, MathPole),
        OUTCOME(FKhi2(2, 0), 0, MathDomain),
        OUTCOME(PKhi2(0, 1), 0, MathDomain),
        OUTCOME(PKhi2(2, 2000), 0, MathUnderflow), // 1 - IGamma, whose complement underflowed
        OUTCOME(DStudent(0, 1), 0, MathDomain),
        OUTCOME(FStudent(5, 0), 0.5, MathOk),
        OUTCOME(FStudent(0, 1), 0, MathDomain),
        OUTCOME(PStudent(-1, 1), 0, MathDomain),
        OUTCOME(DSnedecor(2, 3, 0), 0, MathDomain),
        OUTCOME(FSnedecor(2, 3, 0), 0, MathDomain), // x = 0 is outside, although F(0) = 0
        OUTCOME(PSnedecor(2, 0, 1), 0, MathDomain),
    });
    SetLastMathError(Stale);
    EXPECT_NEAR(PNorm(1.96), 0.05, 1e-5);
    EXPECT_NEAR(PNorm(-1.96), PNorm(1.96), 0);
}

// The expression evaluator and the calibration read the error code after each call: a
// distribution that succeeds must clear a code left by an earlier failure.
TEST(Distributions, SuccessClearsAnEarlierCode) {
    const std::vector<std::function<double()>> calls = {
        [] { return PBinom(5, 0.3, 2); },  [] { return PPoisson(3, 2); },
        [] { return FPoisson(3, 2); },     [] { return DExpo(1, 2); },
        [] { return FExpo(1, 2); },        [] { return DNorm(1); },
        [] { return FNorm(1); },           [] { return PNorm(1); },
        [] { return DGamma(2, 1, 1); },    [] { return FGamma(2, 1, 1); },
        [] { return DBeta(2, 3, 0.4); },   [] { return FBeta(2, 3, 0.4); },
        [] { return DKhi2(3, 2); },        [] { return FKhi2(3, 2); },
        [] { return PKhi2(3, 2); },        [] { return DStudent(3, 1); },
        [] { return FStudent(3, 1); },     [] { return PStudent(3, 1); },
        [] { return DSnedecor(3, 4, 1); }, [] { return FSnedecor(3, 4, 1); },
        [] { return PSnedecor(3, 4, 1); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SetLastMathError(Stale);
        calls[i]();
        EXPECT_EQ(LastMathError(), MathOk) << "call " << i;
    }
}

TEST(Quantiles, ValuesAndCodesAtTheEdges) {
    ExpectOutcomes({
        OUTCOME(InvNorm(0.5), 0, Stale), // a successful InvNorm leaves the code alone
        OUTCOME(InvNorm(0.975), 1.959963984540054, Stale),
        // p <= 0 is the lower end: -MaxReal (not +MaxReal, as SignOf(0) would give).
        OUTCOME(InvNorm(0), -MaxReal, MathDomain),
        OUTCOME(InvNorm(-0.5), -MaxReal, MathDomain),
        OUTCOME(InvNorm(1), MaxReal, MathDomain),
        OUTCOME(InvNorm(1.5), MaxReal, MathDomain),
        OUTCOME(InverseIGamma(2, 0), 0, MathOk),
        OUTCOME(InverseIGamma(2, 1), MaxReal, MathOk),
        OUTCOME(InverseIGamma(0, 0.5), 0, MathDomain),
        OUTCOME(InverseIGamma(2, 1.5), 0, MathDomain),
        OUTCOME(InverseIGamma(2, NaN), 0, MathDomain),
        OUTCOME(InverseIGamma(1e-5, 0.5), 0, MathUnderflow), // 0.5^100000 is below the range
        OUTCOME(InverseIBeta(2, 3, 0), 0, MathOk),
        OUTCOME(InverseIBeta(2, 3, -1), 0, MathOk),
        OUTCOME(InverseIBeta(2, 3, 1), 1, MathOk),
        OUTCOME(InverseIBeta(1000, 1000, 0.5), 0.5, MathOk),
        OUTCOME(InverseIBeta(0, 3, 0.5), 0, MathDomain),
        OUTCOME(InverseIBeta(0.01, 0.01, 1e-10), 0, MathUnderflow), // about 1E-970
        OUTCOME(InvKhi2(2, 0.95), -2 * std::log(0.05), MathOk),
        OUTCOME(InvKhi2(3, 0), 0, MathOk),
        OUTCOME(InvKhi2(3, 1), MaxReal, MathOk), // not 2 MaxReal = Inf
        OUTCOME(InvKhi2(0, 0.5), 0, MathDomain),
        OUTCOME(InvKhi2(2, -0.1), 0, MathDomain),
        OUTCOME(InvKhi2(2, 1.1), 0, MathDomain),
        OUTCOME(InverseStudentT(1, 0.75), 1, MathOk),
        OUTCOME(InverseStudentT(4, 0.5), 0, MathOk),
        OUTCOME(InverseStudentT(4, 0), -MaxReal, MathOk),
        OUTCOME(InverseStudentT(4, 1), MaxReal, MathOk),
        OUTCOME(InverseStudentT(1, 1e-300), -3.1830988618379067e299, MathOk), // -1/(pi p)
        OUTCOME(InverseStudentT(0, 0.9), 0, MathDomain),
        OUTCOME(InverseStudentT(4, -0.1), 0, MathDomain),
        OUTCOME(InverseStudentT(4, 1.1), 0, MathDomain),
        OUTCOME(InverseSnedecorF(3, 7, 0), 0, MathOk),
        // At p = 1 the quantile is infinite: MaxReal, not a division of 7 by 0.
        OUTCOME(InverseSnedecorF(3, 7, 1), MaxReal, MathOk),
        OUTCOME(InverseSnedecorF(1, 1, 1), MaxReal, MathOk),
        OUTCOME(InverseSnedecorF(0, 3, 0.95), 0, MathDomain),
        OUTCOME(InverseSnedecorF(3, -1, 0.95), 0, MathDomain),
        OUTCOME(InverseSnedecorF(3, 7, 1.5), 0, MathDomain),
        // Small p: (pi p / 2)^2 for one and one degree of freedom, kept to full precision.
        OUTCOME(InverseSnedecorF(1, 1, 1e-10), 2.4674011002723397e-20, MathOk),
    });
    for (int nu : {1, 2, 7, 30, 1000})
        EXPECT_EQ(InverseStudentT(nu, 0.5), 0.0) << nu;
}

// The values a statistics table prints, to the digits it prints them: the calibration's quality
// figures use the Student quantile at 0.975 and the F quantile at 0.95.
TEST(Quantiles, TableValuesToTheDigitsGiven) {
    EXPECT_EQ(Rounded(InverseStudentT(10, 0.975), 6), 2.228139);
    EXPECT_EQ(Rounded(InverseStudentT(1, 0.975), 4), 12.7062);
    EXPECT_EQ(Rounded(InverseStudentT(2, 0.975), 4), 4.3027);
    EXPECT_EQ(Rounded(InverseStudentT(5, 0.975), 4), 2.5706);
    EXPECT_EQ(Rounded(InverseStudentT(30, 0.975), 4), 2.0423);
    EXPECT_EQ(Rounded(InverseSnedecorF(1, 10, 0.95), 4), 4.9646);
    EXPECT_EQ(Rounded(InverseSnedecorF(2, 5, 0.95), 4), 5.7861);
    EXPECT_EQ(Rounded(InverseSnedecorF(1, 1, 0.95), 2), 161.45);
    EXPECT_EQ(Rounded(InverseSnedecorF(3, 20, 0.95), 4), 3.0984);
    EXPECT_EQ(Rounded(InverseSnedecorF(4, 2, 0.95), 2), 19.25);
    EXPECT_EQ(Rounded(InvKhi2(2, 0.95), 4), 5.9915);
    EXPECT_EQ(Rounded(InvNorm(0.975), 6), 1.959964);
}

// The tail of p that the quantile's distribution leaves on its side of q, from a form that is
// accurate relative to that tail (a plain 1 - F would only be accurate to 1E-19 absolute).
using Tail = std::function<double(const std::vector<double>&, double q, bool upper)>;

// The tail beyond Q(p) against min(p, 1 - p), for each quantile over a grid of parameters and
// probabilities from the far tails to the middle.
struct RoundTrip {
    const char* name;
    std::vector<std::vector<double>> parameters;
    std::function<double(const std::vector<double>&, double)> quantile;
    Tail tail;
    double smallestP = 0.0; // searches on 1 - p cannot go below 1 - p = 1 in long double
};

// Searches that work on 1 - p, or on the far side of the distribution, see the tail only to the
// absolute precision of long double near 1.
constexpr double AbsoluteFloor = 2e-19;

const double Probabilities[] = {1e-100, 1e-20, 1e-15, 1e-10, 1e-5,     0.001,
                                0.025,  0.05,  0.25,  0.3,   0.5,      0.7,
                                0.75,   0.95,  0.975, 0.999, 1 - 1e-5, 1 - 1e-10};

class QuantileRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(QuantileRoundTrip, ReturnsToP) {
    const RoundTrip& r = GetParam();
    double worstAbsolute = 0.0;
    double worstRelative = 0.0; // where min(p, 1 - p) >= 1E-5
    for (const std::vector<double>& par : r.parameters) {
        for (double p : Probabilities) {
            if (p < r.smallestP)
                continue;
            std::ostringstream where;
            where << r.name << '(';
            for (double v : par)
                where << v << ", ";
            where << p << ')';
            SCOPED_TRACE(where.str());
            SetLastMathError(Stale);
            const double q = r.quantile(par, p);
            if (LastMathError() == Stale) // InvNorm leaves the code alone when it succeeds
                SetLastMathError(MathOk);
            EXPECT_EQ(LastMathError(), MathOk);
            const bool upper = p > 0.5;
            const double expected = upper ? 1 - p : p;
            const double tail = r.tail(par, q, upper);
            const double error = std::fabs(tail - expected);
            // No double quantile can do better than the step to its neighbour.
            const double step = std::fabs(r.tail(par, std::nextafter(q, 2 * q + 1), upper) - tail);
            worstAbsolute = std::max(worstAbsolute, error);
            if (expected >= 1e-5)
                worstRelative = std::max(worstRelative, error / expected);
            EXPECT_LE(error, 1e-12 * expected + AbsoluteFloor + step)
                << "quantile " << std::setprecision(17) << q;
        }
    }
    std::cout << "[ round trip ] " << r.name << ": worst |tail - min(p, 1 - p)| "
              << std::setprecision(3) << worstAbsolute << ", relative " << worstRelative
              << " for min(p, 1 - p) >= 1E-5\n";
}

void PrintTo(const RoundTrip& r, std::ostream* os) {
    *os << r.name;
}

int I(double v) {
    return static_cast<int>(v);
}

const RoundTrip RoundTrips[] = {
    {"InvNorm",
     {{}},
     [](auto&, double p) { return InvNorm(p); },
     [](auto&, double q, bool) { return PNorm(q) / 2; }},
    {"InverseStudentT",
     {{1}, {2}, {3}, {5}, {10}, {30}, {100}, {1000}},
     [](auto& v, double p) { return InverseStudentT(I(v[0]), p); },
     [](auto& v, double q, bool) { return PStudent(I(v[0]), q) / 2; }},
    {"InverseSnedecorF",
     {{1, 1}, {1, 10}, {2, 5}, {3, 3}, {5, 2}, {10, 30}, {50, 7}, {200, 200}},
     [](auto& v, double p) { return InverseSnedecorF(I(v[0]), I(v[1]), p); },
     [](auto& v, double q, bool upper) {
         const double n1 = v[0];
         const double n2 = v[1];
         return upper ? PSnedecor(I(n1), I(n2), q) : IBeta(n1 / 2, n2 / 2, n1 * q / (n2 + n1 * q));
     }},
    {"InvKhi2",
     {{1}, {2}, {5}, {10}, {50}, {300}},
     [](auto& v, double p) { return InvKhi2(I(v[0]), p); },
     [](auto& v, double q, bool upper) {
         return upper ? ComplementIGamma(v[0] / 2, q / 2) : IGamma(v[0] / 2, q / 2);
     },
     1e-15},
    {"InverseIGamma",
     {{0.7}, {1}, {3.5}, {40}, {1000}},
     [](auto& v, double p) { return InverseIGamma(v[0], p); },
     [](auto& v, double q, bool upper) {
         return upper ? ComplementIGamma(v[0], q) : IGamma(v[0], q);
     },
     1e-15},
    {"InverseIBeta",
     {{1, 1}, {2.5, 2.5}, {1, 10}, {10, 1}, {3, 40}, {0.7, 5}, {150, 100}},
     [](auto& v, double p) { return InverseIBeta(v[0], v[1], p); },
     [](auto& v, double q, bool upper) {
         return upper ? IBeta(v[1], v[0], 1 - q) : IBeta(v[0], v[1], q);
     }},
};

INSTANTIATE_TEST_SUITE_P(Quantiles, QuantileRoundTrip, testing::ValuesIn(RoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kyt
