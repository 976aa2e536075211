/*
 * Minimises a function over a box with a genetic algorithm. GeneticMinimize reseeds the generator
 * and builds a TGeneticRun. The run fills the population at random and ranks it, then for NG
 * generations breeds and mutates and ranks again. The settings live in a per-thread TGeneticParams
 * that SetGeneticParams writes and GeneticParams reads. Each individual holds two alleles and a
 * weight per parameter, and its phenotype is the point passed to the objective. Rank sorts the
 * rows best first, which NextGeneration relies on when it treats rows 1..survivors_ as parents.
 */
#include "numeric/genetic_algorithm.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/random_generators.h"

#include <algorithm>
#include <utility>

namespace kyt {
namespace {

// Each thread has its own copy. A run reads NP and SR when constructed, and NG, MR and HR while it
// runs.
thread_local TGeneticParams geneticParams;

constexpr int MaxChildAttempts = 100;
// A generator seeded below 65536 keeps its upper half 0 and draws reals that all lie within
// 2^-16 of 1/2: redrawing a second parent could then never end.
constexpr int MaxParentDraws = 100;

// The population: individuals 1..NP, each a row of the four matrices (parameters over Lb..Ub)
// and a value.
struct TPopulation {
    TMatrix a1;
    TMatrix a2;
    TMatrix u;
    TMatrix p;
    TVector value;
};

// Holds references to the objective and to Xmin, so both must outlive the run; GeneticMinimize
// creates and runs it within one call.
class TGeneticRun {
public:
    TGeneticRun(const TObjectiveFunc& func, const TVector& xmin, const TVector& xmax, int lb,
                int ub)
        : func_(func), xmin_(xmin), lb_(lb), ub_(ub), np_(geneticParams.NP) {
        // Width of the box per parameter, used to scale each random draw into it.
        AllocVector(range_, ub);
        for (int j = lb; j <= ub; ++j)
            range_[j] = xmax[j] - xmin[j];
        // The integer part of NP * SR: both are positive.
        survivors_ = static_cast<int>(np_ * geneticParams.SR);
        for (TMatrix* m : {&pop_.a1, &pop_.a2, &pop_.u, &pop_.p})
            AllocMatrix(*m, np_, ub);
        AllocVector(pop_.value, np_);
    }

    void Run(TVector& X, double& F) {
        F = MaxReal;
        for (int i = 1; i <= np_; ++i)
            RandomIndividual(i);
        Rank(X, F);
        // Every generation ends with Rank, so the rows stay sorted for the next round of parent
        // picks.
        for (int g = 0; g < geneticParams.NG; ++g) {
            NextGeneration();
            Rank(X, F);
        }
    }

private:
    void Phenotype(int i) {
        for (int j = lb_; j <= ub_; ++j)
            pop_.p[i][j] = pop_.u[i][j] * pop_.a1[i][j] + (1.0 - pop_.u[i][j]) * pop_.a2[i][j];
    }

    void RandomIndividual(int i) {
        for (int j = lb_; j <= ub_; ++j) {
            pop_.a1[i][j] = xmin_[j] + NextRandomReal() * range_[j];
            pop_.a2[i][j] = xmin_[j] + NextRandomReal() * range_[j];
            pop_.u[i][j] = NextRandomReal();
        }
        Phenotype(i);
    }

    // Evaluates everyone, sorts by value (selection sort: the first smallest of j..NP moves to j)
    // and keeps the best phenotype ever seen in X.
    void Rank(TVector& X, double& F) {
        for (int i = 1; i <= np_; ++i)
            pop_.value[i] = func_(pop_.p[i]);
        for (int j = 1; j < np_; ++j) {
            int k = j;
            for (int i = j + 1; i <= np_; ++i)
                if (pop_.value[i] < pop_.value[k])
                    k = i;
            if (k != j) {
                // Swapping whole rows keeps each individual's alleles, weights, phenotype and
                // value together.
                std::swap(pop_.value[j], pop_.value[k]);
                for (TMatrix* m : {&pop_.a1, &pop_.a2, &pop_.u, &pop_.p})
                    std::swap((*m)[j], (*m)[k]);
            }
        }
        // F starts at MaxReal in Run, so the first ranking stores a point unless every value is at
        // least MaxReal.
        if (pop_.value[1] < F) {
            F = pop_.value[1];
            for (int j = lb_; j <= ub_; ++j)
                X[j] = pop_.p[1][j];
        }
    }

    void Crossover(int p1, int p2, int child) {
        for (int j = lb_; j <= ub_; ++j) {
            // Each allele comes from either parent with chance 1/2, while the weight is drawn
            // fresh.
            pop_.a1[child][j] = NextRandomReal() >= 0.5 ? pop_.a1[p2][j] : pop_.a1[p1][j];
            pop_.a2[child][j] = NextRandomReal() >= 0.5 ? pop_.a2[p2][j] : pop_.a2[p1][j];
            pop_.u[child][j] = NextRandomReal();
        }
        Phenotype(child);
        // The child is evaluated at once so that NextGeneration can compare it with its parents.
        pop_.value[child] = func_(pop_.p[child]);
    }

    void MakeHomozygous(int i) {
        for (int j = lb_; j <= ub_; ++j) {
            // Setting both alleles to p leaves the phenotype unchanged for any u, since u p + (1 -
            // u) p = p.
            pop_.a1[i][j] = pop_.p[i][j];
            pop_.a2[i][j] = pop_.p[i][j];
        }
    }

    void NextGeneration() {
        // Two distinct parents need two survivors; with fewer the others stay as they are.
        if (survivors_ >= 2) {
            // Children overwrite rows survivors_ + 1..NP, the worst after the last Rank.
            for (int i = survivors_ + 1; i <= np_; ++i) {
                // Picks a parent uniformly from 1..survivors_: with 120 survivors, a draw of 0.999
                // gives 1 + 119 = 120.
                const int p1 = 1 + static_cast<int>(NextRandomReal() * survivors_);
                int p2 = p1;
                for (int draw = 0; p2 == p1 && draw < MaxParentDraws; ++draw)
                    p2 = 1 + static_cast<int>(NextRandomReal() * survivors_);
                if (p2 == p1)
                    p2 = p1 % survivors_ + 1;
                const double fMax = std::max(pop_.value[p1], pop_.value[p2]);
                int attempts = 0;
                do
                    Crossover(p1, p2, i);
                while (pop_.value[i] > fMax && ++attempts < MaxChildAttempts);
            }
        }
        // Mutation can hit any row, the best included. The values left in rows changed here are
        // stale until the following Rank evaluates everything again.
        for (int i = 1; i <= np_; ++i) {
            if (NextRandomReal() < geneticParams.MR)
                RandomIndividual(i);
            if (NextRandomReal() < geneticParams.HR)
                MakeHomozygous(i);
        }
    }

    const TObjectiveFunc& func_;
    const TVector& xmin_;
    int lb_;
    int ub_;
    int np_;
    int survivors_ = 0;
    TVector range_;
    TPopulation pop_;
};

} // namespace

void SetGeneticParams(int NP, int NG, double SR, double MR, double HR) {
    if (NP > 0)
        geneticParams.NP = NP;
    if (NG > 0)
        geneticParams.NG = NG;
    if (SR > 0.0 && SR < 1.0)
        geneticParams.SR = SR;
    if (MR > 0.0 && MR < 1.0)
        geneticParams.MR = MR;
    if (HR > 0.0 && HR < 1.0)
        geneticParams.HR = HR;
}

TGeneticParams GeneticParams() {
    return geneticParams;
}

void GeneticMinimize(const TObjectiveFunc& Func, TVector& X, const TVector& Xmin,
                     const TVector& Xmax, int Lb, int Ub, double& F) {
    SetLastMathError(MathOk);
    // Reseeded on every call, so repeated runs draw different populations.
    SeedGenerator(ClockSeed());
    TGeneticRun run(Func, Xmin, Xmax, Lb, Ub);
    run.Run(X, F);
}

} // namespace kyt
