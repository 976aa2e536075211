// The NIST StRD nonlinear regression sets fitted through the nonlinear fit driver by Marquardt,
// Simplex and BFGS from both certified starting points. Accuracy is counted in correct digits
// (log relative error, LRE) of the worst parameter and of the residual sum of squares; each
// set, optimiser and start has a floor a little below what the library reaches today, so a
// regression in any optimiser shows as a drop below it.

#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"
#include "tests/numeric/nist_data.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The models as NIST writes them, parameters b1..bk at B[1..k]. Where the model has equivalent
// solutions (exchanged terms, a width that enters squared) canon maps a result to the form the
// certified values take.
struct NistModel {
    const char* name;
    TModelFunc f;
    TModelDerivProc d;
    void (*canon)(TVector& B, TVector& SD) = nullptr;
};

void SwapTerms(TVector& B, TVector& SD, int first, int second, int size) {
    for (int k = 0; k < size; ++k) {
        std::swap(B[first + k], B[second + k]);
        std::swap(SD[first + k], SD[second + k]);
    }
}

double Sq(double v) {
    return v * v;
}

const NistModel Models[] = {
    {"Misra1a", [](double x, const TVector& B) { return B[1] * (1 - std::exp(-B[2] * x)); },
     [](double x, double, const TVector& B, TVector& D) {
         const double e = std::exp(-B[2] * x);
         D[1] = 1 - e;
         D[2] = B[1] * x * e;
     }},
    {"Misra1d", [](double x, const TVector& B) { return B[1] * B[2] * x / (1 + B[2] * x); },
     [](double x, double, const TVector& B, TVector& D) {
         const double q = 1 + B[2] * x;
         D[1] = B[2] * x / q;
         D[2] = B[1] * x / (q * q);
     }},
    {"DanWood", [](double x, const TVector& B) { return B[1] * std::pow(x, B[2]); },
     [](double x, double, const TVector& B, TVector& D) {
         D[1] = std::pow(x, B[2]);
         D[2] = B[1] * D[1] * std::log(x);
     }},
    {"BoxBOD", [](double x, const TVector& B) { return B[1] * (1 - std::exp(-B[2] * x)); },
     [](double x, double, const TVector& B, TVector& D) {
         const double e = std::exp(-B[2] * x);
         D[1] = 1 - e;
         D[2] = B[1] * x * e;
     }},
    {"Rat42", [](double x, const TVector& B) { return B[1] / (1 + std::exp(B[2] - B[3] * x)); },
     [](double x, double, const TVector& B, TVector& D) {
         const double e = std::exp(B[2] - B[3] * x);
         D[1] = 1 / (1 + e);
         D[2] = -B[1] * e / Sq(1 + e);
         D[3] = B[1] * x * e / Sq(1 + e);
     }},
    {"Rat43",
     [](double x, const TVector& B) {
         return B[1] / std::pow(1 + std::exp(B[2] - B[3] * x), 1 / B[4]);
     },
     [](double x, double, const TVector& B, TVector& D) {
         const double e = std::exp(B[2] - B[3] * x);
         const double u = 1 + e;
         const double p = std::pow(u, -1 / B[4]);
         D[1] = p;
         D[2] = -B[1] * p * e / (B[4] * u);
         D[3] = B[1] * p * e * x / (B[4] * u);
         D[4] = B[1] * p * std::log(u) / (B[4] * B[4]);
     }},
    {"MGH09",
     [](double x, const TVector& B) {
         return B[1] * (x * x + x * B[2]) / (x * x + x * B[3] + B[4]);
     },
     [](double x, double, const TVector& B, TVector& D) {
         const double num = x * x + x * B[2];
         const double den = x * x + x * B[3] + B[4];
         D[1] = num / den;
         D[2] = B[1] * x / den;
         D[3] = -B[1] * num * x / (den * den);
         D[4] = -B[1] * num / (den * den);
     }},
    {"MGH17",
     [](double x, const TVector& B) {
         return B[1] + B[2] * std::exp(-x * B[4]) + B[3] * std::exp(-x * B[5]);
     },
     [](double x, double, const TVector& B, TVector& D) {
         const double e4 = std::exp(-x * B[4]);
         const double e5 = std::exp(-x * B[5]);
         D[1] = 1;
         D[2] = e4;
         D[3] = e5;
         D[4] = -B[2] * x * e4;
         D[5] = -B[3] * x * e5;
     },
     [](TVector& B, TVector& SD) {
         if (B[4] > B[5]) {
             SwapTerms(B, SD, 2, 3, 1);
             SwapTerms(B, SD, 4, 5, 1);
         }
     }},
    {"Lanczos3",
     [](double x, const TVector& B) {
         return B[1] * std::exp(-B[2] * x) + B[3] * std::exp(-B[4] * x) +
                B[5] * std::exp(-B[6] * x);
     },
     [](double x, double, const TVector& B, TVector& D) {
         for (int k = 1; k <= 5; k += 2) {
             const double e = std::exp(-B[k + 1] * x);
             D[k] = e;
             D[k + 1] = -B[k] * x * e;
         }
     },
     [](TVector& B, TVector& SD) {
         for (int pass = 0; pass < 2; ++pass)
             for (int k = 1; k <= 3; k += 2)
                 if (B[k + 1] > B[k + 3])
                     SwapTerms(B, SD, k, k + 2, 2);
     }},
    {"Chwirut2", [](double x, const TVector& B) { return std::exp(-B[1] * x) / (B[2] + B[3] * x); },
     [](double x, double, const TVector& B, TVector& D) {
         const double q = B[2] + B[3] * x;
         const double y = std::exp(-B[1] * x) / q;
         D[1] = -x * y;
         D[2] = -y / q;
         D[3] = -x * y / q;
     }},
    {"Gauss1",
     [](double x, const TVector& B) {
         return B[1] * std::exp(-B[2] * x) + B[3] * std::exp(-Sq(x - B[4]) / Sq(B[5])) +
                B[6] * std::exp(-Sq(x - B[7]) / Sq(B[8]));
     },
     [](double x, double, const TVector& B, TVector& D) {
         const double e = std::exp(-B[2] * x);
         D[1] = e;
         D[2] = -B[1] * x * e;
         for (int k = 3; k <= 6; k += 3) {
             const double u = x - B[k + 1];
             const double g = std::exp(-Sq(u) / Sq(B[k + 2]));
             D[k] = g;
             D[k + 1] = B[k] * g * 2 * u / Sq(B[k + 2]);
             D[k + 2] = B[k] * g * 2 * Sq(u) / (Sq(B[k + 2]) * B[k + 2]);
         }
     },
     [](TVector& B, TVector& SD) {
         B[5] = std::fabs(B[5]);
         B[8] = std::fabs(B[8]);
         if (B[4] > B[7])
             SwapTerms(B, SD, 3, 6, 3);
     }},
};

const NistModel& ModelOf(const std::string& name) {
    for (const NistModel& m : Models)
        if (name == m.name)
            return m;
    ADD_FAILURE() << "no model for " << name;
    return Models[0];
}

double ResidualSumOfSquares(const NistModel& m, const nist::TNistSet& set, const TVector& B) {
    long double sum = 0;
    for (int i = 1; i <= set.n; ++i)
        sum += Sq(set.y[i] - m.f(set.x[i], B));
    return static_cast<double>(sum);
}

// What each set, optimiser and start reaches: the fit's code and floors of the correct digits of
// the worst parameter, of the residual sum of squares and of the worst parameter standard
// deviation (from V, scaled by the residual variance; 0 where the fit did not succeed). The
// floors lie about a digit below today's figures.
//
// Marquardt reaches 7.5 to 11 digits everywhere but on MGH09 from start 1, where it creeps along
// the valley towards b2, b3, b4 -> infinity that NIST's notes describe until the iteration limit.
//
// Simplex reaches 6.5 to 9 digits where it finds the minimum (its Tol is absolute, so the smallest
// parameters get fewer digits). It collapses onto a wrong point on BoxBOD, Rat43, MGH09, MGH17 and
// Lanczos3 from start 1 and on Lanczos3 from start 2; code -2 there is the singular J^T J at that
// point.
//
// BFGS starts with the identity as inverse Hessian, so its first direction is the raw gradient
// scaled to a largest component of 1. Where the parameters' scales differ by orders of magnitude
// (Misra1a, Misra1d and Gauss1 from both starts, BoxBOD and Chwirut2 from start 2, MGH17 and
// Lanczos3 from start 1) its 10-step line search cannot resolve the tiny step the small parameters
// need and returns the start itself; the update degenerates and the run ends there with the line
// search's code -1. Where it gets going it reaches 6.5 to 11 digits, but apart from Rat42 it ends
// the same way near the minimum (code -1, so V is not computed).
const nist::TExpected Table[] = {
    {"Misra1a", OptimizerMarquardt, 1, 0, 10.0, 9.5, 8.0},
    {"Misra1a", OptimizerMarquardt, 2, 0, 10.0, 9.5, 7.5},
    {"Misra1a", OptimizerSimplex, 1, 0, 7.5, 9.5, 7.0},
    {"Misra1a", OptimizerSimplex, 2, 0, 7.0, 9.5, 6.5},
    {"Misra1a", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"Misra1a", OptimizerBFGS, 2, -1, 0.0, 0.0, 0.0},
    {"Misra1d", OptimizerMarquardt, 1, 0, 10.0, 10.0, 7.0},
    {"Misra1d", OptimizerMarquardt, 2, 0, 10.0, 10.0, 7.0},
    {"Misra1d", OptimizerSimplex, 1, 0, 7.5, 10.0, 7.0},
    {"Misra1d", OptimizerSimplex, 2, 0, 7.5, 10.0, 7.0},
    {"Misra1d", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"Misra1d", OptimizerBFGS, 2, -1, 0.5, 0.0, 0.0},
    {"DanWood", OptimizerMarquardt, 1, 0, 10.0, 10.0, 8.5},
    {"DanWood", OptimizerMarquardt, 2, 0, 9.5, 10.0, 7.5},
    {"DanWood", OptimizerSimplex, 1, 0, 8.0, 10.0, 8.0},
    {"DanWood", OptimizerSimplex, 2, 0, 7.5, 10.0, 7.5},
    {"DanWood", OptimizerBFGS, 1, -1, 8.5, 10.0, 0.0},
    {"DanWood", OptimizerBFGS, 2, -1, 9.5, 10.0, 0.0},
    {"BoxBOD", OptimizerMarquardt, 1, 0, 7.5, 9.0, 7.0},
    {"BoxBOD", OptimizerMarquardt, 2, 0, 8.0, 9.0, 7.0},
    {"BoxBOD", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"BoxBOD", OptimizerSimplex, 2, 0, 7.5, 9.0, 7.5},
    {"BoxBOD", OptimizerBFGS, 1, -1, 7.5, 9.0, 0.0},
    {"BoxBOD", OptimizerBFGS, 2, -1, 0.0, 0.0, 0.0},
    {"Rat42", OptimizerMarquardt, 1, 0, 8.5, 10.0, 7.0},
    {"Rat42", OptimizerMarquardt, 2, 0, 8.5, 10.0, 7.5},
    {"Rat42", OptimizerSimplex, 1, 0, 7.5, 10.0, 7.5},
    {"Rat42", OptimizerSimplex, 2, 0, 7.5, 10.0, 7.5},
    {"Rat42", OptimizerBFGS, 1, 0, 9.0, 10.0, 8.5},
    {"Rat42", OptimizerBFGS, 2, 0, 10.0, 10.0, 9.5},
    {"Rat43", OptimizerMarquardt, 1, 0, 7.5, 10.0, 6.5},
    {"Rat43", OptimizerMarquardt, 2, 0, 7.0, 10.0, 6.5},
    {"Rat43", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"Rat43", OptimizerSimplex, 2, 0, 6.5, 10.0, 6.5},
    {"Rat43", OptimizerBFGS, 1, -1, 7.0, 10.0, 0.0},
    {"Rat43", OptimizerBFGS, 2, -1, 6.5, 10.0, 0.0},
    {"MGH09", OptimizerMarquardt, 1, -1, 0.0, 0.0, 0.0},
    {"MGH09", OptimizerMarquardt, 2, 0, 7.0, 10.0, 6.5},
    {"MGH09", OptimizerSimplex, 1, 0, 0.0, 0.0, 0.0},
    {"MGH09", OptimizerSimplex, 2, 0, 6.5, 10.0, 6.5},
    {"MGH09", OptimizerBFGS, 1, -1, 6.5, 10.0, 0.0},
    {"MGH09", OptimizerBFGS, 2, -1, 8.0, 10.0, 0.0},
    {"MGH17", OptimizerMarquardt, 1, 0, 7.5, 10.0, 5.5},
    {"MGH17", OptimizerMarquardt, 2, 0, 7.5, 10.0, 5.5},
    {"MGH17", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"MGH17", OptimizerSimplex, 2, 0, 6.0, 10.0, 5.5},
    {"MGH17", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"MGH17", OptimizerBFGS, 2, -1, 7.0, 10.0, 0.0},
    {"Lanczos3", OptimizerMarquardt, 1, 0, 7.0, 9.5, 5.5},
    {"Lanczos3", OptimizerMarquardt, 2, 0, 6.5, 9.5, 5.0},
    {"Lanczos3", OptimizerSimplex, 1, -2, 0.0, 0.0, 0.0},
    {"Lanczos3", OptimizerSimplex, 2, 0, 0.0, 0.0, 0.0},
    {"Lanczos3", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"Lanczos3", OptimizerBFGS, 2, -1, 5.5, 9.5, 0.0},
    {"Chwirut2", OptimizerMarquardt, 1, 0, 9.0, 10.0, 7.0},
    {"Chwirut2", OptimizerMarquardt, 2, 0, 7.5, 10.0, 7.0},
    {"Chwirut2", OptimizerSimplex, 1, 0, 6.5, 10.0, 7.0},
    {"Chwirut2", OptimizerSimplex, 2, 0, 6.5, 10.0, 6.5},
    {"Chwirut2", OptimizerBFGS, 1, -1, 8.0, 10.0, 0.0},
    {"Chwirut2", OptimizerBFGS, 2, -1, 0.0, 0.0, 0.0},
    {"Gauss1", OptimizerMarquardt, 1, 0, 9.5, 10.0, 8.5},
    {"Gauss1", OptimizerMarquardt, 2, 0, 9.5, 10.0, 8.0},
    {"Gauss1", OptimizerSimplex, 1, 0, 6.5, 10.0, 6.5},
    {"Gauss1", OptimizerSimplex, 2, 0, 7.0, 10.0, 7.0},
    {"Gauss1", OptimizerBFGS, 1, -1, 0.0, 0.0, 0.0},
    {"Gauss1", OptimizerBFGS, 2, -1, 0.0, 0.0, 0.0},
};

struct NistCase {
    const char* set;
    int optimizer;
};

class NistNonlinear : public ::testing::TestWithParam<NistCase> {};

TEST_P(NistNonlinear, CertifiedValuesFromBothStarts) {
    const NistCase& c = GetParam();
    const nist::TNistSet set = nist::ReadTestSet(c.set);
    const NistModel& model = ModelOf(c.set);
    const int k = static_cast<int>(set.certified.size());
    const nist::TFitSettings s = nist::SettingsOf(c.optimizer);
    SelectOptimizer(c.optimizer);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(std::string(c.set) + " " + nist::OptimizerName(c.optimizer) + " start " +
                     std::to_string(start));
        TVector B(k + 1, 0.0);
        for (int j = 1; j <= k; ++j)
            B[j] = (start == 1 ? set.start1 : set.start2)[j - 1];
        TMatrix V;
        NonlinearFit(model.f, model.d, set.x, set.y, 1, set.n, s.maxIter, s.tol, B, 1, k, V);
        const int code = LastMathError();

        const double rssValue = ResidualSumOfSquares(model, set, B);
        const double rss = nist::LRE(rssValue, set.certifiedRSS, nist::NonlinearDigits);
        const double variance = rssValue / (set.n - k);
        TVector canonical = B;
        TVector SD(k + 1, 0.0);
        if (code == 0)
            for (int j = 1; j <= k; ++j)
                SD[j] = std::sqrt(V[j][j] * variance);
        if (model.canon != nullptr)
            model.canon(canonical, SD);
        double params = nist::NonlinearDigits;
        double sd = nist::NonlinearDigits;
        for (int j = 1; j <= k; ++j) {
            params = std::min(params,
                              nist::LRE(canonical[j], set.certified[j - 1], nist::NonlinearDigits));
            sd = std::min(sd, nist::LRE(SD[j], set.certifiedSD[j - 1], nist::NonlinearDigits));
        }
        std::printf("%-9s %-9s start %d: code %2d, digits: parameters %4.1f, RSS %4.1f, SD %4.1f\n",
                    c.set, nist::OptimizerName(c.optimizer), start, code, params, rss, sd);

        nist::ExpectReached(Table, c.set, c.optimizer, start, code, params, rss, sd);
    }
    SelectOptimizer(OptimizerMarquardt);
}

std::vector<NistCase> AllCases() {
    std::vector<NistCase> cases;
    for (const NistModel& m : Models)
        for (int opt : {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS})
            cases.push_back({m.name, opt});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllSets, NistNonlinear, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<NistCase>& info) {
                             return nist::CaseName(info.param.set, info.param.optimizer);
                         });

} // namespace
} // namespace kyt
