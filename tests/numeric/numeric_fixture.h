#pragma once

#include "numeric/math_error.h"
#include "numeric/number_format.h"

#include <gtest/gtest.h>

namespace kyt {

// GoogleTest runs every case of a binary in one process and one thread, and the library's error
// code and settings live as long as that thread: each case starts from their initial values so
// that nothing one case leaves behind decides the next. Cases that check a routine sets the code
// to 0 still store some other value first.
class NumericTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLastMathError(MathOk);
        SetNumberFormat(10, 4, false, false);
    }
};

} // namespace kyt
