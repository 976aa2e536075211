#include "numeric/vector_matrix.h"

#include <cstddef>

namespace kyt {
namespace {

template <typename Vector>
void Resize(Vector& v, int ub) {
    if (ub < 0) {
        // A fresh vector frees the old storage; clear() would keep it.
        v = Vector();
        return;
    }
    v.resize(static_cast<std::size_t>(ub) + 1);
}

} // namespace

void AllocVector(TVector& V, int Ub) {
    Resize(V, Ub);
}

void AllocIntVector(TIntVector& V, int Ub) {
    Resize(V, Ub);
}

void AllocCompVector(TCompVector& V, int Ub) {
    Resize(V, Ub);
}

void AllocMatrix(TMatrix& A, int Ub1, int Ub2) {
    if (Ub1 < 0 || Ub2 < 0) {
        A = TMatrix();
        return;
    }
    A.resize(static_cast<std::size_t>(Ub1) + 1);
    for (TVector& row : A)
        Resize(row, Ub2);
}

} // namespace kyt
