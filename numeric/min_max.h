#pragma once

#include <cmath>

namespace kyt {

inline double LargerOf(double a, double b) {
    return a > b ? a : b;
}

inline int SmallerInt(int a, int b) {
    return a < b ? a : b;
}

// 1 when x >= 0 (so 0 gives 1), else -1.
inline int SignOf(double x) {
    return x >= 0.0 ? 1 : -1;
}

// |a| when b >= 0, else -|a|.
inline double WithSignOf(double a, double b) {
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

inline void SwapReals(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}

} // namespace kyt
