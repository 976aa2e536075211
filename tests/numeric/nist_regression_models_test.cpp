// The NIST StRD nonlinear sets whose models are kinds of the dispatcher, fitted through
// FitRegressionModel by Marquardt, Simplex and BFGS from the two certified starting points and
// from the kind's own starting values. The kinds write the models in their own parameters
// (Misra1d's b2 is 1 / Km, Rat43's b4 is 1 / n, MGH09 is a fraction divided through by b4), so
// each fit is mapped back to NIST's parameters, and the standard deviations with it through the
// derivatives of that map. Accuracy is counted in correct digits (log relative error, LRE) of the
// worst parameter, of the residual sum of squares the statistics give and of the worst standard
// deviation from the variance-covariance matrix; each case has a floor a little below what the
// library reaches today.

#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/regression_models.h"
#include "tests/numeric/nist_data.h"
#include "tests/numeric/numeric_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// A set with its parameters, starting points and standard deviations moved to 1..k like its
// points.
struct NistSet {
    std::vector<TVector> start;
    TVector b;
    TVector sd;
    double rss = 0;
    TVector x;
    TVector y;
    int n = 0;
    int k = 0;
};

NistSet ReadNistSet(const std::string& name) {
    const nist::TNistSet file = nist::ReadTestSet(name);
    const auto fromOne = [](const std::vector<double>& v) {
        TVector r{0.0};
        r.insert(r.end(), v.begin(), v.end());
        return r;
    };
    NistSet set{{fromOne(file.start1), fromOne(file.start2)},
                fromOne(file.certified),
                fromOne(file.certifiedSD),
                file.certifiedRSS,
                file.x,
                file.y,
                file.n,
                static_cast<int>(file.certified.size())};
    return set;
}

TModel Kind(TRegType kind) {
    TModel m;
    m.RegType = kind;
    return m;
}

TModel Logistic(bool general) {
    TModel m = Kind(TRegType::REG_LOGIS);
    m.Logis_General = general;
    return m;
}

TModel Fraction22() {
    TModel m = Kind(TRegType::REG_FRAC);
    m.Deg1 = 2;
    m.Deg2 = 2;
    return m;
}

// A set, the kind whose model it is, and the maps between NIST's parameters b[1..k] and the
// kind's B[first..last].
using ParameterMap = TVector (*)(const TVector&);

struct NistModel {
    const char* set;
    TModel model;
    ParameterMap toKind;
    ParameterMap toNist;
};

TVector Same(const TVector& p) {
    return p;
}

const NistModel Models[] = {
    // y = b1 (1 - exp(-b2 x)): the increasing exponential A [1 - exp(-k.x)].
    {"Misra1a", Kind(TRegType::REG_IEXPO), Same, Same},
    {"BoxBOD", Kind(TRegType::REG_IEXPO), Same, Same},
    // y = b1 b2 x / (1 + b2 x): Michaelis with Ymax = b1, Km = 1 / b2.
    {"Misra1d", Kind(TRegType::REG_MICH),
     [](const TVector& b) {
         return TVector{b[1], 1 / b[2]};
     },
     [](const TVector& B) {
         return TVector{0, B[0], 1 / B[1]};
     }},
    // y = b1 x^b2: the power A.x^n.
    {"DanWood", Kind(TRegType::REG_POWER),
     [](const TVector& b) {
         return TVector{b[1], b[2]};
     },
     [](const TVector& B) {
         return TVector{0, B[0], B[1]};
     }},
    // y = b1 / (1 + exp(b2 - b3 x)): the logistic B / [1 + exp(-a.x + b)] with a = b3, b = b2.
    {"Rat42", Logistic(false),
     [](const TVector& b) {
         return TVector{0, b[1], b[3], b[2]};
     },
     [](const TVector& B) {
         return TVector{0, B[1], B[3], B[2]};
     }},
    // y = b1 / (1 + exp(b2 - b3 x))^(1 / b4): the general logistic with n = 1 / b4.
    {"Rat43", Logistic(true),
     [](const TVector& b) {
         return TVector{0, b[1], b[3], b[2], 1 / b[4]};
     },
     [](const TVector& B) {
         return TVector{0, B[1], B[3], B[2], 1 / B[4]};
     }},
    // y = b1 (x^2 + b2 x) / (x^2 + b3 x + b4) = (p1 x + p2 x^2) / (1 + q1 x + q2 x^2) with
    // p1 = b1 b2 / b4, p2 = b1 / b4, q1 = b3 / b4, q2 = 1 / b4.
    {"MGH09", Fraction22(),
     [](const TVector& b) {
         return TVector{0, b[1] * b[2] / b[4], b[1] / b[4], b[3] / b[4], 1 / b[4]};
     },
     [](const TVector& B) {
         return TVector{0, B[2] / B[4], B[1] / B[2], B[3] / B[4], 1 / B[4]};
     }},
};

// NIST's standard deviations from the kind's variance-covariance matrix: J C J^T with J the
// derivatives of the map to NIST's parameters, taken by central differences.
TVector NistDeviations(const NistModel& nm, const TVector& B, const TMatrix& C, int first, int last,
                       int k) {
    std::vector<TVector> J(static_cast<std::size_t>(k) + 1, TVector(B.size(), 0.0));
    for (int j = first; j <= last; ++j) {
        const double h = 1e-6 * std::max(std::fabs(B[j]), 1e-12);
        TVector up = B;
        TVector down = B;
        up[j] += h;
        down[j] -= h;
        const TVector bu = nm.toNist(up);
        const TVector bd = nm.toNist(down);
        for (int i = 1; i <= k; ++i)
            J[i][j] = (bu[i] - bd[i]) / (2 * h);
    }
    TVector sd(static_cast<std::size_t>(k) + 1, 0.0);
    for (int i = 1; i <= k; ++i) {
        long double var = 0;
        for (int a = first; a <= last; ++a)
            for (int b = first; b <= last; ++b)
                var += static_cast<long double>(J[i][a]) * C[a][b] * J[i][b];
        sd[i] = var > 0 ? std::sqrt(static_cast<double>(var)) : 0.0;
    }
    return sd;
}

// What each set, optimiser and start reaches: the fit's own code (LastFitError; the entry's code
// is the regression test's, 0 for all these sets) and floors of the correct digits of the worst
// parameter, of the residual sum of squares and of the worst standard deviation (0 where the fit
// did not succeed, V then not being a curvature matrix). Start 0 is the kind's own starting
// values. The floors lie half a digit to a digit below today's figures.
//
// Marquardt reaches 7.5 to 11 digits everywhere, MGH09 from start 1 included: as a fraction
// divided through by b4 the model has no valley running to infinity. Simplex reaches 7 to 10 where
// it finds the minimum and collapses onto a wrong point on BoxBOD and Rat43 from start 1
// (code -2, the singular J^T J there). BFGS never meets its stop rule on these sets: it ends on
// an update that no longer moves, with its line search's code -1, near the minimum on most sets
// and where it began on Misra1a (all starts), Rat42 (own start) and BoxBOD (start 2). The code
// is the line search's even though the models' guarded exponential, run for the gradient after
// that search, clears the thread's error code: a stall never reads as a success.
const nist::TExpected Table[] = {
    {"Misra1a", OptimizerMarquardt, 0, 0, 9.5, 9.5, 6.5},
    {"Misra1a", OptimizerMarquardt, 1, 0, 10.5, 9.5, 8.0},
    {"Misra1a", OptimizerMarquardt, 2, 0, 10.5, 9.5, 8.0},
    {"Misra1a", OptimizerSimplex, 0, 0, 8.0, 9.5, 7.5},
    {"Misra1a", OptimizerSimplex, 1, 0, 8.0, 9.5, 7.5},
    {"Misra1a", OptimizerSimplex, 2, 0, 7.5, 9.5, 7.5},
    {"Misra1a", OptimizerBFGS, 0, -1, 0.0, 0.0, 0.0},
    {"Misra1a", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"Misra1a", OptimizerBFGS, 2, -1, 0.5, 0.0, 0.0},
    {"BoxBOD", OptimizerMarquardt, 0, 0, 9.0, 9.5, 7.5},
    {"BoxBOD", OptimizerMarquardt, 1, 0, 8.0, 9.5, 7.5},
    {"BoxBOD", OptimizerMarquardt, 2, 0, 8.0, 9.5, 7.5},
    {"BoxBOD", OptimizerSimplex, 0, 0, 7.5, 9.5, 7.5},
    {"BoxBOD", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"BoxBOD", OptimizerSimplex, 2, 0, 8.0, 9.5, 8.0},
    {"BoxBOD", OptimizerBFGS, 0, -1, 9.0, 9.5, 0.0},
    {"BoxBOD", OptimizerBFGS, 1, -1, 8.0, 9.5, 0.0},
    {"BoxBOD", OptimizerBFGS, 2, -1, 0.0, 0.0, 0.0},
    {"Misra1d", OptimizerMarquardt, 0, 0, 10.5, 10.5, 7.5},
    {"Misra1d", OptimizerMarquardt, 1, 0, 10.5, 10.5, 8.0},
    {"Misra1d", OptimizerMarquardt, 2, 0, 10.5, 10.5, 8.0},
    {"Misra1d", OptimizerSimplex, 0, 0, 9.0, 10.5, 9.0},
    {"Misra1d", OptimizerSimplex, 1, 0, 8.0, 10.5, 7.5},
    {"Misra1d", OptimizerSimplex, 2, 0, 8.0, 10.5, 8.0},
    {"Misra1d", OptimizerBFGS, 0, -1, 8.5, 10.5, 0.0},
    {"Misra1d", OptimizerBFGS, 1, -1, 9.0, 10.5, 0.0},
    {"Misra1d", OptimizerBFGS, 2, -1, 7.5, 10.5, 0.0},
    {"DanWood", OptimizerMarquardt, 0, 0, 9.5, 10.5, 7.5},
    {"DanWood", OptimizerMarquardt, 1, 0, 10.5, 10.5, 8.5},
    {"DanWood", OptimizerMarquardt, 2, 0, 10.0, 10.5, 8.0},
    {"DanWood", OptimizerSimplex, 0, 0, 8.0, 10.5, 8.0},
    {"DanWood", OptimizerSimplex, 1, 0, 8.0, 10.5, 8.5},
    {"DanWood", OptimizerSimplex, 2, 0, 8.0, 10.5, 8.0},
    {"DanWood", OptimizerBFGS, 0, -1, 8.0, 10.5, 0.0},
    {"DanWood", OptimizerBFGS, 1, -1, 8.0, 10.5, 0.0},
    {"DanWood", OptimizerBFGS, 2, -1, 10.5, 10.5, 0.0},
    {"Rat42", OptimizerMarquardt, 0, 0, 9.5, 10.5, 7.5},
    {"Rat42", OptimizerMarquardt, 1, 0, 10.5, 10.5, 8.5},
    {"Rat42", OptimizerMarquardt, 2, 0, 9.0, 10.5, 8.0},
    {"Rat42", OptimizerSimplex, 0, 0, 7.5, 10.5, 7.5},
    {"Rat42", OptimizerSimplex, 1, 0, 8.0, 10.5, 8.0},
    {"Rat42", OptimizerSimplex, 2, 0, 8.0, 10.5, 8.0},
    {"Rat42", OptimizerBFGS, 0, -1, 0.0, 0.0, 0.0},
    {"Rat42", OptimizerBFGS, 1, -1, 9.5, 10.5, 0.0},
    {"Rat42", OptimizerBFGS, 2, -1, 7.5, 10.5, 0.0},
    {"Rat43", OptimizerMarquardt, 0, 0, 7.5, 10.5, 6.5},
    {"Rat43", OptimizerMarquardt, 1, 0, 8.0, 10.5, 6.5},
    {"Rat43", OptimizerMarquardt, 2, 0, 7.0, 10.5, 6.0},
    {"Rat43", OptimizerSimplex, 0, 0, 8.0, 10.5, 8.0},
    {"Rat43", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"Rat43", OptimizerSimplex, 2, 0, 6.5, 10.5, 7.0},
    {"Rat43", OptimizerBFGS, 0, -1, 7.5, 10.5, 0.0},
    {"Rat43", OptimizerBFGS, 1, -1, 8.0, 10.5, 0.0},
    {"Rat43", OptimizerBFGS, 2, -1, 8.0, 10.5, 0.0},
    {"MGH09", OptimizerMarquardt, 0, 0, 7.5, 10.5, 6.5},
    {"MGH09", OptimizerMarquardt, 1, 0, 7.5, 10.5, 7.5},
    {"MGH09", OptimizerMarquardt, 2, 0, 6.5, 10.5, 6.0},
    {"MGH09", OptimizerSimplex, 0, 0, 6.5, 10.5, 7.0},
    {"MGH09", OptimizerSimplex, 1, 0, 7.0, 10.5, 7.5},
    {"MGH09", OptimizerSimplex, 2, 0, 7.0, 10.5, 7.0},
    {"MGH09", OptimizerBFGS, 0, -1, 7.0, 10.5, 0.0},
    {"MGH09", OptimizerBFGS, 1, -1, 7.0, 10.5, 0.0},
    {"MGH09", OptimizerBFGS, 2, -1, 7.0, 10.5, 0.0},
};

struct NistCase {
    const char* set;
    int optimizer;
};

class NistRegressionModels : public NumericTest, public ::testing::WithParamInterface<NistCase> {};

TEST_P(NistRegressionModels, CertifiedValuesThroughTheDispatcher) {
    const NistCase& c = GetParam();
    const NistSet set = ReadNistSet(c.set);
    const NistModel* nm = nullptr;
    for (const NistModel& m : Models)
        if (std::string(m.set) == c.set)
            nm = &m;
    ASSERT_NE(nm, nullptr);
    const int first = FirstParamIndex(nm->model);
    const int last = LastParamIndex(nm->model);
    ASSERT_EQ(last - first + 1, set.k);
    const nist::TFitSettings s = nist::SettingsOf(c.optimizer);
    SelectOptimizer(c.optimizer);

    for (int start = 0; start <= 2; ++start) {
        SCOPED_TRACE(std::string(c.set) + " " + nist::OptimizerName(c.optimizer) + " start " +
                     std::to_string(start));
        TVector B = start == 0 ? TVector(static_cast<std::size_t>(last) + 1, 0.0)
                               : nm->toKind(set.start[static_cast<std::size_t>(start - 1)]);
        TVector Ycalc;
        TMatrix V;
        TFitStatistics stats;
        FitRegressionModel(nm->model, set.x, set.y, Ycalc, TMatrix{}, 1, set.n, s.maxIter, s.tol,
                           0.0, B, V, stats);
        const int code = LastFitError();
        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_EQ(stats.DFResidual, set.n - set.k);

        const double rss =
            nist::LRE(stats.ResidualVariance * stats.DFResidual, set.rss, nist::NonlinearDigits);
        const TVector b = nm->toNist(B);
        const TVector sd = NistDeviations(*nm, B, V, first, last, set.k);
        double params = nist::NonlinearDigits;
        double sds = nist::NonlinearDigits;
        for (int j = 1; j <= set.k; ++j) {
            params = std::min(params, nist::LRE(b[j], set.b[j], nist::NonlinearDigits));
            sds =
                std::min(sds, code == 0 ? nist::LRE(sd[j], set.sd[j], nist::NonlinearDigits) : 0.0);
        }
        std::printf("%-8s %-9s start %d: fit code %2d, digits: parameters %4.1f, RSS %4.1f, "
                    "SD %4.1f\n",
                    c.set, nist::OptimizerName(c.optimizer), start, code, params, rss, sds);

        nist::ExpectReached(Table, c.set, c.optimizer, start, code, params, rss, sds);
    }
    SelectOptimizer(OptimizerMarquardt);
}

std::vector<NistCase> AllCases() {
    std::vector<NistCase> cases;
    for (const NistModel& m : Models)
        for (int opt : {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS})
            cases.push_back({m.set, opt});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllSets, NistRegressionModels, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<NistCase>& info) {
                             return nist::CaseName(info.param.set, info.param.optimizer);
                         });

} // namespace
} // namespace kyt
