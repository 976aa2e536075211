/*
 * Reads fitted models' quality and parameter lines. Two best-fit rules compare each fit's s, the
 * value after "=" in its second quality line, and a check tests that every parameter value parses
 * as a finite number.
 */
#include "calibration/formula_class.h"

#include "calibration/calibration_text.h"

#include <algorithm>
#include <cmath>

namespace kyt {

std::string_view ValueAfterEquals(std::string_view item) {
    const size_t equals = item.find('=');
    return equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
}

std::size_t BestFitIndex(const std::vector<TFormulaClass>& fits) {
    // best starts at 9990, and the strict comparison keeps the earlier of equal s values.
    long double best = 9990;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const TFormulaClass& fit = fits[i];
        if (fit.Correlations.size() < 2 || fit.FormulaName.find("Rationa") != std::string::npos)
            continue;
        const auto s = ParseCalibrationReal(ValueAfterEquals(fit.Correlations[1]));
        // Example: s values 0.8, 1.2, 0.8 choose index 0; 1.2 fails the bound and the later 0.8 is
        // not smaller.
        if (!s || !std::isfinite(*s) || !(*s < best) || *s > 1)
            continue;
        best = *s;
        chosen = i;
    }
    return chosen;
}

std::size_t EditorBestFitIndex(const std::vector<TFormulaClass>& fits) {
    long double best = 9990;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const TFormulaClass& fit = fits[i];
        if (fit.FormulaName.find("Rationa") != std::string::npos)
            continue;
        const auto read = fit.Correlations.size() < 2
                              ? std::nullopt
                              : ParseCalibrationReal(ValueAfterEquals(fit.Correlations[1]));
        // A fit with fewer than two lines or an unreadable s counts as 9990, which never beats the
        // start value.
        const long double s = read ? *read : 9990;
        if (!std::isfinite(s) || !(s < best))
            continue;
        best = s;
        chosen = i;
    }
    return chosen;
}

bool HasFiniteParameters(const TFormulaClass& fit) {
    // An empty parameter list counts as all finite.
    return std::all_of(fit.Parameters.begin(), fit.Parameters.end(), [](const std::string& item) {
        const auto value = ParseCalibrationReal(ValueAfterEquals(item));
        return value && std::isfinite(*value);
    });
}

} // namespace kyt
