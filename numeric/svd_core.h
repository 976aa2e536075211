#pragma once

#include <cstddef>
#include <vector>

namespace kyt {

// The singular value decomposition behind SVDecompose and SVDRegression, carried in long double
// from the first Householder step to the last rotation. Rounding the factors to double between
// the steps would cost about eps times the design's condition number in the fitted coefficients
// (more than half the digits of an unscaled design such as 1, x, ..., x^5); kept extended, only
// the final results are rounded, when the callers store them.

// A dense matrix of extended reals stored by columns, indices from 0: the decomposition works on
// whole columns (Householder vectors, plane rotations), which then lie in consecutive memory.
class ExtendedMatrix {
public:
    ExtendedMatrix() = default;
    ExtendedMatrix(int rows, int cols)
        : rows_(rows), cols_(cols),
          data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0L) {}

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    long double& operator()(int i, int j) { return Col(j)[i]; }
    long double operator()(int i, int j) const { return Col(j)[i]; }
    long double* Col(int j) { return data_.data() + Offset(j); }
    const long double* Col(int j) const { return data_.data() + Offset(j); }

private:
    std::size_t Offset(int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(rows_);
    }

    int rows_ = 0;
    int cols_ = 0;
    std::vector<long double> data_;
};

// Golub-Reinsch on A (m rows, n columns, m >= n >= 0): U is written over A, the singular values
// (unsorted, none negative) into S[0..n-1] and V into an n x n matrix. Returns MathOk, or
// MathNoConvergence when a singular value needs more than 30 QR sweeps (A, S, V then partly
// transformed). Does not touch the error code.
int DecomposeExtended(ExtendedMatrix& A, std::vector<long double>& S, ExtendedMatrix& V);

} // namespace kyt
