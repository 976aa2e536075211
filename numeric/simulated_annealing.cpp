/*
 * Minimises an objective over a box by simulated annealing, in NCycles cycles. The thread-local
 * parameters set by SetAnnealingParams control each cycle, and every cycle restarts from the best
 * point the previous one left in X. A cycle estimates a starting temperature from random probes,
 * then proposes moves one coordinate at a time. It accepts moves by the Metropolis rule, adapts
 * each coordinate's step size to its acceptance ratio, and cools by RT after every NT blocks of NS
 * sweeps. It stops on no accepted uphill move, a negligible temperature, or a best value near
 * zero.
 */
#include "numeric/simulated_annealing.h"

#include "numeric/constants.h"
#include "numeric/iteration_log.h"
#include "numeric/math_error.h"
#include "numeric/number_format.h"
#include "numeric/random_generators.h"
#include "numeric/sorting.h"

#include <cmath>
#include <string>
#include <vector>

namespace kyt {
namespace {

// The parameters are thread-local, so a change made with SetAnnealingParams affects only runs on
// the same thread.
thread_local TAnnealingParams annealingParams;
thread_local TIterationLog annealingLog;

constexpr int TemperatureProbes = 50;
// This value is 1/ln 2: for a rise d, exp(-d / T) equals 1/2 when T = d / ln 2.
constexpr double InvLn2 = 1.4426950408889634074;
// Threshold below which the temperature or the best value ends a cycle.
constexpr double Negligible = 1e-30;

// The median rise of the objective over random moves, scaled so that such a rise is accepted with
// probability 1/2 at the start; 1 when no move rose. Moves X through the box, one coordinate per
// probe, and leaves it at the last probe.
double InitialTemperature(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                          const TVector& Range, int Lb, int Ub) {
    // Slot 0 is a placeholder, because MedianOf is called over indices 1..count.
    TVector rises(1, 0.0); // the rises are kept at 1..count
    int k = Lb;
    double fp = Func(X);
    for (int probe = 0; probe < TemperatureProbes; ++probe) {
        X[k] = Xmin[k] + NextRandomReal() * Range[k];
        const double f1 = Func(X);
        if (f1 > fp)
            rises.push_back(f1 - fp);
        fp = f1;
        // Probes cycle through the coordinates Lb..Ub and wrap back to Lb.
        k = k < Ub ? k + 1 : Lb;
    }
    const int count = static_cast<int>(rises.size()) - 1;
    if (count == 0)
        return 1.0;
    // An objective that reaches infinity would give an infinite temperature that never falls below
    // the end of the cycle; the largest real still does.
    const double T = MedianOf(rises, 1, count, false) * InvLn2;
    return T <= MaxReal ? T : MaxReal;
}

void AnnealingCycle(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                    const TVector& Xmax, int Lb, int Ub, double& F) {
    const TAnnealingParams& p = annealingParams;
    // The working vectors are sized like X so they can be indexed Lb..Ub directly; each step
    // starts at half the coordinate's range.
    TVector range(X.size(), 0.0);
    TVector delta(X.size(), 0.0);
    std::vector<int> accepted(X.size(), 0);
    for (int i = Lb; i <= Ub; ++i) {
        range[i] = Xmax[i] - Xmin[i];
        delta[i] = range[i] / 2.0;
    }
    TVector xOpt(X);

    F = Func(X);
    double fMin = F;
    double T = InitialTemperature(Func, X, Xmin, range, Lb, Ub);

    for (int iter = 0;; ++iter) {
        int inc = 0;
        int acc = 0;
        for (int block = 0; block < p.NT; ++block) {
            for (int sweep = 0; sweep < p.NS; ++sweep) {
                for (int i = Lb; i <= Ub; ++i) {
                    const double kept = X[i];
                    // The proposed step is uniform in [-delta, +delta]; a point that leaves the
                    // box is redrawn uniformly inside it.
                    X[i] += (2.0 * NextRandomReal() - 1.0) * delta[i];
                    if (X[i] < Xmin[i] || X[i] > Xmax[i])
                        X[i] = Xmin[i] + NextRandomReal() * range[i];
                    const double f1 = Func(X);
                    const double dF = f1 - F;
                    bool accept = dF < 0.0;
                    if (!accept) {
                        ++inc;
                        // inc counts moves that do not lower F, and acc counts those accepted. A
                        // ratio above MaxExpArg rejects the move without calling exp, and a NaN dF
                        // is rejected because both comparisons are false.
                        accept = dF / T <= MaxExpArg && std::exp(-dF / T) > NextRandomReal();
                        if (accept)
                            ++acc;
                    }
                    if (accept) {
                        ++accepted[i];
                        F = f1;
                    } else {
                        X[i] = kept;
                    }
                    if (F < fMin) {
                        xOpt = X;
                        fMin = F;
                    }
                }
            }
            // Keep the acceptance ratio of each coordinate's moves between 0.4 and 0.6.
            for (int i = Lb; i <= Ub; ++i) {
                // The ratio counts acceptances over the NS sweeps of this block. A ratio of 0.8
                // doubles delta, up to the range; a ratio of 0.2 halves it.
                const double ratio = static_cast<double>(accepted[i]) / p.NS;
                if (ratio > 0.6) {
                    delta[i] *= 1.0 + 2.0 * (ratio - 0.6) / 0.4;
                    if (delta[i] > range[i])
                        delta[i] = range[i];
                } else if (ratio < 0.4) {
                    delta[i] /= 1.0 + 2.0 * (0.4 - ratio) / 0.4;
                }
                // The counter is cleared so each block is judged on its own moves.
                accepted[i] = 0;
            }
        }
        if (annealingLog.IsOn())
            annealingLog.WriteLine(IntegerText(iter, 4) + "   " + ExponentText(T, 12) + "   " +
                                   ExponentText(F, 12) + IntegerText(inc, 6) + IntegerText(acc, 6));
        // Cooling happens once per outer iteration, after all NT blocks.
        T *= p.RT;
        // A pass that accepted no uphill move ends the cycle, as does a negligible temperature or
        // a best value near zero.
        if (acc == 0 || T < Negligible || std::fabs(fMin) < Negligible)
            break;
    }

    // The best point seen replaces the current one, so the next cycle starts there.
    for (int i = Lb; i <= Ub; ++i)
        X[i] = xOpt[i];
    F = fMin;
}

} // namespace

// A value outside its accepted range is ignored and the previous setting is kept.
void SetAnnealingParams(int NT, int NS, int NCycles, double RT) {
    if (NT > 0)
        annealingParams.NT = NT;
    if (NS > 0)
        annealingParams.NS = NS;
    if (NCycles >= 1)
        annealingParams.NCycles = NCycles;
    if (RT > 0.0 && RT < 1.0)
        annealingParams.RT = RT;
}

TAnnealingParams AnnealingParams() {
    return annealingParams;
}

void OpenAnnealingLog(const std::filesystem::path& FileName) {
    annealingLog.Open(FileName);
}

void AnnealingMinimize(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                       const TVector& Xmax, int Lb, int Ub, double& F) {
    const TLogRun logRun(annealingLog);
    SetLastMathError(MathOk);
    // Seeding from the clock on each call makes repeated runs differ.
    SeedGenerator(ClockSeed());
    for (int cycle = 1; cycle <= annealingParams.NCycles; ++cycle) {
        if (annealingLog.IsOn()) {
            annealingLog.WriteLine("Simulated annealing: Cycle " + std::to_string(cycle));
            annealingLog.WriteLine("");
            annealingLog.WriteLine("Iter         T              F        Inc    Acc");
        }
        // F ends as the best value of the last cycle, which starts from the best point of the one
        // before.
        AnnealingCycle(Func, X, Xmin, Xmax, Lb, Ub, F);
    }
}

} // namespace kyt
