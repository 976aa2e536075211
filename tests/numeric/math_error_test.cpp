/*
 * Tests the last-error code: storing and reading it, ErrorResult setting a code while returning
 * its value unchanged, sorting and median routines leaving it alone, each thread holding its own,
 * and the numbers behind the code names. The fixture resets the code to MathOk before and after
 * each test, so a code left by one test cannot reach the next. Several names share one number, so
 * a stored code tells the number, not the name that set it.
 */
#include "numeric/math_error.h"
#include "numeric/sorting.h"

#include <thread>

#include <gtest/gtest.h>

namespace kyt {
namespace {

class MathErrorTest : public ::testing::Test {
protected:
    void SetUp() override { SetLastMathError(MathOk); }
    void TearDown() override { SetLastMathError(MathOk); }
};

TEST_F(MathErrorTest, KeepsTheLastStoredCode) {
    SetLastMathError(MathSingular);
    EXPECT_EQ(LastMathError(), -2);
    EXPECT_EQ(LastMathError(), -2); // reading does not reset it
    // The eigen code comes from its argument: 9 gives -9, and 1 gives -1, the same as
    // MathNoConvergence.
    SetLastMathError(MathEigenNotConverged(9));
    EXPECT_EQ(LastMathError(), -9);
}

TEST_F(MathErrorTest, ErrorResultStoresTheCodeAndPassesTheValueThrough) {
    EXPECT_EQ(ErrorResult(MathOverflow, 1.5e300), 1.5e300);
    EXPECT_EQ(LastMathError(), MathOverflow);
    EXPECT_EQ(ErrorResult(MathOk, -0.25), -0.25);
    EXPECT_EQ(LastMathError(), MathOk);
}

TEST_F(MathErrorTest, RoutinesThatDoNotReportLeaveItReadable) {
    SetLastMathError(MathDimension);
    TVector x = {0, 3, 1, 2};
    SortAscending(x, 1, 3);
    SortDescending(x, 1, 3);
    // The median of x[1..3], which holds 1, 2 and 3 after the sorts, is 2.
    EXPECT_EQ(MedianOf(x, 1, 3, false), 2.0);
    EXPECT_EQ(LastMathError(), MathDimension);
}

TEST_F(MathErrorTest, EachThreadHasItsOwnCodeStartingAtZero) {
    SetLastMathError(MathUnderflow);
    // 1 is none of the codes, so these checks fail if the worker never writes them.
    int seenAtStart = 1;
    int seenAtEnd = 1;
    std::thread worker([&] {
        seenAtStart = LastMathError();
        SetLastMathError(MathZeroInitialParam);
        seenAtEnd = LastMathError();
    });
    worker.join();
    EXPECT_EQ(seenAtStart, MathOk);
    EXPECT_EQ(seenAtEnd, MathZeroInitialParam);
    EXPECT_EQ(LastMathError(), MathUnderflow);
}

// Callers and stored results compare against these numbers, not only the names.
TEST(MathErrorCodes, HaveTheLibrarysValues) {
    EXPECT_EQ(MathOk, 0);
    EXPECT_EQ(MathNoConvergence, -1);
    EXPECT_EQ(MathDomain, -1);
    EXPECT_EQ(MathSingular, -2);
    EXPECT_EQ(MathNonPositiveSD, -2);
    EXPECT_EQ(MathPole, -2);
    EXPECT_EQ(MathTooFewPoints, -2);
    EXPECT_EQ(MathDimension, -3);
    EXPECT_EQ(MathOverflow, -3);
    EXPECT_EQ(MathUnderflow, -4);
    EXPECT_EQ(MathLambdaTooLarge, -5);
    EXPECT_EQ(MathTooManyParams, -6);
    EXPECT_EQ(MathPrecisionLoss, -6);
    EXPECT_EQ(MathZeroInitialParam, -7);
    EXPECT_EQ(MathEigenNotConverged(1), -1);
}

} // namespace
} // namespace kyt
