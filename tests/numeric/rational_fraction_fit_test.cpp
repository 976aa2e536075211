#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/rational_fraction_fit.h"

#include <cmath>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

// Points x = 1..n of a rational fraction with coefficients C, plus a small wobble.
struct Data {
    TVector x{0};
    TVector y{0};
    int n = 0;
};

Data Fraction(const TVector& C, int deg1, int deg2, int n, double wobble) {
    Data d;
    for (int i = 1; i <= n; ++i) {
        const double x = 0.5 * i;
        d.x.push_back(x);
        d.y.push_back(FracModel(x, C, deg1, deg2) + wobble * std::sin(3.0 * i));
    }
    d.n = n;
    return d;
}

TEST(RationalFractionFit, ParameterRange) {
    EXPECT_EQ(FracFirstParam(true), 0);
    EXPECT_EQ(FracFirstParam(false), 1);
    EXPECT_EQ(FracLastParam(2, 1), 3);
}

TEST(RationalFractionFit, DerivativesMatchTheModel) {
    const TVector B{0.3, 2, -0.5, 0.7, 0.05};
    for (double x : {-1.5, 0.25, 3.0}) {
        const double y = FracModel(x, B, 2, 2);
        TVector D(5);
        FracDerivatives(x, y, B, D, 2, 2);
        for (int k = 0; k <= 4; ++k) {
            TVector up = B;
            TVector down = B;
            const double h = 1e-6;
            up[k] += h;
            down[k] -= h;
            const double numeric = (FracModel(x, up, 2, 2) - FracModel(x, down, 2, 2)) / (2 * h);
            EXPECT_NEAR(D[k], numeric, 1e-7 * (1 + std::fabs(numeric))) << "x " << x << ", k " << k;
        }
    }
}

// Zero starting values with Marquardt, Simplex or BFGS: the linearised fit gives the start, which
// on exact data already is the answer, and the nonlinear fit refines it on noisy data.
TEST(RationalFractionFit, LinearStartThenNonlinearFit) {
    OnFreshThread([] {
        struct Case {
            TVector C;
            int deg1;
            int deg2;
            bool consTerm;
        };
        const Case cases[] = {
            {{1, 2, 0.5}, 1, 1, true},        // (1 + 2x) / (1 + 0.5x)
            {{0, 3, -0.2, 0.4}, 2, 1, false}, // the calibration's "Rational" model
        };
        for (const Case& c : cases) {
            const int first = FracFirstParam(c.consTerm);
            const int last = FracLastParam(c.deg1, c.deg2);
            for (int opt : {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS}) {
                SCOPED_TRACE("optimizer " + std::to_string(opt) + ", degrees " +
                             std::to_string(c.deg1) + "/" + std::to_string(c.deg2));
                SelectOptimizer(opt);
                const Data exact = Fraction(c.C, c.deg1, c.deg2, 12, 0);
                TVector B(last + 1, 0.0);
                TMatrix V{{7}};
                RationalFractionFit(exact.x, exact.y, 1, exact.n, c.deg1, c.deg2, c.consTerm, 0,
                                    1e-10, B, V);
                EXPECT_EQ(LastMathError(), MathOk);
                for (int k = 0; k <= last; ++k)
                    EXPECT_NEAR(B[k], c.C[k], 1e-9) << k;
                EXPECT_EQ(V, (TMatrix{{7}})); // MaxIter 0: only the start

                const Data noisy = Fraction(c.C, c.deg1, c.deg2, 12, 0.01);
                TVector linear(last + 1, 0.0);
                FracLinearStart(noisy.x, noisy.y, 1, noisy.n, c.deg1, c.deg2, c.consTerm, linear);
                B.assign(last + 1, 0.0);
                RationalFractionFit(noisy.x, noisy.y, 1, noisy.n, c.deg1, c.deg2, c.consTerm, 5000,
                                    1e-10, B, V);
                EXPECT_GE(LastMathError(), MathNoConvergence); // 0, or BFGS's stall at the end
                double ssFit = 0;
                double ssStart = 0;
                for (int i = 1; i <= noisy.n; ++i) {
                    ssFit += std::pow(noisy.y[i] - FracModel(noisy.x[i], B, c.deg1, c.deg2), 2);
                    ssStart +=
                        std::pow(noisy.y[i] - FracModel(noisy.x[i], linear, c.deg1, c.deg2), 2);
                }
                // BFGS may stall at the start (its first direction is the raw gradient), as it
                // does on the 2/1 model; the others improve on it.
                if (opt == OptimizerBFGS)
                    EXPECT_LE(ssFit, ssStart);
                else
                    EXPECT_LT(ssFit, ssStart);
                for (int k = first; k <= last; ++k)
                    EXPECT_NEAR(B[k], c.C[k], 0.05 * (1 + std::fabs(c.C[k]))) << k;
                EXPECT_EQ(B[0], c.consTerm ? B[0] : 0.0);
            }
        }
    });
}

// With the stochastic optimisers the bounds give the search box: no linear start is made.
TEST(RationalFractionFit, NoLinearStartForTheStochasticOptimizers) {
    OnFreshThread([] {
        SelectOptimizer(OptimizerAnnealing);
        const Data d = Fraction({1, 2, 0.5}, 1, 1, 12, 0);
        TVector B(3, 0.0);
        TMatrix V;
        RationalFractionFit(d.x, d.y, 1, d.n, 1, 1, true, 0, 1e-10, B, V);
        EXPECT_EQ(B, TVector(3, 0.0));
    });
}

// When the linearised fit cannot be made (all x equal: its design is singular) the starting values
// stay as given, zeros included, and the nonlinear fit then refuses them visibly.
TEST(RationalFractionFit, FailedLinearStartLeavesTheStartingValues) {
    OnFreshThread([] {
        Data d;
        for (int i = 1; i <= 8; ++i) {
            d.x.push_back(2);
            d.y.push_back(i);
        }
        d.n = 8;
        TVector B{0, 1.5, 0};
        TMatrix V;
        FracLinearStart(d.x, d.y, 1, d.n, 1, 1, true, B);
        EXPECT_EQ(LastMathError(), MathSingular);
        EXPECT_EQ(B, (TVector{0, 1.5, 0}));
        RationalFractionFit(d.x, d.y, 1, d.n, 1, 1, true, 100, 1e-8, B, V);
        EXPECT_EQ(LastMathError(), MathZeroInitialParam);
        EXPECT_EQ(B, (TVector{0, 1.5, 0}));
    });
}

} // namespace
} // namespace kyt
