#pragma once

#include "numeric/vector_matrix.h"

#include <algorithm>
#include <cstddef>

namespace kyt {

// Output containers of the library's routines are allocated by the caller; these grow one that is
// too small so that a routine never writes outside it. Existing elements keep their values and a
// container that is large enough is left exactly as it is.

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

} // namespace kyt
