#include "numeric/expression_evaluator.h"

#include "numeric/expression_builtins.h"
#include "numeric/guarded_math.h"
#include "numeric/math_error.h"
#include "numeric/random_generators.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kyt {
namespace {

struct TFunction {
    std::string Name;
    TWrapper Wrapper;
};

thread_local std::array<double, 26> variables{};
thread_local std::vector<TFunction> functions;
thread_local TEvalError lastError;

// Parentheses, calls and "!" each take a few stack frames; a typed formula never comes near this.
constexpr int MaxNesting = 200;

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The binding level of a binary operator, loosest first: 1..5 bind looser than the prefix signs
// (level 6), 7..12 tighter. 0 for any other character.
int LevelOf(char c) {
    switch (c) {
    case '+':
    case '-':
        return 1;
    case '<':
    case '>':
        return 2;
    case '%':
        return 3;
    case '\\':
        return 4;
    case '*':
    case '/':
        return 5;
    case '^':
        return 7;
    case '@':
        return 8;
    case '=':
        return 9;
    case '$':
        return 10;
    case '|':
        return 11;
    case '&':
        return 12;
    default:
        return 0;
    }
}

int DigitValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Recursive descent over the text as if it were wrapped in parentheses and upper-cased: index 0
// is the added "(", 1..n the text's characters, n + 1 the added ")", and '\0' beyond. Reading
// the text in place keeps an evaluation free of allocations unless it calls a function.
//
// On the first error the parse stops: the current character becomes '\0', so every level falls
// through, and the levels return 0.
class TParser {
public:
    explicit TParser(std::string_view text) : text_(text), end_(text.size() + 1) {}

    double Run() {
        const double v = LooseOperators(1);
        return failed_ ? 0.0 : v;
    }

    TEvalError Error() const { return error_; }

private:
    char At(std::size_t i) const {
        if (i == 0)
            return '(';
        if (i <= text_.size())
            return UpperCase(text_[i - 1]);
        return i == end_ ? ')' : '\0';
    }

    void Next() {
        if (failed_)
            return;
        ++pos_;
        ch_ = At(pos_);
    }

    void SkipBlanks() {
        while (ch_ == ' ' || ch_ == '\t')
            Next();
    }

    void Advance() {
        Next();
        SkipBlanks();
    }

    double Fail(TEvalErrorKind kind, std::size_t at) {
        if (!failed_) {
            failed_ = true;
            error_ = {kind, static_cast<int>(std::min(at, end_))};
            ch_ = '\0';
        }
        return 0.0;
    }

    double Fail(TEvalErrorKind kind, std::size_t at, int mathCode) {
        SetLastMathError(mathCode);
        return Fail(kind, at);
    }

    bool Enter(std::size_t at) {
        if (++nesting_ <= MaxNesting)
            return true;
        Fail(TEvalErrorKind::NestingTooDeep, at);
        return false;
    }

    // Truncation toward zero to a 64-bit integer, for the operator at `at`.
    std::optional<int64_t> Trunc(double v, std::size_t at) {
        if (std::isnan(v)) {
            Fail(TEvalErrorKind::IntegerOverflow, at, MathDomain);
            return std::nullopt;
        }
        const double t = std::trunc(v);
        if (!(t >= -0x1p63 && t < 0x1p63)) {
            Fail(TEvalErrorKind::IntegerOverflow, at, MathOverflow);
            return std::nullopt;
        }
        return static_cast<int64_t>(t);
    }

    double IntegerOperation(char op, double a, double b, std::size_t at) {
        const std::optional<int64_t> x = Trunc(a, at);
        const std::optional<int64_t> y = x ? Trunc(b, at) : std::nullopt;
        if (!y)
            return 0.0;
        const auto ux = static_cast<uint64_t>(*x);
        const auto uy = static_cast<uint64_t>(*y);
        int64_t r = 0;
        switch (op) {
        case '<':
            r = *y >= 0 && *y < 64 ? static_cast<int64_t>(ux << *y) : 0;
            break;
        case '>':
            r = *y >= 0 && *y < 64 ? static_cast<int64_t>(ux >> *y) : 0;
            break;
        case '%':
            if (*y == 0)
                return Fail(TEvalErrorKind::DivisionByZero, at, MathPole);
            r = *y == -1 ? 0 : *x % *y;
            break;
        case '\\':
            if (*y == 0)
                return Fail(TEvalErrorKind::DivisionByZero, at, MathPole);
            if (*x == INT64_MIN && *y == -1)
                return Fail(TEvalErrorKind::IntegerOverflow, at, MathOverflow);
            r = *x / *y;
            break;
        case '@':
            r = static_cast<int64_t>(~ux | uy);
            break;
        case '=':
            r = static_cast<int64_t>(~(ux ^ uy));
            break;
        case '$':
            r = static_cast<int64_t>(ux ^ uy);
            break;
        case '|':
            r = static_cast<int64_t>(ux | uy);
            break;
        case '&':
            r = static_cast<int64_t>(ux & uy);
            break;
        }
        return static_cast<double>(r);
    }

    double Apply(char op, double a, double b, std::size_t at) {
        switch (op) {
        case '+':
            return a + b;
        case '-':
            return a - b;
        case '*':
            return a * b;
        case '/':
            return a / b;
        case '^':
            return RealPower(a, b);
        default:
            return IntegerOperation(op, a, b, at);
        }
    }

    // The binary operators below the prefix signs (levels 1..5), by precedence climbing: the
    // operators of level minLevel and above, each level left-associative, over signed operands.
    double LooseOperators(int minLevel) {
        double a = Signed();
        for (int level = LevelOf(ch_); level >= minLevel && level <= 5; level = LevelOf(ch_)) {
            const char op = ch_;
            const std::size_t at = pos_;
            Advance();
            const double b = LooseOperators(level + 1);
            if (failed_)
                return 0.0;
            a = Apply(op, a, b, at);
        }
        return a;
    }

    // A prefix sign applies to what the tighter operators make of its operand: -2^2 is -4.
    double Signed() {
        if (ch_ != '+' && ch_ != '-')
            return TightOperators(7);
        const char op = ch_;
        Advance();
        const double v = TightOperators(7);
        return op == '-' ? -v : v;
    }

    // The binary operators above the prefix signs (levels 7..12) over "!" operands.
    double TightOperators(int minLevel) {
        double a = Not();
        for (int level = LevelOf(ch_); level >= minLevel; level = LevelOf(ch_)) {
            const char op = ch_;
            const std::size_t at = pos_;
            Advance();
            const double b = TightOperators(level + 1);
            if (failed_)
                return 0.0;
            a = Apply(op, a, b, at);
        }
        return a;
    }

    double Not() {
        if (ch_ != '!')
            return Factor();
        const std::size_t at = pos_;
        if (!Enter(at))
            return 0.0;
        Advance();
        const double v = Not();
        --nesting_;
        const std::optional<int64_t> x = failed_ ? std::nullopt : Trunc(v, at);
        return x ? static_cast<double>(~*x) : 0.0;
    }

    double Factor() {
        if (ch_ == '(')
            return Parenthesised();
        if (IsLetter(ch_) || ch_ == '_')
            return Name();
        if (IsDigit(ch_) || ch_ == '.')
            return Decimal();
        if (ch_ == '&')
            return Based();
        return Fail(TEvalErrorKind::OperandExpected, pos_);
    }

    double Parenthesised() {
        if (!Enter(pos_))
            return 0.0;
        ++parens_;
        Advance();
        const double v = LooseOperators(1);
        if (failed_)
            return 0.0;
        if (ch_ != ')')
            return Fail(TEvalErrorKind::MissingParenthesis, pos_);
        // The outermost pair is the added one: a ")" of the text must not close it.
        if (--parens_ == 0 && pos_ != end_)
            return Fail(TEvalErrorKind::UnmatchedParenthesis, pos_);
        --nesting_;
        Advance();
        return v;
    }

    // A name followed by "(" calls a function; otherwise its first letter names a variable.
    double Name() {
        const std::size_t start = pos_;
        while (IsLetter(ch_) || IsDigit(ch_) || ch_ == '_')
            Next();
        const std::size_t length = pos_ - start;
        SkipBlanks();
        if (ch_ == '(')
            return Call(start, length);
        const char first = At(start);
        if (!IsLetter(first))
            return Fail(TEvalErrorKind::InvalidVariable, start);
        return variables[static_cast<std::size_t>(first - 'A')];
    }

    double Call(std::size_t start, std::size_t length) {
        std::string name;
        name.reserve(length);
        for (std::size_t i = start; i < start + length; ++i)
            name += At(i);
        const auto found = std::find_if(functions.begin(), functions.end(),
                                        [&](const TFunction& f) { return f.Name == name; });
        if (found == functions.end())
            return Fail(TEvalErrorKind::UnknownFunction, start);
        // A copy: the arguments or the call itself may change the table.
        const TWrapper wrapper = found->Wrapper;
        if (!Enter(start))
            return 0.0;
        Advance();
        TVector argV(MaxArgC + 1, 0.0);
        TArgC argC = 1;
        if (ch_ != ')') {
            argC = 0;
            for (;;) {
                const double v = LooseOperators(1);
                if (failed_)
                    return 0.0;
                // Arguments beyond the limit are evaluated but not passed.
                if (argC < MaxArgC)
                    argV[static_cast<std::size_t>(++argC)] = v;
                if (ch_ != ',')
                    break;
                Advance();
            }
        }
        if (ch_ != ')')
            return Fail(TEvalErrorKind::MissingParenthesis, pos_);
        --nesting_;
        Advance();
        // A code left by an earlier routine must not be taken for this call's failure.
        SetLastMathError(MathOk);
        const double v = wrapper(argC, argV);
        if (LastMathError() != MathOk)
            return Fail(TEvalErrorKind::FunctionFailed, start);
        return v;
    }

    // Digits with at most one ".", which may come first; no exponent.
    double Decimal() {
        const std::size_t start = pos_;
        bool point = false;
        while (IsDigit(ch_) || ch_ == '.') {
            if (ch_ == '.') {
                if (point)
                    return Fail(TEvalErrorKind::InvalidNumber, pos_);
                point = true;
            }
            Next();
        }
        // Digits and "." are never the added parentheses, so they lie in the text itself.
        const char* first = text_.data() + (start - 1);
        const char* last = text_.data() + (pos_ - 1);
        double v = 0.0;
        const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
        if (ec != std::errc() || end != last)
            return Fail(TEvalErrorKind::InvalidNumber, start);
        SkipBlanks();
        return v;
    }

    // &H, &B or &O and digits of that base, read as a 64-bit two's complement integer.
    double Based() {
        const std::size_t at = pos_;
        Next();
        int bits = 0;
        switch (ch_) {
        case 'H':
            bits = 4;
            break;
        case 'B':
            bits = 1;
            break;
        case 'O':
            bits = 3;
            break;
        default:
            return Fail(TEvalErrorKind::InvalidNumber, at);
        }
        Next();
        uint64_t v = 0;
        int digits = 0;
        for (int d = DigitValue(ch_); d >= 0 && d < (1 << bits); d = DigitValue(ch_)) {
            if (v >> (64 - bits) != 0)
                return Fail(TEvalErrorKind::InvalidNumber, at);
            v = (v << bits) | static_cast<uint64_t>(d);
            ++digits;
            Next();
        }
        if (digits == 0)
            return Fail(TEvalErrorKind::InvalidNumber, at);
        SkipBlanks();
        return static_cast<double>(static_cast<int64_t>(v));
    }

    std::string_view text_;
    std::size_t end_;     // index of the added ")"
    std::size_t pos_ = 0; // index of ch_
    char ch_ = '(';
    int parens_ = 0;
    int nesting_ = 0;
    bool failed_ = false;
    TEvalError error_;
};

} // namespace

void AssignVariable(char Letter, double Value) {
    const char c = UpperCase(Letter);
    if (IsLetter(c))
        variables[static_cast<std::size_t>(c - 'A')] = Value;
}

void AddFunction(std::string_view Name, TWrapper Wrapper) {
    if (std::ssize(functions) >= MaxFunctions)
        return;
    std::string name(Name);
    std::transform(name.begin(), name.end(), name.begin(), UpperCase);
    functions.push_back({std::move(name), std::move(Wrapper)});
}

int InitBuiltins() {
    SeedMT(ClockSeed());
    functions.clear();
    AddBuiltinFunctions();
    return static_cast<int>(functions.size());
}

double Evaluate(std::string_view Text) {
    TParser parser(Text);
    const double v = parser.Run();
    lastError = parser.Error();
    return v;
}

TEvalError LastEvalError() {
    return lastError;
}

std::string EvalErrorText(const TEvalError& Error) {
    const char* what = "";
    switch (Error.Kind) {
    case TEvalErrorKind::None:
        return {};
    case TEvalErrorKind::OperandExpected:
        what = "Number, name or '(' expected";
        break;
    case TEvalErrorKind::MissingParenthesis:
        what = "Missing ')'";
        break;
    case TEvalErrorKind::UnmatchedParenthesis:
        what = "Unmatched ')'";
        break;
    case TEvalErrorKind::UnknownFunction:
        what = "Unknown function";
        break;
    case TEvalErrorKind::InvalidVariable:
        what = "Invalid variable";
        break;
    case TEvalErrorKind::InvalidNumber:
        what = "Invalid number";
        break;
    case TEvalErrorKind::IntegerOverflow:
        what = "Integer out of range";
        break;
    case TEvalErrorKind::DivisionByZero:
        what = "Integer division by zero";
        break;
    case TEvalErrorKind::FunctionFailed:
        what = "Function argument out of range";
        break;
    case TEvalErrorKind::NestingTooDeep:
        what = "Expression nested too deeply";
        break;
    }
    return std::string(what) + " at position " + std::to_string(Error.Position) + ".";
}

} // namespace kyt
