/*
 * These adapters fit library routines to the evaluator's call shape. Each table entry maps the
 * arguments V[1..3] to its routine's parameters and converts the count arguments with ToInt.
 * AddBuiltinFunctions registers each entry under its name, with a wrapper that drops the argument
 * count. A count that cannot be converted sets MathDomain and yields 0 without calling the
 * routine, and the evaluator then reports the call as failed because of that math error code.
 */
#include "numeric/expression_builtins.h"

#include "numeric/distributions.h"
#include "numeric/expression_evaluator.h"
#include "numeric/gamma.h"
#include "numeric/guarded_math.h"
#include "numeric/hyperbolic.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/lambert_w.h"
#include "numeric/math_error.h"
#include "numeric/min_max.h"
#include "numeric/quantiles.h"
#include "numeric/random_generators.h"
#include "numeric/trigonometry.h"

#include <climits>
#include <cmath>

namespace kyt {
namespace {

// Truncation toward zero to the int that a routine takes as a count.
bool ToInt(double v, int& n) {
    const double t = std::trunc(v);
    // The negated test also rejects NaN, for which every comparison is false. For example, 3.7
    // gives 3, -2.9 gives -2, and 3e9 fails.
    if (!(t >= INT_MIN && t <= INT_MAX)) {
        SetLastMathError(MathDomain);
        return false;
    }
    n = static_cast<int>(t);
    return true;
}

double SquareRoot(double a) {
    if (a > 0.0)
        return std::sqrt(a);
    // Negative values and NaN also end here, giving 0 under MathDomain.
    return ErrorResult(MathDomain, 0.0);
}

// P(X <= K) for K successes in N trials of probability p, through the incomplete beta integral.
// Domain as PBinom.
double FBinom(int N, double p, int K) {
    if (!(p >= 0.0 && p <= 1.0) || N <= 0 || K < 0 || K > N)
        return ErrorResult(MathDomain, 0.0);
    // K = N is certain, and IBeta would otherwise receive a first argument of 0.
    if (K == N)
        return ErrorResult(MathOk, 1.0);
    return IBeta(N - K, K + 1.0, static_cast<double>(1.0L - p));
}

// Each built-in reads its arguments a, b, c from V[1], V[2], V[3].
using TBuiltinFunc = double (*)(const TVector& V);

// f(int(a), b) and f(int(a), int(b), c), the shapes of the distributions with degrees of freedom.
template <double (*F)(int, double)>
double CountThenReal(const TVector& V) {
    int n = 0;
    // When ToInt fails, F is not called and the result is 0, with MathDomain already set.
    return ToInt(V[1], n) ? F(n, V[2]) : 0.0;
}

template <double (*F)(int, int, double)>
double TwoCountsThenReal(const TVector& V) {
    int n1 = 0;
    int n2 = 0;
    // The && stops at the first failed conversion, so the second count is not tried.
    return ToInt(V[1], n1) && ToInt(V[2], n2) ? F(n1, n2, V[3]) : 0.0;
}

template <double (*F)(double, int)>
double RealThenCount(const TVector& V) {
    int k = 0;
    return ToInt(V[2], k) ? F(V[1], k) : 0.0;
}

template <double (*F)(int, double, int)>
double Binomial3(const TVector& V) {
    int n = 0;
    int k = 0;
    // The counts are the first and third arguments, with p between them, matching the order (n, p,
    // k).
    return ToInt(V[1], n) && ToInt(V[3], k) ? F(n, V[2], k) : 0.0;
}

template <double (*F)(double)>
double OfA(const TVector& V) {
    return F(V[1]);
}

template <double (*F)(double, double)>
double OfAB(const TVector& V) {
    return F(V[1], V[2]);
}

template <double (*F)(double, double, double)>
double OfABC(const TVector& V) {
    return F(V[1], V[2], V[3]);
}

// sin, cos and atan are overloaded; these pick the double ones.
double Sine(double a) {
    return std::sin(a);
}

double Cosine(double a) {
    return std::cos(a);
}

double ArcTangent(double a) {
    return std::atan(a);
}

// Name is stored upper-cased by AddFunction, so calls match it in any case.
struct TBuiltin {
    const char* Name;
    TBuiltinFunc Func;
};

// The order of this table is the order of the function table and of the header's list.
const TBuiltin Builtins[] = {
    {"Abs", [](const TVector& V) { return std::fabs(V[1]); }},
    {"Sgn", [](const TVector& V) { return static_cast<double>(SignOf(V[1])); }},
    {"Int", [](const TVector& V) { return std::trunc(V[1]); }},
    {"Sqrt", OfA<SquareRoot>},
    {"Exp", OfA<GuardedExp>},
    {"Ln", OfA<GuardedLn>},
    {"Log10", OfA<GuardedLog10>},
    {"Log2", OfA<GuardedLog2>},
    {"Fact",
     [](const TVector& V) {
         int n = 0;
         // Fact receives n only after ToInt has accepted the argument.
         return ToInt(V[1], n) ? Fact(n) : 0.0;
     }},
    {"Binomial",
     [](const TVector& V) {
         int n = 0;
         int k = 0;
         return ToInt(V[1], n) && ToInt(V[2], k) ? Binomial(n, k) : 0.0;
     }},
    // The generator's 32 bits over 2^32.
    // The tempered output read as a signed value, then shifted by 2^31 into [0, 2^32).
    {"Rnd",
     [](const TVector&) {
         // The smallest output, -2^31, maps to 0, and the largest, 2^31 - 1, maps to (2^32 - 1) /
         // 2^32, which is just below 1.
         return (static_cast<double>(static_cast<int32_t>(NextMT())) + 0x1p31) * 0x1p-32;
     }},
    {"Deg", [](const TVector& V) { return static_cast<double>(V[1] * 57.29577951308232088L); }},
    {"Rad", [](const TVector& V) { return static_cast<double>(V[1] * 0.017453292519943295769L); }},
    {"Sin", OfA<Sine>},
    {"Cos", OfA<Cosine>},
    {"Tan", OfA<Tangent>},
    {"ArcSin", OfA<ArcSine>},
    {"ArcCos", OfA<ArcCosine>},
    {"ArcTan", OfA<ArcTangent>},
    {"ArcTan2", OfAB<ArcTangent2>},
    {"Sinh", OfA<Sinh>},
    {"Cosh", OfA<Cosh>},
    {"Tanh", OfA<Tanh>},
    {"ArcSinh", OfA<ArcSinh>},
    {"ArcCosh", OfA<ArcCosh>},
    {"ArcTanh", OfA<ArcTanh>},
    {"Gamma", OfA<Gamma>},
    {"IGamma", OfAB<IGamma>},
    {"Beta", OfAB<Beta>},
    {"IBeta", OfABC<IBeta>},
    {"Erf", OfA<Erf>},
    {"LambertW", [](const TVector& V) { return LambertW(V[1], true, false); }},
    {"PBinom", Binomial3<PBinom>},
    {"FBinom", Binomial3<FBinom>},
    {"PPoisson", RealThenCount<PPoisson>},
    {"FPoisson", RealThenCount<FPoisson>},
    {"DExpo", OfAB<DExpo>},
    {"FExpo", OfAB<FExpo>},
    {"DGamma", OfABC<DGamma>},
    {"FGamma", OfABC<FGamma>},
    {"DBeta", OfABC<DBeta>},
    {"FBeta", OfABC<FBeta>},
    {"DNorm", OfA<DNorm>},
    {"FNorm", OfA<FNorm>},
    {"PNorm", OfA<PNorm>},
    {"InvNorm", OfA<InvNorm>},
    {"DStudent", CountThenReal<DStudent>},
    {"FStudent", CountThenReal<FStudent>},
    {"PStudent", CountThenReal<PStudent>},
    {"InvStudent", CountThenReal<InverseStudentT>},
    {"DKhi2", CountThenReal<DKhi2>},
    {"FKhi2", CountThenReal<FKhi2>},
    {"PKhi2", CountThenReal<PKhi2>},
    {"InvKhi2", CountThenReal<InvKhi2>},
    {"DSnedecor", TwoCountsThenReal<DSnedecor>},
    {"FSnedecor", TwoCountsThenReal<FSnedecor>},
    {"PSnedecor", TwoCountsThenReal<PSnedecor>},
    {"InvSnedecor", TwoCountsThenReal<InverseSnedecorF>},
};

// Compilation fails if the table's length differs from the 58 entries that the header lists.
static_assert(std::size(Builtins) == 58);

} // namespace

void AddBuiltinFunctions() {
    // Entries are appended after whatever the table holds, and AddFunction drops any entry once
    // MaxFunctions is reached.
    for (const TBuiltin& b : Builtins) {
        const TBuiltinFunc f = b.Func;
        // The wrapper ignores the argument count, so a call with more or fewer arguments than the
        // routine uses still runs.
        AddFunction(b.Name, [f](TArgC, const TVector& ArgV) { return f(ArgV); });
    }
}

} // namespace kyt
