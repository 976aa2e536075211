#pragma once

#include "numeric/optimizer_callbacks.h"
#include "numeric/vector_matrix.h"

namespace kyt {

// Settings of the genetic algorithm, kept per thread.
struct TGeneticParams {
    int NP = 200;    // population size
    int NG = 40;     // number of generations
    double SR = 0.6; // survival rate: the best NP * SR individuals breed the rest
    double MR = 0.1; // mutation rate
    double HR = 0.5; // homozygote rate
};

// Stores each value that passes its test (NP > 0, NG > 0, each rate strictly between 0 and 1)
// and ignores the others.
void SetGeneticParams(int NP, int NG, double SR, double MR, double HR);
TGeneticParams GeneticParams();

// Genetic minimisation of Func inside the box Xmin[i]..Xmax[i], i = Lb..Ub. Each individual
// carries two alleles and a mixing weight per parameter; its phenotype, the weighted mean of its
// alleles, is the point evaluated. The library generator is reseeded from ClockSeed() at the
// start. X receives the best phenotype of all generations and F its value. Always code 0.
//
// With fewer than two survivors (NP * SR < 2) no children can be bred and the population changes
// by mutation only. The second parent is drawn again while it equals the first, at most 100 times
// (then the next survivor is taken). A child is bred again while it is worse than its worse
// parent, at most 100 times; the last one is kept.
void GeneticMinimize(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                     const TVector& Xmax, int Lb, int Ub, double& F);

} // namespace kyt
