#pragma once

#include <filesystem>
#include <string>

namespace kyt {

// The controls of the algorithm dialog as plain values, with their defaults.
struct TAlgorithmChoice {
    // Linear regression: 0 Gauss-Jordan, 1 singular value decomposition.
    int LinearMethod = 1;
    int SVDTolExponent = -15; // -20..-1
    // Nonlinear regression: 0 Marquardt, 1 Simplex, 2 BFGS, 3 simulated annealing, 4 genetic
    // algorithm, 5 Metropolis-Hastings.
    int Optimizer = 0;
    bool Estimate = true;
    bool Show = true;
    int MaxIter = 1000;     // 0..10000
    int TolExponent = -6;   // -10..-1
    bool LogFile = false;   // the iteration log of Marquardt, Simplex or BFGS
    int SACycles = 1;       // 1..10
    int SALoopsAtT = 5;     // 1..100
    int SALoopsAdjust = 15; // 1..100
    int SAReduction = 90;   // %, 1..100
    bool SALogFile = false;
    int GAPopulation = 200; // 100..1000
    int GAGenerations = 40; // 10..100
    int GASurvival = 60;    // %
    int GAMutation = 10;    // %
    int GAHomozygotes = 50; // %
    int MCMCCycles = 10;    // 1..100
    int MCMCMaxSim = 1000;  // 100..10000
    int MCMCSavedSim = 1000;
    std::string MCMCFile = "mcmc.txt";
};

inline constexpr int OptimizerMetropolis = 5;

int GetMaxIter(const TAlgorithmChoice& c);
// 10^TolExponent and 10^SVDTolExponent.
double GetTol(const TAlgorithmChoice& c);
double GetSVDTol(const TAlgorithmChoice& c);
bool GetEstParam(const TAlgorithmChoice& c);
// True for the three stochastic optimisers, else "Show".
bool GetShowParam(const TAlgorithmChoice& c);

// Which option groups the nonlinear page shows for the chosen optimiser.
struct TAlgorithmGroups {
    bool InitialAndOptions = false, SA = false, GA = false, MCMC = false;
};
TAlgorithmGroups AlgorithmGroups(int optimizer);

// OK of the dialog, on this thread's library settings: the chosen optimiser's settings, the
// optimiser (Metropolis-Hastings keeps the one selected before) and the iteration logs asked
// for ("marquard.txt", "simplex.txt", "bfgs.txt", "simann.txt", relative to the working
// directory). A log that cannot be created throws std::system_error.
void AcceptAlgorithm(const TAlgorithmChoice& c);

// The library's number format for the "Numeric format" dialog's controls; returns the example
// text, -1.2345 in that format.
std::string ApplyNumberFormatChoice(bool expoNotation, int before, int after, bool trailingZeros);

} // namespace kyt
