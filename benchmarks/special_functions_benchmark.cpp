#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/quantiles.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// Each benchmark walks a fixed grid of arguments, so that every branch of the routine (series
// and continued fraction, Newton and bracketing, centre and tails) is in the mix; the rate is
// calls per second over the whole grid.

const std::vector<double> Shapes = {0.1, 0.5, 1, 2.5, 7, 20, 100, 1000};
const std::vector<double> Probabilities = {1e-10, 1e-4, 0.01, 0.05, 0.25,
                                           0.5,   0.75, 0.95, 0.99, 0.9999};

void BM_IGamma(benchmark::State& state) {
    const std::vector<double> xs = {0.01, 0.3, 1, 2, 5, 15, 60, 250, 1100};
    for (auto _ : state) {
        for (double a : Shapes)
            for (double x : xs)
                benchmark::DoNotOptimize(IGamma(a, x));
    }
    state.SetItemsProcessed(state.iterations() * Shapes.size() * xs.size());
}
BENCHMARK(BM_IGamma);

void BM_IBeta(benchmark::State& state) {
    const std::vector<double> xs = {1e-4, 0.05, 0.2, 0.45, 0.5, 0.7, 0.9, 0.99};
    for (auto _ : state) {
        for (double a : Shapes)
            for (double b : Shapes)
                for (double x : xs)
                    benchmark::DoNotOptimize(IBeta(a, b, x));
    }
    state.SetItemsProcessed(state.iterations() * Shapes.size() * Shapes.size() * xs.size());
}
BENCHMARK(BM_IBeta);

void BM_InvNorm(benchmark::State& state) {
    const std::vector<double> ps = {1e-300, 1e-20, 1e-8, 0.001, 0.1,   0.3,
                                    0.5,    0.7,   0.9,  0.95,  0.999, 1 - 1e-9};
    for (auto _ : state) {
        for (double p : ps)
            benchmark::DoNotOptimize(InvNorm(p));
    }
    state.SetItemsProcessed(state.iterations() * ps.size());
}
BENCHMARK(BM_InvNorm);

// Degrees of freedom as a calibration meets them (model and residual), and some larger.
void BM_InverseSnedecorF(benchmark::State& state) {
    const std::vector<int> nu1s = {1, 2, 3, 4, 5, 10};
    const std::vector<int> nu2s = {1, 2, 3, 5, 8, 13, 30, 100};
    for (auto _ : state) {
        for (int nu1 : nu1s)
            for (int nu2 : nu2s)
                for (double p : Probabilities)
                    benchmark::DoNotOptimize(InverseSnedecorF(nu1, nu2, p));
    }
    state.SetItemsProcessed(state.iterations() * nu1s.size() * nu2s.size() * Probabilities.size());
}
BENCHMARK(BM_InverseSnedecorF);

// The one call each calibration fit makes.
void BM_InverseSnedecorFAt95(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(InverseSnedecorF(3, 4, 0.95));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InverseSnedecorFAt95);

} // namespace
} // namespace kyt
