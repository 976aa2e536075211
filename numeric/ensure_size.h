#pragma once

#include "numeric/vector_matrix.h"

#include <algorithm>
#include <cstddef>

namespace kyt {

// Output containers of the library's routines are allocated by the caller; these grow one that is
// too small so that a routine never writes outside it. Existing elements keep their values and a
// container that is large enough is left exactly as it is.
//
// Input containers are never grown: a routine first checks that they hold the range its bounds
// name and answers a mismatch with MathDimension, reading and writing nothing.

inline void EnsureVector(TVector& V, int Ub) {
    if (std::ssize(V) <= Ub)
        AllocVector(V, Ub);
}

inline void EnsureCompVector(TCompVector& V, int Ub) {
    if (std::ssize(V) <= Ub)
        AllocCompVector(V, Ub);
}

inline void EnsureMatrix(TMatrix& A, int Ub1, int Ub2) {
    const int rows = static_cast<int>(A.size()) - 1;
    int cols = -1;
    for (const TVector& row : A)
        cols = std::max(cols, static_cast<int>(row.size()) - 1);
    if (rows >= Ub1 && cols >= Ub2 &&
        std::all_of(A.begin(), A.end(), [&](const TVector& r) { return std::ssize(r) > cols; }))
        return;
    AllocMatrix(A, std::max(rows, Ub1), std::max(cols, Ub2));
}

// True when V holds the indices Lb..Ub; an empty range (Ub < Lb) needs nothing.
template <typename Vector>
bool CoversRange(const Vector& V, int Lb, int Ub) {
    return Ub < Lb || (Lb >= 0 && std::ssize(V) > Ub);
}

// True when A has the rows Lb1..Ub1 and each of them the columns Lb2..Ub2.
inline bool CoversBlock(const TMatrix& A, int Lb1, int Ub1, int Lb2, int Ub2) {
    if (!CoversRange(A, Lb1, Ub1))
        return false;
    for (int i = Lb1; i <= Ub1; ++i)
        if (!CoversRange(A[static_cast<std::size_t>(i)], Lb2, Ub2))
            return false;
    return true;
}

} // namespace kyt
