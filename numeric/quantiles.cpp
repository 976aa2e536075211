#include "numeric/quantiles.h"

#include "numeric/constants.h"
#include "numeric/gamma.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/math_error.h"
#include "numeric/table_polynomials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kyt {
namespace {

constexpr long double Sqrt2Pi = 2.5066282746310005025L;
constexpr long double ExpMinus2 = 0.1353352832366126919L; // e^-2
constexpr long double OneMinusExpMinus2 = 0.8646647167633873081L;

// InvNorm(1/2 + y) = (y + y^3 P0(y^2)/Q0(y^2)) sqrt(2 pi) for |y| <= 1/2 - e^-2.
constexpr std::array<double, 8> P0 = {
    0.00877967942005507, -0.7649544967784381, 2.971493676711545,   -4.144980036933754,
    2.76535991300083,    -0.9570456817794268, 0.16592193750979584, -0.011400139698853583,
};
constexpr std::array<double, 7> Q0 = {
    -5.303846964603722, 9.908875375256718,   -9.031318655459382,    4.496118508523214,
    -1.25001692142482,  0.18238407250000388, -0.010886331510064193,
};

// In the tails x = sqrt(-2 ln y) and the quantile is x - ln(x)/x - z P(z)/Q(z), z = 1/x, with
// one pair of tables for x < 8, one for 8 <= x < 32 and one beyond.
constexpr std::array<double, 10> P1 = {
    4.302849750435552,   43.60209451837097,      94.54613328844768,  93.36735653151874,
    53.05046472191852,   17.7585183628846,       3.6403083401370133, 0.3691354900171224,
    0.01403530274998073, 0.00013771451113809606,
};
constexpr std::array<double, 9> Q1 = {
    20.0142510917053,   70.79893963891489,    80.33277265194673,
    50.34715121553663,  17.798201373426274,   3.8455549449546997,
    0.3993627390181239, 0.015268706895221912, 0.00014987006762866756,
};
constexpr std::array<double, 8> P2 = {
    3.244525725312907,   6.856256488128416,    3.7654793404231444,    1.240893301734539,
    0.17402822927913678, 0.009082834200993107, 0.0001617870121822776, 7.377405643054504e-07,
};
constexpr std::array<double, 7> Q2 = {
    6.02150948172751,     3.528463857156937,     1.289185315656303,     0.18742901426157035,
    0.009867655920899636, 0.0001760452434084259, 8.028288500688538e-07,
};
constexpr std::array<double, 8> P3 = {
    2.0203310913027726,     2.133020661587413,       0.2114822217898707,     -0.006500909615246068,
    -0.0007279315200737344, -1.2754046756102808e-05, -6.433966387613345e-08, -7.772828380948163e-11,
};
constexpr std::array<double, 7> Q3 = {
    2.278210997153449,       0.23453218388704383,    -0.006916708899719965, -0.0007908542088737858,
    -1.3876523894802171e-05, -7.001476867559194e-08, -8.45849426378768e-11,
};

constexpr long double GammaSearchTolerance = 5.0L * MachineEpsilon;
constexpr int GammaNewtonSteps = 10;
constexpr int GammaHalvings = 400;

// The x with Q(a, x) = y0, where 0 < y0 < 1. Newton's method on Q from the Wilson-Hilferty
// start, falling back to a bracketing search wherever a step leaves what is known of the root.
long double SolveComplementIGamma(long double a, long double y0, double start) {
    long double x0 = MaxReal; // upper bound: Q(a, x0) < y0
    long double x1 = 0.0L;    // lower bound: Q(a, x1) >= y0
    long double yl = 0.0L;
    long double yh = 1.0L;
    long double d = 1.0L / (9.0L * a);
    long double y = 1.0L - d - start * std::sqrt(d);
    long double x = a * y * y * y;
    const long double lnGamma = LogGammaExtended(a);
    // Errors in Q are measured against the smaller of the two tails, so that a y0 near 1 (small
    // p) is not taken as met by any Q within eps of 1.
    const long double tail = std::min(y0, 1.0L - y0);

    for (int i = 0; i < GammaNewtonSteps; ++i) {
        if (x > x0 || x < x1)
            break;
        y = ComplementIGammaExtended(a, x);
        if (y < yl || y > yh)
            break;
        if (y < y0) {
            x0 = x;
            yl = y;
        } else {
            x1 = x;
            yh = y;
        }
        d = (a - 1.0L) * std::log(x) - x - lnGamma; // ln of -dQ/dx
        if (d < MinExpArg)
            break;
        d = (y - y0) / -std::exp(d);
        if (std::fabs(d / x) < MachineEpsilon)
            return x;
        x -= d;
    }

    // Without an upper bound yet, step right by growing factors until Q falls below y0.
    if (x0 == MaxReal) {
        if (x <= 0.0L)
            x = 1.0L;
        for (d = 0.0625L; x0 == MaxReal; d += d) {
            x *= 1.0L + d;
            y = ComplementIGammaExtended(a, x);
            if (y < y0) {
                x0 = x;
                yl = y;
            }
        }
    }

    // Bracketing: interpolate while the steps alternate, lengthen them while they keep going
    // the same way, and restart from the middle when the direction changes.
    d = 0.5L;
    int dir = 0;
    for (int i = 0; i < GammaHalvings; ++i) {
        x = x1 + d * (x0 - x1);
        y = ComplementIGammaExtended(a, x);
        if (std::fabs((x0 - x1) / (x1 + x0)) < GammaSearchTolerance)
            break;
        if (std::fabs(y - y0) / tail < GammaSearchTolerance)
            break;
        if (x <= 0.0L)
            break;
        if (y >= y0) {
            x1 = x;
            yh = y;
            if (dir < 0) {
                dir = 0;
                d = 0.5L;
            } else if (dir > 1) {
                d = 0.5L * d + 0.5L;
            } else {
                d = (yh - y0) / (yh - yl);
            }
            ++dir;
        } else {
            x0 = x;
            yl = y;
            if (dir > 0) {
                dir = 0;
                d = 0.5L;
            } else if (dir < -1) {
                d = 0.5L * d;
            } else {
                d = (yh - y0) / (yh - yl);
            }
            --dir;
        }
    }
    return x;
}

// The inverse of the incomplete beta integral: a bracketing search that hands over to Newton's
// method once it is close, on whichever of I_x(a, b) = y and I_1-x(b, a) = 1 - y keeps x away
// from 1.
class IBetaInverse {
public:
    IBetaInverse(long double a, long double b, long double y) : aa_(a), bb_(b), yy0_(y) {}

    long double Solve() {
        Stage next = Start();
        while (next != Stage::Done) {
            switch (next) {
            case Stage::Halve:
                next = Halve();
                break;
            case Stage::Newton:
                next = Newton();
                break;
            case Stage::Underflow:
                code_ = MathUnderflow;
                x_ = 0.0L;
                next = Stage::Done;
                break;
            case Stage::Done:
                break;
            }
        }
        if (exchanged_)
            x_ = x_ <= MachineEpsilon ? 1.0L - MachineEpsilon : 1.0L - x_;
        return x_;
    }

    int Code() const { return code_; }

private:
    enum class Stage { Halve, Newton, Underflow, Done };

    static constexpr int MaxHalvings = 100;
    static constexpr int MaxNewtonSteps = 8;
    static constexpr int MaxRestarts = 8; // exchanges of the problem inside one search

    void Pose(bool exchanged) {
        exchanged_ = exchanged;
        a_ = exchanged ? bb_ : aa_;
        b_ = exchanged ? aa_ : bb_;
        y0_ = exchanged ? 1.0L - yy0_ : yy0_;
    }

    long double I(long double x) const { return IBetaExtended(a_, b_, x); }

    Stage Start() {
        if (aa_ <= 1.0L || bb_ <= 1.0L) {
            threshold_ = 1.0E-6L;
            Pose(false);
            x_ = a_ / (a_ + b_);
            y_ = I(x_);
            return Stage::Halve;
        }
        // A normal approximation to the quantile.
        threshold_ = 1.0E-4L;
        long double yp = -InvNorm(static_cast<double>(yy0_));
        if (yy0_ > 0.5L) {
            Pose(true);
            yp = -yp;
        } else {
            Pose(false);
        }
        const long double lgm = (yp * yp - 3.0L) / 6.0L;
        const long double ra = 1.0L / (2.0L * a_ - 1.0L);
        const long double rb = 1.0L / (2.0L * b_ - 1.0L);
        long double x = 2.0L / (ra + rb);
        const long double d = 2.0L * (yp * std::sqrt(x + lgm) / x -
                                      (rb - ra) * (lgm + 5.0L / 6.0L - 2.0L / (3.0L * x)));
        if (d < MinExpArg)
            return Stage::Underflow;
        x_ = a_ / (a_ + b_ * std::exp(d));
        y_ = I(x_);
        if (std::fabs((y_ - y0_) / y0_) < 0.2L)
            return Stage::Newton;
        return Stage::Halve;
    }

    // The next point is x0 + di (x1 - x0). di starts at 1/2 and after a change of direction
    // goes back to it; while the steps keep one direction they grow (up) or shrink (down)
    // faster and faster, so a root at 1E-200 is reached in a few dozen steps; otherwise di is the
    // share of the bracket's y range that lies between the new value and y0.
    Stage Halve() {
        int dir = 0;
        long double di = 0.5L;
        for (int i = 0; i < MaxHalvings; ++i) {
            if (i != 0) {
                x_ = x0_ + di * (x1_ - x0_);
                if (x_ == 1.0L)
                    x_ = 1.0L - MachineEpsilon;
                if (x_ == 0.0L) {
                    di = 0.5L;
                    x_ = x0_ + di * (x1_ - x0_);
                    if (x_ == 0.0L)
                        return Stage::Underflow;
                }
                y_ = I(x_);
                if (std::fabs((x1_ - x0_) / (x1_ + x0_)) < threshold_)
                    return Stage::Newton;
                if (std::fabs(y_ - y0_) / std::min(y0_, 1.0L - y0_) < threshold_)
                    return Stage::Newton;
            }
            if (y_ < y0_) {
                x0_ = x_;
                yl_ = y_;
                if (dir < 0) {
                    dir = 0;
                    di = 0.5L;
                } else if (dir > 3) {
                    di = 1.0L - (1.0L - di) * (1.0L - di);
                } else if (dir > 1) {
                    di = 0.5L * di + 0.5L;
                } else {
                    di = (y0_ - yl_) / (yh_ - yl_);
                }
                ++dir;
                // Past 0.75 the integral is flat to the precision of x: pose the problem from
                // the other end, where the root is near 0 and x carries its full precision.
                if (x0_ > 0.75L && restarts_ < MaxRestarts) {
                    ++restarts_;
                    Pose(!exchanged_);
                    x_ = 1.0L - x_;
                    y_ = I(x_);
                    x0_ = 0.0L;
                    yl_ = 0.0L;
                    x1_ = 1.0L;
                    yh_ = 1.0L;
                    dir = 0;
                    di = 0.5L;
                    i = -1;
                }
            } else {
                x1_ = x_;
                if (exchanged_ && x1_ < MachineEpsilon) {
                    x_ = 0.0L;
                    return Stage::Done;
                }
                yh_ = y_;
                if (dir > 0) {
                    dir = 0;
                    di = 0.5L;
                } else if (dir < -3) {
                    di = di * di;
                } else if (dir < -1) {
                    di = 0.5L * di;
                } else {
                    di = (y_ - y0_) / (yh_ - yl_);
                }
                --dir;
            }
        }
        code_ = MathPrecisionLoss;
        if (x0_ >= 1.0L) {
            x_ = 1.0L - MachineEpsilon;
            return Stage::Done;
        }
        if (x_ <= 0.0L)
            return Stage::Underflow;
        return Stage::Newton;
    }

    Stage Newton() {
        if (newtonTried_)
            return Stage::Done;
        newtonTried_ = true;
        const long double lnInverseBeta =
            LogGammaExtended(a_ + b_) - LogGammaExtended(a_) - LogGammaExtended(b_);
        for (int i = 0; i < MaxNewtonSteps; ++i) {
            if (i != 0)
                y_ = I(x_);
            if (y_ < yl_) {
                x_ = x0_;
                y_ = yl_;
            } else if (y_ > yh_) {
                x_ = x1_;
                y_ = yh_;
            } else if (y_ < y0_) {
                x0_ = x_;
                yl_ = y_;
            } else {
                x1_ = x_;
                yh_ = y_;
            }
            if (x_ == 1.0L || x_ == 0.0L)
                break;
            long double d = (a_ - 1.0L) * std::log(x_) + (b_ - 1.0L) * std::log(1.0L - x_) +
                            lnInverseBeta; // ln of the density
            if (d < MinExpArg)
                return Stage::Done;
            if (d > MaxExpArg)
                break;
            d = (y_ - y0_) / std::exp(d);
            long double xt = x_ - d;
            // A step out of the bracket goes halfway to the bracket's end instead.
            if (xt <= x0_) {
                const long double f = (x_ - x0_) / (x1_ - x0_);
                xt = x0_ + 0.5L * f * (x_ - x0_);
                if (xt <= 0.0L)
                    break;
            } else if (xt >= x1_) {
                const long double f = (x1_ - x_) / (x1_ - x0_);
                xt = x1_ - 0.5L * f * (x1_ - x_);
                if (xt >= 1.0L)
                    break;
            }
            x_ = xt;
            if (std::fabs(d / x_) < 128.0L * MachineEpsilon)
                return Stage::Done;
        }
        threshold_ = 256.0L * MachineEpsilon;
        return Stage::Halve;
    }

    const long double aa_, bb_, yy0_;             // the problem as asked
    long double a_ = 0.0L, b_ = 0.0L, y0_ = 0.0L; // the problem being solved
    bool exchanged_ = false;
    long double x0_ = 0.0L, x1_ = 1.0L; // bracket: I(x0) <= y0 <= I(x1)
    long double yl_ = 0.0L, yh_ = 1.0L;
    long double x_ = 0.0L, y_ = 0.0L;
    long double threshold_ = 0.0L;
    bool newtonTried_ = false;
    int restarts_ = 0;
    int code_ = MathOk;
};

// A positive long double result that the double range cannot hold, not even as a subnormal.
bool BelowDoubleRange(long double x) {
    return x > 0.0L && static_cast<double>(x) == 0.0;
}

long double InverseIBetaExtended(long double a, long double b, long double y) {
    SetLastMathError(MathOk);
    if (y <= 0.0L)
        return 0.0L;
    if (y >= 1.0L)
        return 1.0L;
    IBetaInverse search(a, b, y);
    const long double x = search.Solve();
    SetLastMathError(search.Code());
    return x;
}

} // namespace

double InvNorm(double p) {
    if (std::isnan(p))
        return ErrorResult(MathDomain, p);
    if (p <= 0.0)
        return ErrorResult(MathDomain, -MaxReal);
    if (p >= 1.0)
        return ErrorResult(MathDomain, MaxReal);
    const bool upper = p > OneMinusExpMinus2;
    long double y = upper ? 1.0L - p : p;
    if (y > ExpMinus2) {
        y -= 0.5L;
        const long double y2 = y * y;
        return static_cast<double>(
            (y + y * y2 * PolyEvalHighFirst(y2, P0, 7) / MonicPolyEval(y2, Q0, 7)) * Sqrt2Pi);
    }
    const long double x = std::sqrt(-2.0L * std::log(y));
    const long double x0 = x - std::log(x) / x;
    const long double z = 1.0L / x;
    long double x1 = 0.0L;
    if (x < 8.0L)
        x1 = z * PolyEvalHighFirst(z, P1, 9) / MonicPolyEval(z, Q1, 9);
    else if (x < 32.0L)
        x1 = z * PolyEvalHighFirst(z, P2, 7) / MonicPolyEval(z, Q2, 7);
    else
        x1 = z * PolyEvalHighFirst(z, P3, 7) / MonicPolyEval(z, Q3, 7);
    const long double q = x0 - x1;
    return static_cast<double>(upper ? q : -q);
}

double InverseIGamma(double a, double p) {
    SetLastMathError(MathOk);
    if (!(a > 0.0) || !(p >= 0.0 && p <= 1.0))
        return ErrorResult(MathDomain, 0.0);
    if (p == 0.0)
        return 0.0;
    if (p == 1.0)
        return MaxReal;
    const long double y0 = 1.0L - p;
    const double start = InvNorm(static_cast<double>(y0));
    const double x = static_cast<double>(SolveComplementIGamma(a, y0, start));
    SetLastMathError(x == 0.0 ? MathUnderflow : MathOk);
    return x;
}

double InverseIBeta(double a, double b, double y) {
    if (!(a > 0.0 && b > 0.0) || std::isnan(y))
        return ErrorResult(MathDomain, 0.0);
    const long double x = InverseIBetaExtended(a, b, y);
    return BelowDoubleRange(x) ? ErrorResult(MathUnderflow, 0.0) : static_cast<double>(x);
}

double InvKhi2(int Nu, double p) {
    if (Nu <= 0 || !(p >= 0.0 && p <= 1.0))
        return ErrorResult(MathDomain, 0.0);
    const double x = InverseIGamma(Nu / 2.0, p);
    return x == MaxReal ? MaxReal : 2.0 * x;
}

double InverseStudentT(int Nu, double p) {
    if (Nu <= 0 || !(p >= 0.0 && p <= 1.0))
        return ErrorResult(MathDomain, 0.0);
    if (p == 0.5)
        return ErrorResult(MathOk, 0.0);
    const long double n = Nu;
    const bool upper = p >= 0.5;
    const long double q = upper ? 1.0L - p : p;
    const int sign = upper ? 1 : -1;
    long double t = 0.0L;
    if (p <= 0.25 || p >= 0.75) {
        const long double z = InverseIBetaExtended(n / 2.0L, 0.5L, 2.0L * q);
        // z = 0 at p = 0 and 1; a z too small for the double range still has its quantile.
        if (z == 0.0L)
            return sign * MaxReal;
        t = std::sqrt(n / z - n);
    } else {
        const long double z = InverseIBetaExtended(0.5L, n / 2.0L, std::fabs(1.0L - 2.0L * p));
        t = std::sqrt(n * z / (1.0L - z));
    }
    return t > MaxReal ? sign * MaxReal : static_cast<double>(sign * t);
}

double InverseSnedecorF(int Nu1, int Nu2, double p) {
    if (Nu1 <= 0 || Nu2 <= 0 || !(p >= 0.0 && p <= 1.0))
        return ErrorResult(MathDomain, 0.0);
    const long double n1 = Nu1;
    const long double n2 = Nu2;
    // The quantile is (1 - w) n2 / (n1 w) with I_w(n2/2, n1/2) = 1 - p. Where w > 1/2 (small p)
    // the difference 1 - w would keep only its absolute precision, so there w' = 1 - w is solved
    // for directly: I_w'(n1/2, n2/2) = p.
    long double x = 0.0L;
    if (1.0L - p > IBetaExtended(n2 / 2.0L, n1 / 2.0L, 0.5L)) {
        const long double w = InverseIBetaExtended(n1 / 2.0L, n2 / 2.0L, p);
        x = n2 * w / (n1 * (1.0L - w));
    } else {
        const long double w = InverseIBetaExtended(n2 / 2.0L, n1 / 2.0L, 1.0L - p);
        // At p = 1, w = 0 and the quantile is infinite: MaxReal, not a division by zero.
        if (w == 0.0L)
            return MaxReal;
        x = (n2 - n2 * w) / (n1 * w);
    }
    if (x > MaxReal)
        return MaxReal;
    return BelowDoubleRange(x) ? ErrorResult(MathUnderflow, 0.0) : static_cast<double>(x);
}

} // namespace kyt
