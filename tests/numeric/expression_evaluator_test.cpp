/*
 * Exercises the expression evaluator through its public calls. InitBuiltins registers the built-in
 * function table and reseeds Rnd, and AssignVariable and AddFunction extend the per-thread tables.
 * Evaluate parses and computes a text, after which LastEvalError and LastMathError report how it
 * ended. Variables, added functions and both error codes persist between calls on one thread, so
 * the fixture rebuilds the built-ins and clears the math code before every test. Value tables are
 * checked against a relative tolerance. Error tables are checked against the exact kind, the
 * one-based position and the math code left.
 */
#include "numeric/constants.h"
#include "numeric/expression_evaluator.h"
#include "numeric/math_error.h"
#include "numeric/random_generators.h"

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kyt {
namespace {

class ExpressionEvaluator : public ::testing::Test {
protected:
    // InitBuiltins drops functions that an earlier test added, as FunctionTableLookupAndLimit
    // shows.
    void SetUp() override {
        InitBuiltins();
        // Cleared so that a code left by an earlier test cannot be read as this test's outcome.
        SetLastMathError(MathOk);
    }
};

// One expression and the value it must evaluate to without error.
struct ValueCase {
    std::string text;
    double value;
};

// Each case must leave no evaluation error and land within 1e-13 times max(1, |value|). Near zero
// the check is absolute 1e-13, and for large values it is relative: for 3735928559 it allows about
// 3.7e-4.
void ExpectValues(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        // Names the failing expression in the message, since one test runs many cases.
        SCOPED_TRACE(c.text);
        const double v = Evaluate(c.text);
        // On failure, the message carries the evaluator's own text for the error.
        EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None) << EvalErrorText(LastEvalError());
        EXPECT_NEAR(v, c.value, 1e-13 * std::max(1.0, std::fabs(c.value)));
    }
}

TEST_F(ExpressionEvaluator, OperatorsAndPrecedence) {
    ExpectValues({
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"3 - 2 - 1", 0},
        {"8 / 4 / 2", 1},
        {"10 / 4", 2.5},
        {"2^3^2", 64},
        {"-2^2", -4},
        {"2 * -3", -6},
        {"7 \\ 2", 3},
        {"-7 \\ 2", -3},
        {"100 \\ 10 \\ 5", 2},
        {"2.9 \\ 1", 2},
        {"-7 % 3", -1},
        {"7 % -3", 1},
        {"1 < 4", 16},
        {"6 & 3", 2},
        {"6 | 3", 7},
        {"6 $ 3", 5},
        {"(-1) @ 4", 4},
        {"-1 @ 4", 2}, // -(1 @ 4)
        {"5 = 5", -1},
        {"5 = 4", -2},
        {"!0", -1},
        {"!!5", 5},
        {"-5&3", -1},
        {"2^3|1", 8},
        // Shifts bind tighter than +, and \ tighter than % but looser than *.
        {"1 + 1 < 2", 5},
        {"2 * 3 \\ 4", 1},
        {"7 \\ 2 * 2", 1},
        {"7 % 4 \\ 2", 1},
        {" \t2 *\t( 3 ) ", 6},
    });
}

// Operands become 64-bit integers, and the result is read back as signed. > shifts logically, so
// all ones shifted right by 60 leaves 15 and -1 > 63 leaves 1. 1 < 63 sets only the sign bit,
// giving -2^63. Quotients near 2^62 stay exact, and the most negative value % -1 gives 0.
TEST_F(ExpressionEvaluator, IntegerOperatorsAreExactOn64Bits) {
    ExpectValues({
        {"&HFFFFFFFFFFFFFFFF > 60", 15}, // logical shift of all 64 bits
        {"-1 > 63", 1},
        {"(1 < 63) > 63", 1},
        {"(1 < 62) \\ (1 < 61)", 2},
        {"&H7FFFFFFFFFFFFC00 $ &H7FFFFFFFFFFFF800", 1024},
        {"&H8000000000000000 % -1", 0},
        {"1 < 63", -0x1p63},
        // Counts outside 0..63 shift everything out.
        {"1 < 64", 0},
        {"1 < 100", 0},
        {"-1 > 64", 0},
        {"1 < -1", 0},
    });
}

// The &H, &B and &O prefixes read hex, binary and octal in either case. A full 64-bit pattern is
// read as signed, so all ones is -1. A 32-bit pattern such as &HDEADBEEF leaves bit 63 clear and
// stays positive. Leading dots, trailing dots and leading zeros are accepted in decimals.
TEST_F(ExpressionEvaluator, Numbers) {
    ExpectValues({
        {"&HFF", 255},
        {"&hff", 255},
        {"&B101", 5},
        {"&O17", 15},
        {"&HFFFFFFFFFFFFFFFF", -1},
        {"&O1777777777777777777777", -1},
        {"&HDEADBEEF", 3735928559.0},
        {".5 + 1", 1.5},
        {"1.", 1},
        {"0012.250", 12.25},
        {"&B" + std::string(64, '1'), -1},
    });
}

TEST_F(ExpressionEvaluator, RealDivisionFollowsIeee) {
    EXPECT_EQ(Evaluate("1/0"), INFINITY);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None);
}

TEST_F(ExpressionEvaluator, VariablesAreLettersKeptUntilAssignedAgain) {
    // Names are case-insensitive and only their first letter counts: XY reads X, giving 3, and
    // X1_2 reads X, giving 6.
    AssignVariable('x', 2);
    ExpectValues({{"x*x", 4}, {"X + x", 4}, {"XY + 1", 3}, {"X1_2 * 3", 6}});
    // Only the 26 letters are variables.
    std::vector<double> before;
    for (char c = 'A'; c <= 'Z'; ++c)
        before.push_back(Evaluate(std::string(1, c)));
    // The characters sit just outside the letter ranges, next to A..Z and a..z, together with a
    // digit, nul and a high byte. Assigning any of them must change no letter.
    for (char c : {'1', '[', '@', '`', '{', '_', '\0', '\xC4'})
        AssignVariable(c, 99);
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ(Evaluate(std::string(1, c)), before[static_cast<std::size_t>(c - 'A')]);
}

// These 56 names, with FBinom and Rnd tested elsewhere, make up the 58 that InitBuiltins reports.
// Some results show truncation or conventions. Sgn(0) is 1. Int(-2.7) truncates to -2. Fact(5.9)
// uses 5, and PBinom(4.9, 0.5, 0) uses 4 trials, giving 1/16. PPoisson(2, 1.7) uses k = 1, giving
// 2e^-2. PNorm and PStudent at 0 give 1, and PKhi2(2, 2) gives e^-1, the upper tail.
TEST_F(ExpressionEvaluator, EveryBuiltIn) {
    const double pi = std::numbers::pi;
    const double e1 = std::exp(-1.0);
    ExpectValues({
        {"Abs(-2.5)", 2.5},
        {"Sgn(0)", 1},
        {"Sgn(-3)", -1},
        {"Int(-2.7)", -2},
        {"Sqrt(16)", 4},
        {"Exp(1)", std::numbers::e},
        {"Ln(1)", 0},
        {"Log10(1000)", 3},
        {"Log2(8)", 3},
        {"Fact(5.9)", 120},
        {"Binomial(5, 2)", 10},
        {"Deg(1)", 57.29577951308232},
        {"Rad(180)", pi},
        {"Sin(Rad(90))", 1},
        {"Cos(0)", 1},
        {"Tan(Rad(45))", 1},
        {"ArcSin(1)", pi / 2},
        {"ArcCos(-1)", pi},
        {"ArcTan(1)", pi / 4},
        {"ArcTan2(1, 0)", pi / 2},
        {"ArcTan2(0, -1)", pi},
        {"Sinh(1)", std::sinh(1.0)},
        {"Cosh(1)", std::cosh(1.0)},
        {"Tanh(1)", std::tanh(1.0)},
        {"ArcSinh(1)", std::asinh(1.0)},
        {"ArcCosh(2)", std::acosh(2.0)},
        {"ArcTanh(0.5)", std::atanh(0.5)},
        {"Gamma(5)", 24},
        {"IGamma(1, 1)", 1 - e1},
        {"Beta(2, 3)", 1.0 / 12},
        {"IBeta(2, 1, 0.5)", 0.25},
        {"Erf(1)", std::erf(1.0)},
        {"LambertW(Exp(1))", 1},
        {"PBinom(10, 0.5, 5)", 252.0 / 1024},
        {"PBinom(4.9, 0.5, 0)", 1.0 / 16},
        {"PPoisson(2, 1.7)", 2 * std::exp(-2.0)},
        {"FPoisson(2, 1)", 3 * std::exp(-2.0)},
        {"DExpo(2, 0)", 2},
        {"FExpo(1, 1)", 1 - e1},
        {"DGamma(2, 1, 1)", e1},
        {"FGamma(1, 1, 1)", 1 - e1},
        {"DBeta(2, 1, 0.5)", 1},
        {"FBeta(2, 1, 0.5)", 0.25},
        {"DNorm(0)", 1 / std::sqrt(2 * pi)},
        {"FNorm(0)", 0.5},
        {"PNorm(0)", 1},
        {"InvNorm(0.5)", 0},
        {"DStudent(1, 0)", 1 / pi},
        {"FStudent(5, 0)", 0.5},
        {"PStudent(5, 0)", 1},
        {"InvStudent(5, 0.5)", 0},
        {"DKhi2(2, 2)", 0.5 * e1},
        {"FKhi2(2, 2)", 1 - e1},
        {"PKhi2(2, 2)", e1},
        {"InvKhi2(2, 1 - Exp(-1))", 2},
        {"DSnedecor(2, 2, 1)", 0.25},
        {"FSnedecor(2, 2, 1)", 0.5},
        {"PSnedecor(2, 2, 1)", 0.5},
        {"InvSnedecor(2, 2, 0.5)", 1},
    });
}

TEST_F(ExpressionEvaluator, FBinomIsTheCumulativeBinomial) {
    // P(X <= 5) for 10 fair trials is 638/1024; the sum of the point probabilities agrees.
    ExpectValues({
        {"FBinom(10, 0.5, 5)", 638.0 / 1024},
        {"FBinom(10, 0.3, 3) - (PBinom(10, 0.3, 0) + PBinom(10, 0.3, 1) + PBinom(10, 0.3, 2) + "
         "PBinom(10, 0.3, 3))",
         0},
        {"FBinom(10, 0.3, 10)", 1},
        {"FBinom(10, 0, 0)", 1},
        {"FBinom(10, 1, 9)", 0},
    });
    // A probability of 1.5 is refused: the result is 0, the kind is FunctionFailed and the
    // library's domain code is left.
    EXPECT_EQ(Evaluate("FBinom(10, 1.5, 3)"), 0);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::FunctionFailed);
    EXPECT_EQ(LastMathError(), MathDomain);
}

TEST_F(ExpressionEvaluator, FunctionNamesAreCaseInsensitive) {
    // A space between a function name and its parenthesis is accepted.
    ExpectValues({{"sin(0) + COS(0)", 1}, {"aBs(-1)", 1}, {"Sqrt (4)", 2}});
}

TEST_F(ExpressionEvaluator, RndDrawsFromTheSeededTwister) {
    // Fixes the seed that InitBuiltins gives the twister, so the draws repeat.
    SetClockSeed(12345u);
    // The count returned is the number of built-ins registered.
    EXPECT_EQ(InitBuiltins(), 58);
    std::vector<double> first;
    for (int i = 0; i < 1000; ++i) {
        // Each pass makes two draws. The second, taken with arguments, is multiplied away, so the
        // test shows that Rnd accepts arguments while only the first draw reaches the result.
        const double r = Evaluate("Rnd() + 0 * Rnd(7, 8)");
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        first.push_back(r);
    }
    // Registering again re-seeds from the clock seed: the same draws, each the twister's output
    // read as a signed value plus 2^31, over 2^32.
    InitBuiltins();
    // After re-registering, the first draw repeats; again then holds draws 2 to 6.
    EXPECT_EQ(Evaluate("Rnd()"), first[0]);
    std::vector<double> again;
    for (int i = 0; i < 5; ++i)
        again.push_back(Evaluate("Rnd()"));
    SeedMT(12345u);
    for (int i = 0; i < 6; ++i) {
        const int32_t drawn = static_cast<int32_t>(NextMT());
        // Adding 2^31 maps the signed range [-2^31, 2^31) onto [0, 2^32), and dividing by 2^32
        // gives [0, 1). For example, -2^31 becomes 0.
        EXPECT_EQ(i == 0 ? first[0] : again[i - 1], (drawn + 2147483648.0) / 4294967296.0) << i;
    }
    // The twister's published first output for seed 5489 is 3499211612, -795755684 as a
    // signed value.
    SetClockSeed(5489u);
    InitBuiltins();
    // -795755684 + 2147483648 = 1351727964, the numerator here.
    EXPECT_EQ(Evaluate("Rnd()"), 1351727964 / 4294967296.0);
    // Returns to clock seeding, so later tests do not inherit the fixed seed.
    SetClockSeed(std::nullopt);
}

// A wrapper that records what it was given.
struct Recorder {
    // The argument count passed on the last call.
    TArgC argC = 0;
    // A copy of the argument vector from the last call; index 0 is unused.
    TVector argV;
    // The number of calls made so far.
    int calls = 0;
};

TEST_F(ExpressionEvaluator, CallsPassTheArgumentsAndZerosBeyond) {
    Recorder rec;
    // Registered in lower case and called as F_1, so added names are matched case-insensitively
    // too.
    AddFunction("f_1", [&rec](TArgC ArgC, const TVector& ArgV) {
        rec.argC = ArgC;
        rec.argV = ArgV;
        ++rec.calls;
        // For f_1(2, 1 + 2, 4) this is 2 + 10 * 3 = 32, and the expression adds 1 to make 33.
        return ArgV[1] + 10 * ArgV[2];
    });

    EXPECT_EQ(Evaluate("F_1()"), 0);
    // An empty argument list reaches the function as one argument, with every slot zero.
    EXPECT_EQ(rec.argC, 1);
    // The vector always holds MaxArgC + 1 slots, and slots past the given arguments are zero.
    EXPECT_EQ(rec.argV, TVector(MaxArgC + 1, 0.0));

    EXPECT_EQ(Evaluate("1 + f_1(2, 1 + 2, 4)"), 33);
    EXPECT_EQ(rec.argC, 3);
    ASSERT_EQ(rec.argV.size(), static_cast<std::size_t>(MaxArgC + 1));
    EXPECT_EQ(rec.argV[3], 4);
    EXPECT_EQ(rec.argV[4], 0);

    // Arguments beyond the 26th are evaluated and dropped.
    std::string many = "F_1(1";
    for (int i = 2; i <= 30; ++i)
        many += "," + std::to_string(i);
    many += ")";
    // Only ArgV[1] = 1 and ArgV[2] = 2 enter the result: 1 + 10 * 2 = 21.
    EXPECT_EQ(Evaluate(many), 21);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None);
    // The count is clipped to MaxArgC, while slot 26 still holds the 26th argument.
    EXPECT_EQ(rec.argC, MaxArgC);
    EXPECT_EQ(rec.argV[26], 26);
}

TEST_F(ExpressionEvaluator, FunctionTableLookupAndLimit) {
    // The first entry of a name wins: an added SIN does not replace the built-in.
    AddFunction("Sin", [](TArgC, const TVector&) { return 42.0; });
    // Lookup stops at the first matching name, so the built-in answers sin 0 = 0 rather than 42.
    EXPECT_EQ(Evaluate("SIN(0)"), 0);

    // 58 built-ins + the SIN above + 41 more fill the table; the 101st is ignored.
    for (int i = 1; i <= 41; ++i)
        AddFunction("G" + std::to_string(i), [i](TArgC, const TVector&) { return i; });
    AddFunction("Late", [](TArgC, const TVector&) { return 1.0; });
    // G41 is the 100th and last entry that fits, and it is still found.
    EXPECT_EQ(Evaluate("G41()"), 41);
    // A function that could not be added is unknown, and the result is 0.
    EXPECT_EQ(Evaluate("LATE()"), 0);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::UnknownFunction);

    // Registering the built-ins again drops the added functions.
    EXPECT_EQ(InitBuiltins(), 58);
    // G1 was added after the built-ins, so re-registering removed it.
    Evaluate("G1()");
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::UnknownFunction);
}

TEST_F(ExpressionEvaluator, AStaleErrorCodeDoesNotStopAnExpression) {
    for (const char* text : {"Abs(-1)", "InvNorm(0.5) + 1", "Sin(0) + 1"}) {
        SCOPED_TRACE(text);
        // A code already set before the call must not be read as a failure of the function called.
        SetLastMathError(MathLambdaTooLarge);
        EXPECT_EQ(Evaluate(text), 1);
        EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None);
    }
}

TEST_F(ExpressionEvaluator, AFunctionThatSetsTheErrorCodeStopsTheEvaluation) {
    // ErrorResult sets the code and returns 5, but the evaluator discards the value.
    AddFunction("Fails", [](TArgC, const TVector&) { return ErrorResult(MathOverflow, 5.0); });
    // The whole expression yields 0, not 1 + 5.
    EXPECT_EQ(Evaluate("1 + Fails()"), 0);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::FunctionFailed);
    // Position 5 is the F of Fails in "1 + Fails()", counting from 1.
    EXPECT_EQ(LastEvalError().Position, 5);
    EXPECT_EQ(LastMathError(), MathOverflow);
}

struct ErrorCase {
    std::string text;
    TEvalErrorKind kind;
    // Counted from 1; an error at the end of the text points one past the last character.
    int position;
    // MathOk when the failure is syntactic and no library routine set a code.
    int mathCode; // the library code left, when the error is numeric
};

TEST_F(ExpressionEvaluator, ErrorsStopTheEvaluationAndSayWhereAndWhy) {
    using K = TEvalErrorKind;
    const std::vector<ErrorCase> cases = {
        {"", K::OperandExpected, 1, MathOk},
        {"1 +", K::OperandExpected, 4, MathOk},
        {"2^-1", K::OperandExpected, 3, MathOk},
        {"--2", K::OperandExpected, 2, MathOk},
        {"1 # 2", K::MissingParenthesis, 3, MathOk},
        {"(1 + 2", K::MissingParenthesis, 7, MathOk},
        {"Sin(1", K::MissingParenthesis, 6, MathOk},
        {"1 + 2)", K::UnmatchedParenthesis, 6, MathOk},
        {"1) + (2", K::UnmatchedParenthesis, 2, MathOk},
        {"Sin(0))", K::UnmatchedParenthesis, 7, MathOk},
        {"2 * Foo(1)", K::UnknownFunction, 5, MathOk},
        {"2 * _A", K::InvalidVariable, 5, MathOk},
        {"1.2.3", K::InvalidNumber, 4, MathOk},
        {".", K::InvalidNumber, 1, MathOk},
        {"&X1", K::InvalidNumber, 1, MathOk},
        {"&H", K::InvalidNumber, 1, MathOk},
        {"&H10000000000000000", K::InvalidNumber, 1, MathOk},
        {"&B1" + std::string(64, '0'), K::InvalidNumber, 1, MathOk},
        {"&O2000000000000000000000", K::InvalidNumber, 1, MathOk},
        {"1" + std::string(400, '0'), K::InvalidNumber, 1, MathOk},
        {"7 \\ 0", K::DivisionByZero, 3, MathPole},
        {"7 % 0.5", K::DivisionByZero, 3, MathPole},
        {"&H8000000000000000 \\ -1", K::IntegerOverflow, 20, MathOverflow},
        {"(10^19) & 1", K::IntegerOverflow, 9, MathOverflow},
        {"1 | (1/0)", K::IntegerOverflow, 3, MathOverflow},
        {"(0/0) $ 1", K::IntegerOverflow, 7, MathDomain},
        {"!(-10^19)", K::IntegerOverflow, 1, MathOverflow},
        {"1 < (0/0)", K::IntegerOverflow, 3, MathDomain},
        {"Sqrt(0)", K::FunctionFailed, 1, MathDomain},
        {"1 + Ln(0)", K::FunctionFailed, 5, MathPole},
        {"Fact(10^10)", K::FunctionFailed, 1, MathDomain},
        {"DStudent(0/0, 1)", K::FunctionFailed, 1, MathDomain},
        {std::string(300, '(') + "1" + std::string(300, ')'), K::NestingTooDeep, 200, MathOk},
        {std::string(300, '!') + "0", K::NestingTooDeep, 200, MathOk},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Reset before each case so that a code from the previous case is not counted.
        SetLastMathError(MathOk);
        // Every failed evaluation returns 0.
        EXPECT_EQ(Evaluate(c.text), 0);
        EXPECT_EQ(LastEvalError().Kind, c.kind);
        EXPECT_EQ(LastEvalError().Position, c.position);
        EXPECT_EQ(LastMathError(), c.mathCode);
    }
}

TEST_F(ExpressionEvaluator, DeepButReasonableNestingEvaluates) {
    // 150 parentheses and 100 negations stay below the depth that the error table reports at
    // position 200.
    ExpectValues({{std::string(150, '(') + "1" + std::string(150, ')'), 1},
                  {std::string(100, '!') + "7", 7}});
}

TEST_F(ExpressionEvaluator, ASuccessfulEvaluationClearsTheLastError) {
    Evaluate("1 +");
    EXPECT_NE(LastEvalError().Kind, TEvalErrorKind::None);
    Evaluate("1");
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None);
    // Success also resets the position to 0.
    EXPECT_EQ(LastEvalError().Position, 0);
}

TEST_F(ExpressionEvaluator, ErrorText) {
    Evaluate("(1 + 2");
    EXPECT_EQ(EvalErrorText(LastEvalError()), "Missing ')' at position 7.");
    Evaluate("2 * Foo(1)");
    EXPECT_EQ(EvalErrorText(LastEvalError()), "Unknown function at position 5.");
    // A default-constructed error has no text.
    EXPECT_EQ(EvalErrorText({}), "");
}

TEST_F(ExpressionEvaluator, TablesBelongToTheirThread) {
    AssignVariable('Q', 5);
    AddFunction("Mine", [](TArgC, const TVector&) { return 1.0; });
    // The new thread starts with empty tables. Q reads 0 and even Sin is unknown until that thread
    // calls InitBuiltins.
    std::thread([] {
        EXPECT_EQ(Evaluate("Q"), 0);
        Evaluate("Sin(0)");
        EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::UnknownFunction);
        EXPECT_EQ(InitBuiltins(), 58);
        AssignVariable('Q', 9);
        EXPECT_EQ(Evaluate("Sin(0) + Q"), 9);
    }).join();
    // The other thread's Q of 9 did not reach this one: 5 + Mine() = 6.
    EXPECT_EQ(Evaluate("Q + Mine()"), 6);
    EXPECT_EQ(LastEvalError().Kind, TEvalErrorKind::None);
}

} // namespace
} // namespace kyt
