#include "numeric/hyperbolic.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/min_max.h"

#include <cmath>

namespace kyt {

void SinhAndCosh(double x, double& SinhX, double& CoshX) {
    SetLastMathError(MathOk);
    if (x < MinExpArg || x > MaxExpArg) {
        SetLastMathError(MathOverflow);
        SinhX = SignOf(x) * MaxReal;
        CoshX = MaxReal;
        return;
    }
    const long double e = std::exp(static_cast<long double>(x));
    const long double inverse = 1.0L / e;
    SinhX = static_cast<double>((e - inverse) / 2.0L);
    CoshX = static_cast<double>((e + inverse) / 2.0L);
}

double Sinh(double x) {
    double s = 0.0;
    double c = 0.0;
    SinhAndCosh(x, s, c);
    return s;
}

double Cosh(double x) {
    double s = 0.0;
    double c = 0.0;
    SinhAndCosh(x, s, c);
    return c;
}

double Tanh(double x) {
    SetLastMathError(MathOk);
    if (x < MinExpArg || x > MaxExpArg)
        return ErrorResult(MathOverflow, SignOf(x));
    // The quotient of the unrounded pair: rounding sinh and cosh to double first would cost an
    // ulp for nothing.
    const long double e = std::exp(static_cast<long double>(x));
    const long double inverse = 1.0L / e;
    return static_cast<double>((e - inverse) / (e + inverse));
}

double ArcSinh(double x) {
    SetLastMathError(MathOk);
    // For negative x the sum x + sqrt(x^2 + 1) cancels (to 0, so -Inf, at -1E8 in double); the
    // function is odd, so the positive side gives the answer without loss.
    const long double a = std::fabs(static_cast<long double>(x));
    const long double r = std::log(a + std::sqrt(a * a + 1.0L));
    return static_cast<double>(x < 0.0 ? -r : r);
}

double ArcCosh(double x) {
    SetLastMathError(MathOk);
    if (!(x >= 1.0))
        return ErrorResult(MathDomain, 0.0);
    const long double xe = x;
    return static_cast<double>(std::log(xe + std::sqrt(xe * xe - 1.0L)));
}

double ArcTanh(double x) {
    SetLastMathError(MathOk);
    if (x == 1.0 || x == -1.0)
        return ErrorResult(MathPole, SignOf(x) * MaxReal);
    if (x < -1.0 || x > 1.0)
        return ErrorResult(MathDomain, SignOf(x) * MaxReal);
    const long double xe = x;
    return static_cast<double>(std::log((1.0L + xe) / (1.0L - xe)) / 2.0L);
}

} // namespace kyt
