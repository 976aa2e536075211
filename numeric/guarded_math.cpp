#include "numeric/guarded_math.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"

#include <cmath>
#include <limits>

namespace kyt {
namespace {

constexpr long double Ln10 = 2.302585092994045684L;
constexpr long double Log10E = 0.43429448190325182765L;
constexpr long double Log2E = 1.4426950408889634074L;

// e^t for an exponent already in long double; the guards compare t itself, so a t that only
// rounds into range as a double is still caught.
double ExpOfExtended(long double t) {
    if (t < MinExpArg)
        return ErrorResult(MathUnderflow, 0.0);
    if (t > MaxExpArg)
        return ErrorResult(MathOverflow, MaxReal);
    return static_cast<double>(std::exp(t));
}

// ln x times a factor; 0 and negative x get -MaxReal with their codes.
double ScaledLn(double x, long double factor) {
    SetLastMathError(MathOk);
    if (x < 0.0)
        return ErrorResult(MathDomain, -MaxReal);
    if (x == 0.0)
        return ErrorResult(MathPole, -MaxReal);
    return static_cast<double>(std::log(static_cast<long double>(x)) * factor);
}

} // namespace

double GuardedExp(double x) {
    SetLastMathError(MathOk);
    return ExpOfExtended(x);
}

double PowerOf10(double x) {
    SetLastMathError(MathOk);
    return ExpOfExtended(static_cast<long double>(x) * Ln10);
}

double GuardedLn(double x) {
    return ScaledLn(x, 1.0L);
}

double GuardedLog10(double x) {
    return ScaledLn(x, Log10E);
}

double GuardedLog2(double x) {
    return ScaledLn(x, Log2E);
}

bool PowerSpecialCase(double x, double y, double& result) {
    if (y == 0.0) {
        result = 1.0;
        return true;
    }
    if (y == 1.0 && x != 0.0) {
        result = x;
        return true;
    }
    if (x == 0.0 && y > 0.0) {
        result = 0.0;
        return true;
    }
    if (x == 0.0 && y < 0.0) {
        result = ErrorResult(MathPole, MaxReal);
        return true;
    }
    return false;
}

double IntegerPower(double x, int n) {
    double settled = 0.0;
    if (PowerSpecialCase(x, n, settled))
        return settled;

    // Powering the reciprocal of a large base and inverting once at the end keeps every
    // intermediate at or below 1 in magnitude: an overflow shows as a tiny r, caught before the
    // division.
    bool invert = n < 0;
    long double base = x;
    if (std::fabs(base) > 1.0L) {
        invert = !invert;
        base = 1.0L / base;
    }
    long double r = 1.0L;
    long long m = n < 0 ? -static_cast<long long>(n) : n;
    while (m > 0) {
        if (m % 2 != 0)
            r *= base;
        m /= 2;
        base *= base;
    }
    if (!invert)
        return static_cast<double>(r);
    if (std::fabs(r) < 1.0L / MaxReal) // r may have underflowed to a signed zero
        return ErrorResult(MathOverflow, std::signbit(r) ? -MaxReal : MaxReal);
    return static_cast<double>(1.0L / r);
}

double RealPower(double x, double y) {
    double settled = 0.0;
    if (PowerSpecialCase(x, y, settled))
        return settled;
    if (std::fabs(y) < 2147483647.0 && std::trunc(y) == y)
        return IntegerPower(x, static_cast<int>(y));
    if (std::isnan(x) || std::isnan(y))
        return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0.0)
        return ErrorResult(MathDomain, 0.0);
    const long double z = static_cast<long double>(y) * std::log(static_cast<long double>(x));
    if (z < MinExpArg)
        return ErrorResult(MathUnderflow, 0.0);
    if (z > MaxExpArg)
        return ErrorResult(MathOverflow, MaxReal);
    return static_cast<double>(std::exp(z));
}

} // namespace kyt
