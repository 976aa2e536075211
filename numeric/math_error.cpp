/*
 * Keeps one error code per thread; ErrorResult sets it and returns a routine's value in one
 * statement.
 */
#include "numeric/math_error.h"

namespace kyt {
namespace {

thread_local int lastMathError = MathOk;

} // namespace

int LastMathError() {
    return lastMathError;
}

void SetLastMathError(int code) {
    lastMathError = code;
}

double ErrorResult(int code, double value) {
    lastMathError = code;
    return value;
}

} // namespace kyt
