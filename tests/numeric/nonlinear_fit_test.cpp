#include "numeric/genetic_algorithm.h"
#include "numeric/math_error.h"
#include "numeric/multiple_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/random_generators.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// Optimiser choice and bounds are kept per thread: a body run on a new thread starts from the
// initial settings (Marquardt, capacity 10, no bounds) and leaves the test thread's alone.
void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

const int AllOptimizers[] = {OptimizerMarquardt, OptimizerSimplex, OptimizerBFGS,
                             OptimizerAnnealing, OptimizerGenetic};

std::string Name(int optimizer) {
    const char* names[] = {"Marquardt", "Simplex", "BFGS", "annealing", "genetic"};
    return names[optimizer];
}

bool Stochastic(int optimizer) {
    return optimizer == OptimizerAnnealing || optimizer == OptimizerGenetic;
}

// Points x = 1..n (index 0 unused) of y = b1 (1 - exp(-b2 x)) with a small deterministic wobble,
// so that the residuals do not vanish.
struct Data {
    TVector x{0};
    TVector y{0};
    int n = 0;
};

Data Saturation(int n, double b1 = 5, double b2 = 0.3) {
    Data d;
    for (int i = 1; i <= n; ++i) {
        d.x.push_back(i);
        d.y.push_back(b1 * (1 - std::exp(-b2 * i)) + 0.01 * std::sin(3.0 * i));
    }
    d.n = n;
    return d;
}

double SaturationModel(double x, const TVector& B) {
    return B[1] * (1 - std::exp(-B[2] * x));
}

void SaturationDeriv(double x, double, const TVector& B, TVector& D) {
    D[1] = 1 - std::exp(-B[2] * x);
    D[2] = B[1] * x * std::exp(-B[2] * x);
}

double LineModel(double x, const TVector& B) {
    return B[1] + B[2] * x;
}

void LineDeriv(double x, double, const TVector&, TVector& D) {
    D[1] = 1;
    D[2] = x;
}

// (J^T J)^-1 of the saturation model at B.
TMatrix InverseJTJ(const Data& d, const TVector& B) {
    long double a = 0, b = 0, c = 0;
    for (int i = 1; i <= d.n; ++i) {
        TVector D(3);
        SaturationDeriv(d.x[i], 0, B, D);
        a += D[1] * D[1];
        b += D[1] * D[2];
        c += D[2] * D[2];
    }
    const long double det = a * c - b * b;
    TMatrix V(3, TVector(3, 0.0));
    V[1][1] = double(c / det);
    V[1][2] = V[2][1] = double(-b / det);
    V[2][2] = double(a / det);
    return V;
}

void ExpectMatrixNear(const TMatrix& V, const TMatrix& expected, int last, double relTol) {
    for (int j = 1; j <= last; ++j)
        for (int k = 1; k <= last; ++k)
            EXPECT_NEAR(V[j][k], expected[j][k], relTol * std::fabs(expected[j][k]))
                << j << ", " << k;
}

TEST(NonlinearFit, EveryOptimizerFindsTheLeastSquaresFit) {
    OnFreshThread([] {
        const Data d = Saturation(12);
        SetParamBounds(1, 0, 10);
        SetParamBounds(2, 0.01, 1);
        SetClockSeed(1700000);
        TVector reference;
        for (int opt : AllOptimizers) {
            SCOPED_TRACE(Name(opt));
            SelectOptimizer(opt);
            EXPECT_EQ(CurrentOptimizer(), opt);
            TVector B{0, 4, 0.2};
            TMatrix V;
            NonlinearFit(SaturationModel, SaturationDeriv, d.x, d.y, 1, d.n, 1000, 1e-10, B, 1, 2,
                         V);
            EXPECT_EQ(LastMathError(), MathOk);
            if (opt == OptimizerMarquardt)
                reference = B;
            const double tol = Stochastic(opt) ? 1e-3 : 1e-7;
            EXPECT_NEAR(B[1], reference[1], tol * reference[1]);
            EXPECT_NEAR(B[2], reference[2], tol * reference[2]);
            // Marquardt's V belongs to the point before its last step, the others' to the result.
            ExpectMatrixNear(V, InverseJTJ(d, B), 2, opt == OptimizerMarquardt ? 1e-6 : 1e-12);
        }
        EXPECT_NEAR(reference[1], 5.0, 0.01);
        EXPECT_NEAR(reference[2], 0.3, 0.001);
    });
}

// The gradient and the Gauss-Newton matrix are taken at the parameters they are asked for: the
// derivative procedure always receives the model value at its own B, even right after a line
// search that evaluated other points last.
TEST(NonlinearFit, DerivativesSeeTheModelValueOfTheirOwnParameters) {
    OnFreshThread([] {
        const Data d = Saturation(12);
        int calls = 0;
        int stale = 0;
        const TModelDerivProc checking = [&](double x, double y, const TVector& B, TVector& D) {
            ++calls;
            stale += y != SaturationModel(x, B);
            SaturationDeriv(x, y, B, D);
        };
        for (int opt : {OptimizerMarquardt, OptimizerBFGS, OptimizerSimplex}) {
            SCOPED_TRACE(Name(opt));
            SelectOptimizer(opt);
            calls = stale = 0;
            TVector B{0, 1, 0.1};
            TMatrix V;
            NonlinearFit(SaturationModel, checking, d.x, d.y, 1, d.n, 1000, 1e-10, B, 1, 2, V);
            EXPECT_EQ(LastMathError(), MathOk);
            EXPECT_GT(calls, 0);
            EXPECT_EQ(stale, 0);
        }
    });
}

TEST(NonlinearFit, RefusesZeroStartingValuesOfTheLocalOptimizers) {
    OnFreshThread([] {
        const Data d = Saturation(12);
        SetParamBounds(1, 0, 10);
        SetParamBounds(2, 0, 1);
        SetClockSeed(5000000);
        for (int opt : AllOptimizers) {
            SCOPED_TRACE(Name(opt));
            SelectOptimizer(opt);
            TVector B{7, 2, 0};
            TMatrix V{{9}};
            NonlinearFit(SaturationModel, SaturationDeriv, d.x, d.y, 1, d.n, 100, 1e-8, B, 1, 2, V);
            if (Stochastic(opt)) {
                EXPECT_EQ(LastMathError(), MathOk);
                EXPECT_NEAR(B[2], 0.3, 0.01);
            } else {
                EXPECT_EQ(LastMathError(), MathZeroInitialParam);
                EXPECT_EQ(B, (TVector{7, 2, 0}));
                EXPECT_EQ(V, (TMatrix{{9}}));
            }
        }
        // Only the fitted range counts.
        SelectOptimizer(OptimizerMarquardt);
        TVector B{0, 1, 0.1};
        TMatrix V;
        NonlinearFit(SaturationModel, SaturationDeriv, d.x, d.y, 1, d.n, 100, 1e-8, B, 1, 2, V);
        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_TRUE(HasZeroParam(TVector{1, 0, 2}, 0, 2));
        EXPECT_FALSE(HasZeroParam(TVector{1, 0, 2}, 2, 2));
    });
}

TEST(NonlinearFit, PreparationChecksInOrder) {
    OnFreshThread([] {
        const Data d = Saturation(12);
        struct Case {
            const char* what;
            int points;
            int lastPar;
            bool zeroSD;
            int code;
        };
        const Case cases[] = {
            {"as many parameters as points", 3, 3, false, MathDimension},
            {"beyond the bound capacity", 12, 11, false, MathTooManyParams},
            {"capacity before dimension", 3, 11, true, MathTooManyParams},
            {"dimension before deviations", 3, 3, true, MathDimension},
            {"a standard deviation of 0", 12, 3, true, MathNonPositiveSD},
            {"one point more than parameters", 4, 3, false, MathOk},
        };
        // A cubic through the origin, linear in its parameters: any start converges.
        const TModelFunc cubic = [](double x, const TVector& B) {
            double s = 0;
            for (std::size_t k = 1; k < B.size(); ++k)
                s += B[k] * std::pow(x, double(k));
            return s;
        };
        const TModelDerivProc cubicDeriv = [](double x, double, const TVector& B, TVector& D) {
            for (std::size_t k = 1; k < B.size(); ++k)
                D[k] = std::pow(x, double(k));
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TVector B(c.lastPar + 1, 1.0);
            TMatrix V;
            TVector S(d.n + 1, 1.0);
            if (c.zeroSD)
                S[2] = 0;
            WeightedNonlinearFit(cubic, cubicDeriv, d.x, d.y, S, 1, c.points, 50, 1e-8, B, 1,
                                 c.lastPar, V);
            EXPECT_EQ(LastMathError(), c.code);
            if (c.code != MathOk) {
                // Nothing was stored: the bounds were not defaulted.
                double lo = 5;
                double hi = 5;
                GetParamBounds(1, lo, hi);
                EXPECT_EQ(lo, 0.0);
                EXPECT_EQ(hi, 0.0);
                EXPECT_EQ(B, TVector(c.lastPar + 1, 1.0));
            }
        }
        ReserveParamBounds(11);
        TVector B(12, 1.0);
        TMatrix V;
        NonlinearFit(cubic, cubicDeriv, d.x, d.y, 1, 12, 50, 1e-8, B, 1, 11, V);
        EXPECT_NE(LastMathError(), MathTooManyParams);
    });
}

TEST(NonlinearFit, ParameterBounds) {
    OnFreshThread([] {
        double lo = 7;
        double hi = 7;
        GetParamBounds(10, lo, hi); // created on first use, all 0
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 0.0);
        lo = hi = 7;
        GetParamBounds(11, lo, hi); // beyond the capacity: outputs untouched
        EXPECT_EQ(lo, 7.0);
        EXPECT_EQ(hi, 7.0);

        SetParamBounds(3, -2, 5);
        SetParamBounds(4, 1, 1);   // Min = Max: ignored
        SetParamBounds(11, -1, 1); // beyond the capacity: ignored
        ReserveParamBounds(5);     // below the capacity: nothing changes
        GetParamBounds(3, lo, hi);
        EXPECT_EQ(lo, -2.0);
        EXPECT_EQ(hi, 5.0);
        GetParamBounds(4, lo, hi);
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 0.0);
        lo = hi = 7;
        GetParamBounds(11, lo, hi);
        EXPECT_EQ(lo, 7.0);

        ReserveParamBounds(20); // grows, keeping what was stored
        SetParamBounds(20, -1, 1);
        GetParamBounds(20, lo, hi);
        EXPECT_EQ(hi, 1.0);
        GetParamBounds(3, lo, hi);
        EXPECT_EQ(lo, -2.0);

        // A fit bounds its unset parameters to +-1E6 for good; set ones stay.
        const Data d = Saturation(12);
        TVector B{0, 0, 0, 1, 0.1};
        TMatrix V;
        NonlinearFit([](double x, const TVector& P) { return P[3] * (1 - std::exp(-P[4] * x)); },
                     [](double x, double, const TVector& P, TVector& D) {
                         D[3] = 1 - std::exp(-P[4] * x);
                         D[4] = P[3] * x * std::exp(-P[4] * x);
                     },
                     d.x, d.y, 1, d.n, 100, 1e-8, B, 3, 4, V);
        EXPECT_EQ(LastMathError(), MathOk);
        GetParamBounds(3, lo, hi);
        EXPECT_EQ(lo, -2.0);
        EXPECT_EQ(hi, 5.0);
        GetParamBounds(4, lo, hi);
        EXPECT_EQ(lo, -1e6);
        EXPECT_EQ(hi, 1e6);
        GetParamBounds(2, lo, hi);
        EXPECT_EQ(hi, 0.0);
    });
}

// Data along y = 2 x with the slope bounded to at most 1.5: every optimiser ends on the bound, and
// the model never sees a slope outside the bounds (their objective is 1E30 without an evaluation).
// Marquardt's final undamped step, which would jump to the unbounded minimum, is not taken.
TEST(NonlinearFit, MinimumOnABound) {
    OnFreshThread([] {
        Data d;
        for (int i = 1; i <= 10; ++i) {
            d.x.push_back(i);
            d.y.push_back(2 * i + 0.1 * std::sin(double(i)));
        }
        d.n = 10;
        SetParamBounds(1, 0.5, 1.5);
        SetClockSeed(3000000);
        int outside = 0;
        const TModelFunc model = [&](double x, const TVector& B) {
            outside += B[1] < 0.5 || B[1] > 1.5;
            return B[1] * x;
        };
        const TModelDerivProc deriv = [](double x, double, const TVector&, TVector& D) {
            D[1] = x;
        };
        struct Case {
            int optimizer;
            int code;
            double tol;
        };
        // BFGS's 10-step line search brackets the wall only coarsely; once it returns no move the
        // degenerate update stops the run with that search's -1. The genetic algorithm's
        // phenotypes, means of two alleles, seldom reach the edge of the box.
        const Case cases[] = {{OptimizerMarquardt, MathOk, 1e-9},
                              {OptimizerSimplex, MathOk, 1e-9},
                              {OptimizerBFGS, MathNoConvergence, 2e-3},
                              {OptimizerAnnealing, MathOk, 2e-3},
                              {OptimizerGenetic, MathOk, 0.03}};
        for (const Case& c : cases) {
            SCOPED_TRACE(Name(c.optimizer));
            SelectOptimizer(c.optimizer);
            outside = 0;
            TVector B{0, 1};
            TMatrix V;
            NonlinearFit(model, deriv, d.x, d.y, 1, d.n, 2000, 1e-10, B, 1, 1, V);
            EXPECT_EQ(LastMathError(), c.code);
            EXPECT_LE(B[1], 1.5);
            EXPECT_NEAR(B[1], 1.5, c.tol);
            EXPECT_EQ(outside, 0);
        }
    });
}

TEST(NonlinearFit, MarquardtWithoutIterationsGivesTheMatrixAtTheStart) {
    const Data d = Saturation(8);
    TVector B{0, 3, 0.5};
    TMatrix V;
    NonlinearFit(SaturationModel, SaturationDeriv, d.x, d.y, 1, d.n, 0, 1e-8, B, 1, 2, V);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(B, (TVector{0, 3, 0.5}));
    ExpectMatrixNear(V, InverseJTJ(d, B), 2, 1e-12);
}

// A straight line is linear in its parameters: the weighted nonlinear fit must agree with the
// weighted linear regression, its V included.
TEST(NonlinearFit, WeightedFitAgreesWithTheLinearRegression) {
    Data d;
    TVector S{0};
    TMatrix X{{0, 0}};
    for (int i = 1; i <= 9; ++i) {
        d.x.push_back(0.5 * i);
        d.y.push_back(2 - 0.7 * d.x[i] + 0.2 * std::cos(2.0 * i));
        S.push_back(0.1 + 0.05 * i);
        X.push_back({0, d.x[i]});
    }
    d.n = 9;
    TVector expectedB;
    TMatrix expectedV;
    WeightedMultiFit(X, d.y, S, 1, d.n, 1, true, expectedB, expectedV);
    ASSERT_EQ(LastMathError(), MathOk);

    TVector B{0, 1, 1};
    TMatrix V;
    WeightedNonlinearFit(LineModel, LineDeriv, d.x, d.y, S, 1, d.n, 100, 1e-10, B, 1, 2, V);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_NEAR(B[1], expectedB[0], 1e-10);
    EXPECT_NEAR(B[2], expectedB[1], 1e-10);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 2; ++k)
            EXPECT_NEAR(V[j][k], expectedV[j - 1][k - 1],
                        1e-10 * std::fabs(expectedV[j - 1][k - 1]));
}

// Calibration fits run on per-unit threads: fits running at the same time, each with its own
// optimiser and its own data (gone when its thread ends), give what they give alone.
TEST(NonlinearFit, FitsOnSeveralThreadsAtOnce) {
    struct Result {
        TVector B;
        TMatrix V;
        int code = 0;
    };
    auto fit = [](int opt, Result& r) {
        SelectOptimizer(opt);
        SetParamBounds(1, 0, 10);
        SetParamBounds(2, 0.01, 1);
        SetClockSeed(42000000);
        SetGeneticParams(60, 20, 0.6, 0.1, 0.5);
        auto d = std::make_unique<Data>(Saturation(10 + opt, 4 + opt, 0.2 + 0.05 * opt));
        r.B = {0, 1, 0.1};
        NonlinearFit(SaturationModel, SaturationDeriv, d->x, d->y, 1, d->n, 500, 1e-10, r.B, 1, 2,
                     r.V);
        r.code = LastMathError();
    };
    std::vector<Result> alone(5);
    for (int opt : AllOptimizers)
        OnFreshThread([&] { fit(opt, alone[opt]); });

    std::vector<Result> together(5);
    std::vector<std::thread> threads;
    for (int opt : AllOptimizers)
        threads.emplace_back([&, opt] { fit(opt, together[opt]); });
    for (std::thread& t : threads)
        t.join();

    for (int opt : AllOptimizers) {
        SCOPED_TRACE(Name(opt));
        EXPECT_EQ(together[opt].code, alone[opt].code);
        EXPECT_EQ(together[opt].B, alone[opt].B);
        EXPECT_EQ(together[opt].V, alone[opt].V);
    }
    EXPECT_EQ(alone[OptimizerMarquardt].code, MathOk);
    EXPECT_NEAR(alone[OptimizerMarquardt].B[2], 0.2, 0.01);
    EXPECT_EQ(CurrentOptimizer(), OptimizerMarquardt);
}

} // namespace
} // namespace kyt
