#include "numeric/linear_systems.h"

#include "numeric/constants.h"
#include "numeric/ensure_size.h"
#include "numeric/math_error.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kyt {
namespace {

// The elimination shared by both entries. Columns Lb..Ub2 of A take part in every row
// operation; B, when given, is one more right-hand side kept beside A. The square block is
// inverted in place: each pivot column is replaced by the unit column before the row operations,
// so that it becomes the matching column of the inverse.
void Eliminate(TMatrix& A, TVector* B, int Lb, int Ub1, int Ub2, double& Det) {
    const std::size_t n = static_cast<std::size_t>(Ub1 - Lb + 1);
    std::vector<int> pRow(n);
    std::vector<int> pCol(n);
    std::vector<double> factor(n);
    long double det = 1.0L;

    for (int i = Lb; i <= Ub1; ++i) {
        // Full pivot search; the first of equal magnitudes wins.
        double pivot = A[i][i];
        int row = i;
        int col = i;
        for (int j = i; j <= Ub1; ++j) {
            for (int k = i; k <= Ub1; ++k) {
                if (std::fabs(A[j][k]) > std::fabs(pivot)) {
                    pivot = A[j][k];
                    row = j;
                    col = k;
                }
            }
        }
        pRow[i - Lb] = row;
        pCol[i - Lb] = col;

        det *= pivot;
        if (row != i)
            det = -det;
        if (col != i)
            det = -det;
        if (std::fabs(pivot) < MachineEpsilon) {
            Det = static_cast<double>(det);
            SetLastMathError(MathSingular);
            return;
        }

        if (row != i) {
            for (int k = Lb; k <= Ub2; ++k)
                std::swap(A[i][k], A[row][k]);
            if (B != nullptr)
                std::swap((*B)[i], (*B)[row]);
        }
        if (col != i)
            for (int j = Lb; j <= Ub1; ++j)
                std::swap(A[j][i], A[j][col]);

        for (int j = Lb; j <= Ub1; ++j) {
            if (j == i) {
                factor[j - Lb] = 0.0;
                A[i][i] = 1.0;
            } else {
                factor[j - Lb] = A[j][i];
                A[j][i] = 0.0;
            }
        }

        const long double inverse = 1.0L / pivot;
        for (int k = Lb; k <= Ub2; ++k)
            A[i][k] = static_cast<double>(A[i][k] * inverse);
        if (B != nullptr)
            (*B)[i] = static_cast<double>((*B)[i] * inverse);

        for (int j = Lb; j <= Ub1; ++j) {
            if (j == i)
                continue;
            const long double f = factor[j - Lb];
            for (int k = Lb; k <= Ub2; ++k)
                A[j][k] = static_cast<double>(A[j][k] - f * A[i][k]);
            if (B != nullptr)
                (*B)[j] = static_cast<double>((*B)[j] - f * (*B)[i]);
        }
    }

    // Undo the exchanges: column exchanges permuted the unknowns (rows of the result), row
    // exchanges the equations (columns of the inverse).
    for (int i = Ub1; i >= Lb; --i) {
        const int col = pCol[i - Lb];
        if (col != i) {
            for (int k = Lb; k <= Ub2; ++k)
                std::swap(A[i][k], A[col][k]);
            if (B != nullptr)
                std::swap((*B)[i], (*B)[col]);
        }
    }
    for (int i = Ub1; i >= Lb; --i) {
        const int row = pRow[i - Lb];
        if (row != i)
            for (int j = Lb; j <= Ub1; ++j)
                std::swap(A[j][i], A[j][row]);
    }
    Det = static_cast<double>(det);
    SetLastMathError(MathOk);
}

} // namespace

void GaussJordanSolve(TMatrix& A, int Lb, int Ub1, int Ub2, double& Det) {
    if (Ub2 < Ub1 || Ub1 < Lb || !CoversBlock(A, Lb, Ub1, Lb, Ub2)) {
        SetLastMathError(MathDimension);
        return;
    }
    Eliminate(A, nullptr, Lb, Ub1, Ub2, Det);
}

void SolveLinear(TMatrix& A, TVector& B, int Lb, int Ub, double& Det) {
    if (Ub < Lb || !CoversBlock(A, Lb, Ub, Lb, Ub) || !CoversRange(B, Lb, Ub)) {
        SetLastMathError(MathDimension);
        return;
    }
    Eliminate(A, &B, Lb, Ub, Ub, Det);
}

} // namespace kyt
