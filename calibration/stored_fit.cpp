/*
 * Turns a stored fit, a model name and "name=value" items, into numbers and evaluates it.
 * StoredFit parses the items in order into Params, and At sends them by position to the formcurve
 * formula of the model index. An unknown model or too few parameters gives no value, so callers
 * can tell these apart from a computed NaN. CurveStartsAfterZero and TCurvePoints prepare chart
 * curves that skip points without a value.
 */
#include "calibration/stored_fit.h"

#include "calibration/calibration_file.h"
#include "calibration/calibration_text.h"
#include "link/od_models.h"

#include <cmath>

namespace kyt {

std::optional<long double> TStoredFit::At(long double x) const {
    using namespace formcurve;
    const auto& P = Params;
    // need(n) guards the indexing below; parameters beyond the count a model uses are ignored.
    const auto need = [&](std::size_t n) { return P.size() >= n; };
    switch (Model) {
    case ModelLinear:
        return need(2) ? std::optional(Linear(P[0], P[1], x)) : std::nullopt;
    case ModelExp:
        return need(5) ? std::optional(Expo(P[0], P[1], P[2], P[3], P[4], x)) : std::nullopt;
    case ModelLog1:
        return need(4) ? std::optional(Log1(P[0], P[1], P[2], P[3], x)) : std::nullopt;
    case ModelLog2:
        return need(5) ? std::optional(Log2(P[0], P[1], P[2], P[3], P[4], x)) : std::nullopt;
    case ModelHill:
        return need(3) ? std::optional(Hill(P[0], P[1], P[2], x)) : std::nullopt;
    case ModelMichaelis:
        return need(2) ? std::optional(Michaelis(P[0], P[1], x)) : std::nullopt;
    case Model4Parameter:
        // The 4- and 5-parameter fits store A, D, C, B(, E), so P[3] is passed second and P[1]
        // fourth to put them back into A, B, C, D order.
        return need(4) ? std::optional(Parameter4(P[0], P[3], P[2], P[1], x)) : std::nullopt;
    case Model5Parameter:
        return need(5) ? std::optional(Parameter5(P[0], P[3], P[2], P[1], P[4], x)) : std::nullopt;
    case ModelPoly:
        return need(5) ? std::optional(Polynom4(P[0], P[1], P[2], P[3], P[4], x)) : std::nullopt;
    case ModelRational:
        return need(3) ? std::optional(Rational(P[0], P[1], P[2], x)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<TStoredFit> StoredFit(std::string_view modelText,
                                    const std::vector<std::string>& items) {
    // An unknown name still gives a fit here; only At then answers nothing for it.
    TStoredFit fit;
    fit.Model = FormulaToIndex(modelText);
    for (const std::string& item : items) {
        const auto value = ParseCalibrationReal(ValueAfterEquals(item));
        // One item that does not read rejects the whole fit. An empty item list gives a fit with
        // no parameters.
        if (!value)
            return std::nullopt;
        fit.Params.push_back(*value);
    }
    return fit;
}

std::optional<TStoredFit> StoredFit(const TFormulaClass& fit) {
    return StoredFit(fit.FormulaName, fit.Parameters);
}

bool CurveStartsAfterZero(int model) {
    return model == formcurve::ModelHill || model == formcurve::Model4Parameter ||
           model == formcurve::Model5Parameter;
}

void TCurvePoints::Add(long double x, long double y) {
    // A point is dropped when either value is not finite, so X and Y keep equal lengths and the
    // chart line shows a gap.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    X.push_back(double(x));
    Y.push_back(double(y));
}

} // namespace kyt
