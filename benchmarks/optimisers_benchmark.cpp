// Time and objective evaluations per fit of Marquardt, Simplex and BFGS through the nonlinear fit
// driver, on three NIST StRD sets from both certified starts: Misra1a (lower difficulty, 14
// points), Rat43 (higher, 15 points, 4 parameters) and MGH09 (higher, 11 points, 4 parameters).
// The counters: "passes" is model evaluations over the data divided by the number of points
// (objective values plus the passes that gradients and Gauss-Newton matrices need), "jacobians" the
// derivative passes, "code" the fit's outcome.

#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kyt {
namespace {

struct NistSet {
    std::vector<std::vector<double>> start{{}, {}};
    TVector x{0.0};
    TVector y{0.0};
    int n = 0;
    int k = 0;
};

NistSet Read(const std::string& name) {
    NistSet set;
    std::ifstream in(std::string(KYT_NUMERIC_TEST_DATA) + "/nist/" + name + ".dat");
    const std::regex parameter(R"(^\s*b\d+\s*=\s*(\S+)\s+(\S+)\s+\S+\s+\S+\s*$)");
    std::smatch m;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNo < 61) {
            if (std::regex_match(line, m, parameter)) {
                set.start[0].push_back(std::stod(m[1]));
                set.start[1].push_back(std::stod(m[2]));
            }
            continue;
        }
        double yv = 0;
        double xv = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &yv, &xv) == 2) {
            set.y.push_back(yv);
            set.x.push_back(xv);
        }
    }
    set.n = static_cast<int>(set.x.size()) - 1;
    set.k = static_cast<int>(set.start[0].size());
    return set;
}

struct Model {
    const char* name;
    double (*f)(double, const TVector&);
    void (*d)(double, const TVector&, TVector&);
};

const Model Models[] = {
    {"Misra1a", [](double x, const TVector& B) { return B[1] * (1 - std::exp(-B[2] * x)); },
     [](double x, const TVector& B, TVector& D) {
         const double e = std::exp(-B[2] * x);
         D[1] = 1 - e;
         D[2] = B[1] * x * e;
     }},
    {"Rat43",
     [](double x, const TVector& B) {
         return B[1] / std::pow(1 + std::exp(B[2] - B[3] * x), 1 / B[4]);
     },
     [](double x, const TVector& B, TVector& D) {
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
     [](double x, const TVector& B, TVector& D) {
         const double num = x * x + x * B[2];
         const double den = x * x + x * B[3] + B[4];
         D[1] = num / den;
         D[2] = B[1] * x / den;
         D[3] = -B[1] * num * x / (den * den);
         D[4] = -B[1] * num / (den * den);
     }},
};

// Marquardt and BFGS with a relative Tol of 1E-10 and 1E-12, Simplex with an absolute 1E-12: the
// settings of the NIST accuracy test.
void Fit(benchmark::State& state, int set, int optimizer, int start) {
    const Model& model = Models[set];
    const NistSet data = Read(model.name);
    const int maxIter = optimizer == OptimizerSimplex ? 20000
                        : optimizer == OptimizerBFGS  ? 5000
                                                      : 1000;
    const double tol = optimizer == OptimizerMarquardt ? 1e-10 : 1e-12;
    long long values = 0;
    long long derivatives = 0;
    const TModelFunc f = [&](double x, const TVector& B) {
        ++values;
        return model.f(x, B);
    };
    const TModelDerivProc d = [&](double x, double, const TVector& B, TVector& D) {
        ++derivatives;
        model.d(x, B, D);
    };
    SelectOptimizer(optimizer);
    int code = 0;
    for (auto _ : state) {
        TVector B(data.k + 1, 0.0);
        for (int j = 1; j <= data.k; ++j)
            B[j] = data.start[start][j - 1];
        TMatrix V;
        NonlinearFit(f, d, data.x, data.y, 1, data.n, maxIter, tol, B, 1, data.k, V);
        code = LastMathError();
        benchmark::DoNotOptimize(B.data());
    }
    const double fits = static_cast<double>(state.iterations());
    state.counters["passes"] = static_cast<double>(values) / data.n / fits;
    state.counters["jacobians"] = static_cast<double>(derivatives) / data.n / fits;
    state.counters["code"] = code;
}

void Register() {
    const char* optimizers[] = {"Marquardt", "Simplex", "BFGS"};
    for (int set = 0; set < 3; ++set)
        for (int opt = 0; opt < 3; ++opt)
            for (int start = 0; start < 2; ++start)
                benchmark::RegisterBenchmark(
                    (std::string(Models[set].name) + "/" + optimizers[opt] + "/start" +
                     std::to_string(start + 1))
                        .c_str(),
                    [set, opt, start](benchmark::State& state) { Fit(state, set, opt, start); })
                    ->Unit(benchmark::kMicrosecond);
}

const int registered = (Register(), 0);

} // namespace
} // namespace kyt
