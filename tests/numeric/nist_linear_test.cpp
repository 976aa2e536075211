#include "numeric/linear_fit.h"
#include "numeric/math_error.h"
#include "numeric/multiple_fit.h"
#include "numeric/polynomial_fit.h"
#include "numeric/svd_regression.h"
#include "tests/numeric/nist_data.h"
#include "tests/numeric/numeric_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

using NistLinear = NumericTest;

// The data of a set as the fits take them: points 1..n, and the design columns 1..nvar (the
// predictors, or the powers of x for a polynomial set).
struct Data {
    int n = 0;
    TVector x;
    TVector y;
    TVector ones;
    TMatrix design;
};

Data DataOf(const nist::TNistSet& set, int nvar) {
    Data d;
    d.n = static_cast<int>(set.rows.size());
    const auto size = static_cast<std::size_t>(d.n + 1);
    const bool polynomial = set.rows[0].size() == 2;
    d.x.assign(size, 0.0);
    d.y.assign(size, 0.0);
    d.ones.assign(size, 1.0);
    d.design.assign(size, TVector(static_cast<std::size_t>(nvar + 1), 0.0));
    for (int i = 1; i <= d.n; ++i) {
        const auto& row = set.rows[static_cast<std::size_t>(i - 1)];
        d.y[i] = row[0];
        d.x[i] = row[1];
        for (int j = 1; j <= nvar; ++j)
            d.design[i][j] = polynomial ? std::pow(row[1], j) : row[static_cast<std::size_t>(j)];
    }
    return d;
}

enum class Method {
    Line,
    WeightedLine,
    SvdLine,
    Poly,
    SvdPoly,
    Multi,
    WeightedMulti,
    SvdMulti,
    WeightedSvd
};

const char* Name(Method m) {
    switch (m) {
    case Method::Line:
        return "LineFit";
    case Method::WeightedLine:
        return "WeightedLineFit";
    case Method::SvdLine:
        return "SVDLineFit";
    case Method::Poly:
        return "PolyFit";
    case Method::SvdPoly:
        return "SVDPolyFit";
    case Method::Multi:
        return "MultiFit";
    case Method::WeightedMulti:
        return "WeightedMultiFit";
    case Method::SvdMulti:
        return "SVDMultiFit";
    case Method::WeightedSvd:
        return "SVDRegression weighted";
    }
    return "";
}

// The calibration's default SVD tolerance is 1e-15 per point; none of these sets has a singular
// value that small relative to the largest.
constexpr double SvdTol = 1e-15;

void Fit(Method method, const Data& d, int nvar, bool consTerm, TVector& B, TMatrix& V) {
    switch (method) {
    case Method::Line:
        LineFit(d.x, d.y, 1, d.n, B, V);
        break;
    case Method::WeightedLine:
        WeightedLineFit(d.x, d.y, d.ones, 1, d.n, B, V);
        break;
    case Method::SvdLine:
        SVDLineFit(d.x, d.y, 1, d.n, SvdTol, B, V);
        break;
    case Method::Poly:
        PolyFit(d.x, d.y, 1, d.n, nvar, B, V);
        break;
    case Method::SvdPoly:
        SVDPolyFit(d.x, d.y, 1, d.n, nvar, SvdTol, B, V);
        break;
    case Method::Multi:
        MultiFit(d.design, d.y, 1, d.n, nvar, consTerm, B, V);
        break;
    case Method::WeightedMulti:
        WeightedMultiFit(d.design, d.y, d.ones, 1, d.n, nvar, consTerm, B, V);
        break;
    case Method::SvdMulti:
        SVDMultiFit(d.design, d.y, 1, d.n, nvar, consTerm, SvdTol, B, V);
        break;
    case Method::WeightedSvd:
        SVDRegression(true, d.design, d.y, d.ones, 1, d.n, nvar, consTerm, SvdTol, B, V);
        break;
    }
}

// The fewest correct digits over the coefficients and over their standard deviations, and the
// digits of the residual standard deviation and of R-squared. The statistics are formed from the
// fit as a regression summary would: residuals summed in long double from the fitted
// coefficients, standard deviations sqrt(V[k][k]) times the fit's own residual standard
// deviation, and R-squared as NIST defines it (about the mean, or about 0 for a model without a
// constant).
struct Digits {
    double b = 15;
    double sd = 15;
    double residualSD = 15;
    double r2 = 15;
};

Digits DigitsOf(const nist::TNistSet& set, const Data& d, int nvar, bool consTerm, const TVector& B,
                const TMatrix& V) {
    const int first = consTerm ? 0 : 1;
    long double mean = 0;
    for (int i = 1; i <= d.n; ++i)
        mean += d.y[i];
    mean /= d.n;
    long double rss = 0;
    long double tss = 0;
    for (int i = 1; i <= d.n; ++i) {
        long double fitted = consTerm ? B[0] : 0.0;
        for (int j = 1; j <= nvar; ++j)
            fitted += static_cast<long double>(B[j]) * d.design[i][j];
        const long double r = d.y[i] - fitted;
        rss += r * r;
        const long double about = consTerm ? d.y[i] - mean : d.y[i];
        tss += about * about;
    }
    const int parameters = nvar + 1 - first;
    const double residualSD = static_cast<double>(std::sqrt(rss / (d.n - parameters)));

    Digits digits;
    for (int k = first; k <= nvar; ++k) {
        const auto c = static_cast<std::size_t>(k);
        digits.b = std::min(digits.b, nist::LRE(B[k], set.certified[c], nist::LinearDigits));
        digits.sd = std::min(digits.sd, nist::LRE(std::sqrt(V[k][k]) * residualSD,
                                                  set.certifiedSD[c], nist::LinearDigits));
    }
    digits.residualSD = nist::LRE(residualSD, set.certifiedResidualSD, nist::LinearDigits);
    digits.r2 = nist::LRE(static_cast<double>(1 - rss / tss), set.certifiedR2, nist::LinearDigits);
    return digits;
}

struct NistCase {
    const char* set;
    Method method;
    int nvar;      // polynomial degree, or the number of variables
    bool consTerm; // the model has B0
    Digits floor;  // the digits each quantity must keep
};

// Every certified figure by every method that can fit the model. The floors sit half a digit
// below what the methods reach (in brackets where it differs from the floor), so that a lost digit
// shows at once while another CPU's last digits do not.
// - Norris and NoInt1 are well conditioned: every method keeps 12 to 15 digits.
// - Longley has columns from 1 to 5e5 beside a constant (condition number 5e9). The normal
//   equations round the cross products to double and keep 9 digits; the decomposition, carried in
//   long double, keeps 12 in the coefficients and 13.6 in their standard deviations.
// - Wampler1 is an exact degree-5 fit in x = 0..20, ill-conditioned on purpose. Its certified
//   standard deviations and residual are 0 and are compared absolutely (the digits are -log10 of
//   the value found). The normal equations keep 7.5 digits of the coefficients, the decomposition
//   12.5: the data allow no more at long double precision.
// - R-squared keeps all 15 digits everywhere: the residuals are first-order insensitive to the
//   coefficients' errors.
TEST_F(NistLinear, CertifiedValuesByEveryMethod) {
    const NistCase cases[] = {
        {"Norris", Method::Line, 1, true, {13.5, 13.4, 13.5, 15}},          // (14.0, 13.9, 14.0)
        {"Norris", Method::WeightedLine, 1, true, {13.5, 13.4, 13.5, 15}},  // (14.0, 13.9, 14.0)
        {"Norris", Method::SvdLine, 1, true, {13.5, 13.4, 13.5, 15}},       // (14.1, 13.9, 14.0)
        {"Norris", Method::Poly, 1, true, {11.7, 13.4, 13.5, 15}},          // (12.3, 13.9, 14.0)
        {"Norris", Method::SvdPoly, 1, true, {13.5, 13.4, 13.5, 15}},       // (14.1, 13.9, 14.0)
        {"Norris", Method::Multi, 1, true, {11.7, 13.4, 13.5, 15}},         // (12.3, 13.9, 14.0)
        {"Norris", Method::WeightedMulti, 1, true, {11.7, 13.4, 13.5, 15}}, // (12.3, 13.9, 14.0)
        {"Norris", Method::SvdMulti, 1, true, {13.5, 13.4, 13.5, 15}},      // (14.1, 13.9, 14.0)
        {"Norris", Method::WeightedSvd, 1, true, {13.5, 13.4, 13.5, 15}},   // (14.1, 13.9, 14.0)
        {"NoInt1", Method::Multi, 1, false, {14.2, 15, 15, 15}},            // (14.7)
        {"NoInt1", Method::WeightedMulti, 1, false, {14.2, 15, 15, 15}},    // (14.7)
        {"NoInt1", Method::SvdMulti, 1, false, {14.2, 15, 15, 15}},         // (14.7)
        {"NoInt1", Method::WeightedSvd, 1, false, {14.2, 15, 15, 15}},      // (14.7)
        {"Longley", Method::Multi, 6, true, {8.4, 10.1, 15, 15}},           // (8.95, 10.6)
        {"Longley", Method::WeightedMulti, 6, true, {8.4, 10.1, 15, 15}},   // (8.95, 10.6)
        {"Longley", Method::SvdMulti, 6, true, {11.4, 13.1, 15, 15}},       // (12.0, 13.6)
        {"Longley", Method::WeightedSvd, 6, true, {11.4, 13.1, 15, 15}},    // (12.0, 13.6)
        {"Wampler1", Method::Poly, 5, true, {7.0, 7.5, 7.5, 15}},           // (7.5, 8.0, 8.0)
        {"Wampler1", Method::Multi, 5, true, {7.0, 7.5, 7.5, 15}},          // (7.5, 8.0, 8.0)
        {"Wampler1", Method::SvdPoly, 5, true, {11.9, 10.7, 10.7, 15}},     // (12.5, 11.3, 11.3)
        {"Wampler1", Method::SvdMulti, 5, true, {11.9, 10.7, 10.7, 15}},    // (12.5, 11.3, 11.3)
        {"Wampler1", Method::WeightedSvd, 5, true, {11.9, 10.7, 10.7, 15}}, // (12.5, 11.3, 11.3)
    };
    for (const NistCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " by " << Name(c.method));
        const nist::TNistSet set = nist::ReadTestSet(c.set);
        const Data d = DataOf(set, c.nvar);
        TVector B(static_cast<std::size_t>(c.nvar + 1), 0.0);
        TMatrix V(static_cast<std::size_t>(c.nvar + 1),
                  TVector(static_cast<std::size_t>(c.nvar + 1)));
        SetLastMathError(-99);
        Fit(c.method, d, c.nvar, c.consTerm, B, V);
        ASSERT_EQ(LastMathError(), MathOk);
        const Digits got = DigitsOf(set, d, c.nvar, c.consTerm, B, V);
        EXPECT_GE(got.b, c.floor.b) << "coefficients";
        EXPECT_GE(got.sd, c.floor.sd) << "standard deviations";
        EXPECT_GE(got.residualSD, c.floor.residualSD) << "residual standard deviation";
        EXPECT_GE(got.r2, c.floor.r2) << "R-squared";
    }
}

// A predictor that never varies (here an eighth Longley column of zeros) makes the normal
// equations singular: Gauss-Jordan meets a zero pivot and says so instead of returning numbers.
// The decomposition drops the zero singular value and still gives the certified fit of the others.
TEST_F(NistLinear, AVanishingPredictorIsSingularForTheNormalEquationsOnly) {
    const nist::TNistSet set = nist::ReadTestSet("Longley");
    Data d = DataOf(set, 6);
    for (TVector& row : d.design)
        row.push_back(0.0);
    TVector B(8, 7.0);
    TMatrix V(8, TVector(8, 7.0));
    MultiFit(d.design, d.y, 1, d.n, 7, true, B, V);
    EXPECT_EQ(LastMathError(), MathSingular);

    SetLastMathError(-99);
    SVDMultiFit(d.design, d.y, 1, d.n, 7, true, SvdTol, B, V);
    ASSERT_EQ(LastMathError(), MathOk);
    EXPECT_EQ(B[7], 0.0);
    EXPECT_EQ(V[7][7], 0.0);
    B.pop_back();
    V.pop_back();
    for (TVector& row : V)
        row.pop_back();
    const Digits got = DigitsOf(set, DataOf(set, 6), 6, true, B, V);
    EXPECT_GE(got.b, 11.4);
    EXPECT_GE(got.sd, 13.1);
}

} // namespace
} // namespace kyt
