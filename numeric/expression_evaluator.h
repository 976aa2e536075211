#pragma once

#include "numeric/vector_matrix.h"

#include <functional>
#include <string>
#include <string_view>

namespace kyt {

// Evaluation of typed formulas: numbers, the 26 one-letter variables A..Z, operators and a table
// of named functions. Letters are case-insensitive throughout.
//
// Operators, loosest first, each level left-associative:
//   + -   < > (shift left, logical shift right)   %   \ (integer quotient)   * /
//   prefix + -   ^ (real power; 2^3^2 is 64)   @ ((NOT a) OR b)   = (NOT (a XOR b))
//   $ (XOR)   | (OR)   & (AND)   prefix ! (NOT)
// The integer operators work on the operands truncated toward zero to 64-bit signed integers.
// The bitwise ones bind tighter than ^ and the prefix signs: -5&3 is -(5&3), 2^3|1 is 2^(3|1).
// Numbers are decimal (digits with at most one ".", no exponent) or &H, &B, &O followed by
// hexadecimal, binary or octal digits (64 bits at most, two's complement). A name (a letter or
// "_", then letters, digits and "_") followed by "(" calls the function of that name with its
// comma-separated arguments, the ones beyond MaxArgC evaluated and dropped; any other name reads
// the variable of its first letter (XY reads X).
//
// The variable table, the function table and the last evaluation's error are kept per thread,
// like the library's error code: a calibration thread registers and evaluates its own formulas.

// The number of arguments a function receives: 1..MaxArgC. An empty pair of parentheses passes
// one argument of value 0.
using TArgC = int;
inline constexpr TArgC MaxArgC = 26;

// A function of the table. ArgV holds the arguments at 1..ArgC and zeros up to MaxArgC. A wrapper
// reports a failure through the library error code (numeric/math_error.h): the evaluator clears
// the code before the call and stops the evaluation when it is not 0 afterwards.
using TWrapper = std::function<double(TArgC ArgC, const TVector& ArgV)>;

inline constexpr int MaxFunctions = 100;

// Seeds the generator behind RND from the clock (ClockSeed), empties the function table and
// registers the 58 built-in functions (numeric/expression_builtins.h). Returns their count.
int InitBuiltins();

// Stores Value in the variable Letter (a..z are A..Z). Any other character is ignored.
void AssignVariable(char Letter, double Value);

// Appends a function under Name, turned to upper case. Ignored once MaxFunctions are registered.
// Names are not checked for duplicates: a call finds the first entry of that name.
void AddFunction(std::string_view Name, TWrapper Wrapper);

// Why the last evaluation on this thread stopped. Position counts the bytes of the text as given
// from 1; one past its end means the text ended too early.
enum class TEvalErrorKind {
    None = 0,
    OperandExpected,      // a number, name, "(" or prefix operator was expected here
    MissingParenthesis,   // ")" expected here
    UnmatchedParenthesis, // a ")" that closes nothing
    UnknownFunction,
    InvalidVariable, // a name starting with "_" used as a variable
    InvalidNumber,   // second ".", "&" not followed by H, B or O, no digits, out of range
    IntegerOverflow, // an integer operand outside 64 bits or NaN, or the quotient overflows
    DivisionByZero,  // "\" or "%" by 0
    FunctionFailed,  // a function set the library error code
    NestingTooDeep,  // more nested parentheses, calls or "!" than the evaluator takes
};

struct TEvalError {
    TEvalErrorKind Kind = TEvalErrorKind::None;
    int Position = 0;
};

// The value of Text, or 0 and a recorded error when it cannot be evaluated.
//
// Numeric failures also leave a library error code: DivisionByZero MathPole, IntegerOverflow
// MathOverflow (MathDomain for NaN), FunctionFailed the function's own code. The real operators
// follow IEEE arithmetic (1/0 is an infinity) and ^ leaves RealPower's code without stopping.
double Evaluate(std::string_view Text);

// The outcome of the last Evaluate on this thread.
TEvalError LastEvalError();

// The error as a sentence for the operator, e.g. "Missing ')' at position 12.". Empty for None.
std::string EvalErrorText(const TEvalError& Error);

} // namespace kyt
