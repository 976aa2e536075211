/*
 * Each function checks for an empty range before reading X[Lb], then makes one pass over Lb..Ub.
 */
#include "numeric/min_max_mean.h"

#include <limits>

namespace kyt {

double MinOf(const TVector& X, int Lb, int Ub) {
    if (Ub < Lb)
        return std::numeric_limits<double>::quiet_NaN();
    double m = X[Lb];
    for (int k = Lb + 1; k <= Ub; ++k)
        if (X[k] < m)
            m = X[k];
    return m;
}

double MaxOf(const TVector& X, int Lb, int Ub) {
    if (Ub < Lb)
        return std::numeric_limits<double>::quiet_NaN();
    double m = X[Lb];
    for (int k = Lb + 1; k <= Ub; ++k)
        if (X[k] > m)
            m = X[k];
    return m;
}

double MeanOf(const TVector& X, int Lb, int Ub) {
    if (Ub < Lb)
        return std::numeric_limits<double>::quiet_NaN();
    // The sum is carried in long double and rounded once; Ub - Lb + 1 counts the elements, 3 for
    // Lb = 1 and Ub = 3.
    long double sum = 0.0L;
    for (int k = Lb; k <= Ub; ++k)
        sum += X[k];
    return static_cast<double>(sum / (Ub - Lb + 1));
}

} // namespace kyt
