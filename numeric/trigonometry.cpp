/*
 * Double-precision trigonometric functions that compute in long double and round once. Each one
 * first resets the library error code to MathOk and reports domain errors and poles through
 * ErrorResult.
 */
#include "numeric/trigonometry.h"

#include "numeric/constants.h"
#include "numeric/math_error.h"
#include "numeric/min_max.h"

#include <cmath>
#include <utility>

namespace kyt {
namespace {

constexpr long double Pi = 3.14159265358979323846264338327950288L;
constexpr long double PiDiv2 = Pi / 2.0L;

// arctan(x / sqrt(1 - x^2)) for |x| < 1: the arc sine away from the ends.
long double InnerArcSine(double x) {
    const long double xe = x;
    return std::atan(xe / std::sqrt(1.0L - xe * xe));
}

} // namespace

double Hypot(double x, double y) {
    SetLastMathError(MathOk);
    long double a = std::fabs(static_cast<long double>(x));
    long double b = std::fabs(static_cast<long double>(y));
    // Scaling by the larger magnitude avoids overflow in x^2: x = 3, y = 4 gives a = 4, q = 0.75,
    // 4 * sqrt(1.5625) = 5.
    if (a < b)
        std::swap(a, b);
    if (a == 0.0L)
        return 0.0;
    const long double q = b / a;
    return static_cast<double>(a * std::sqrt(1.0L + q * q));
}

double Tangent(double x) {
    SetLastMathError(MathOk);
    const long double s = std::sin(static_cast<long double>(x));
    const long double c = std::cos(static_cast<long double>(x));
    // At a pole the result is MaxReal with the sign of the sine.
    if (c == 0.0L)
        return ErrorResult(MathPole, SignOf(static_cast<double>(s)) * MaxReal);
    return static_cast<double>(s / c);
}

double ArcSine(double x) {
    SetLastMathError(MathOk);
    // The ends are exact here because InnerArcSine would divide by zero at |x| = 1.
    if (x == 1.0)
        return static_cast<double>(PiDiv2);
    if (x == -1.0)
        return static_cast<double>(-PiDiv2);
    if (std::fabs(x) > 1.0)
        return ErrorResult(MathDomain, 0.0);
    return static_cast<double>(InnerArcSine(x));
}

double ArcCosine(double x) {
    SetLastMathError(MathOk);
    if (x == 1.0)
        return 0.0;
    if (x == -1.0)
        return static_cast<double>(Pi);
    if (std::fabs(x) > 1.0)
        return ErrorResult(MathDomain, 0.0);
    // Uses arccos x = pi/2 - arcsin x.
    return static_cast<double>(PiDiv2 - InnerArcSine(x));
}

double ArcTangent2(double y, double x) {
    SetLastMathError(MathOk);
    if (x == 0.0) {
        if (y == 0.0)
            return 0.0;
        return static_cast<double>(y > 0.0 ? PiDiv2 : -PiDiv2);
    }
    long double theta = std::atan(static_cast<long double>(y) / x);
    // atan(y/x) lies in -pi/2..pi/2, so for x < 0 it is moved by pi. For y = 1 and x = -1, -pi/4 +
    // pi gives 3pi/4.
    if (x < 0.0)
        theta += y >= 0.0 ? Pi : -Pi;
    return static_cast<double>(theta);
}

} // namespace kyt
