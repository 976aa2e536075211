/*
 * Checks each special function and distribution routine against a table of high-precision
 * reference values named after the routine, one parameterised test per entry of `Routines`. For
 * each row the test first sets the error code to `Stale`, calls the routine and compares the
 * resulting code with the row's code. Rows with a failure code or a zero reference must match
 * exactly. Other rows are measured in units of MachineEpsilon. A row passes within the routine's
 * relative bound, or else within its absolute bound, and the worst cases of each kind are printed.
 */
#include "numeric/constants.h"
#include "numeric/distributions.h"
#include "numeric/gamma.h"
#include "numeric/hyperbolic.h"
#include "numeric/incomplete_beta.h"
#include "numeric/incomplete_gamma.h"
#include "numeric/lambert_w.h"
#include "numeric/math_error.h"
#include "numeric/quantiles.h"
#include "tests/numeric/reference_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using test::ReferenceRow;

constexpr int Stale = -99; // a code no routine sets, to see whether a routine touched it

// How close a routine must come to the 40-digit reference values, in units of MachineEpsilon.
// Where a routine's formula is only absolutely accurate (1 - F for a small tail, a hyperbolic
// function near 0, the arc cosine near 1) a row also passes within `absolute`. The worst
// errors are printed: relative over the rows that meet the relative bound, absolute over those
// that only meet the absolute one.
struct Routine {
    // Also the table's name for `ReadReferenceTable` and the test's name suffix, so each must be
    // unique and a valid test-name identifier.
    const char* name;
    std::function<double(const ReferenceRow&)> call;
    // Relative bound in eps units. A row whose error exceeds it passes only within `absolute`.
    double relativeEps;
    // With the default 0, any row beyond the relative bound fails.
    double absolute = 0.0;
    // Set for routines that leave the code alone when they succeed, so a successful row expects
    // `Stale` back, not MathOk.
    bool leavesCodeOnSuccess = false;
};

// googletest calls this to print a parameter, so failures show the routine's name rather than the
// struct's bytes.
void PrintTo(const Routine& routine, std::ostream* os) {
    *os << routine.name;
}

double A(const ReferenceRow& r, int i) {
    return r.Arg(i);
}

int N(const ReferenceRow& r, int i) {
    return r.IntArg(i);
}

// Fields are name, call, relative bound in eps, then an optional absolute bound and the
// success-code flag.
const Routine Routines[] = {
    {"Sinh", [](auto& r) { return Sinh(A(r, 0)); }, 2, 1e-19},
    {"Cosh", [](auto& r) { return Cosh(A(r, 0)); }, 2},
    {"Tanh", [](auto& r) { return Tanh(A(r, 0)); }, 2, 1e-19},
    {"ArcSinh", [](auto& r) { return ArcSinh(A(r, 0)); }, 2, 1e-19},
    {"ArcCosh", [](auto& r) { return ArcCosh(A(r, 0)); }, 2, 1e-15},
    {"ArcTanh", [](auto& r) { return ArcTanh(A(r, 0)); }, 2, 1e-19},
    {"Gamma", [](auto& r) { return Gamma(A(r, 0)); }, 4},
    {"LogGamma", [](auto& r) { return LogGamma(A(r, 0)); }, 4},
    {"Fact", [](auto& r) { return Fact(N(r, 0)); }, 1},
    {"Binomial", [](auto& r) { return Binomial(N(r, 0), N(r, 1)); }, 1},
    // Differences of log-gammas of large arguments: about 1E-19 of each.
    {"Beta", [](auto& r) { return Beta(A(r, 0), A(r, 1)); }, 16},
    {"IGamma", [](auto& r) { return IGamma(A(r, 0), A(r, 1)); }, 4},
    {"ComplementIGamma", [](auto& r) { return ComplementIGamma(A(r, 0), A(r, 1)); }, 16},
    {"Erf", [](auto& r) { return Erf(A(r, 0)); }, 2},
    {"ErfComplement", [](auto& r) { return ErfComplement(A(r, 0)); }, 4},
    // The power series stops at a term below eps, leaving a tail up to x/(1 - x) times that.
    {"IBeta", [](auto& r) { return IBeta(A(r, 0), A(r, 1), A(r, 2)); }, 32},
    {"LambertW", [](auto& r) { return LambertW(A(r, 0), r.BoolArg(1), r.BoolArg(2)); }, 4},
    {"PBinom", [](auto& r) { return PBinom(N(r, 0), A(r, 1), N(r, 2)); }, 2},
    {"PPoisson", [](auto& r) { return PPoisson(A(r, 0), N(r, 1)); }, 2},
    {"FPoisson", [](auto& r) { return FPoisson(A(r, 0), N(r, 1)); }, 4, 1e-19},
    {"DExpo", [](auto& r) { return DExpo(A(r, 0), A(r, 1)); }, 2},
    {"FExpo", [](auto& r) { return FExpo(A(r, 0), A(r, 1)); }, 2, 1e-19},
    {"DNorm", [](auto& r) { return DNorm(A(r, 0)); }, 2},
    {"FNorm", [](auto& r) { return FNorm(A(r, 0)); }, 2, 1e-19},
    {"PNorm", [](auto& r) { return PNorm(A(r, 0)); }, 4},
    {"InvNorm", [](auto& r) { return InvNorm(A(r, 0)); }, 2, 0, true},
    {"DGamma", [](auto& r) { return DGamma(A(r, 0), A(r, 1), A(r, 2)); }, 2},
    {"FGamma", [](auto& r) { return FGamma(A(r, 0), A(r, 1), A(r, 2)); }, 8},
    {"DBeta", [](auto& r) { return DBeta(A(r, 0), A(r, 1), A(r, 2)); }, 4},
    {"FBeta", [](auto& r) { return FBeta(A(r, 0), A(r, 1), A(r, 2)); }, 32},
    {"DKhi2", [](auto& r) { return DKhi2(N(r, 0), A(r, 1)); }, 2},
    {"FKhi2", [](auto& r) { return FKhi2(N(r, 0), A(r, 1)); }, 8},
    {"PKhi2", [](auto& r) { return PKhi2(N(r, 0), A(r, 1)); }, 4, 1e-19},
    {"InvKhi2", [](auto& r) { return InvKhi2(N(r, 0), A(r, 1)); }, 2},
    // ln gamma((nu + 1)/2) - ln gamma(nu/2) loses about 1E-19 of each term at large nu.
    {"DStudent", [](auto& r) { return DStudent(N(r, 0), A(r, 1)); }, 64},
    {"FStudent", [](auto& r) { return FStudent(N(r, 0), A(r, 1)); }, 4},
    {"PStudent", [](auto& r) { return PStudent(N(r, 0), A(r, 1)); }, 64},
    {"InverseStudentT", [](auto& r) { return InverseStudentT(N(r, 0), A(r, 1)); }, 4},
    {"DSnedecor", [](auto& r) { return DSnedecor(N(r, 0), N(r, 1), A(r, 2)); }, 2},
    {"FSnedecor", [](auto& r) { return FSnedecor(N(r, 0), N(r, 1), A(r, 2)); }, 4},
    {"PSnedecor", [](auto& r) { return PSnedecor(N(r, 0), N(r, 1), A(r, 2)); }, 8},
    {"InverseSnedecorF", [](auto& r) { return InverseSnedecorF(N(r, 0), N(r, 1), A(r, 2)); }, 4},
    {"InverseIGamma", [](auto& r) { return InverseIGamma(A(r, 0), A(r, 1)); }, 2},
    {"InverseIBeta", [](auto& r) { return InverseIBeta(A(r, 0), A(r, 1), A(r, 2)); }, 2},
};

class ReferenceValues : public testing::TestWithParam<Routine> {};

TEST_P(ReferenceValues, AgreeWithinTheRoutinesAccuracy) {
    const Routine& routine = GetParam();
    const auto rows = test::ReadReferenceTable(KYT_SPECIAL_DATA_DIR, routine.name);
    ASSERT_FALSE(rows.empty());
    double worstRelative = 0.0;
    std::string worstRelativeCase;
    double worstAbsolute = 0.0;
    std::string worstAbsoluteCase;
    for (const ReferenceRow& row : rows) {
        std::string args;
        for (const std::string& a : row.args)
            args += (args.empty() ? "" : ", ") + a;
        SCOPED_TRACE(std::string(routine.name) + "(" + args + ")");

        // Set before the call so a routine that never writes the code is caught, since no routine
        // produces `Stale`.
        SetLastMathError(Stale);
        const double y = routine.call(row);
        // Only `InvNorm` sets the flag, and only on MathOk rows is the code expected to stay
        // `Stale`.
        const bool untouched = routine.leavesCodeOnSuccess && row.code == MathOk;
        EXPECT_EQ(LastMathError(), untouched ? Stale : row.code);

        const long double ref = row.Value();
        // Failure rows and zero references skip the relative measure, which would divide by zero
        // or mean nothing for a conventional value.
        if (row.code != MathOk || ref == 0.0L) {
            EXPECT_EQ(y, static_cast<double>(ref)); // conventional values come exactly
            continue;
        }
        // `y - ref` is taken in long double, so the reference's extra digits are not rounded away
        // before the difference.
        const double absError = static_cast<double>(std::fabs(y - ref));
        // Error in eps units: an error of 3 * MachineEpsilon * |ref| gives 3.
        const double relative = static_cast<double>(absError / std::fabs(ref) / MachineEpsilon);
        if (std::getenv("KYT_ACCURACY_ROWS") != nullptr)
            std::cout << "  " << routine.name << "(" << args << "): " << relative << " eps\n";
        // `>=` keeps the last of equally bad rows as the printed worst case.
        if (relative <= routine.relativeEps) {
            if (relative >= worstRelative) {
                worstRelative = relative;
                worstRelativeCase = args;
            }
        } else {
            // Only rows beyond the relative bound reach the absolute check, and they feed the
            // absolute worst case.
            EXPECT_LE(absError, routine.absolute)
                << relative << " eps, got " << std::setprecision(17) << y;
            if (absError >= worstAbsolute) {
                worstAbsolute = absError;
                worstAbsoluteCase = args;
            }
        }
    }
    std::cout << "[ accuracy ] " << routine.name << ": worst " << std::setprecision(3)
              << worstRelative << " eps at (" << worstRelativeCase << ")";
    // The absolute part is printed only when some row fell back to the absolute bound.
    if (!worstAbsoluteCase.empty())
        std::cout << "; absolute " << worstAbsolute << " at (" << worstAbsoluteCase << ")";
    std::cout << "\n";
    // Stored in the test's XML or JSON output, so accuracy can be tracked across runs.
    RecordProperty("worst_relative_error_eps", std::to_string(worstRelative));
}

INSTANTIATE_TEST_SUITE_P(SpecialFunctions, ReferenceValues, testing::ValuesIn(Routines),
                         [](const testing::TestParamInfo<Routine>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kyt
