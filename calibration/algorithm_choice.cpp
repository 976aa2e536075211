/*
 * Turns the algorithm dialog's plain values into the numerical library's settings. The getters
 * read the choice, with each tolerance stored as a power-of-ten exponent. AlgorithmGroups picks
 * the option groups to show. AcceptAlgorithm applies the chosen optimiser's parameters, then
 * selects the optimiser, then opens the logs asked for.
 */
#include "calibration/algorithm_choice.h"

#include "numeric/bfgs.h"
#include "numeric/genetic_algorithm.h"
#include "numeric/marquardt.h"
#include "numeric/metropolis_settings.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/number_format.h"
#include "numeric/simplex.h"
#include "numeric/simulated_annealing.h"

#include <cmath>

namespace kyt {

int GetMaxIter(const TAlgorithmChoice& c) {
    return c.MaxIter;
}

double GetTol(const TAlgorithmChoice& c) {
    // TolExponent -6 gives 1e-6.
    return std::pow(10.0, c.TolExponent);
}

double GetSVDTol(const TAlgorithmChoice& c) {
    return std::pow(10.0, c.SVDTolExponent);
}

bool GetEstParam(const TAlgorithmChoice& c) {
    return c.Estimate;
}

bool GetShowParam(const TAlgorithmChoice& c) {
    // With the header's numbering, annealing 3, genetic 4 and Metropolis 5 all satisfy this test,
    // whatever Show says.
    return c.Optimizer >= OptimizerAnnealing || c.Show;
}

TAlgorithmGroups AlgorithmGroups(int optimizer) {
    TAlgorithmGroups g;
    // Marquardt, Simplex and BFGS (0 to 2) share the initial-values and options group.
    g.InitialAndOptions = optimizer <= OptimizerBFGS;
    g.SA = optimizer == OptimizerAnnealing;
    g.GA = optimizer == OptimizerGenetic;
    g.MCMC = optimizer == OptimizerMetropolis;
    return g;
}

void AcceptAlgorithm(const TAlgorithmChoice& c) {
    switch (c.Optimizer) {
    case OptimizerAnnealing:
        // Percent fields become fractions: an SAReduction of 90 is passed as 0.9.
        SetAnnealingParams(c.SALoopsAtT, c.SALoopsAdjust, c.SACycles, c.SAReduction / 100.0);
        break;
    case OptimizerGenetic:
        SetGeneticParams(c.GAPopulation, c.GAGenerations, c.GASurvival / 100.0,
                         c.GAMutation / 100.0, c.GAHomozygotes / 100.0);
        break;
    case OptimizerMetropolis:
        SetMetropolisParams(c.MCMCCycles, c.MCMCMaxSim, c.MCMCSavedSim);
        break;
    default:
        break;
    }
    if (c.Optimizer != OptimizerMetropolis)
        SelectOptimizer(c.Optimizer);
    // LogFile opens a log only for Marquardt, Simplex or BFGS; annealing has its own flag below.
    if (c.LogFile) {
        switch (c.Optimizer) {
        case OptimizerMarquardt:
            OpenMarquardtLog("marquard.txt");
            break;
        case OptimizerSimplex:
            OpenSimplexLog("simplex.txt");
            break;
        case OptimizerBFGS:
            OpenBFGSLog("bfgs.txt");
            break;
        default:
            break;
        }
    }
    if (c.SALogFile && c.Optimizer == OptimizerAnnealing)
        OpenAnnealingLog("simann.txt");
}

std::string ApplyNumberFormatChoice(bool expoNotation, int before, int after, bool trailingZeros) {
    // Exponent notation with after 4 gives width 14. Fixed notation with before 2 and after 4
    // gives width 9.
    const int width = expoNotation ? after + 10 : before + after + 3;
    SetNumberFormat(width, after, expoNotation, trailingZeros);
    return FormatNumber(-1.2345);
}

} // namespace kyt
