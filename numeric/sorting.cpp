#include "numeric/sorting.h"

#include <cassert>
#include <iterator>
#include <limits>
#include <utility>

namespace kyt {
namespace {

// Hoare partition around the middle element with strict comparisons, so elements equal to the
// pivot stop both scans and are exchanged. The two parts are disjoint and may be sorted in
// either order: recursing into the smaller one and looping on the larger one keeps the stack
// logarithmic whatever the data.
template <typename Before>
void QuickSort(TVector& X, int L, int R, Before before) {
    while (L < R) {
        const double pivot = X[L + (R - L) / 2];
        int i = L;
        int j = R;
        do {
            while (before(X[i], pivot))
                ++i;
            while (before(pivot, X[j]))
                --j;
            if (i <= j) {
                std::swap(X[i], X[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - L < R - i) {
            if (L < j)
                QuickSort(X, L, j, before);
            L = i;
        } else {
            if (i < R)
                QuickSort(X, i, R, before);
            R = j;
        }
    }
}

[[maybe_unused]] bool InVector(const TVector& X, int Lb, int Ub) {
    return Lb >= 0 && Ub < std::ssize(X);
}

} // namespace

void SortAscending(TVector& X, int Lb, int Ub) {
    if (Lb >= Ub)
        return;
    assert(InVector(X, Lb, Ub));
    QuickSort(X, Lb, Ub, [](double a, double b) { return a < b; });
}

void SortDescending(TVector& X, int Lb, int Ub) {
    if (Lb >= Ub)
        return;
    assert(InVector(X, Lb, Ub));
    QuickSort(X, Lb, Ub, [](double a, double b) { return a > b; });
}

double MedianOf(TVector& X, int Lb, int Ub, bool Sorted) {
    if (Ub < Lb)
        return std::numeric_limits<double>::quiet_NaN();
    assert(InVector(X, Lb, Ub));
    if (!Sorted)
        SortAscending(X, Lb, Ub);
    const int n = Ub - Lb + 1;
    if (n % 2 == 1)
        return X[Lb + n / 2];
    // Summed in extended precision so that two values near MaxReal do not overflow.
    const long double sum = static_cast<long double>(X[Lb + n / 2 - 1]) + X[Lb + n / 2];
    return static_cast<double>(sum / 2);
}

} // namespace kyt
