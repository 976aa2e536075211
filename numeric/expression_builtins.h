#pragma once

namespace kyt {

// Appends the 58 built-in functions to the evaluator's function table
// (numeric/expression_evaluator.h), in their fixed order: Abs, Sgn, Int, Sqrt, Exp, Ln, Log10,
// Log2, Fact, Binomial, Rnd, Deg, Rad, Sin, Cos, Tan, ArcSin, ArcCos, ArcTan, ArcTan2, Sinh, Cosh,
// Tanh, ArcSinh, ArcCosh, ArcTanh, Gamma, IGamma, Beta, IBeta, Erf, LambertW, PBinom, FBinom,
// PPoisson, FPoisson, DExpo, FExpo, DGamma, FGamma, DBeta, FBeta, DNorm, FNorm, PNorm, InvNorm,
// DStudent, FStudent, PStudent, InvStudent, DKhi2, FKhi2, PKhi2, InvKhi2, DSnedecor, FSnedecor,
// PSnedecor, InvSnedecor. InitBuiltins calls it on an emptied table.
//
// With a, b, c the first three arguments (0 when not given), each is the library routine of that
// name on them (Int truncates toward zero, Sgn is SignOf, Tan, ArcSin, ArcCos and ArcTan2 are
// Tangent, ArcSine, ArcCosine and ArcTangent2, LambertW takes the upper branch, InvStudent and
// InvSnedecor are InverseStudentT and InverseSnedecorF). Specifics:
// - Sqrt(a) needs a > 0: Sqrt(0) fails with MathDomain.
// - Rnd() is the next MT19937 output over 2^32, in [0, 1); its arguments are ignored.
// - Deg and Rad convert radians to degrees and back.
// - FBinom(n, p, k) is the cumulative binomial probability P(X <= k), PBinom(n, p, k) that of
//   exactly k successes.
// - Arguments that the routine takes as whole counts (Fact, Binomial, the binomial and Poisson
//   counts, degrees of freedom) are truncated toward zero; one outside the 32-bit range or NaN
//   fails with MathDomain.
void AddBuiltinFunctions();

} // namespace kyt
