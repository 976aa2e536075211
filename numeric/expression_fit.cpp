/*
 * Keeps one registered formula and its parameter letters per thread and drives the evaluator for
 * the nonlinear fit. SetUserFunction must run first. UserFunctionValue and UserFunctionDerivatives
 * then write X and each parameter letter into the evaluator's variables before evaluating the
 * text, and FitUserFunction passes both to NonlinearFit.
 */
#include "numeric/expression_fit.h"

#include "numeric/ensure_size.h"
#include "numeric/expression_evaluator.h"
#include "numeric/math_error.h"
#include "numeric/nonlinear_fit.h"

#include <algorithm>
#include <cmath>

namespace kyt {
namespace {

struct TUserFunction {
    std::string Text;
    // Letters[i] is the letter of B[i + 1]; both fields are replaced together by SetUserFunction.
    std::string Letters;
};

thread_local TUserFunction registered;

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// B needs Letters.size() + 1 entries, since B[0] is skipped.
void AssignParameters(const TVector& B) {
    for (std::size_t i = 0; i < registered.Letters.size(); ++i)
        AssignVariable(registered.Letters[i], B[i + 1]);
}

} // namespace

std::string ParamLetters(std::string_view Text) {
    std::string letters;
    const std::size_t n = Text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = Text[i];
        const char u = Upper(c);
        // Skips X, Y, Z and any non-letter.
        if (u < 'A' || u > 'W')
            continue;
        // A letter touching another letter is part of a name, so none of the letters of "SIN" is a
        // parameter.
        if ((i > 0 && IsAsciiLetter(Text[i - 1])) || (i + 1 < n && IsAsciiLetter(Text[i + 1])))
            continue;
        // The comparison ignores case, so in "a*x + A" only the first "a" is kept.
        const bool known =
            std::any_of(letters.begin(), letters.end(), [u](char l) { return Upper(l) == u; });
        if (!known)
            letters += c;
    }
    return letters;
}

void SetUserFunction(std::string_view Text) {
    InitBuiltins();
    registered.Text = std::string(Text);
    registered.Letters = ParamLetters(Text);
}

const std::string& UserFunctionText() {
    return registered.Text;
}

int ParamCount() {
    return static_cast<int>(registered.Letters.size());
}

std::string ParamLetter(int I) {
    if (I < 1 || I > ParamCount())
        return {};
    return std::string(1, registered.Letters[static_cast<std::size_t>(I - 1)]);
}

double UserFunctionValue(double x, const TVector& B) {
    AssignVariable('X', x);
    AssignParameters(B);
    return Evaluate(registered.Text);
}

void UserFunctionDerivatives(double x, double y, const TVector& B, TVector& D) {
    AssignVariable('X', x);
    AssignParameters(B);
    for (int i = 1; i <= ParamCount(); ++i) {
        const char letter = registered.Letters[static_cast<std::size_t>(i - 1)];
        // A parameter of 0 still needs a step.
        const double h = B[i] != 0.0 ? std::fabs(B[i]) * 1e-4 : 1e-4;
        AssignVariable(letter, B[i] + h);
        D[i] = (Evaluate(registered.Text) - y) / h;
        // Restores the parameter so that the next one's step is taken from the unmoved B.
        AssignVariable(letter, B[i]);
    }
}

void FitUserFunction(const TVector& X, const TVector& Y, int Lb, int Ub, int MaxIter, double Tol,
                     TVector& B, TMatrix& V) {
    const int count = ParamCount();
    if (count == 0) {
        SetLastMathError(MathDimension);
        return;
    }
    EnsureVector(B, count);
    const int optimizer = CurrentOptimizer();
    const bool needsStart = optimizer == OptimizerMarquardt || optimizer == OptimizerSimplex ||
                            optimizer == OptimizerBFGS;
    // A single zero makes every parameter start from 1, not only the zero ones.
    if (needsStart && HasZeroParam(B, 1, count))
        std::fill(B.begin() + 1, B.begin() + count + 1, 1.0);
    if (MaxIter == 0)
        return;
    NonlinearFit(UserFunctionValue, UserFunctionDerivatives, X, Y, Lb, Ub, MaxIter, Tol, B, 1,
                 count, V);
}

} // namespace kyt
