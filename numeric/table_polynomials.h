#pragma once

#include <span>

namespace kyt {

// Polynomials whose coefficient tables list the highest power first, as the published rational
// approximations of the special functions do. Both evaluate in long double and leave the error
// code alone; C must hold the coefficients named below.

// C[0] x^N + C[1] x^(N-1) + ... + C[N] by Horner's rule (N + 1 coefficients).
inline long double PolyEvalHighFirst(long double x, std::span<const double> C, int N) {
    long double r = C[0];
    for (int i = 1; i <= N; ++i)
        r = r * x + C[i];
    return r;
}

// x^N + C[0] x^(N-1) + ... + C[N-1]: the leading coefficient 1 is implied (N coefficients).
inline long double MonicPolyEval(long double x, std::span<const double> C, int N) {
    long double r = x + C[0];
    for (int i = 1; i < N; ++i)
        r = r * x + C[i];
    return r;
}

} // namespace kyt
