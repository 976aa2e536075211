#include "numeric/expression_evaluator.h"
#include "numeric/expression_fit.h"
#include "numeric/nonlinear_fit.h"

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

// The calibration's five-parameter model, parsed again at every evaluation as the fit does it.
constexpr const char* FiveParameter = "A+(D/(1+(X/C)^B)^E)";
const TVector Truth{0, 0.1, 3, 2, 1.5, 0.8};

// One model value: the variables assigned and the text evaluated.
void BM_FiveParameterValue(benchmark::State& state) {
    SetUserFunction(FiveParameter);
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UserFunctionValue(x, Truth));
        x = x < 4.0 ? x + 0.25 : 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiveParameterValue);

// The same text with a built-in call, which builds an argument vector.
void BM_ValueWithBuiltIn(benchmark::State& state) {
    SetUserFunction("A+D*Exp(-(X/C)^B)");
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UserFunctionValue(x, Truth));
        x = x < 4.0 ? x + 0.25 : 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueWithBuiltIn);

// A whole calibration fit of the five-parameter model to 8 standards by Marquardt, from ones.
void BM_FiveParameterFit(benchmark::State& state) {
    SelectOptimizer(OptimizerMarquardt);
    SetUserFunction(FiveParameter);
    TVector X{0};
    TVector Y{0};
    for (int i = 0; i < 8; ++i) {
        X.push_back(0.5 * i);
        Y.push_back(UserFunctionValue(0.5 * i, Truth));
    }
    for (auto _ : state) {
        TVector B{0, 1, 1, 1, 1, 1};
        TMatrix V;
        FitUserFunction(X, Y, 1, 8, 1000, 1e-6, B, V);
        benchmark::DoNotOptimize(B);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiveParameterFit)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kyt
