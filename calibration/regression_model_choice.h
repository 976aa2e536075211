#pragma once

#include "numeric/regression_models.h"
#include "numeric/vector_matrix.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kyt {

// The controls of the regression-model dialog as plain values, so that the model they stand
// for is built and tested without the dialog. Indices are the radio items of each page.
struct TRegFuncChoice {
    int Page = 0; // 0 Lin./Pol./Frac., 1 Expo. etc, 2 Enzymology, 3 Chemistry, 4 User function
    // Page 0 lists "Multiple linear" only with RegMult; without it, the items after "Linear"
    // move up by one.
    int Function1 = 0;
    int Function2 = 0;
    int Function3 = 0;
    int Function4 = 0;
    int PolDegree = 2; // 2..20
    int FracDeg1 = 1;  // 1..10
    int FracDeg2 = 1;  // 1..10
    bool FracConsTerm = false;
    int ExpoCount = 1; // 1..5
    bool ExpoConsTerm = false;
    bool IExpoConsTerm = false;
    bool LogisConsTerm = false;
    bool LogisGeneral = false;
    bool FitS0 = true;
    std::string S0 = "1"; // the s0 edit, read when "Fit s0" is off
    bool HillConsTerm = false;
    std::string UserFunction{};
    bool RegMult = false;
};

// What the controls stand for: the model and, on pages 0 to 3, the formula shown under them
// (empty on the user-function page). On the user-function page the expression is registered
// with the library on this thread.
struct TModelUpdate {
    TModel Model;
    std::string Formula;
};
TModelUpdate UpdateModel(const TRegFuncChoice& choice);

// OK of the dialog: the model, B[0..last] all 0 but s0 (integrated Michaelis without "Fit s0",
// read from its edit), and on this thread the bounds of parameters 0..last reserved and set to
// -1E6..1E6.
struct TModelAccepted {
    TModel Model;
    TVector B;
};
TModelAccepted AcceptModel(const TRegFuncChoice& choice);

// Registers a user function on this thread and tries it once (x and every parameter 1): the
// evaluator's sentence when the text does not compile, else "". A value the trial point cannot
// give (a division by zero, ...) is no error of the text.
std::string CheckUserFunction(const std::string& text);

// The option groups shown for the current function.
struct TRegFuncVisibility {
    bool Pol = false, Frac = false, Expo = false, IExpo = false, Logis = false, Mint = false,
         S0 = false, Hill = false;
};
TRegFuncVisibility RegFuncVisibility(const TRegFuncChoice& choice);

// The user-function list: the lines of "models.txt" (UTF-8, or Windows-1252 when not valid
// UTF-8); empty when the file does not exist.
std::vector<std::string> ReadUserFunctionList(const std::filesystem::path& file);

} // namespace kyt
