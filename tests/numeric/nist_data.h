#pragma once

// Reading a NIST StRD nonlinear regression set: its two starting points, the certified parameters
// with their standard deviations, the certified residual sum of squares and the data.

#include "numeric/vector_matrix.h"

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace kyt::nist {

struct TNistSet {
    std::vector<double> start1; // b1..bk at [0..k-1]
    std::vector<double> start2;
    std::vector<double> certified;
    std::vector<double> certifiedSD;
    double certifiedRSS = 0.0;
    TVector x{0.0}; // points 1..n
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
        } else if (word.size() > 1 && word[0] == 'b' &&
                   word.find_first_not_of("0123456789", 1) == std::string::npos) {
            std::string eq;
            double s1 = 0, s2 = 0, c = 0, sd = 0;
            if (s >> eq >> s1 >> s2 >> c >> sd && eq == "=") {
                set.start1.push_back(s1);
                set.start2.push_back(s2);
                set.certified.push_back(c);
                set.certifiedSD.push_back(sd);
            }
        } else if (line.rfind("Residual Sum of Squares:", 0) == 0) {
            std::istringstream rss = stream(line.substr(24));
            rss >> set.certifiedRSS;
        }
    }
    for (int k = first; k >= 1 && k <= last && k <= static_cast<int>(lines.size()); ++k) {
        std::istringstream s = stream(lines[k - 1]);
        double yv = 0;
        double xv = 0;
        if (s >> yv >> xv) {
            set.y.push_back(yv);
            set.x.push_back(xv);
        }
    }
    set.n = static_cast<int>(set.x.size()) - 1;
    return set;
}

} // namespace kyt::nist
