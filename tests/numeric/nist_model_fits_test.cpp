// The NIST StRD sets whose models are model units here, fitted through the units' fit entries by
// Marquardt from both certified starting points and from the units' own starting values. The
// certified parameters are mapped to the units' parameters and back:
//   Misra1a, BoxBOD  b1 (1 - exp(-b2 x))             increasing exponential without Ymin:
//                                                     A = b1, k = b2
//   Misra1d          b1 b2 x / (1 + b2 x)            Michaelis: Ymax = b1, Km = 1/b2
//   DanWood          b1 x^b2                         power: A = b1, n = b2
//   Rat42            b1 / (1 + exp(b2 - b3 x))       logistic without A: B = b1, a = b3, b = b2
//   Rat43            b1 / (1 + exp(b2 - b3 x))^(1/b4)  the same with n = 1/b4
// Accuracy is counted in correct digits (log relative error, LRE) of the worst parameter, of the
// residual sum of squares and of the worst parameter standard deviation (from V scaled by the
// residual variance, mapped like the parameters). Each set and start has a floor about half a
// digit below what the fits reach today (11 is all that NIST certifies).

#include "numeric/increasing_exponential_fit.h"
#include "numeric/logistic_fit.h"
#include "numeric/math_error.h"
#include "numeric/michaelis_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/power_fit.h"
#include "tests/numeric/nist_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// How a set's parameters b1..bk (at [0..k-1]) sit in a unit's B, and its fit.
struct TMapping {
    int first; // fitted range of the unit
    int last;
    std::function<TVector(const std::vector<double>& b)> toModel;
    // The set's parameters from B, and their standard deviations from those of B.
    std::function<std::vector<double>(const TVector& B)> fromModel;
    std::function<std::vector<double>(const TVector& B, const TVector& sd)> sdFromModel;
    std::function<void(const TVector& X, const TVector& Y, int n, TVector& B, TMatrix& V)> fit;
    double (*model)(double x, const TVector& B);
};

constexpr int MaxIter = 1000;
constexpr double Tol = 1e-10;

TMapping RisingExponential() {
    return {1,
            2,
            [](const std::vector<double>& b) {
                return TVector{0, b[0], b[1]};
            },
            [](const TVector& B) {
                return std::vector<double>{B[1], B[2]};
            },
            [](const TVector&, const TVector& sd) {
                return std::vector<double>{sd[1], sd[2]};
            },
            [](const TVector& X, const TVector& Y, int n, TVector& B, TMatrix& V) {
                uiexpfit::FitIncreasingExponential(X, Y, 1, n, false, MaxIter, Tol, B, V);
            },
            uiexpfit::ModelValue};
}

TMapping Michaelis() {
    return {0,
            1,
            [](const std::vector<double>& b) {
                return TVector{b[0], 1 / b[1]};
            },
            [](const TVector& B) {
                return std::vector<double>{B[0], 1 / B[1]};
            },
            [](const TVector& B, const TVector& sd) {
                return std::vector<double>{sd[0], sd[1] / (B[1] * B[1])};
            },
            [](const TVector& X, const TVector& Y, int n, TVector& B, TMatrix& V) {
                umichfit::FitMichaelis(X, Y, 1, n, MaxIter, Tol, B, V);
            },
            umichfit::ModelValue};
}

TMapping Power() {
    return {0,
            1,
            [](const std::vector<double>& b) {
                return TVector{b[0], b[1]};
            },
            [](const TVector& B) {
                return std::vector<double>{B[0], B[1]};
            },
            [](const TVector&, const TVector& sd) {
                return std::vector<double>{sd[0], sd[1]};
            },
            [](const TVector& X, const TVector& Y, int n, TVector& B, TMatrix& V) {
                upowfit::FitPower(X, Y, 1, n, MaxIter, Tol, B, V);
            },
            upowfit::ModelValue};
}

TMapping Logistic(bool general) {
    return {1,
            general ? 4 : 3,
            [general](const std::vector<double>& b) {
                TVector B{0, b[0], b[2], b[1]};
                if (general)
                    B.push_back(1 / b[3]);
                return B;
            },
            [general](const TVector& B) {
                std::vector<double> b{B[1], B[3], B[2]};
                if (general)
                    b.push_back(1 / B[4]);
                return b;
            },
            [general](const TVector& B, const TVector& sd) {
                std::vector<double> b{sd[1], sd[3], sd[2]};
                if (general)
                    b.push_back(sd[4] / (B[4] * B[4]));
                return b;
            },
            [general](const TVector& X, const TVector& Y, int n, TVector& B, TMatrix& V) {
                ulogifit::FitLogistic(X, Y, 1, n, false, general, MaxIter, Tol, B, V);
            },
            ulogifit::ModelValue};
}

double WorstLRE(const std::vector<double>& q, const std::vector<double>& c) {
    double worst = nist::NonlinearDigits;
    for (size_t k = 0; k < c.size(); ++k)
        worst = std::min(worst, nist::LRE(q[k], c[k], nist::NonlinearDigits));
    return worst;
}

enum TStart { Start1, Start2, OwnEstimates };

struct Expected {
    TStart start;
    double params;
    double rss;
    double sd;
};

struct NistCase {
    const char* set;
    TMapping (*mapping)();
    Expected expected[3];
};

// Today's figures, parameters / RSS / SD:
//            start 1             start 2             own estimates
//   Misra1a  11   / 10.4 / 8.8   11   / 10.4 / 8.6   10.1 / 10.4 / 7.3
//   BoxBOD   8.9  / 10.4 / 8.2   9.0  / 10.4 / 8.2   9.7  / 10.4 / 8.5
//   Misra1d  11   / 11   / 8.9   11   / 11   / 8.7   11   / 11   / 8.5
//   DanWood  11   / 11   / 9.5   10.9 / 11   / 8.7   10.4 / 11   / 8.3
//   Rat42    11   / 11   / 9.5   9.8  / 11   / 8.6   10.4 / 11   / 8.2
//   Rat43    8.8  / 11   / 7.1   7.9  / 11   / 7.0   8.4  / 11   / 7.4
const NistCase Cases[] = {
    {"Misra1a",
     RisingExponential,
     {{Start1, 10.5, 9.5, 8.0}, {Start2, 10.5, 9.5, 8.0}, {OwnEstimates, 9.5, 9.5, 6.5}}},
    {"BoxBOD",
     RisingExponential,
     {{Start1, 8.0, 9.5, 7.5}, {Start2, 8.0, 9.5, 7.5}, {OwnEstimates, 9.0, 9.5, 7.5}}},
    {"Misra1d",
     Michaelis,
     {{Start1, 10.5, 10.5, 8.0}, {Start2, 10.5, 10.5, 8.0}, {OwnEstimates, 10.5, 10.5, 7.5}}},
    {"DanWood",
     Power,
     {{Start1, 10.5, 10.5, 8.5}, {Start2, 10.0, 10.5, 8.0}, {OwnEstimates, 9.5, 10.5, 7.5}}},
    {"Rat42",
     [] { return Logistic(false); },
     {{Start1, 10.5, 10.5, 8.5}, {Start2, 9.0, 10.5, 8.0}, {OwnEstimates, 9.5, 10.5, 7.5}}},
    {"Rat43",
     [] { return Logistic(true); },
     {{Start1, 8.0, 10.5, 6.5}, {Start2, 7.0, 10.5, 6.0}, {OwnEstimates, 7.5, 10.5, 6.5}}},
};

class NistModelFits : public ::testing::TestWithParam<NistCase> {};

TEST_P(NistModelFits, CertifiedValues) {
    const NistCase& c = GetParam();
    const nist::TNistSet set = nist::ReadNistSet(KYT_NUMERIC_TEST_DATA, c.set);
    ASSERT_GT(set.n, 0) << c.set;
    const TMapping m = c.mapping();
    const int p = m.last - m.first + 1;
    SelectOptimizer(OptimizerMarquardt);

    for (const Expected& e : c.expected) {
        const char* startName[] = {"start 1", "start 2", "own estimates"};
        SCOPED_TRACE(std::string(c.set) + ", " + startName[e.start]);
        TVector B = e.start == Start1   ? m.toModel(set.start1)
                    : e.start == Start2 ? m.toModel(set.start2)
                                        : TVector(m.last + 1, 0.0);
        TMatrix V;
        m.fit(set.x, set.y, set.n, B, V);
        EXPECT_EQ(LastMathError(), MathOk);

        long double rss = 0;
        for (int i = 1; i <= set.n; ++i) {
            const long double r = set.y[i] - m.model(set.x[i], B);
            rss += r * r;
        }
        const double variance = static_cast<double>(rss) / (set.n - p);
        TVector sd(m.last + 1, 0.0);
        for (int k = m.first; k <= m.last && k < static_cast<int>(V.size()); ++k)
            sd[k] = std::sqrt(V[k][k] * variance);

        const double params = WorstLRE(m.fromModel(B), set.certified);
        const double rssLRE =
            nist::LRE(static_cast<double>(rss), set.certifiedRSS, nist::NonlinearDigits);
        const double sdLRE = WorstLRE(m.sdFromModel(B, sd), set.certifiedSD);
        EXPECT_GE(params, e.params);
        EXPECT_GE(rssLRE, e.rss);
        EXPECT_GE(sdLRE, e.sd);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, NistModelFits, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<NistCase>& info) {
                             return std::string(info.param.set);
                         });

} // namespace
} // namespace kyt
