#include "numeric/linear_fit.h"
#include "numeric/math_error.h"
#include "numeric/multiple_fit.h"
#include "numeric/polynomial_fit.h"
#include "numeric/svd_regression.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

// One NIST StRD linear regression set as its file gives it: the certified coefficients B0..Bk
// with their standard deviations, the residual standard deviation, and the data (y first).
struct NistSet {
    std::vector<double> b;
    std::vector<double> sd;
    double residualSD = 0;
    std::vector<std::vector<double>> rows;
};

NistSet ReadNistSet(const std::string& name) {
    NistSet set;
    std::ifstream in(std::string(KYT_NUMERIC_TEST_DATA) + "/nist/" + name + ".dat");
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    const std::regex dataRange(R"(Data\s+\(lines (\d+) to (\d+)\))");
    const std::regex parameter(R"(^\s*B(\d+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex residual(R"(^\s*Standard Deviation\s+([-+0-9.Ee]+)\s*$)");
    int first = 0;
    int last = -1;
    std::smatch m;
    for (const std::string& line : lines) {
        if (first == 0 && std::regex_search(line, m, dataRange)) {
            first = std::stoi(m[1]);
            last = std::stoi(m[2]);
        } else if (std::regex_match(line, m, parameter)) {
            const auto k = static_cast<std::size_t>(std::stoi(m[1]));
            set.b.resize(std::max(set.b.size(), k + 1), 0.0);
            set.sd.resize(set.b.size(), 0.0);
            set.b[k] = std::strtod(m[2].str().c_str(), nullptr);
            set.sd[k] = std::strtod(m[3].str().c_str(), nullptr);
        } else if (std::regex_match(line, m, residual)) {
            set.residualSD = std::strtod(m[1].str().c_str(), nullptr);
        }
    }
    for (int n = first; n <= last && n <= static_cast<int>(lines.size()); ++n) {
        std::vector<double> row;
        const char* p = lines[static_cast<std::size_t>(n - 1)].c_str();
        for (char* end = nullptr;; p = end) {
            const double v = std::strtod(p, &end);
            if (end == p)
                break;
            row.push_back(v);
        }
        set.rows.push_back(row);
    }
    EXPECT_FALSE(set.rows.empty()) << name;
    EXPECT_FALSE(set.b.empty()) << name;
    return set;
}

enum class Method { Line, SvdLine, Poly, SvdPoly, Multi, SvdMulti, WeightedMulti, WeightedSvd };

struct NistCase {
    const char* set;
    Method method;
    int degree;    // polynomial degree, or the number of variables
    bool consTerm; // the model has B0
    double tolB;   // relative, on every certified coefficient
    double tolSD;  // relative, on every certified standard deviation; < 0: not checked
};

const char* Name(Method m) {
    switch (m) {
    case Method::Line:
        return "LineFit";
    case Method::SvdLine:
        return "SVDLineFit";
    case Method::Poly:
        return "PolyFit";
    case Method::SvdPoly:
        return "SVDPolyFit";
    case Method::Multi:
        return "MultiFit";
    case Method::SvdMulti:
        return "SVDMultiFit";
    case Method::WeightedMulti:
        return "WeightedMultiFit";
    case Method::WeightedSvd:
        return "SVDRegression weighted";
    }
    return "";
}

// The certified values by every method that can fit the model, with tolerances that follow the
// method and the set (the margin is about one digit below what the methods reach here). Longley
// has columns from 1 to 1e5 beside a constant; Wampler1 is a degree-5 polynomial in x = 0..20,
// ill-conditioned on purpose. The normal equations gain from their long double sums and full
// pivoting, which shrug off column scaling; the decomposition mixes the columns and keeps about
// eps times the design's condition number.
TEST(NistLinear, CertifiedValuesByBothMethods) {
    const NistCase cases[] = {
        {"Norris", Method::Line, 1, true, 1e-11, 1e-13},
        {"Norris", Method::SvdLine, 1, true, 1e-11, 1e-13},
        {"Norris", Method::Poly, 1, true, 1e-11, 1e-13},
        {"Norris", Method::SvdPoly, 1, true, 1e-11, 1e-13},
        {"Norris", Method::Multi, 1, true, 1e-11, 1e-13},
        {"Norris", Method::SvdMulti, 1, true, 1e-11, 1e-13},
        {"Norris", Method::WeightedMulti, 1, true, 1e-11, 1e-13},
        {"Norris", Method::WeightedSvd, 1, true, 1e-11, 1e-13},
        {"NoInt1", Method::Multi, 1, false, 1e-13, 1e-13},
        {"NoInt1", Method::SvdMulti, 1, false, 1e-13, 1e-13},
        {"Longley", Method::Multi, 6, true, 1e-8, 1e-9},
        {"Longley", Method::WeightedMulti, 6, true, 1e-8, 1e-9},
        {"Longley", Method::SvdMulti, 6, true, 1e-6, 1e-7},
        {"Longley", Method::WeightedSvd, 6, true, 1e-6, 1e-7},
        // An exact fit: the certified residual and standard deviations are 0.
        {"Wampler1", Method::Poly, 5, true, 1e-6, -1},
        {"Wampler1", Method::Multi, 5, true, 1e-6, -1},
        {"Wampler1", Method::SvdPoly, 5, true, 1e-8, -1},
        {"Wampler1", Method::SvdMulti, 5, true, 1e-8, -1},
    };
    for (const NistCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " by " << Name(c.method));
        const NistSet set = ReadNistSet(c.set);
        const int n = static_cast<int>(set.rows.size());
        const bool polynomial = set.rows[0].size() == 2;
        const int nvar = c.degree;
        TVector x(static_cast<std::size_t>(n + 1), 0.0);
        TVector y(static_cast<std::size_t>(n + 1), 0.0);
        TVector ones(static_cast<std::size_t>(n + 1), 1.0);
        TMatrix xm(static_cast<std::size_t>(n + 1), TVector(static_cast<std::size_t>(nvar + 1)));
        for (int i = 1; i <= n; ++i) {
            const auto& row = set.rows[static_cast<std::size_t>(i - 1)];
            y[i] = row[0];
            x[i] = row[1];
            for (int j = 1; j <= nvar; ++j)
                xm[i][j] = polynomial ? std::pow(row[1], j) : row[static_cast<std::size_t>(j)];
        }

        TVector B(static_cast<std::size_t>(nvar + 1), 0.0);
        TMatrix V(static_cast<std::size_t>(nvar + 1), TVector(static_cast<std::size_t>(nvar + 1)));
        SetLastMathError(-99);
        const double svdTol = 1e-15;
        switch (c.method) {
        case Method::Line:
            LineFit(x, y, 1, n, B, V);
            break;
        case Method::SvdLine:
            SVDLineFit(x, y, 1, n, svdTol, B, V);
            break;
        case Method::Poly:
            PolyFit(x, y, 1, n, nvar, B, V);
            break;
        case Method::SvdPoly:
            SVDPolyFit(x, y, 1, n, nvar, svdTol, B, V);
            break;
        case Method::Multi:
            MultiFit(xm, y, 1, n, nvar, c.consTerm, B, V);
            break;
        case Method::SvdMulti:
            SVDMultiFit(xm, y, 1, n, nvar, c.consTerm, svdTol, B, V);
            break;
        case Method::WeightedMulti:
            WeightedMultiFit(xm, y, ones, 1, n, nvar, c.consTerm, B, V);
            break;
        case Method::WeightedSvd:
            SVDRegression(true, xm, y, ones, 1, n, nvar, c.consTerm, svdTol, B, V);
            break;
        }
        ASSERT_EQ(LastMathError(), MathOk);
        const int first = c.consTerm ? 0 : 1;
        for (int k = first; k <= nvar; ++k) {
            const double want = set.b[static_cast<std::size_t>(k)];
            EXPECT_NEAR(B[k], want, c.tolB * std::fabs(want)) << "B" << k;
            if (c.tolSD >= 0) {
                const double sdWant = set.sd[static_cast<std::size_t>(k)];
                const double sd = std::sqrt(V[k][k]) * set.residualSD;
                EXPECT_NEAR(sd, sdWant, c.tolSD * sdWant) << "SD of B" << k;
            }
        }
    }
}

} // namespace
} // namespace kyt
