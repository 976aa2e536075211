/*
 * Turns the regression-model dialog's control values into a model, without the dialog itself.
 * LinearPageFunction maps page 0's radio index onto one fixed numbering, so UpdateModel and
 * RegFuncVisibility read the same function whether or not "Multiple linear" is listed. AcceptModel
 * builds on UpdateModel and adds the starting parameter vector and the library's parameter bounds.
 * UpdateModel on the user-function page and CheckUserFunction both register an expression with the
 * library through SetUserFunction, so the last one called decides which expression the library
 * holds. ReadUserFunctionList only reads the list file and touches no library state.
 */
#include "calibration/regression_model_choice.h"

#include "numeric/expression_evaluator.h"
#include "numeric/expression_fit.h"
#include "numeric/nonlinear_fit.h"
#include "numeric/parse_real.h"
#include "platform/windows1252.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kyt {

namespace {

// Page 0's function as if "Multiple linear" were listed: 0 linear, 1 multiple, 2 polynomial,
// 3 fraction. An index beyond the last listed item is the last item.
int LinearPageFunction(const TRegFuncChoice& c) {
    // Without RegMult the radio shows three items, so index 1 is Polynomial and becomes 2 after
    // the shift; Function1 = 7 clamps to 2 and shifts to 3, Fraction. With RegMult the index is
    // used as it is, up to 3.
    const int last = c.RegMult ? 3 : 2;
    int index = std::clamp(c.Function1, 0, last);
    if (!c.RegMult && index > 0)
        ++index;
    return index;
}

} // namespace

// Each page clamps its radio index, so an index beyond the last item picks that page's last model
// through the default case. Any Page outside 0..3, negative ones included, is taken as the
// user-function page.
TModelUpdate UpdateModel(const TRegFuncChoice& c) {
    TModel m;
    switch (c.Page) {
    case 0:
        switch (LinearPageFunction(c)) {
        case 0:
            m.RegType = TRegType::REG_LIN;
            break;
        case 1:
            m.RegType = TRegType::REG_MULT;
            // The constant term of multiple linear regression is always on here; no control sets
            // it.
            m.Mult_ConsTerm = true;
            break;
        case 2:
            m.RegType = TRegType::REG_POL;
            m.Deg = c.PolDegree;
            break;
        default:
            m.RegType = TRegType::REG_FRAC;
            m.Frac_ConsTerm = c.FracConsTerm;
            m.Deg1 = c.FracDeg1;
            m.Deg2 = c.FracDeg2;
            break;
        }
        break;
    case 1:
        switch (std::clamp(c.Function2, 0, 5)) {
        case 0:
            m.RegType = TRegType::REG_EXPO;
            m.Expo_ConsTerm = c.ExpoConsTerm;
            m.Nexp = c.ExpoCount;
            break;
        case 1:
            m.RegType = TRegType::REG_IEXPO;
            m.IExpo_ConsTerm = c.IExpoConsTerm;
            break;
        case 2:
            m.RegType = TRegType::REG_EXLIN;
            break;
        case 3:
            m.RegType = TRegType::REG_POWER;
            break;
        case 4:
            m.RegType = TRegType::REG_LOGIS;
            m.Logis_ConsTerm = c.LogisConsTerm;
            m.Logis_General = c.LogisGeneral;
            break;
        default:
            m.RegType = TRegType::REG_GAMMA;
            break;
        }
        break;
    case 2:
        switch (std::clamp(c.Function3, 0, 4)) {
        case 0:
            m.RegType = TRegType::REG_MICH;
            break;
        case 1:
            // Items 1 and 3 are the same model family with a different variable; only these two
            // read "Fit s0", and item 2 leaves Fit_S0 as TModel starts it.
            m.RegType = TRegType::REG_MINT;
            m.MintVar = TMintVar::Var_T;
            m.Fit_S0 = c.FitS0;
            break;
        case 2:
            m.RegType = TRegType::REG_MINT;
            m.MintVar = TMintVar::Var_S;
            break;
        case 3:
            m.RegType = TRegType::REG_MINT;
            m.MintVar = TMintVar::Var_E;
            m.Fit_S0 = c.FitS0;
            break;
        default:
            m.RegType = TRegType::REG_HILL;
            m.Hill_ConsTerm = c.HillConsTerm;
            break;
        }
        break;
    case 3:
        m.RegType = TRegType::REG_PK;
        break;
    default:
        SetUserFunction(c.UserFunction);
        m.RegType = TRegType::REG_EVAL;
        // This early return skips ModelFormula, so the formula stays empty for a user function.
        return {m, {}};
    }
    return {m, ModelFormula(m)};
}

TModelAccepted AcceptModel(const TRegFuncChoice& c) {
    TModelAccepted accepted{UpdateModel(c).Model, {}};
    // A negative last index is raised to 0, so B and the bounds always cover at least one
    // parameter; for a last index of 3 there are four entries and bounds for parameters 0..3.
    const int last = std::max(LastParamIndex(accepted.Model), 0);
    // The bounds are reserved up to the last index before each of them is set.
    ReserveParamBounds(last);
    accepted.B = TVector(size_t(last) + 1);
    for (int i = 0; i <= last; ++i)
        SetParamBounds(i, -1e6, 1e6);
    // s0 goes into B[0] only for integrated Michaelis with "Fit s0" off; in every other case the
    // entries of B stay as the TVector constructor leaves them.
    if (accepted.Model.RegType == TRegType::REG_MINT && !accepted.Model.Fit_S0) {
        std::string text = c.S0;
        double s0 = 0;
        if (!ParseReal(text, s0))
            s0 = 0; // what an edit that does not read gives
        accepted.B[0] = s0;
    }
    return accepted;
}

// The trial sets every parameter (ParamCount() + 1 entries) and x to 1. The expression stays
// registered after the check, whatever the result.
std::string CheckUserFunction(const std::string& text) {
    SetUserFunction(text);
    TVector B(size_t(ParamCount()) + 1, 1.0);
    UserFunctionValue(1.0, B);
    const TEvalError error = LastEvalError();
    switch (error.Kind) {
    // These four kinds come from evaluating at the trial point, not from the text, so the text
    // passes; any other kind returns the evaluator's message.
    case TEvalErrorKind::None:
    case TEvalErrorKind::DivisionByZero:
    case TEvalErrorKind::IntegerOverflow:
    case TEvalErrorKind::FunctionFailed:
        return {};
    default:
        return EvalErrorText(error);
    }
}

// Each flag is worked out from its own page's index, whatever Page is, so flags of pages that are
// not shown can be true. The s0 edit is shown only when an integrated Michaelis item is chosen and
// "Fit s0" is off.
TRegFuncVisibility RegFuncVisibility(const TRegFuncChoice& c) {
    TRegFuncVisibility v;
    const int f1 = LinearPageFunction(c);
    v.Pol = f1 == 2;
    v.Frac = f1 == 3;
    const int f2 = std::clamp(c.Function2, 0, 5);
    v.Expo = f2 == 0;
    v.IExpo = f2 == 1;
    v.Logis = f2 == 4;
    const int f3 = std::clamp(c.Function3, 0, 4);
    v.Mint = f3 == 1 || f3 == 3;
    v.S0 = v.Mint && !c.FitS0;
    v.Hill = f3 == 4;
    return v;
}

// A file that cannot be opened gives an empty list. The whole file is read as bytes, so the UTF-8
// check sees every line at once.
std::vector<std::string> ReadUserFunctionList(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!IsValidUtf8(bytes))
        bytes = Windows1252ToUtf8(bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on LF and drops one CR before it. "a\r\n\r\nb\n" gives "a", "", "b": blank lines in
    // the middle stay as empty entries, but a final newline adds no empty line, because the loop
    // stops once start reaches the end.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace kyt
