#include "numeric/genetic_algorithm.h"
#include "numeric/iteration_log.h"
#include "numeric/math_error.h"
#include "numeric/metropolis_settings.h"
#include "numeric/random_generators.h"
#include "numeric/simulated_annealing.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// The library's settings and generator state are kept per thread: a body run on a new thread
// starts from the initial settings and leaves the test thread's alone.
void OnFreshThread(const std::function<void()>& body) {
    std::thread(body).join();
}

TEST(RandomGenerators, MultiplyWithCarry) {
    OnFreshThread([] {
        EXPECT_EQ(NextMWC(), 0u); // all lags and carries 0 on a new thread
        SeedMWC(0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(NextMWC(), 0u);
        SeedMWC(1);
        EXPECT_EQ(NextMWC(), 30903u);
        EXPECT_EQ(NextMWC(), 4817u); // 30903^2 mod 65536; the upper lag stays 0
        SeedGenerator(1);
        EXPECT_EQ(NextRandomInt(), 30903u);
    });
}

TEST(RandomGenerators, RealsStayStrictlyInsideTheUnitInterval) {
    // These seeds make the generator return 80000000 (hex) first, the smallest value as a signed
    // integer, and 7FFFFFFF third, the largest.
    SeedGenerator(2048u << 16);
    EXPECT_EQ(NextRandomReal(), 0.5 * 0x1p-32);
    SeedGenerator((42436u << 16) | 47617u);
    NextRandomInt();
    NextRandomInt();
    EXPECT_EQ(NextRandomReal(), 1 - 0.5 * 0x1p-32);

    SeedGenerator(12345);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const double r = NextRandomReal();
        ASSERT_GT(r, 0.0);
        ASSERT_LT(r, 1.0);
        sum += r;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

TEST(RandomGenerators, MersenneTwisterIsThePublishedOne) {
    SeedMT(5489);
    EXPECT_EQ(NextMT(), 3499211612u);
    SeedMT(1);
    EXPECT_EQ(NextMT(), 1791095845u);
}

TEST(RandomGenerators, ClockSeed) {
    OnFreshThread([] {
        const uint32_t seeds[] = {ClockSeed(), ClockSeed(), ClockSeed()};
        for (uint32_t s : seeds)
            EXPECT_LT(s, 100000000u);
        EXPECT_FALSE(seeds[0] == seeds[1] && seeds[1] == seeds[2]);
        SetClockSeed(4711);
        EXPECT_EQ(ClockSeed(), 4711u);
        SetClockSeed(std::nullopt);
        EXPECT_LT(ClockSeed(), 100000000u);
    });
}

TEST(StochasticSettings, OnlyValidValuesAreStored) {
    OnFreshThread([] {
        SetAnnealingParams(0, 20, 1, 1);
        TAnnealingParams a = AnnealingParams();
        EXPECT_EQ(a.NT, 5);
        EXPECT_EQ(a.NS, 20);
        EXPECT_EQ(a.NCycles, 1);
        EXPECT_EQ(a.RT, 0.9);
        SetAnnealingParams(7, -1, 0, 0.5);
        a = AnnealingParams();
        EXPECT_EQ(a.NT, 7);
        EXPECT_EQ(a.NS, 20);
        EXPECT_EQ(a.NCycles, 1);
        EXPECT_EQ(a.RT, 0.5);

        SetGeneticParams(0, 0, 0, 1, 0.25);
        TGeneticParams g = GeneticParams();
        EXPECT_EQ(g.NP, 200);
        EXPECT_EQ(g.NG, 40);
        EXPECT_EQ(g.SR, 0.6);
        EXPECT_EQ(g.MR, 0.1);
        EXPECT_EQ(g.HR, 0.25);
        SetGeneticParams(100, 10, 0.5, 0.2, 1);
        g = GeneticParams();
        EXPECT_EQ(g.NP, 100);
        EXPECT_EQ(g.NG, 10);
        EXPECT_EQ(g.SR, 0.5);
        EXPECT_EQ(g.MR, 0.2);
        EXPECT_EQ(g.HR, 0.25);

        EXPECT_EQ(MetropolisParams().Cycles, 10);
        SetMetropolisParams(5, 2000, 3000); // more saved than simulated: refused
        TMetropolisParams m = MetropolisParams();
        EXPECT_EQ(m.Cycles, 5);
        EXPECT_EQ(m.MaxSim, 2000);
        EXPECT_EQ(m.SavedSim, 1000);
        SetMetropolisParams(0, 0, 500); // the maximum of this call is 0
        m = MetropolisParams();
        EXPECT_EQ(m.Cycles, 5);
        EXPECT_EQ(m.MaxSim, 2000);
        EXPECT_EQ(m.SavedSim, 1000);
        SetMetropolisParams(0, 600, 500);
        EXPECT_EQ(MetropolisParams().SavedSim, 500);
    });
    // The test thread's settings are untouched.
    EXPECT_EQ(AnnealingParams().NS, 15);
}

// Rastrigin's function in two variables: a bowl covered with local minima at the integer points,
// the global one 0 at the origin. The box is off centre, its middle (1, 1) a local minimum.
double Rastrigin(const TVector& X) {
    double s = 20;
    for (int i = 1; i <= 2; ++i)
        s += X[i] * X[i] - 10 * std::cos(2 * std::numbers::pi * X[i]);
    return s;
}

const TVector BoxMin{0, -4.12, -4.12};
const TVector BoxMax{0, 6.12, 6.12};

enum class Method { Annealing, Genetic };

// One run from (3.5, -2.5) with a fixed seed; counts evaluations and those outside the box.
struct Outcome {
    TVector X;
    double F = 0;
    int evaluations = 0;
    int outside = 0;
};

Outcome Minimize(Method method, uint32_t seed, const TObjectiveFunc& f = Rastrigin) {
    Outcome o;
    const TObjectiveFunc counted = [&](const TVector& X) {
        ++o.evaluations;
        for (int i = 1; i <= 2; ++i)
            o.outside += X[i] < BoxMin[i] || X[i] > BoxMax[i];
        return f(X);
    };
    SetClockSeed(seed);
    o.X = {0, 3.5, -2.5};
    SetLastMathError(-9);
    if (method == Method::Annealing)
        AnnealingMinimize(counted, o.X, BoxMin, BoxMax, 1, 2, o.F);
    else
        GeneticMinimize(counted, o.X, BoxMin, BoxMax, 1, 2, o.F);
    SetClockSeed(std::nullopt);
    EXPECT_EQ(LastMathError(), MathOk);
    return o;
}

// Both leave the local minima (F >= 1 at the integer points) for the origin's basin. Annealing
// ends a cycle as soon as a temperature step accepts no uphill move, which can be early: three
// cycles, each restarted from the best point, make it dependable here; its last digits are not.
TEST(StochasticOptimizers, FindTheGlobalMinimumReproducibly) {
    OnFreshThread([] {
        SetAnnealingParams(5, 15, 3, 0.9);
        struct Case {
            Method method;
            double tolX;
            double tolF;
        };
        for (const Case c :
             {Case{Method::Annealing, 0.05, 0.2}, Case{Method::Genetic, 1e-3, 1e-5}}) {
            for (uint32_t seed : {65536u, 7770000u, 31415926u}) {
                SCOPED_TRACE(std::string(c.method == Method::Annealing ? "annealing" : "genetic") +
                             " seed " + std::to_string(seed));
                const Outcome a = Minimize(c.method, seed);
                EXPECT_NEAR(a.X[1], 0, c.tolX);
                EXPECT_NEAR(a.X[2], 0, c.tolX);
                EXPECT_LT(a.F, c.tolF);
                EXPECT_EQ(a.F, Rastrigin(a.X));
                EXPECT_EQ(a.outside, 0);
                const Outcome b = Minimize(c.method, seed);
                EXPECT_EQ(a.X, b.X);
                EXPECT_EQ(a.F, b.F);
                EXPECT_EQ(a.evaluations, b.evaluations);
            }
            EXPECT_NE(Minimize(c.method, 1000000).X, Minimize(c.method, 2000000).X);
        }
    });
}

// An objective that falls at every call: no move is ever uphill, so every annealing cycle ends
// after its first temperature step: 2 + 50 probes + NT * NS * 2 evaluations.
TEST(SimulatedAnnealing, CycleWithoutUphillMovesEndsAfterOneStep) {
    double next = 0;
    const TObjectiveFunc falling = [&](const TVector&) { return next -= 1; };
    EXPECT_EQ(Minimize(Method::Annealing, 5000000, falling).evaluations, 52 + 5 * 15 * 2);

    OnFreshThread([] {
        SetAnnealingParams(2, 3, 2, 0.5);
        double value = 0;
        const TObjectiveFunc f = [&](const TVector&) { return value -= 1; };
        EXPECT_EQ(Minimize(Method::Annealing, 5000000, f).evaluations, 2 * (52 + 2 * 3 * 2));
    });
}

TEST(SimulatedAnnealing, NegligibleMinimumEndsTheCycle) {
    const TObjectiveFunc zero = [](const TVector&) { return 0.0; };
    const Outcome o = Minimize(Method::Annealing, 5000000, zero);
    EXPECT_EQ(o.evaluations, 52 + 5 * 15 * 2);
    EXPECT_EQ(o.F, 0.0);
}

// An objective that is infinite at every other call: every rise the temperature probe collects is
// infinite, and so would be the temperature, which then never falls and accepts every level move.
// The run must still end (here when the temperature, from the largest real, falls below 1E-30).
TEST(SimulatedAnnealing, InfiniteObjectiveValuesStillEnd) {
    OnFreshThread([] {
        SetAnnealingParams(1, 1, 1, 0.9);
        int calls = 0;
        const TObjectiveFunc flicker = [&](const TVector&) { return ++calls % 2 ? 1.0 : HUGE_VAL; };
        const Outcome o = Minimize(Method::Annealing, 5000000, flicker);
        EXPECT_EQ(o.F, 1.0);
        EXPECT_LT(o.evaluations, 52 + 2 * 8000);
    });
}

TEST(SimulatedAnnealing, LogsOneLinePerTemperatureStep) {
    test::TempFolder folder;
    OnFreshThread([&] {
        SetOptimizerLogFolder(folder.path());
        SetAnnealingParams(0, 0, 2, 0); // two cycles
        OpenAnnealingLog("simann.txt");
        Minimize(Method::Annealing, 3000000);
        const std::string text = test::ReadFile(folder / "simann.txt");
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        std::vector<std::string> lines;
        for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos;
             pos = end + 2)
            lines.push_back(text.substr(pos, end - pos));

        // Iter, T and F, Inc and Acc.
        const std::regex step(R"(( {3}\d| {2}\d\d| \d{3}|\d{4}) {3} \d\.\d{3}E[-+]\d{4} {3})"
                              R"([ -]\d\.\d{3}E[-+]\d{4}( {5}\d| {4}\d\d| {3}\d{3}| {2}\d{4}))"
                              R"(( {5}\d| {4}\d\d| {3}\d{3}| {2}\d{4}))");
        int cycle = 0;
        int iter = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (lines[i].rfind("Simulated annealing", 0) == 0) {
                EXPECT_EQ(lines[i], "Simulated annealing: Cycle " + std::to_string(++cycle));
                ASSERT_LT(i + 2, lines.size());
                EXPECT_EQ(lines[i + 1], "");
                EXPECT_EQ(lines[i + 2], "Iter         T              F        Inc    Acc");
                i += 2;
                iter = 0;
            } else {
                ASSERT_TRUE(std::regex_match(lines[i], m, step)) << lines[i];
                EXPECT_EQ(std::stoi(m[1]), iter++);
                EXPECT_LE(std::stoi(m[3]), std::stoi(m[2])); // Acc counts among Inc
            }
        }
        EXPECT_EQ(cycle, 2);
        EXPECT_GT(lines.size(), 20u);

        // Logging ended with that run.
        Minimize(Method::Annealing, 3000000);
        EXPECT_EQ(test::ReadFile(folder / "simann.txt"), text);
    });
}

TEST(GeneticAlgorithm, FewerThanTwoSurvivorsOnlyMutate) {
    OnFreshThread([] {
        for (int np : {1, 3}) {
            SetGeneticParams(np, 10, 0.5, 0.1, 0.5); // 0 and 1 survivors
            const Outcome o = Minimize(Method::Genetic, 11000000);
            EXPECT_EQ(o.evaluations, np * 11);
            EXPECT_EQ(o.outside, 0);
            EXPECT_EQ(o.F, Rastrigin(o.X));
        }
    });
}

// Every child of an objective that rises at every call is worse than both parents: each is made
// 100 times and the last one kept.
TEST(GeneticAlgorithm, ChildRetriesAreCapped) {
    OnFreshThread([] {
        SetGeneticParams(10, 3, 0.6, 0.1, 0.5); // 6 survivors, 4 children per generation
        double value = 0;
        const TObjectiveFunc rising = [&](const TVector&) { return value += 1; };
        const Outcome o = Minimize(Method::Genetic, 123456789, rising);
        EXPECT_EQ(o.evaluations, 10 * 4 + 3 * 4 * 100);
        EXPECT_EQ(o.F, 1.0); // the first evaluation
    });
}

// Seeded below 65536 the generator's reals all lie within 2^-16 of 1/2, so every parent draw
// gives the same survivor; the run still ends, with every child bred.
TEST(GeneticAlgorithm, DegenerateGeneratorStillEnds) {
    const Outcome o = Minimize(Method::Genetic, 11);
    EXPECT_GE(o.evaluations, 200 * 41 + 40 * 80);
    EXPECT_EQ(o.outside, 0);
    EXPECT_EQ(o.F, Rastrigin(o.X));
}

} // namespace
} // namespace kyt
