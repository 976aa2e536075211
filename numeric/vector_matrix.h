#pragma once

#include <cstdint>
#include <vector>

namespace kyt {

// The containers every numerical routine works on. A container allocated with upper bound N
// holds the indices 0..N; data series use 1..N and parameter vectors run from the model's first
// parameter index (0 with a constant term, else 1). Routines take the index range they work on
// as explicit bounds and touch nothing outside it, so index 0 is simply left unused where the
// caller's range starts at 1.

using TVector = std::vector<double>;
using TIntVector = std::vector<int32_t>;

struct Complex {
    double X = 0.0; // real part
    double Y = 0.0; // imaginary part

    friend bool operator==(const Complex&, const Complex&) = default;
};

using TCompVector = std::vector<Complex>;

// A[i][j] is row i, column j; all rows have the same length.
using TMatrix = std::vector<TVector>;

// Ub < 0 empties the vector and releases its storage. Otherwise it holds the indices 0..Ub:
// existing elements keep their values, added ones are 0. Memory that cannot be had raises
// std::bad_alloc.
void AllocVector(TVector& V, int Ub);
void AllocIntVector(TIntVector& V, int Ub);
void AllocCompVector(TCompVector& V, int Ub);

// Either bound < 0 empties the matrix. Otherwise it holds rows 0..Ub1 with columns 0..Ub2;
// existing elements keep their values, added ones are 0.
void AllocMatrix(TMatrix& A, int Ub1, int Ub2);

} // namespace kyt
