#pragma once

#include "numeric/vector_matrix.h"

#include <filesystem>
#include <string>

namespace kyt {

// The curve-fit window's data set: N points X[1..N], Y[1..N], and what the last fit made of
// them (S, Ycalc and both residuals, all indexed from 1).
struct TCurveFitData {
    int N = 0;
    TVector X, Y, S, Ycalc, Residuals, NormResiduals;
    std::string FileName, Title, XName = "X", YName = "Y";

    // Replaces the points and sizes the fit vectors for them (all 0).
    void SetPoints(TVector x, TVector y, int n);
};

inline constexpr int MaxDataPoints = 1000000;
inline constexpr const char* TwoVariablesMessage = "Data file must contain 2 variables !";

// Reads a data file: title, number of variables (2), X name, Y name, N, then N lines each
// starting with x and y (the rest of a line is ignored). Text is UTF-8 when the file is valid
// UTF-8, else Windows-1252. On success `data` is replaced and "" is returned; otherwise `data`
// is left as it was and the message for the operator is returned (TwoVariablesMessage for a
// variable count other than 2).
std::string ReadDataFile(const std::filesystem::path& file, TCurveFitData& data);

} // namespace kyt
