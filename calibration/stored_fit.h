#pragma once

#include "calibration/formula_class.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// A fit as a calibration file or a fit list stores it: a model name and "name=value" items. The
// review and the editor evaluate it through the model formulas directly, so a value the model
// has no answer for stays NaN or infinite (the OD path's table lookup reads some of those as 0).
struct TStoredFit {
    int Model = 0;                   // FormulaToIndex of the name; 255 for none of the ten
    std::vector<long double> Params; // P0, P1, ... in item order

    // The model's value at x; nothing for an unknown model or too few parameters. The 4- and
    // 5-parameter fits store A, D, C, B(, E).
    std::optional<long double> At(long double x) const;
};

// The fit named `modelText` (a model line or a FormulaName) with the values of `items`; nothing
// when a value does not read as a number.
std::optional<TStoredFit> StoredFit(std::string_view modelText,
                                    const std::vector<std::string>& items);
std::optional<TStoredFit> StoredFit(const TFormulaClass& fit);

// A model whose chart curve starts after x = 0 (its formula has no value at 0 or below).
bool CurveStartsAfterZero(int model);

// A curve as chart points; values that are not finite are left out, so the line has gaps.
struct TCurvePoints {
    std::vector<double> X, Y;
    void Add(long double x, long double y);
};

} // namespace kyt
