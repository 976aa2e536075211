#include "numeric/math_error.h"
#include "numeric/polynomial_fit.h"
#include "numeric/svd.h"

#include <cmath>
#include <cstddef>
#include <random>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// Time per call of the linear least-squares paths on problems far larger than a calibration
// meets: a degree-10 polynomial through 100,000 points by both methods, and the decomposition of
// a dense 200 x 200 matrix. Inputs come from a fixed seed, so runs compare. The decomposition
// runs in long double (x87 on x86-64, no vector units): about four times the time of a double
// one, for three to five more digits on ill-conditioned designs.

constexpr int Points = 100000;
constexpr int Degree = 10;

struct PolyData {
    TVector x;
    TVector y;
};

// Points 1..Points on [-1, 1] around a smooth curve, with a little noise: a well-posed degree-10
// fit, so both methods do their full work and succeed.
const PolyData& Data() {
    static const PolyData data = [] {
        PolyData d;
        d.x.assign(Points + 1, 0.0);
        d.y.assign(Points + 1, 0.0);
        std::mt19937 gen(20240611);
        std::normal_distribution<double> noise(0, 1e-3);
        for (int i = 1; i <= Points; ++i) {
            const double x = -1.0 + 2.0 * (i - 1) / (Points - 1);
            d.x[i] = x;
            d.y[i] = std::exp(x) * std::cos(3 * x) + noise(gen);
        }
        return d;
    }();
    return data;
}

void BM_PolyFitNormalEquations(benchmark::State& state) {
    const PolyData& d = Data();
    TVector B(Degree + 1);
    TMatrix V(Degree + 1, TVector(Degree + 1));
    for (auto _ : state) {
        PolyFit(d.x, d.y, 1, Points, Degree, B, V);
        benchmark::DoNotOptimize(B.data());
    }
    if (LastMathError() != MathOk)
        state.SkipWithError("PolyFit failed");
}
BENCHMARK(BM_PolyFitNormalEquations)->Unit(benchmark::kMillisecond);

void BM_PolyFitDecomposition(benchmark::State& state) {
    const PolyData& d = Data();
    TVector B(Degree + 1);
    TMatrix V(Degree + 1, TVector(Degree + 1));
    for (auto _ : state) {
        SVDPolyFit(d.x, d.y, 1, Points, Degree, 1e-15 * Points, B, V);
        benchmark::DoNotOptimize(B.data());
    }
    if (LastMathError() != MathOk)
        state.SkipWithError("SVDPolyFit failed");
}
BENCHMARK(BM_PolyFitDecomposition)->Unit(benchmark::kMillisecond);

// For scale: a calibration-sized fit, a cubic through 12 points, by both methods.
void BM_PolyFitCalibrationSize(benchmark::State& state) {
    const bool decomposition = state.range(0) != 0;
    TVector x(13);
    TVector y(13);
    for (int i = 1; i <= 12; ++i) {
        x[i] = 0.25 * i;
        y[i] = 0.1 + x[i] * (1.2 + x[i] * (-0.3 + 0.05 * x[i])) + 1e-3 * ((i * 7) % 5 - 2);
    }
    TVector B(4);
    TMatrix V(4, TVector(4));
    for (auto _ : state) {
        if (decomposition)
            SVDPolyFit(x, y, 1, 12, 3, 1.2e-14, B, V);
        else
            PolyFit(x, y, 1, 12, 3, B, V);
        benchmark::DoNotOptimize(B.data());
    }
    if (LastMathError() != MathOk)
        state.SkipWithError("fit failed");
}
BENCHMARK(BM_PolyFitCalibrationSize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The decomposition works in place, so each call gets a fresh copy of the matrix (the copy is
// under 1% of the time).
void BM_SVDecompose200(benchmark::State& state) {
    constexpr int N = 200;
    TMatrix original(N, TVector(N));
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> u(-1, 1);
    for (TVector& row : original)
        for (double& a : row)
            a = u(gen);
    TVector S;
    TMatrix V;
    for (auto _ : state) {
        TMatrix A = original;
        SVDecompose(A, 0, N - 1, N - 1, S, V);
        benchmark::DoNotOptimize(S.data());
    }
    if (LastMathError() != MathOk)
        state.SkipWithError("SVDecompose failed");
}
BENCHMARK(BM_SVDecompose200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
