#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kyt {

// One fitted calibration model.
struct TFormulaClass {
    std::string Formula;     // the model's formula text
    std::string FormulaName; // the fit's name: model and method, "Linear Gauss"
    // One item per fitted parameter, name "=" value, in the model's parameter order.
    std::vector<std::string> Parameters;
    // Quality lines: "n=", "s=", then (when r2 <= 1) "r=", "r2=", "r2a=", then
    // "F(n1, n2) = " and "F(p ~ 0.95) = ". Line 1 is always s.
    std::vector<std::string> Correlations;

    friend bool operator==(const TFormulaClass&, const TFormulaClass&) = default;
};

// The fit the best-fit rule picks: the first with the smallest s (line 1 of its quality lines)
// that is a finite number not above 1, never a "Rationa..." fit; 0 when none qualifies (also for
// an empty list).
std::size_t BestFitIndex(const std::vector<TFormulaClass>& fits);

// The editor's rule: the first fit with the smallest finite s below 9990 (an s that does not read
// counts as 9990), never a "Rationa..." fit, with no upper bound; 0 when none qualifies.
std::size_t EditorBestFitIndex(const std::vector<TFormulaClass>& fits);

// The value after the first "=" of an item ("a=0.5" gives "0.5"); empty when there is none.
std::string_view ValueAfterEquals(std::string_view item);

// True when every parameter's value is a finite number: a fit that is not would spoil every OD
// computed with it.
bool HasFiniteParameters(const TFormulaClass& fit);

} // namespace kyt
