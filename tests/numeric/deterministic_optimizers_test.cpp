#include "numeric/bfgs.h"
#include "numeric/constants.h"
#include "numeric/iteration_log.h"
#include "numeric/line_search.h"
#include "numeric/marquardt.h"
#include "numeric/math_error.h"
#include "numeric/number_format.h"
#include "numeric/simplex.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// A smooth test function with everything the minimisers ask of it. Points use indices 1..n.
struct TestFunction {
    const char* name;
    TObjectiveFunc f;
    TGradientProc gradient;
    THessGradProc hessGrad; // half gradient, Gauss-Newton half Hessian
    TVector start;
    TVector minimum;
    double fmin;
};

// Rosenbrock's valley as the sum of squares of r1 = 10 (y - x^2), r2 = 1 - x and r3 = 1. The
// constant residual keeps the minimum above 0 as in any real fit: at an exact 0 no Marquardt trial
// can succeed (see ObjectiveAlreadyZeroEndsWithLambdaTooLarge).
TestFunction Rosenbrock() {
    return {"Rosenbrock",
            [](const TVector& X) {
                return 100 * std::pow(X[2] - X[1] * X[1], 2) + std::pow(1 - X[1], 2) + 1;
            },
            [](const TVector& X, TVector& G) {
                G[1] = -400 * X[1] * (X[2] - X[1] * X[1]) - 2 * (1 - X[1]);
                G[2] = 200 * (X[2] - X[1] * X[1]);
            },
            [](const TVector& X, TVector& G, TMatrix& H) {
                const double r1 = 10 * (X[2] - X[1] * X[1]);
                const double r2 = 1 - X[1];
                const double j11 = -20 * X[1];
                G[1] = j11 * r1 - r2;
                G[2] = 10 * r1;
                H[1][1] = j11 * j11 + 1;
                H[1][2] = H[2][1] = 10 * j11;
                H[2][2] = 100;
            },
            {0, -1.2, 1},
            {0, 1, 1},
            1};
}

// 0.5 + sum of a_i (x_i - c_i)^2 with curvatures 1, 10 and 100.
const double BowlA[] = {0, 1, 10, 100};
const double BowlC[] = {0, 1, -2, 3};

TestFunction Bowl() {
    return {"Bowl",
            [](const TVector& X) {
                double s = 0.5;
                for (int i = 1; i <= 3; ++i)
                    s += BowlA[i] * std::pow(X[i] - BowlC[i], 2);
                return s;
            },
            [](const TVector& X, TVector& G) {
                for (int i = 1; i <= 3; ++i)
                    G[i] = 2 * BowlA[i] * (X[i] - BowlC[i]);
            },
            [](const TVector& X, TVector& G, TMatrix& H) {
                for (int i = 1; i <= 3; ++i) {
                    G[i] = BowlA[i] * (X[i] - BowlC[i]);
                    for (int j = 1; j <= 3; ++j)
                        H[i][j] = i == j ? BowlA[i] : 0.0;
                }
            },
            {0, 4, 5, -6},
            {0, 1, -2, 3},
            0.5};
}

int Dim(const TestFunction& t) {
    return static_cast<int>(t.start.size()) - 1;
}

enum class Minimizer { Marquardt, BFGS, Simplex };

const char* Name(Minimizer m) {
    switch (m) {
    case Minimizer::Marquardt:
        return "Marquardt";
    case Minimizer::BFGS:
        return "BFGS";
    case Minimizer::Simplex:
        return "Simplex";
    }
    return "";
}

// Runs one minimiser on t from X; returns the code.
int Minimize(Minimizer m, const TestFunction& t, TVector& X, int maxIter, double tol, double& F) {
    const int n = Dim(t);
    TVector G(n + 1, 0.0);
    TMatrix Hinv;
    double det = 0;
    switch (m) {
    case Minimizer::Marquardt:
        MarquardtMinimize(t.f, t.hessGrad, X, 1, n, maxIter, tol, F, G, Hinv, det);
        break;
    case Minimizer::BFGS:
        BFGSMinimize(t.f, t.gradient, X, 1, n, maxIter, tol, F, G, Hinv);
        break;
    case Minimizer::Simplex:
        SimplexMinimize(t.f, X, 1, n, maxIter, tol, F);
        break;
    }
    return LastMathError();
}

TEST(DeterministicOptimizers, FindTheMinimumOfSmoothFunctions) {
    struct Case {
        TestFunction t;
        Minimizer m;
        double tol;
        int code;
    };
    // Near a minimum BFGS's short line search stops seeing the objective change once the steps
    // fall below about the square root of the rounding error; it may then return its start point,
    // and the degenerate update ends the run with that line search's code (-1 on the bowl).
    const Case cases[] = {
        {Rosenbrock(), Minimizer::Marquardt, 1e-10, MathOk},
        {Rosenbrock(), Minimizer::BFGS, 1e-7, MathOk},
        {Rosenbrock(), Minimizer::Simplex, 1e-10, MathOk},
        {Bowl(), Minimizer::Marquardt, 1e-10, MathOk},
        {Bowl(), Minimizer::BFGS, 1e-7, MathNoConvergence},
        {Bowl(), Minimizer::Simplex, 1e-10, MathOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t.name) + " by " + Name(c.m));
        TVector X = c.t.start;
        double F = -1;
        EXPECT_EQ(Minimize(c.m, c.t, X, 10000, c.tol, F), c.code);
        for (int i = 1; i <= Dim(c.t); ++i)
            EXPECT_NEAR(X[i], c.t.minimum[i], 1e-6);
        EXPECT_EQ(F, c.t.f(X));
        EXPECT_NEAR(F, c.t.fmin, 1e-12);
    }
}

// The iteration limit: a run that converges in its last allowed iteration reports 0 (Marquardt,
// BFGS); Simplex counts one pass beyond its last and reports -1 after the very same passes.
TEST(DeterministicOptimizers, ConvergenceInTheLastAllowedIteration) {
    const TestFunction t = Rosenbrock();
    for (Minimizer m : {Minimizer::Marquardt, Minimizer::BFGS, Minimizer::Simplex}) {
        SCOPED_TRACE(Name(m));
        int needed = 0; // the smallest limit that lets the run converge
        double F = 0;
        TVector converged;
        for (int limit = 1; limit <= 10000 && needed == 0; ++limit) {
            converged = t.start;
            if (Minimize(m, t, converged, limit, 1e-8, F) == MathOk)
                needed = limit;
        }
        ASSERT_GT(needed, 2);
        TVector X = t.start;
        EXPECT_EQ(Minimize(m, t, X, needed - 1, 1e-8, F), MathNoConvergence);
        if (m == Minimizer::Simplex)
            EXPECT_EQ(X, converged);
        else
            EXPECT_NE(X, converged);
    }
}

TEST(Marquardt, ObjectiveAlreadyZeroEndsWithLambdaTooLarge) {
    TestFunction t = Bowl();
    const TObjectiveFunc bowl = t.f;
    t.f = [&](const TVector& P) { return bowl(P) - 0.5; };
    TVector X = t.minimum;
    double F = -1;
    EXPECT_EQ(Minimize(Minimizer::Marquardt, t, X, 100, 1e-8, F), MathLambdaTooLarge);
    EXPECT_EQ(F, 0.0);
    // The point returned is the one F belongs to, not the last failed trial's.
    EXPECT_EQ(X, t.minimum);
}

TEST(Marquardt, NoIterationInvertsTheUndampedMatrixAtTheStart) {
    const TestFunction t = Bowl();
    TVector X = t.start;
    TVector G(4, 0.0);
    TMatrix Hinv;
    double F = 0;
    double det = 0;
    MarquardtMinimize(t.f, t.hessGrad, X, 1, 3, 0, 1e-8, F, G, Hinv, det);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(X, t.start);
    EXPECT_EQ(F, t.f(t.start));
    EXPECT_DOUBLE_EQ(det, 1000.0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(Hinv[i][j], i == j ? 1 / BowlA[i] : 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(G[1], BowlA[1] * (t.start[1] - BowlC[1]));
}

TEST(Marquardt, SingularSystem) {
    const TestFunction t = Bowl();
    const THessGradProc flat = [](const TVector&, TVector& G, TMatrix& H) {
        for (int i = 1; i <= 3; ++i) {
            G[i] = 1;
            for (int j = 1; j <= 3; ++j)
                H[i][j] = 0;
        }
    };
    TVector X = t.start;
    TVector G;
    TMatrix Hinv;
    double F = 0;
    double det = 0;
    MarquardtMinimize(t.f, flat, X, 1, 3, 100, 1e-8, F, G, Hinv, det);
    EXPECT_EQ(LastMathError(), MathSingular);
    EXPECT_EQ(X, t.start);
    EXPECT_EQ(F, t.f(t.start));
}

TEST(BFGS, FlatStartEndsAtOnce) {
    const TestFunction t = Bowl();
    const TVector start = t.minimum; // gradient exactly 0
    TVector X = start;
    double F = -1;
    int calls = 0;
    TestFunction counted = t;
    counted.f = [&](const TVector& P) {
        ++calls;
        return t.f(P);
    };
    EXPECT_EQ(Minimize(Minimizer::BFGS, counted, X, 100, 1e-8, F), MathOk);
    EXPECT_EQ(X, start);
    EXPECT_EQ(F, t.f(start));
    EXPECT_EQ(calls, 1);
}

TEST(BFGS, NoIterationLeavesThePointAndReturnsTheIdentity) {
    const TestFunction t = Rosenbrock();
    TVector X = t.start;
    TVector G(3, 0.0);
    TMatrix Hinv(3, TVector(3, 7.0));
    double F = 0;
    BFGSMinimize(t.f, t.gradient, X, 1, 2, 0, 1e-8, F, G, Hinv);
    EXPECT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(X, t.start);
    EXPECT_EQ(F, t.f(t.start));
    EXPECT_EQ(Hinv[1], (TVector{7, 1, 0}));
    EXPECT_EQ(Hinv[2], (TVector{7, 0, 1}));
    EXPECT_DOUBLE_EQ(G[2], 200 * (1 - 1.44));
}

TEST(Simplex, IterationLimits) {
    const TestFunction t = Bowl();
    TVector X = t.start;
    double F = 0;
    EXPECT_EQ(Minimize(Minimizer::Simplex, t, X, 0, 1e-8, F), MathOk);
    EXPECT_EQ(X, t.start);
    EXPECT_EQ(F, t.f(t.start));
    // One pass with a tolerance it meets at once still reports the limit.
    EXPECT_EQ(Minimize(Minimizer::Simplex, t, X, 1, 1e6, F), MathNoConvergence);
    EXPECT_EQ(F, t.f(X));
}

TEST(Simplex, CoordinateStartingAtZeroNeverMoves) {
    const TestFunction t = Bowl();
    TVector X{0, 0, 5, -6};
    double F = 0;
    EXPECT_EQ(Minimize(Minimizer::Simplex, t, X, 10000, 1e-10, F), MathOk);
    EXPECT_EQ(X[1], 0.0);
    EXPECT_NEAR(X[2], -2, 1e-6);
    EXPECT_NEAR(X[3], 3, 1e-6);
}

TEST(LineSearch, FindsTheMinimumInEitherDirection) {
    struct Case {
        double minimum;
        double r;
    };
    for (const Case c : {Case{3, 0.1}, Case{-3, 0.1}, Case{3, -1}, Case{0.02, 5}}) {
        SCOPED_TRACE(c.minimum);
        const TObjectiveFunc f = [&](const TVector& X) {
            return std::pow(X[1] - c.minimum, 2) + std::pow(X[2] - 2 * c.minimum, 2);
        };
        TVector X{9, 0, 0};
        const TVector direction{9, 1, 2};
        double R = c.r;
        double F = -1;
        LineSearch(f, X, direction, 1, 2, R, 100, 1e-6, F);
        EXPECT_EQ(LastMathError(), MathOk);
        EXPECT_NEAR(R, c.minimum, 1e-5);
        EXPECT_EQ(X[0], 9.0);
        EXPECT_EQ(X[1], R);
        EXPECT_EQ(X[2], 2 * R);
        EXPECT_EQ(F, f(X));
    }
}

TEST(LineSearch, IterationLimit) {
    const TObjectiveFunc f = [](const TVector& X) { return std::pow(X[1] - 3, 2); };
    TVector X{0, 0};
    double R = 0.1;
    double F = 0;
    LineSearch(f, X, TVector{0, 1}, 1, 1, R, 2, 1e-6, F);
    EXPECT_EQ(LastMathError(), MathNoConvergence);
    EXPECT_LT(F, 9.0);
    EXPECT_EQ(X[1], R);
}

TEST(LineSearch, SmallRelativeChange) {
    struct Case {
        double x;
        double ref;
        bool small;
    };
    const Case cases[] = {
        {1.0 + 5e-7, 1.0, true},    // relative change below Tol
        {1.0 + 2e-6, 1.0, false},   //
        {1e-17, 0.0, true},         // absolute floor MachineEpsilon at a zero reference
        {3e-16, 0.0, false},        //
        {-100.00005, -100.0, true}, // relative to |ref|
        {-100.0002, -100.0, false}, //
        {std::nan(""), 1.0, false}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SmallRelativeChange(TVector{0, 1, c.x}, TVector{0, 1, c.ref}, 1, 2, 1e-6),
                  c.small);
    }
    // Every coordinate counts; those outside the range do not.
    EXPECT_FALSE(SmallRelativeChange(TVector{0, 2, 1}, TVector{0, 1, 1}, 1, 2, 1e-6));
    EXPECT_TRUE(SmallRelativeChange(TVector{5, 1, 1}, TVector{0, 1, 1}, 1, 2, 1e-6));
}

// Iteration logs.

std::vector<std::string> LogLines(const std::filesystem::path& path) {
    const std::string text = test::ReadFile(path);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(begin, text.size()) << "every line ends with CR LF";
    return lines;
}

class IterationLogs : public ::testing::Test {
protected:
    void SetUp() override { SetOptimizerLogFolder(folder.path()); }
    void TearDown() override { SetOptimizerLogFolder({}); }
    test::TempFolder folder;
};

TEST_F(IterationLogs, MarquardtLogsOneRunPerOpening) {
    const TestFunction t = Rosenbrock();
    OpenMarquardtLog("marquard.txt");
    TVector X = t.start;
    double F = 0;
    ASSERT_EQ(Minimize(Minimizer::Marquardt, t, X, 1000, 1e-8, F), MathOk);

    const std::vector<std::string> lines = LogLines(folder / "marquard.txt");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Marquardt");
    EXPECT_EQ(lines[1], "Iter         F            Lambda");
    EXPECT_EQ(lines[2], "   0    2.520E+0001    1.000E-0002");
    // One line per iteration, then the final one with Lambda 0 and the final F.
    const std::size_t iterations = lines.size() - 3;
    for (std::size_t i = 0; i + 3 < lines.size(); ++i)
        EXPECT_EQ(lines[2 + i].substr(0, 4), IntegerText(static_cast<long long>(i), 4));
    EXPECT_EQ(lines.back(), IntegerText(static_cast<long long>(iterations), 4) + "   " +
                                ExponentText(F, 12) + "    0.000E+0000");

    // The second run finds logging off.
    const std::string before = test::ReadFile(folder / "marquard.txt");
    X = t.start;
    Minimize(Minimizer::Marquardt, t, X, 1000, 1e-8, F);
    EXPECT_EQ(test::ReadFile(folder / "marquard.txt"), before);
}

TEST_F(IterationLogs, BFGSAndSimplexLogs) {
    const TestFunction t = Bowl();
    double F = 0;
    OpenBFGSLog("bfgs.txt");
    TVector X = t.start;
    ASSERT_EQ(Minimize(Minimizer::BFGS, t, X, 1000, 1e-6, F), MathOk);
    std::vector<std::string> lines = LogLines(folder / "bfgs.txt");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "BFGS");
    EXPECT_EQ(lines[1], "Iter         F");
    EXPECT_EQ(lines[2], "   0    8.600E+0003");
    EXPECT_EQ(lines[3].substr(0, 7), "   1   ");

    OpenSimplexLog("simplex.txt");
    X = t.start;
    ASSERT_EQ(Minimize(Minimizer::Simplex, t, X, 1000, 1e-8, F), MathOk);
    lines = LogLines(folder / "simplex.txt");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Simplex");
    EXPECT_EQ(lines[1], "Iter         F");
    EXPECT_EQ(lines[2].substr(0, 7), "   1   ");
    EXPECT_EQ(lines.back(), IntegerText(static_cast<long long>(lines.size() - 2), 4) + "   " +
                                ExponentText(F, 12));
}

TEST_F(IterationLogs, LogThatCannotBeCreated) {
    EXPECT_THROW(OpenMarquardtLog(folder / "missing" / "marquard.txt"), std::system_error);
    // Logging stayed off: the run writes nothing anywhere.
    const TestFunction t = Bowl();
    TVector X = t.start;
    double F = 0;
    Minimize(Minimizer::Marquardt, t, X, 1000, 1e-8, F);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(IterationLogs, RelativeNamesGoToTheWorkingDirectoryByDefault) {
    SetOptimizerLogFolder({});
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    OpenSimplexLog("simplex.txt");
    std::filesystem::current_path(saved);
    const TestFunction t = Bowl();
    TVector X = t.start;
    double F = 0;
    Minimize(Minimizer::Simplex, t, X, 5, 1e-8, F);
    EXPECT_EQ(LogLines(folder / "simplex.txt").size(), 2u + 5u);
}

} // namespace
} // namespace kyt
