#pragma once

namespace kyt {

// The numerical library raises no errors of its own: each routine that reports an outcome
// overwrites the error code, and it keeps its value until the next such routine runs. Routines
// that do not report (sorts, polynomial evaluation, ...) leave it alone.
//
// The code is kept per thread and starts at 0 on every thread: a fit run on a calibration thread
// reads its own outcome, never one left by the GUI thread.

// Several meanings share a value; the name says which one a routine means.
inline constexpr int MathOk = 0;
inline constexpr int MathNoConvergence = -1; // iteration limit reached
inline constexpr int MathDomain = -1;        // argument outside the domain, degree below 1
inline constexpr int MathSingular = -2;      // singular system (pivot below MachineEpsilon)
inline constexpr int MathNonPositiveSD = -2; // a weighted fit got a standard deviation <= 0
inline constexpr int MathPole = -2;
inline constexpr int MathTooFewPoints = -2; // regression test: points do not exceed parameters
inline constexpr int MathDimension = -3;
inline constexpr int MathOverflow = -3;
inline constexpr int MathUnderflow = -4;
inline constexpr int MathLambdaTooLarge = -5; // Marquardt's damping factor grew above 1000
inline constexpr int MathTooManyParams = -6;  // more parameters than the bound storage holds
inline constexpr int MathPrecisionLoss = -6;
inline constexpr int MathZeroInitialParam = -7; // Marquardt, Simplex and BFGS cannot start at 0

// Eigenvalue k (k >= 1) of the Hessenberg matrix did not converge (roots of degree 5 and more).
constexpr int MathEigenNotConverged(int k) {
    return -k;
}

// The code of the last reporting routine on this thread.
int LastMathError();
void SetLastMathError(int code);

// Stores the code and returns the value unchanged: `return ErrorResult(MathPole, MaxReal);`.
double ErrorResult(int code, double value);

} // namespace kyt
