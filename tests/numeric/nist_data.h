#pragma once

// The NIST StRD reference sets as the accuracy tests read them, and how they count correct digits.
// A linear set gives certified coefficients B0..Bk with their standard deviations, the residual
// standard deviation and R-squared; a nonlinear set gives two starting points, the certified
// parameters b1..bk with their standard deviations and the residual sum of squares.

#include "numeric/nonlinear_fit.h"
#include "numeric/vector_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kyt::nist {

struct TNistSet {
    std::vector<double> start1; // nonlinear: b1..bk at [0..k-1]
    std::vector<double> start2;
    // Nonlinear: b1..bk at [0..k-1]. Linear: B0..Bk at [0..k], 0 for a B0 the model lacks.
    std::vector<double> certified;
    std::vector<double> certifiedSD;
    double certifiedRSS = 0.0;             // nonlinear
    double certifiedResidualSD = 0.0;      // linear
    double certifiedR2 = 0.0;              // linear
    std::vector<std::vector<double>> rows; // every data line's numbers, y first
    TVector x{0.0};                        // points 1..n: the first two numbers of each row
    TVector y{0.0};
    int n = 0;
};

// Reads <dir>/nist/<name>.dat; an unreadable file gives a set without points.
inline TNistSet ReadNistSet(const std::string& dir, const std::string& name) {
    TNistSet set;
    std::ifstream in(dir + "/nist/" + name + ".dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    const auto stream = [](const std::string& text) {
        std::istringstream s(text);
        s.imbue(std::locale::classic());
        return s;
    };
    const auto index = [](const std::string& word, char letter) {
        return word.size() > 1 && word[0] == letter &&
               word.find_first_not_of("0123456789", 1) == std::string::npos;
    };
    int first = 0;
    int last = -1;
    for (const std::string& line : lines) {
        std::istringstream s = stream(line);
        std::string word;
        s >> word;
        if (first == 0 && word == "Data" && line.find("(lines") != std::string::npos) {
            std::istringstream range = stream(line.substr(line.find("(lines") + 6));
            std::string to;
            range >> first >> to >> last;
        } else if (index(word, 'b')) {
            std::string eq;
            double s1 = 0, s2 = 0, c = 0, sd = 0;
            if (s >> eq >> s1 >> s2 >> c >> sd && eq == "=") {
                set.start1.push_back(s1);
                set.start2.push_back(s2);
                set.certified.push_back(c);
                set.certifiedSD.push_back(sd);
            }
        } else if (index(word, 'B')) {
            const auto k = static_cast<std::size_t>(std::stoi(word.substr(1)));
            double c = 0, sd = 0;
            if (s >> c >> sd && (s >> std::ws).eof()) {
                set.certified.resize(std::max(set.certified.size(), k + 1), 0.0);
                set.certifiedSD.resize(set.certified.size(), 0.0);
                set.certified[k] = c;
                set.certifiedSD[k] = sd;
            }
        } else if (line.rfind("Residual Sum of Squares:", 0) == 0) {
            std::istringstream rss = stream(line.substr(24));
            rss >> set.certifiedRSS;
        } else if (word == "Standard") {
            std::string deviation;
            double v = 0;
            if (s >> deviation >> v && deviation == "Deviation")
                set.certifiedResidualSD = v;
        } else if (word == "R-Squared") {
            s >> set.certifiedR2;
        }
    }
    for (int k = first; k >= 1 && k <= last && k <= static_cast<int>(lines.size()); ++k) {
        std::istringstream s = stream(lines[k - 1]);
        std::vector<double> row;
        for (double v = 0; s >> v;)
            row.push_back(v);
        if (row.size() >= 2) {
            set.y.push_back(row[0]);
            set.x.push_back(row[1]);
        }
        set.rows.push_back(std::move(row));
    }
    set.n = static_cast<int>(set.x.size()) - 1;
    return set;
}

// A set from the tests' data folder; a set without points or certified values fails the test.
inline TNistSet ReadTestSet(const std::string& name) {
    TNistSet set = ReadNistSet(KYT_NUMERIC_TEST_DATA, name);
    EXPECT_GT(set.n, 0) << name;
    EXPECT_FALSE(set.certified.empty()) << name;
    return set;
}

// The significant digits the certified values carry.
inline constexpr double LinearDigits = 15;
inline constexpr double NonlinearDigits = 11;

// Log relative error: the correct significant digits of value against certified, from 0 (also for
// a value that is not finite) up to digits. A certified 0 (an exact fit) is compared absolutely.
inline double LRE(double value, double certified, double digits) {
    if (!std::isfinite(value))
        return 0;
    if (value == certified)
        return digits;
    const double error =
        certified != 0 ? std::fabs((value - certified) / certified) : std::fabs(value);
    const double lre = -std::log10(error);
    return lre > 0 ? std::min(lre, digits) : 0.0;
}

// Iteration limits and tolerances per optimiser: Simplex measures Tol in absolute parameter
// units, the other two relative.
struct TFitSettings {
    int maxIter;
    double tol;
};

inline TFitSettings SettingsOf(int optimizer) {
    switch (optimizer) {
    case OptimizerMarquardt:
        return {1000, 1e-10};
    case OptimizerSimplex:
        return {20000, 1e-12};
    default:
        return {5000, 1e-12};
    }
}

inline const char* OptimizerName(int optimizer) {
    switch (optimizer) {
    case OptimizerMarquardt:
        return "Marquardt";
    case OptimizerSimplex:
        return "Simplex";
    default:
        return "BFGS";
    }
}

// The name of a parameterised case: set and optimiser.
inline std::string CaseName(const char* set, int optimizer) {
    return std::string(set) + "_" + OptimizerName(optimizer);
}

// What one set, optimiser and start must reach: the fit's code and floors of the correct digits
// of the worst parameter, of the residual sum of squares and of the worst standard deviation.
struct TExpected {
    const char* set;
    int optimizer;
    int start;
    int code;
    double params;
    double rss;
    double sd;
};

// Checks a run against its row of `table`; a run without a row fails.
template <size_t N>
void ExpectReached(const TExpected (&table)[N], const char* set, int optimizer, int start, int code,
                   double params, double rss, double sd) {
    const TExpected* e = nullptr;
    for (const TExpected& row : table)
        if (std::string(row.set) == set && row.optimizer == optimizer && row.start == start)
            e = &row;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(code, e->code);
    EXPECT_GE(params, e->params);
    EXPECT_GE(rss, e->rss);
    EXPECT_GE(sd, e->sd);
}

} // namespace kyt::nist
